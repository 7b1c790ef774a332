// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "ocpwriter.h"
#include "run.h"

namespace {

// A folder for OCP files with a texmf.cnf whose OCP search path is that
// folder, as a TeX installation would give kpathsea.
struct OcpDir {
    TempDir dir;
    // Kpathsea reads this texmf.cnf because options() points TEXMFCNF at the folder, so a bare
    // name such as "t" is looked up only in this folder.
    OcpDir() { writefile(dir.file("texmf.cnf"), "OCPINPUTS = " + dir.path + "\n"); }

    // An empty cwd is passed through as it is; ExplicitPathIsOpenedFromTheWorkingDirectory gives a
    // separate folder here so the search path and the working directory differ.
    RunOptions options(const std::string& cwd = "") const
    {
        RunOptions o;
        o.env = {"TEXMFCNF=" + dir.path, "OCPINPUTS", "TEXMF", "KPATHSEA_DEBUG"};
        o.cwd = cwd;
        return o;
    }
    // Each call overwrites t.ocp, so one OcpDir can dump several files in turn. The default
    // argument "t" has no suffix; CommandLine shows it is found the same as "t.ocp".
    RunResult dump(const std::string& bytes, const std::string& arg = "t")
    {
        writefile(dir.file("t.ocp"), bytes);
        return runbin("procdump", {arg}, options());
    }
};

// Expected listing header for Ocp().header(7, 0, 0). The real length is the declared length less
// the seven header words, so 7 gives 0. The trailing blank line ends the header block.
const std::string emptyheader =
    "ctp_length     :   7(  7)\n"
    "real_ctp_length:   0(  0)\n"
    "ctp_input      :   1(  1)\n"
    "ctp_output     :   1(  1)\n"
    "ctp_no_tables  :   0(  0)\n"
    "ctp_room_tables:   0(  0)\n"
    "ctp_no_states  :   0(  0)\n"
    "ctp_room_states:   0(  0)\n"
    "\n";

// Splits on '\n' without keeping the terminator. A final newline adds no empty piece, but an
// unterminated tail is kept: "a\nb" gives {"a","b"}, and "a\n\n" gives {"a",""}.
std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        v.push_back(s.substr(start, nl - start));
    if (start < s.size()) v.push_back(s.substr(start));
    return v;
}

// The last line that is not blank, or "" when there is none.
std::string lastline(const std::string& s)
{
    // Blank lines are dropped from the end, so "a\n\n" gives "a". Output with no text gives "",
    // which the empty-file case of StructuralFaults relies on.
    std::vector<std::string> l = lines(s);
    while (!l.empty() && l.back().empty()) l.pop_back();
    return l.empty() ? "" : l.back();
}

TEST(procdump, FileOfSevenWordsListsHeaderAndClosingLines)
{
    OcpDir d;
    // Header only, with zero tables and zero states. The closing lines still compare the declared
    // length with the words read, and both are 7 here.
    RunResult r = d.dump(Ocp().header(7, 0, 0).str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, emptyheader +
                         "\n"
                         "file length should be:   7(  7)\n"
                         "number words read    :   7(  7)\n");
}

