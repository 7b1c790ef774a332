// SPDX-License-Identifier: GPL-2.0-or-later
// The DVI command lister: each command's lines, byte for byte, for made
// fixtures; the command line and its errors; damaged and real input.
#include "dviwriter.h"
#include "run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

RunResult dump(const std::string& input)
{
    RunOptions o;
    o.input = input;
    return runbin("opdump", {}, o);
}

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::string sp(int n) { return std::string(size_t(n), ' '); }

struct Case {
    const char* what;
    std::string input;
    std::string output;
};

// Every command read from standard input, where offsets count from 0.
TEST(OpdumpListing, EachCommandFormat)
{
    const std::string bopcounts = "000005:" + sp(16) + "0" + sp(7) + "0" + sp(7) + "0\n";
    const Case cases[] = {
        {"set1", Dvi().setn(1, 65).str(), "000000: SET1:    65\n"},
        {"set4 with the top bit set is negative", Dvi().setn(4, 0x80000001u).str(),
         "000000: SET4:    -2147483647\n"},
        {"put2", Dvi().putn(2, 258).str(), "000000: PUT2:     258\n"},
        {"set_rule", Dvi().setrule(-5, 70000).str(),
         "000000: SET_RULE: height: -5\n000005:           length: 70000\n"},
        {"put_rule", Dvi().putrule(1, 2).str(),
         "000000: PUT_RULE: height: 1\n000005:           length: 2\n"},
        {"movements and the commands without parameters",
         Dvi().right(-1, 1).w(0, 0).w(-300, 2).x(-8388608, 3).x(0, 0).down(100, 4)
             .y(0, 0).y(127, 1).z(0, 0).z(-2, 2).nop().eop().push().pop().str(),
         "000000: RIGHT1:   -1\n"
         "000002: W0\n"
         "000003: W2:       -300\n"
         "000006: X3:       -8388608\n"
         "000010: X0\n"
         "000011: DOWN4:    100\n"
         "000016: Y0\n"
         "000017: Y1:       127\n"
         "000019: Z0\n"
         "000020: Z2:       -2\n"
         "000023: NOP\n000024: EOP\n000025: PUSH\n000026: POP\n"},
        {"fnt_num before any definition", Dvi().fnt(3).str(),
         "000000: FONT_03              /* unknown fontname */\n"},
        {"fnt2 and a negative fnt4", Dvi().op(236, 300, 2).op(238, 0xFFFFFFFE, 4).str(),
         "000000: FNT2:     300    /* unknown fontname */\n"
         "000003: FNT4:     -2    /* unknown fontname */\n"},
        {"font defined with an area, then used",
         Dvi().fntdef(3, "serif10", "fonts/").fnt(3).op(235, 3, 1).str(),
         "000000: FNT_DEF1: 3\n"
         "000002:           checksum         : 0\n"
         "000006:           scale            : 655360\n"
         "000010:           design           : 655360\n"
         "000014:           name             : fonts/serif10\n"
         "000029: FONT_03              /* fonts/serif10 */\n"
         "000030: FNT1:     3    /* fonts/serif10 */\n"},
        {"a font name over 48 bytes is shortened where the font is selected",
         Dvi().fntdef(0, std::string(40, 'n'), std::string(9, 'a')).fnt(0).str(),
         "000000: FNT_DEF1: 0\n"
         "000002:           checksum         : 0\n"
         "000006:           scale            : 655360\n"
         "000010:           design           : 655360\n"
         "000014:           name             : " + std::string(9, 'a') + std::string(40, 'n') + "\n"
         "000065: FONT_00              /* " + std::string(9, 'a') + std::string(36, 'n') + "... */\n"},
        {"a run of printable characters shares a line", Dvi().text("Hello").push().str(),
         "000000: Char:     Hello\n000005: PUSH\n"},
        {"a ligature splits a run", std::string("a\x0b" "b"),
         "000000: Char:     a\n"
         "000001: Char:     ff         /* ligature (non-printing) 0x0B */\n"
         "000002: Char:     b\n"},
        {"blank inside a run, 127 on its own", std::string("a b\x7f"),
         "000000: Char:     a b\n000003: Char:     0x7F\n"},
        {"non-printing characters", std::string("\x05\x10\x19\x1a\x1f\x00", 6),
         "000000: Char:     0x05\n"
         "000001: Char:     i          /* (non-printing) 0x10 */\n"
         "000002: Char:     ss         /* german (non-printing) 0x19 */\n"
         "000003: Char:     ae         /* scadinavian (non-printing) 0x1A */\n"
         "000004: Char:     O          /* scadinavian (non-printing) 0x1F */\n"
         "000005: Char:     0x00\n"},
        {"undefined opcodes leave only their prefix", Dvi().byte(250).push().byte(255).str(),
         "000000: 000001: PUSH\n000002: "},
        {"first page", Dvi().bop(1).str(),
         "000000: BOP       page number      : 1\n" + bopcounts +
             "000017:" + sp(16) + "0" + sp(7) + "0" + sp(7) + "0\n"
             "000029:" + sp(16) + "0" + sp(7) + "0" + sp(7) + "0\n"
             "000041:           prev page offset : -00001\n"},
        {"wide and negative counts",
         Dvi().byte(139).be(-5, 4).be(1234567, 4).be(-2, 4).be(-3, 4).be(-4, 4).be(-5, 4)
             .be(-6, 4).be(-7, 4).be(-8, 4).be(-9, 4).be(1234, 4).str(),
         "000000: BOP       page number      : -5\n"
         "000005:" + sp(11) + "1234567" + sp(6) + "-2" + sp(6) + "-3\n"
         "000017:" + sp(15) + "-4" + sp(6) + "-5" + sp(6) + "-6\n"
         "000029:" + sp(15) + "-7" + sp(6) + "-8" + sp(6) + "-9\n"
         "000041:           prev page offset : 001234\n"},
        {"empty special", Dvi().xxx("").str(), "000000: XXX1:     0 bytes\n000002: \n"},
        {"special bytes are written raw", Dvi().xxx(std::string("a\nb\0c", 5), 2).str(),
         "000000: XXX2:     5 bytes\n000003: " + std::string("a\nb\0c", 5) + "\n"},
        {"negative special length", Dvi().op(242, -3, 4).push().str(),
         "000000: XXX4:     -3 bytes\n000005: \n000005: PUSH\n"},
        {"preamble", Dvi().pre().str(),
         "000000: PRE       version          : 2\n"
         "000002:           numerator        : 25400000\n"
         "000006:           denominator      : 473628672\n"
         "000010:           magnification    : 1000\n"
         "000014:           job name (  5)   : test\n"},
        {"postamble", Dvi().post(30000000, 10, 3, 40000000).str(),
         "000000: POST      last page offset : -00001\n"
         "000005:           numerator        : 25400000\n"
         "000009:           denominator      : 473628672\n"
         "000013:           magnification    : 1000\n"
         "000017:           max page height  : 40000000\n"
         "000021:           max page width   : 30000000\n"
         "000025:           stack size needed: 10\n"
         "000027:           number of pages  : 3\n"},
        {"post_post and four trailer bytes", Dvi().byte(249).be(1234, 4).byte(2).bytes("\xdf\xdf\xdf\xdf").str(),
         "000000: POSTPOST  postamble offset : 001234\n"
         "000005:           version          : 2\n"
         "000006: TRAILER\n000007: TRAILER\n000008: TRAILER\n000009: TRAILER\n"},
        {"bytes after the trailer", Dvi().byte(249).be(1234, 4).byte(2).byte(223).byte(0).byte(223).str(),
         "000000: POSTPOST  postamble offset : 001234\n"
         "000005:           version          : 2\n"
         "000006: TRAILER\n"
         "000007: BAD DVI FILE END: 0x00\n"
         "000008: BAD DVI FILE END: 0xDF\n"},
    };
    for (const Case& c : cases) {
        RunResult r = dump(c.input);
        EXPECT_EQ(r.out, c.output) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// A file that ends inside a command: its lines as far as they go (a field
// cut off by the end shows -1), never a byte that is not there, status 0.
TEST(OpdumpListing, InputEndingInsideACommand)
{
    const std::string cutcounts = sp(15) + "-1" + sp(6) + "-1" + sp(6) + "-1\n";
    const Case cases[] = {
        {"run of characters", "Hi", "000000: Char:     Hi\n"},
        {"set2 with one byte", Dvi().byte(129).byte(1).str(), "000000: SET2:    -1\n"},
        {"set_rule after two bytes", Dvi().byte(132).byte(0).byte(1).str(),
         "000000: SET_RULE: height: -1\n000005:           length: -1\n"},
        {"special length far past the end", Dvi().op(242, 0x7FFFFFFF, 4).bytes("abc").str(),
         "000000: XXX4:     2147483647 bytes\n000005: abc\n"},
        {"font name", Dvi().op(243, 1, 1).be(0, 4).be(0, 4).be(7, 4).byte(0).byte(10).bytes("cm").str(),
         "000000: FNT_DEF1: 1\n"
         "000002:           checksum         : 0\n"
         "000006:           scale            : 0\n"
         "000010:           design           : 7\n"
         "000014:           name             : cm\n"},
        {"font definition before the lengths", Dvi().op(244, 9, 2).be(5, 4).str(),
         "000000: FNT_DEF2: 9\n"
         "000003:           checksum         : 5\n"
         "000007:           scale            : -1\n"
         "000011:           design           : -1\n"
         "000015:           name             : \n"},
        {"preamble comment", Dvi().byte(247).byte(2).bytes(std::string(12, '\0')).byte(200).bytes("ab").str(),
         "000000: PRE       version          : 2\n"
         "000002:           numerator        : 0\n"
         "000006:           denominator      : 0\n"
         "000010:           magnification    : 0\n"
         "000014:           job name (200)   :ab\n"},
        {"bop after its first count", Dvi().byte(139).be(7, 4).byte(0).str(),
         "000000: BOP       page number      : 7\n"
         "000005:" + cutcounts + "000017:" + cutcounts + "000029:" + cutcounts +
             "000041:           prev page offset : -00001\n"},
    };
    for (const Case& c : cases) {
        RunResult r = dump(c.input);
        EXPECT_EQ(r.out, c.output) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

// Font definitions: one entry per number, a later one replaces the name.
TEST(OpdumpListing, RedefinedFontTakesTheNewName)
{
    Dvi d;
    d.fntdef(70, "old").fntdef(70, "new", "", 2).fntdef(71, "other").fnt(70);
    RunResult r = dump(d.str());
    std::vector<std::string> l = lines(r.out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "000060: FNT1:     70    /* new */");
}

// Font numbers of any size, negative ones included, and hundreds of them:
// every selection finds the latest name of its own number.
TEST(OpdumpListing, ManyFontNumbersOfAnySize)
{
    std::vector<uint32_t> numbers = {255, 256, 0xFFFFFFFFu, 0x80000000u};
    for (uint32_t i = 1; i <= 150; ++i) {
        numbers.push_back(i * 2654435761u);   // spread over all 32 bits
        numbers.push_back(1000 + i);          // close together
    }
    Dvi d;
    // Appended, not "f" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal put in front of a temporary string.
    for (uint32_t k : numbers) d.fntdef(k, std::string("f").append(std::to_string(k)), "", 4);
    d.fntdef(numbers[7], "again", "", 4);
    for (uint32_t k : numbers) d.op(238, k, 4);
    d.op(238, 999, 4);
    RunResult r = dump(d.str());
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> l = lines(r.out);
    ASSERT_GT(l.size(), numbers.size());
    auto selection = [](uint32_t k, const std::string& name) {
        return "FNT4:     " + std::to_string(int32_t(k)) + "    /* " + name + " */";
    };
    size_t first = l.size() - numbers.size() - 1;
    for (size_t i = 0; i < numbers.size(); ++i) {
        std::string want = selection(numbers[i], i == 7 ? "again" : "f" + std::to_string(numbers[i]));
        EXPECT_EQ(l[first + i].substr(l[first + i].find(": ") + 2), want);
    }
    EXPECT_EQ(l.back().substr(l.back().find(": ") + 2), selection(999, "unknown fontname"));
}

// Forty times 64 KiB of known commands, listed exactly. At every multiple
// of 64 KiB, a block end for any reading in blocks of a power of two up to
// that size, one command is placed across it: a field of each width with
// its opcode or a part of it before the block end, or a word that crosses
// it or ends there.
TEST(OpdumpListing, LongFileListedExactly)
{
    struct Across {
        int width;    // of the field; 0: a word
        int before;   // the command's bytes before the block end
        int length;   // of the word
    };
    std::vector<Across> across;
    for (int width = 1; width <= 4; ++width)
        for (int before = 1; before <= width; ++before) across.push_back({width, before, 0});
    for (int before : {1, 7, 8, 9, 15, 16, 17, 24})
        across.push_back({0, before, before < 24 ? 24 : 40});
    across.push_back({0, 24, 24});   // ends at the block end
    across.push_back({0, 40, 40});

    Dvi d;
    std::string want;
    auto at = [&d] {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%06zu: ", d.b.size());
        return std::string(prefix);
    };
    auto word = [&](const std::string& w) {
        want += at() + "Char:     " + w + "\n";
        d.text(w);
    };
    auto field = [&](int width, int64_t v, bool issigned) {
        std::string n = std::to_string(width);
        if (issigned) {
            want += at() + "RIGHT" + n + ":   " + std::to_string(-v) + "\n";
            d.right(int32_t(-v), width);
        } else {
            want += at() + "SET" + n + ":    " + std::to_string(v) + "\n";
            d.setn(width, uint32_t(v));
        }
    };
    int i = 0;
    for (size_t k = 1; k <= 2 * across.size(); ++k) {
        const Across& a = across[(k - 1) % across.size()];
        const size_t blockend = k * 65536;
        // Words of every length, and fields of every width, up to near the
        // block end; then nops up to where the command across it begins.
        for (; d.b.size() < blockend - 100; ++i) {
            word(std::string(size_t(i % 23 + 1), char('a' + i % 26)));
            int width = i % 4 + 1;
            field(width, int64_t(i) * 7919 % (int64_t(1) << (8 * width - 1)), i % 2);
        }
        while (d.b.size() < blockend - size_t(a.before)) {
            want += at() + "NOP\n";
            d.nop();
        }
        if (a.width > 0)
            field(a.width, (int64_t(1) << (8 * a.width - 1)) - 1, k > across.size());
        else
            word(std::string(size_t(a.length), 'w'));
        want += at() + "NOP\n";
        d.nop();
    }
    RunResult r = dump(d.str());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == want);   // not shown: twenty megabytes
    std::vector<std::string> got = lines(r.out), expected = lines(want);
    for (size_t n = 0; n < got.size() && n < expected.size(); ++n)
        if (got[n] != expected[n]) {
            ADD_FAILURE() << "first difference in line " << n + 1 << ": " << got[n] << " instead of "
                          << expected[n];
            break;
        }
}

TEST(OpdumpListing, OffsetsBeyondSixDigitsPrintInFull)
{
    Dvi d;
    d.op(241, 1000000, 3).bytes(std::string(1000000, 'x')).push();
    TempDir t;
    writefile(t.file("long.dvi"), d.b);
    RunResult r = runbin("opdump", {t.file("long.dvi")});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> l = lines(r.out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "000000: XXX3:     1000000 bytes");
    EXPECT_EQ(l[2], "1000004: PUSH");
}

// A whole file from a pipe and from its name gives the same listing; the
// file is larger than a pipe holds, and so is its listing.
TEST(OpdumpFiles, FileAndStandardInputAgree)
{
    Dvi d;
    d.pre().bop(1).fntdef(0, "cmr10").fnt(0).text("A page.").eop();
    for (int page = 2; page <= 300; ++page)
        d.bop(page).fnt(0).text(std::string(300, 'x')).right(-1, 1).text("y").eop();
    d.post().fntdef(0, "cmr10").postpost();
    TempDir t;
    writefile(t.file("doc.dvi"), d.b);
    RunResult fromfile = runbin("opdump", {t.file("doc.dvi")});
    RunResult frompipe = dump(d.str());
    EXPECT_EQ(fromfile.status, 0);
    EXPECT_EQ(fromfile.err, "");
    EXPECT_EQ(fromfile.out, frompipe.out);
    EXPECT_NE(fromfile.out.find("FONT_00              /* cmr10 */\n"), std::string::npos);
}

// The ".dvi" rule: which file each argument opens. Each file holds one set1
// with its own code, so the listing tells which was read.
TEST(OpdumpFiles, DviSuffixRule)
{
    TempDir t;
    const char* files[] = {"story.dvi", "x.dvi", ".dvi.dvi", "STORY.DVI.dvi", "paper.dvi.dvi"};
    for (int i = 0; i < 5; ++i) writefile(t.file(files[i]), Dvi().setn(1, uint32_t(200 + i)).str());
    const struct {
        const char* arg;
        int code;
    } rows[] = {
        {"story", 200}, {"story.dvi", 200}, {"x.dvi", 201}, {".dvi", 202},
        {"STORY.DVI", 203}, {"paper.dvi.dvi", 204},
    };
    for (const auto& row : rows) {
        RunOptions o;
        o.cwd = t.path;
        RunResult r = runbin("opdump", {row.arg}, o);
        EXPECT_EQ(r.out, "000000: SET1:    " + std::to_string(row.code) + "\n") << row.arg;
        EXPECT_EQ(r.status, 0) << row.arg;
    }
}

TEST(OpdumpFiles, CommandLineErrors)
{
    TempDir t;
    mkdir(t.file("folder.dvi").c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } rows[] = {
        {{"a", "b"}, "To many arguments\nUsage: ./tools/od [dvi-file]\n", 1},
        {{""}, "Illegal empty filename\nUsage: ./tools/od [dvi-file]\n", 2},
        {{"story"}, "story.dvi: No such file or directory\n", 3},
        {{"STORY.DVI"}, "STORY.DVI.dvi: No such file or directory\n", 3},
        {{"folder"}, "folder.dvi: Is a directory\n", 3},
    };
    for (const auto& row : rows) {
        RunOptions o;
        o.cwd = t.path;
        o.argv0 = "./tools/od";
        o.args = row.args;
        RunResult r = run(binpath("opdump"), o);
        EXPECT_EQ(r.err, row.err) << row.args[0];
        EXPECT_EQ(r.out, "") << row.args[0];
        EXPECT_EQ(r.status, row.status) << row.args[0];
    }
}

TEST(OpdumpFiles, UnreadableFileIsReported)
{
    TempDir t;
    writefile(t.file("secret.dvi"), Dvi().pre().str());
    chmod(t.file("secret.dvi").c_str(), 0);
    RunOptions o;
    o.unprivileged = true;
    chmod(t.path.c_str(), 0755);
    RunResult r = runbin("opdump", {t.file("secret.dvi")}, o);
    EXPECT_EQ(r.err, t.file("secret.dvi") + ": Permission denied\n");
    EXPECT_EQ(r.status, 3);
}

std::string bigfile(const TempDir& t)
{
    Dvi d;
    d.pre();
    for (int p = 1; p <= 300; ++p) {
        d.bop(p);
        for (int i = 0; i < 40; ++i) d.text("a line of text for the page").down(SP_PT * 12);
        d.eop();
    }
    d.post().postpost();
    writefile(t.file("big.dvi"), d.b);
    return t.file("big.dvi");
}

// A reader that stops early ends the listing without any complaint.
TEST(OpdumpOutput, ClosedPipeEndsQuietly)
{
    TempDir t;
    std::string big = bigfile(t);
    // The listing's own status counts, with the pipe's signal ignored as a
    // script may have it.
    RunOptions o;
    o.args = {"-c", "trap '' PIPE; \"$0\" \"$1\" | head -n 2; exit ${PIPESTATUS[0]}",
              binpath("opdump"), big};
    RunResult r = run("/bin/bash", o);
    EXPECT_EQ(r.out, "000000: PRE       version          : 2\n"
                     "000002:           numerator        : 25400000\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A failing write is not a complete listing.
TEST(OpdumpOutput, FullDiskIsAnError)
{
    if (!fileexists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    TempDir t;
    std::string big = bigfile(t);
    RunOptions o;
    o.args = {"-c", "\"$0\" \"$1\" >/dev/full", binpath("opdump"), big};
    RunResult r = run("/bin/sh", o);
    EXPECT_EQ(r.err, "stdout: No space left on device\n");
    EXPECT_EQ(r.status, 1);
}

// Any bytes at all are listable: no crash, no hang, output in proportion to
// the input. Truncations of a valid file stop cleanly at every length.
TEST(OpdumpDamaged, AnyBytesAreListed)
{
    std::mt19937 rng(4);
    for (int round = 0; round < 40; ++round) {
        std::string in(size_t(rng() % 3000), '\0');
        for (char& c : in) c = char(rng());
        RunResult r = dump(in);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_LE(r.out.size(), in.size() * 600 + 100);
    }

    Dvi d;
    d.pre().bop(1).fntdef(2, "cmr10", "area/").fnt(2).text("Hi").setn(2, 300).xxx("special")
        .setrule(1, 2).right(5, 3).eop().post().fntdef(2, "cmr10", "area/").postpost();
    std::string full = d.str();
    for (size_t n = 0; n < full.size(); ++n) {
        RunResult r = dump(full.substr(0, n));
        EXPECT_EQ(r.status, 0) << n;
        EXPECT_EQ(r.err, "") << n;
    }
}

// The offset of a line's prefix (six or more digits, a colon and a blank),
// with the rest of the line; -1 when the line has no such prefix.
long prefixoffset(const std::string& line, std::string& rest)
{
    size_t n = 0;
    while (n < line.size() && line[n] >= '0' && line[n] <= '9') ++n;
    if (n < 6 || line.compare(n, 2, ": ") != 0) return -1;
    rest = line.substr(n + 2);
    return std::stol(line.substr(0, n));
}

// Checks the shape of a listing of a well-formed file: offset prefixes that
// never decrease, one BOP line per page of the postamble's count, and the
// post_post and trailer lines at the end.
void checkstructure(const std::string& what, const std::string& listing)
{
    std::vector<std::string> l = lines(listing);
    ASSERT_GT(l.size(), 4u) << what;
    long last = -1;
    long bops = 0, pages = -1;
    std::string rest;
    for (const std::string& line : l) {
        long off = prefixoffset(line, rest);
        // A special may hold line ends: its continuation lines carry no prefix.
        if (off < 0) continue;
        EXPECT_GE(off, last) << what << ": " << line;
        last = off;
        if (rest.rfind("BOP ", 0) == 0) ++bops;
        if (rest.rfind("          number of pages  : ", 0) == 0) pages = std::stol(rest.substr(29));
    }
    EXPECT_EQ(bops, pages) << what;
    size_t i = l.size();
    while (i > 0 && prefixoffset(l[i - 1], rest) >= 0 && rest == "TRAILER") --i;
    EXPECT_GE(l.size() - i, 4u) << what;
    ASSERT_GE(i, 2u) << what;
    EXPECT_NE(l[i - 2].find(": POSTPOST  postamble offset : "), std::string::npos) << what;
    EXPECT_NE(l[i - 1].find(":           version          : "), std::string::npos) << what;
}

TEST(OpdumpReal, CorpusFiles)
{
    if (corpusdir() == "") GTEST_SKIP() << "the corpus of real files is not there";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpusdir() + "/dvi")) {
        std::string path = e.path().string();
        if (e.path().extension() != ".dvi") continue;   // the XeTeX .xdv has opcodes of its own
        RunResult r = runbin("opdump", {path});
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_EQ(r.err, "") << path;
        checkstructure(path, r.out);
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST(OpdumpReal, ExtendedFormatIsStillListed)
{
    if (corpusdir() == "") GTEST_SKIP() << "the corpus of real files is not there";
    std::string xdv = corpusdir() + "/dvi/xdvir-test-xetex.xdv";
    if (!fileexists(xdv)) GTEST_SKIP() << "no XDV file in the corpus";
    RunResult r = runbin("opdump", {xdv});   // named in full: not ".dvi", so it gets the suffix
    EXPECT_EQ(r.status, 3);
    RunOptions o;
    o.input = readfile(xdv);
    r = run(binpath("opdump"), o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("000000: PRE       version          : 7\n", 0), 0u);
}

// Manual pages typeset by groff's DVI device.
TEST(OpdumpReal, GroffManualPages)
{
    if (!fileexists("/usr/bin/groff")) GTEST_SKIP() << "groff is not installed";
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TEST_SOURCE_DIR) + "/docs/man")) {
        TempDir t;
        RunOptions o;
        o.args = {"-c", "groff -Tdvi -man \"$0\" >\"$1\"", e.path().string(), t.file("page.dvi")};
        RunResult g = run("/bin/sh", o);
        if (g.status != 0) continue;
        RunResult r = runbin("opdump", {t.file("page.dvi")});
        EXPECT_EQ(r.status, 0) << e.path();
        checkstructure(e.path().string(), r.out);
        ++seen;
    }
    if (seen == 0) GTEST_SKIP() << "no manual page could be typeset";
}

}  // namespace