TEST(procdump, ListsTablesAndStates)
{
    OcpDir d;
    // The 21 words are the 7 header words, 2 table lengths, 2 table entries, 2 state lengths and 8
    // instructions, so the real length is 21 - 7 = 14 (e). In the expected lines the argument is
    // quoted as a character only from 32 (' ') to 126 ('~'). Codes 37 and 127 are past the named
    // ones.
    Ocp o = ocpfile({{0x41, 0x7fffffff}, {}},
                    {{instr(0, 0), instr(1, 31), instr(2, 32), instr(3, 0x41),
                      instr(33, 126), instr(36, 127), instr(37, 0xffffff), instr(127, 1000)},
                     {}});
    RunResult r = d.dump(o.str());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "ctp_length     :  15( 21)\n"
              "real_ctp_length:   e( 14)\n"
              "ctp_input      :   1(  1)\n"
              "ctp_output     :   1(  1)\n"
              "ctp_no_tables  :   2(  2)\n"
              "ctp_room_tables:   0(  0)\n"
              "ctp_no_states  :   2(  2)\n"
              "ctp_room_states:   0(  0)\n"
              "\n"
              "Table  0( 0):   2(  2)entries\n"
              "Table  1( 1):   0(  0)entries\n"
              "\n"
              "Table  0( 0), entry   0(  0): 41( 65)\n"
              "Table  0( 0), entry   1(  1): 7fffffff(2147483647)\n"
              "\n"
              "State  0( 0):   8(  8) entries\n"
              "State  1( 1):   0(  0) entries\n"
              "\n"
              "State  0( 0), entry   0(  0):                      0(  0)\n"
              "State  0( 0), entry   1(  1): OTP_RIGHT_OUTPUT    1f( 31)\n"
              "State  0( 0), entry   2(  2): OTP_RIGHT_NUM       20( 32,` ')\n"
              "State  0( 0), entry   3(  3): OTP_RIGHT_CHAR      41( 65,`A')\n"
              "State  0( 0), entry   4(  4): OTP_GOTO_NO_ADVANCE 7e(126,`~')\n"
              "State  0( 0), entry   5(  5): OTP_STOP            7f(127)\n"
              "State  0( 0), entry   6(  6): <unknown code 0x25> ffffff(16777215)\n"
              "State  0( 0), entry   7(  7): <unknown code 0x7f> 3e8(1000)\n"
              "\n"
              "file length should be:  15( 21)\n"
              "number words read    :  15( 21)\n");
}

// Every name of the instruction table, padded to the 19-character column.
TEST(procdump, NamesEveryInstructionCode)
{
    const char* const names[] = {
        "", "OTP_RIGHT_OUTPUT", "OTP_RIGHT_NUM", "OTP_RIGHT_CHAR", "OTP_RIGHT_LCHAR",
        "OTP_RIGHT_SOME", "OTP_PBACK_OUTPUT", "OTP_PBACK_NUM", "OTP_PBACK_CHAR",
        "OTP_PBACK_LCHAR", "OTP_PBACK_SOME", "OTP_ADD", "OTP_SUB", "OTP_MULT", "OTP_DIV",
        "OTP_MOD", "OTP_LOOKUP", "OTP_PUSH_NUM", "OTP_PUSH_CHAR", "OTP_PUSH_LCHAR",
        "OTP_STATE_CHANGE", "OTP_STATE_PUSH", "OTP_STATE_POP", "OTP_LEFT_START",
        "OTP_LEFT_RETURN", "OTP_LEFT_BACKUP", "OTP_GOTO", "OTP_GOTO_NE", "OTP_GOTO_EQ",
        "OTP_GOTO_LT", "OTP_GOTO_LE", "OTP_GOTO_GT", "OTP_GOTO_GE", "OTP_GOTO_NO_ADVANCE",
        "OTP_GOTO_BEG", "OTP_GOTO_END", "OTP_STOP"};
    // All 128 seven-bit codes go into one state, each with argument 0x1234 (4660). The names are
    // checked in code order.
    std::vector<uint32_t> state;
    for (uint32_t code = 0; code < 128; ++code) state.push_back(instr(code, 0x1234));
    OcpDir d;
    RunResult r = d.dump(ocpfile({}, {state}).str());
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> l = lines(r.out);
    for (int code = 0; code < 128; ++code) {
        char expect[128], name[32];
        // Codes 0 to 36 take their names from the table, left-justified to 19 characters; code 0
        // is all padding. Higher codes print their value in two hex digits.
        if (code < 37)
            snprintf(name, sizeof name, "%-19s", names[code]);
        else
            snprintf(name, sizeof name, "<unknown code 0x%02x>", code);
        snprintf(expect, sizeof expect, "State  0( 0), entry %3x(%3d): %s 1234(4660)", code, code,
                 name);
        // Eleven lines come before entry 0: the eight header lines, a blank, the one state-length
        // line and another blank.
        ASSERT_LT(size_t(11 + code), l.size());
        EXPECT_EQ(l[11 + code], expect);
    }
}

TEST(procdump, NumbersWiderThanTheirFields)
{
    OcpDir d;
    // A declared length below seven gives a negative computed length.
    RunResult r = d.dump(Ocp().header(0, 0, 0, 0x7fffffff, 4096).str());
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> l = lines(r.out);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "ctp_length     :   0(  0)");
    EXPECT_EQ(l[1], "real_ctp_length: fffffff9( -7)");
    EXPECT_EQ(l[2], "ctp_input      : 7fffffff(2147483647)");
    EXPECT_EQ(l[3], "ctp_output     : 1000(4096)");
}

// The limits of 99 tables and 99 states, and faults in the structure: each
// row gives the last line (not blank) printed before the run stopped.
TEST(procdump, StructuralFaults)
{
    // 99 empty tables and 99 empty states make 7 + 99 + 99 = 205 words (cd). This is the most
    // accepted; 100 of either is refused after the whole header has been printed.
    std::vector<std::vector<uint32_t>> tables99(99), states99(99);
    Ocp valid = ocpfile({{5, 6}}, {{instr(1, 2), instr(3, 4)}});
    // The layout is 7 header words, one table length (word 7), entries 5 and 6 (words 8 and 9),
    // one state length (word 10) and two instructions (words 11 and 12), 13 words in all. The byte
    // cuts below fall inside these words.
    std::string v = valid.str();
    // With both counts too large, only "Too many tables" appears, so tables are checked first.
    // "first octet > 127" is expected without a newline. Extra words after the last state, and a
    // declared length of 1000, still end with status 0, and the count read stays 13 or 7.
    struct Case {
        const char* what;
        std::string bytes;
        std::string lastline;   // last line of the listing
        std::string err;
        int status;
    } cases[] = {
        {"99 tables and 99 states", ocpfile(tables99, states99).str(),
         "number words read    :  cd(205)", "", 0},
        {"100 tables", Ocp().header(7, 100, 0).str(), "ctp_room_states:   0(  0)",
         "Too many tables\n", 1},
        {"100 states", Ocp().header(7, 0, 100).str(), "ctp_room_states:   0(  0)",
         "Too many states\n", 1},
        {"both too many", Ocp().header(7, 0x7fffffff, 0x7fffffff).str(),
         "ctp_room_states:   0(  0)", "Too many tables\n", 1},
        {"empty file", "", "", "Unexpected end of file\n", 1},
        {"end inside the header", Ocp().word(7).word(1).byte(0).byte(0).str(),
         "ctp_input      :   1(  1)", "Unexpected end of file\n", 1},
        {"end inside a table entry", v.substr(0, 4 * 9 + 2),
         "Table  0( 0), entry   0(  0):  5(  5)", "Unexpected end of file\n", 1},
        {"end before the state lengths", v.substr(0, 4 * 10),
         "Table  0( 0), entry   1(  1):  6(  6)",
         "Unexpected end of file\n", 1},
        {"end inside the last instruction", v.substr(0, v.size() - 1),
         "State  0( 0), entry   0(  0): OTP_RIGHT_OUTPUT     2(  2)", "Unexpected end of file\n",
         1},
        {"first octet in the header", Ocp().word(7).word(0x80000000).str(),
         "real_ctp_length:   0(  0)", "first octet > 127", 1},
        {"first octet in a table entry", ocpfile({{0xff000000}}, {}).str(),
         "Table  0( 0):   1(  1)entries",
         "first octet > 127", 1},
        {"first octet in an instruction", ocpfile({}, {{instr(1, 1), 0x80000000}}).str(),
         "State  0( 0), entry   0(  0): OTP_RIGHT_OUTPUT     1(  1)", "first octet > 127", 1},
        {"words after the last state", v + Ocp().word(0xffffffff).word(1).str(),
         "number words read    :   d( 13)", "", 0},
        {"declared length differs", Ocp().header(1000, 0, 0).str(),
         "number words read    :   7(  7)", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OcpDir d;
        RunResult r = d.dump(c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(lastline(r.out), c.lastline);
    }
}

TEST(procdump, WordsBeforeAFaultAreAllListed)
{
    OcpDir d;
    // The three state entries hold the characters 'a', 'b' and 'c'.
    Ocp o = ocpfile({{1, 2, 3}}, {{instr(3, 'a'), instr(3, 'b'), instr(3, 'c')}});
    std::string full = d.dump(o.str()).out;
    std::string bytes = o.str();
    // Cut after the second instruction: everything up to it is there.
    RunResult r = d.dump(bytes.substr(0, bytes.size() - 4));
    EXPECT_EQ(r.status, 1);
    size_t cut = full.find("entry   2(  2): OTP_RIGHT_CHAR");
    ASSERT_NE(cut, std::string::npos);
    // rfind finds the newline that ends the line before entry 2, and the +1 keeps it. The partial
    // output must then match the full listing up to that point byte for byte.
    EXPECT_EQ(r.out, full.substr(0, full.rfind('\n', cut) + 1));
}

TEST(procdump, CommandLine)
{
    OcpDir d;
    writefile(d.dir.file("t.ocp"), Ocp().header(7, 0, 0).str());
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{}, "procdump: No file given\n", 1},
        {{"t", "t"}, "procdump: Too many arguments\n", 1},
        {{"nosuch"}, "procdump: nosuch not found\n", 1},
        {{"-v"}, "procdump: -v not found\n", 1},
        {{"t"}, "", 0},
        {{"t.ocp"}, "", 0},
        {{d.dir.file("t.ocp")}, "", 0},
    };
    // Started under another name, the messages keep the fixed one.
    TempDir bin;
    // The symlink gives the program another name, and the cases check that every message still
    // begins with "procdump:".
    std::string other = bin.file("otherdump");
    // Files are found through d.options() even from this name, since TEXMFCNF still points at d's
    // folder.
    ASSERT_EQ(symlink(binpath("procdump").c_str(), other.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
        RunOptions o = d.options();
        o.args = c.args;
        RunResult r = run(other, o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // A listing must appear exactly when the run succeeds; a failing argument prints nothing
        // on stdout. "-v" is treated as a file name, not an option.
        EXPECT_EQ(r.out.empty(), c.status != 0);
    }
}

TEST(procdump, ExplicitPathIsOpenedFromTheWorkingDirectory)
{
    OcpDir d;      // its search path does not hold the file
    TempDir work;
    writefile(work.file("here.ocp"), Ocp().header(7, 0, 0).str());
    // A name with a directory part is opened relative to cwd, even though d's search path holds no
    // such file.
    RunResult r = runbin("procdump", {"./here.ocp"}, d.options(work.path));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, emptyheader.size()), emptyheader);

    // A bare name is searched only through OCPINPUTS, so a file in the working directory is not
    // found.
    r = runbin("procdump", {"here"}, d.options(work.path));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "procdump: here not found\n");
}

TEST(procdump, ListingLostOnOutputIsAFailure)
{
    OcpDir d;
    writefile(d.dir.file("t.ocp"), Ocp().header(7, 0, 0).str());
    RunOptions o = d.options();
    // The shell passes the program path as $0 and sends stdout to /dev/full, where every write
    // fails. The program must notice this and exit 1 instead of reporting success.
    o.args = {"-c", "exec \"$0\" t >/dev/full", binpath("procdump")};
    RunResult r = run("/bin/sh", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "procdump: error writing the listing\n");
}

// Random and damaged files end with status 0 or 1 and a listing no longer
// than one line a word read.
TEST(procdump, DamagedFilesNeverRunAway)
{
    OcpDir d;
    // With a fixed seed, each of the 120 inputs is the same on every run.
    std::mt19937 rng(8);
    std::string base = ocpfile({{1, 2}, {3}}, {{instr(1, 65), instr(36, 0)}, {instr(20, 1)}}).str();
    for (int i = 0; i < 120; ++i) {
        std::string bytes;
        // Even iterations use random bytes, under 200 of them. Where i is a multiple of 4 any byte
        // value is allowed; otherwise bytes stay below 128, so first octets pass the check and
        // parsing goes deeper.
        if (i % 2 == 0) {
            bytes.resize(rng() % 200);
            for (char& c : bytes) c = char(rng() % (i % 4 == 0 ? 256 : 128));
        } else {
            bytes = base;
            // Odd iterations overwrite three random bytes of a valid file, then cut it to a random
            // length from 0 to its full size.
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = char(rng());
            bytes.resize(rng() % (bytes.size() + 1));
        }
        RunResult r = d.dump(bytes);
        SCOPED_TRACE(i);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
        // The bound grows with the number of whole words in the input, plus a fixed allowance, so
        // a listing that ran away would exceed it.
        EXPECT_LE(r.out.size(), 80 * (bytes.size() / 4) + 300 * 99 + 1000);
    }
}

}  // namespace
