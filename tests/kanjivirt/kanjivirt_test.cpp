// SPDX-License-Identifier: GPL-2.0-or-later
// kanjivirt: the JFM read, the VF and companion file written, the names
// used, and every refusal.
#include "jfmwriter.h"
#include "run.h"
#include "vfread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Expected on standard error, with status 0, for any argument count other than two.
const std::string usage =
    "KANJIVIRT ver.1.0 -- make Japanese VF file.\n% kanjivirt <TFMfile> <PSfontTFM>\n";

// Runs with dir as the working folder, so relative names in args, and the outputs, resolve there.
RunResult kanjivirt(const TempDir& dir, const std::vector<std::string>& args)
{
    RunOptions opts;
    opts.cwd = dir.path;
    return runbin("kanjivirt", args, opts);
}

// Files under dir, as paths relative to it.
std::set<std::string> listing(const TempDir& dir)
{
    // Recurses into subfolders but lists only entries that are not directories, so a folder made
    // as a fixture never counts, only files inside it.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (!e.is_directory()) names.insert(fs::relative(e.path(), dir.path).string());
    return names;
}

// Writes upper-case digit pairs separated by single spaces: bytes 0x0B 0x01 give "0B 01", and an
// empty string gives "". The expected bytes in the tests are written in this form.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// These codes get no shift. The rightcodes below are shifted by the whole difference w - zw, and
// every other code by half of it.
const std::set<uint32_t> leftcodes = {0x2121, 0x2122, 0x2123, 0x2124, 0x2125, 0x212B, 0x212C,
                                      0x2147, 0x2149, 0x214B, 0x214D, 0x214F, 0x2151, 0x2153,
                                      0x2155, 0x2157, 0x2159, 0x215B, 0x216B, 0x216C, 0x216D};
const std::set<uint32_t> rightcodes = {0x2146, 0x2148, 0x214A, 0x214C, 0x214E, 0x2150,
                                       0x2152, 0x2154, 0x2156, 0x2158, 0x215A};

// Integer division truncates toward zero, so a difference of 1 or -1 gives shift 0 and no move, as
// the "truncated to 0" cases expect. For an ordinary code with w = zw / 2, the shift is -zw / 4.
int32_t expectedshift(uint32_t code, int32_t w, int32_t zw)
{
    if (leftcodes.count(code)) return 0;
    if (rightcodes.count(code)) return w - zw;
    return (w - zw) / 2;
}

// Gives the number of signed bytes a move takes, by the bounds written here, and checkvf compares
// it with each packet. A shift of 100 takes one byte and 200 takes two, matching "8F 64" and "90
// 00 C8".
int expectedbytes(int32_t shift)
{
    if (shift >= -128 && shift <= 127) return 1;
    if (shift >= -32768 && shift <= 32767) return 2;
    if (shift >= -1677216 && shift <= 1677215) return 3;
    return 4;
}

// Everything a VF made from `jfm` must satisfy: every grid code in order,
// its width from the JFM, the shift of its group in the right size.
void checkvf(const std::string& vfbytes, const std::string& jfm, const std::string& font)
{
    // Stops at once on a parse fault, since the fields checked below would mean nothing.
    Vf vf = readvf(vfbytes);
    ASSERT_EQ(vf.fault, "");
    EXPECT_EQ(vf.font, font);
    // The VF's scaled value must equal the quad read from the JFM.
    int32_t zw = jfmquad(jfm);
    EXPECT_EQ(vf.scaled, zw);
    // There are 94 rows of 94 codes, 0x21 to 0x7E each, so 8836 packets in all.
    ASSERT_EQ(vf.packets.size(), 94u * 94u);
    size_t i = 0;
    // Row-major order: packet i is code (0x21 + i / 94) << 8 | (0x21 + i % 94), the same index the
    // packet tests compute from a code.
    for (uint32_t hi = 0x21; hi <= 0x7E; ++hi)
        for (uint32_t lo = 0x21; lo <= 0x7E; ++lo) {
            const VfPacket& p = vf.packets[i++];
            uint32_t code = hi << 8 | lo;
            ASSERT_EQ(p.code, code);
            ASSERT_EQ(p.width, jfmwidth(jfm, code)) << std::hex << code;
            int32_t shift = expectedshift(code, p.width, zw);
            ASSERT_EQ(p.shift, shift) << std::hex << code;
            // A zero shift needs no move, so it takes no bytes.
            ASSERT_EQ(p.rightbytes, shift ? expectedbytes(shift) : 0) << std::hex << code;
        }
    // The file ends on a 4-byte boundary after one to four postamble bytes.
    EXPECT_EQ(vfbytes.size() % 4, 0u);
    EXPECT_GE(vf.postbytes, 1u);
    EXPECT_LE(vf.postbytes, 4u);
}

// A JFM with a glue/kern program to skip and a few types, the base for
// the damaged-file tests.
Jfm sample()
{
    Jfm j;
    j.gluekern = 3;
    j.addtype(FIX_ONE / 2, {0x2146, 0x3021});
    j.addtype(FIX_ONE / 4, {0x2122});
    return j;
}

}  // namespace

TEST(KanjivirtUsage, WrongArgumentCountPrintsUsageAndWritesNothing)
{
    // With no argument, one or three, the run prints usage, exits with status 0 and leaves the
    // folder empty.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a"}, {"a", "b", "c"}}) {
        TempDir dir;
        RunResult r = kanjivirt(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(listing(dir).empty());
    }
}

TEST(KanjivirtUsage, MissingJfmIsNamedAsGivenAndFails)
{
    // The message uses the name exactly as given, with no .tfm added, even though the lookup also
    // tries the name with .tfm, as the names test shows.
    for (std::string name : {"jfont", "jfont.tfm", "fonts/jfont"}) {
        TempDir dir;
        RunResult r = kanjivirt(dir, {name, "ps"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, name + " is not found.\n");
        EXPECT_TRUE(listing(dir).empty());
    }
}

TEST(KanjivirtRefuses, FilesThatAreNotUsableJfms)
{
    const std::string notjapanese = "This TFM is not for Japanese.\n";
    Jfm ordinary = sample();
    ordinary.id = 2967;  // an ordinary TFM starts with its length in words
    Jfm id10 = sample();
    id10.id = 10;
    Jfm badtype = sample();
    // Adds an entry giving code 0x2123 type 7, beyond the two types sample defines.
    badtype.types.emplace_back(0x2123, 7);
    Jfm fewparams = sample();
    fewparams.np = 5;
    Jfm oneheader = sample();
    oneheader.lh = 1;
    Jfm badwidth = sample();
    badwidth.info[1] = 0x05110000;
    Jfm fewwidths = sample();
    fewwidths.nw = 2;  // type 1 uses width 2
    // sample's correct bytes, cut short for the last two cases.
    std::string whole = sample().str();

    struct Case {
        const char* what;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"ordinary TFM", ordinary.str(), notjapanese},
        {"id 10", id10.str(), notjapanese},
        {"empty file", "", notjapanese},
        {"one byte", std::string(1, '\0'), notjapanese},
        {"type above ec", badtype.str(),
         "j.tfm is damaged: code 0x2123 has type 7, above the largest type 2.\n"},
        {"np 5", fewparams.str(), "j.tfm is damaged: it has fewer than six parameters.\n"},
        {"lh 1", oneheader.str(), "j.tfm is damaged: it has fewer than two header words.\n"},
        {"width index 5", badwidth.str(),
         "j.tfm is damaged: type 1 has width index 5, but there are only 4 widths.\n"},
        {"nw 2", fewwidths.str(),
         "j.tfm is damaged: type 1 has width index 2, but there are only 2 widths.\n"},
        {"last byte missing", whole.substr(0, whole.size() - 1),
         "j.tfm is damaged: it ends before its tables do.\n"},
        {"counts only", whole.substr(0, 28), "j.tfm is damaged: it ends before its tables do.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writefile(dir.file("j.tfm"), c.bytes);
        // Given as "j", so the program must add .tfm to find j.tfm; the messages still name j.tfm.
        RunResult r = kanjivirt(dir, {"j", "ps"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        // Only the input remains: a refusal writes neither output.
        EXPECT_EQ(listing(dir), std::set<std::string>{"j.tfm"});
    }
}

// Every cut and every byte set to 0xFF: no crash, and either a refusal
// that leaves nothing behind or a complete, well-formed VF.
TEST(KanjivirtRefuses, DamagedFilesNeverLeaveHalfAFont)
{
    std::string whole = sample().str();
    std::vector<std::string> damaged;
    // Every proper prefix, from empty up to one byte short.
    for (size_t n = 0; n < whole.size(); ++n) damaged.push_back(whole.substr(0, n));
    // Then one copy per byte position, with that byte set to 0xFF.
    for (size_t i = 0; i < whole.size(); ++i) {
        damaged.push_back(whole);
        damaged.back()[i] = '\xFF';
    }
    TempDir dir;
    for (size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        writefile(dir.file("j.tfm"), damaged[k]);
        RunResult r = kanjivirt(dir, {"j.tfm", "ps"});
        // The first whole.size() entries are the prefixes and must all be refused. A 0xFF byte may
        // land where the file still reads as a usable JFM, so those cases may succeed.
        if (k < whole.size()) {
            EXPECT_EQ(r.status, 255);
        } else {
            ASSERT_TRUE(r.status == 0 || r.status == 255) << r.status;
        }
        // On success both outputs must be complete; on failure neither may exist.
        if (r.status == 0) {
            EXPECT_EQ(readfile(dir.file("ps.tfm")).size(), 108u);
            Vf vf = readvf(readfile(dir.file("j.vf")));
            EXPECT_EQ(vf.fault, "");
            EXPECT_EQ(vf.packets.size(), 94u * 94u);
        } else {
            EXPECT_FALSE(fileexists(dir.file("j.vf")));
            EXPECT_FALSE(fileexists(dir.file("ps.tfm")));
        }
        // One folder serves every case, so the outputs are removed each time; remove on a missing
        // file only returns false.
        fs::remove(dir.file("j.vf"));
        fs::remove(dir.file("ps.tfm"));
    }
}

TEST(KanjivirtCompanion, ExactBytesForHorizontalAndVertical)
{
    // Bytes shared by both companion files. Only the two-byte id before them and the 16 bytes
    // after them differ between the two cases.
    const std::string common =
        "00 01 00 1B 00 02 00 00 00 00 00 02 00 02 00 02 00 01 00 00 00 00 00 00 00 09 "
        "00 00 00 00 00 A0 00 00 00 00 00 00 01 11 00 00 00 00 00 00 00 10 00 00 "
        "00 00 00 00 ";
    const std::string params =
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 10 00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    struct Case {
        int id;
        std::string expected;
    } cases[] = {
        {11, "00 0B " + common + "00 0E 66 66 00 00 00 00 00 01 99 9A 00 00 00 00 " + params},
        {9, "00 09 " + common + "00 08 00 00 00 00 00 00 00 08 00 00 00 00 00 00 " + params},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Jfm j = sample();
        j.id = c.id;
        j.quad(FIX_ONE / 2);  // nothing of the input but the id may show
        writefile(dir.file("j.tfm"), j.str());
        RunResult r = kanjivirt(dir, {"j.tfm", "ps"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Compared as hex text, so a mismatch shows which byte differs.
        EXPECT_EQ(hex(readfile(dir.file("ps.tfm"))), c.expected) << "id " << c.id;
    }
}

TEST(KanjivirtPackets, FullWidthFontHasSixteenBytePacketsWithoutMoves)
{
    TempDir dir;
    writefile(dir.file("j.tfm"), Jfm().str());
    ASSERT_EQ(kanjivirt(dir, {"j.tfm", "psfnt"}).status, 0);
    std::string vf = readfile(dir.file("j.vf"));
    // 11 preamble + 21 font definition, 8836 packets of 16, then post to a word.
    EXPECT_EQ(vf.size(), 32u + 8836u * 16u + 4u);
    // The first 48 bytes are fixed exactly, so any change in the preamble, the font definition or
    // the first packet shows up.
    EXPECT_EQ(hex(vf.substr(0, 48)),
              "F7 CA 00 00 00 00 00 00 A0 00 00 F3 01 00 00 00 00 00 10 00 00 00 A0 00 00 00 "
              "05 70 73 66 6E 74 F2 00 00 00 03 00 00 21 21 00 10 00 00 81 21 21");
    // The last packet, then the four post bytes that end the file on a word.
    EXPECT_EQ(hex(vf.substr(vf.size() - 20)),
              "F2 00 00 00 03 00 00 7E 7E 00 10 00 00 81 7E 7E F8 F8 F8 F8");
    checkvf(vf, Jfm().str(), "psfnt");
}

TEST(KanjivirtPackets, ShiftByGroupInTheShortestMove)
{
    struct Case {
        uint16_t code;
        int64_t delta;  // width minus the quad
        const char* dvi;
    } cases[] = {
        {0x2146, -FIX_ONE / 2, "91 F8 00 00 81 21 46"},  // opening bracket: w - zw
        {0x3021, -FIX_ONE / 2, "91 FC 00 00 81 30 21"},  // ordinary: centred
        {0x2147, -FIX_ONE / 2, "81 21 47"},              // closing bracket: stays left
        {0x2121, -FIX_ONE / 2, "81 21 21"},
        {0x216D, -FIX_ONE / 2, "81 21 6D"},
        {0x3022, 1, "81 30 22"},                         // truncated to 0
        {0x3023, -1, "81 30 23"},
        {0x3024, 400, "90 00 C8 81 30 24"},
        {0x3025, -400, "90 FF 38 81 30 25"},
        {0x3026, 200, "8F 64 81 30 26"},
        {0x2148, 127, "8F 7F 81 21 48"},
        {0x214A, 128, "90 00 80 81 21 4A"},
        {0x214C, -128, "8F 80 81 21 4C"},
        {0x214E, -129, "90 FF 7F 81 21 4E"},
        {0x2150, 32767, "90 7F FF 81 21 50"},
        {0x2152, 32768, "91 00 80 00 81 21 52"},
        {0x2154, -32768, "90 80 00 81 21 54"},
        {0x2156, 1677215, "91 19 97 9F 81 21 56"},
        {0x2158, 1677216, "92 00 19 97 A0 81 21 58"},
        {0x215A, -1677216, "91 E6 68 60 81 21 5A"},
        {0x3027, -2 * 1677217, "92 FF E6 68 5F 81 30 27"},
        {0x3028, 2 * 8388607, "92 00 7F FF FF 81 30 28"},
    };
    Jfm j;
    // Each case gets its own type, so every listed code has its own width.
    for (const Case& c : cases) j.addtype(int32_t(FIX_ONE + c.delta), {c.code});
    TempDir dir;
    writefile(dir.file("j.tfm"), j.str());
    ASSERT_EQ(kanjivirt(dir, {"j.tfm", "ps"}).status, 0);
    std::string bytes = readfile(dir.file("j.vf"));
    checkvf(bytes, j.str(), "ps");
    Vf vf = readvf(bytes);
    for (const Case& c : cases) {
        // Packet index from the code: 0x2146 gives (0x21 - 0x21) * 94 + 0x46 - 0x21 = 37.
        const VfPacket& p = vf.packets.at(size_t((c.code >> 8) - 0x21) * 94 + (c.code & 0xFF) - 0x21);
        EXPECT_EQ(p.width, int32_t(FIX_ONE + c.delta)) << std::hex << c.code;
        EXPECT_EQ(hex(p.dvi), c.dvi) << std::hex << c.code;
        // The packet's length field must count exactly the DVI bytes shown.
        EXPECT_EQ(size_t(p.pl), p.dvi.size());
    }
}

TEST(KanjivirtPackets, TypeTableLookups)
{
    Jfm j;
    j.bc = 5;  // ignored: the types still count from 0
    j.widths[1] = FIX_ONE / 2;                    // type 0
    j.addtype(FIX_ONE, {0x3021});                 // first mention of 0x3021 wins
    j.addtype(FIX_ONE / 4, {0x3021, 0x3022, 0x2120, 0x217F});
    // A table of 65,535 entries whose last one names the last grid code.
    Jfm big;
    // Adds 65,534 type-0 entries for the codes from 0 upward, skipping 0x7E7E; addtype then
    // appends that code, so its lookup must reach the very last entry.
    for (uint32_t c = 0; big.types.size() < 65534; ++c)
        if (c != 0x7E7E) big.types.emplace_back(uint16_t(c), 0);
    big.addtype(FIX_ONE / 4, {0x7E7E});

    // 0x3023 and 0x2121 are not listed and take type 0. The listed 0x2120 and 0x217F lie outside
    // the grid, so no packet is made for them.
    struct Case {
        const Jfm* jfm;
        uint16_t code;
        int32_t width;
    } cases[] = {
        {&j, 0x3021, FIX_ONE},    {&j, 0x3022, FIX_ONE / 4}, {&j, 0x3023, FIX_ONE / 2},
        {&j, 0x2121, FIX_ONE / 2}, {&big, 0x7E7E, FIX_ONE / 4}, {&big, 0x7E7D, FIX_ONE},
    };
    for (const Jfm* jfm : {&j, &big}) {
        TempDir dir;
        writefile(dir.file("j.tfm"), jfm->str());
        RunResult r = kanjivirt(dir, {"j.tfm", "ps"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string bytes = readfile(dir.file("j.vf"));
        checkvf(bytes, jfm->str(), "ps");
        Vf vf = readvf(bytes);
        for (const Case& c : cases) {
            if (c.jfm != jfm) continue;
            size_t at = size_t((c.code >> 8) - 0x21) * 94 + (c.code & 0xFF) - 0x21;
            EXPECT_EQ(vf.packets.at(at).width, c.width) << std::hex << c.code;
        }
    }
}

TEST(KanjivirtNames, WhatIsReadAndWritten)
{
    // The cases show the naming. The VF goes in the working folder, named after the JFM's last
    // component with a final lower-case .tfm dropped. The companion gets .tfm unless it already
    // has a lower-case one. The font name is the second argument without .tfm.
    struct Case {
        std::vector<std::pair<std::string, int32_t>> jfms;  // files present, with their quads
        std::string arg1, arg2;
        int32_t quadread;  // tells which file was read
        std::string vf, companion, font;
    } cases[] = {
        {{{"fonts/jfont.tfm", 1}}, "fonts/jfont.tfm", "psjfont", 1, "jfont.vf", "psjfont.tfm", "psjfont"},
        {{{"jfont.tfm", 1}}, "jfont", "psjfont.tfm", 1, "jfont.vf", "psjfont.tfm", "psjfont"},
        {{{"jfont", 1}, {"jfont.tfm", 2}}, "jfont", "ps", 1, "jfont.vf", "ps.tfm", "ps"},
        {{{"jfont.tfm.tfm", 3}}, "jfont.tfm", "ps", 3, "jfont.vf", "ps.tfm", "ps"},
        // A directory of the name is no JFM: the name with ".tfm" is read.
        {{{"jfont/keep", 0}, {"jfont.tfm", 2}}, "jfont", "ps", 2, "jfont.vf", "ps.tfm", "ps"},
        {{{"JFONT.TFM", 1}}, "JFONT.TFM", "PS.TFM", 1, "JFONT.TFM.vf", "PS.TFM.tfm", "PS.TFM"},
        {{{"j.tfm", 1}, {"out/keep", 0}}, "j.tfm", "out/psjfont", 1, "j.vf", "out/psjfont.tfm", "out/psjfont"},
        {{{"a/b.c/d.tfm", 1}}, "a/b.c/d.tfm", "ps", 1, "d.vf", "ps.tfm", "ps"},
        // A backslash is an ordinary character of a name, not a separator.
        {{{"a\\b.tfm", 1}}, "a\\b.tfm", "c\\ps.tfm", 1, "a\\b.vf", "c\\ps.tfm", "c\\ps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg1 + " " + c.arg2);
        TempDir dir;
        std::set<std::string> expected;
        for (const auto& [path, quad] : c.jfms) {
            // Parent folders are made first; a path like jfont/keep turns jfont into a folder.
            fs::create_directories(fs::path(dir.file(path)).parent_path());
            writefile(dir.file(path), Jfm().quad(quad).str());
            expected.insert(path);
        }
        RunResult r = kanjivirt(dir, {c.arg1, c.arg2});
        ASSERT_EQ(r.status, 0) << r.err;
        expected.insert(c.vf);
        expected.insert(c.companion);
        // Exactly the inputs plus the two outputs, nothing else.
        EXPECT_EQ(listing(dir), expected);
        Vf vf = readvf(readfile(dir.file(c.vf)));
        EXPECT_EQ(vf.font, c.font);
        EXPECT_EQ(vf.scaled, c.quadread);
        EXPECT_EQ(readfile(dir.file(c.companion)).size(), 108u);
    }
}

TEST(KanjivirtNames, NameLengthPlacesPacketsAndPadding)
{
    struct Case {
        std::string name;
        // Each added name byte moves the first packet one byte later and removes one post byte.
        // With "ps", 29 + 8836 * 16 = 141405 bytes, so three post bytes reach 141408. With "p" the
        // packets already end aligned at 141404, and four post bytes still follow.
        size_t firstpacket, postbytes;
    } cases[] = {{"p", 28, 4}, {"ps", 29, 3}, {"psf", 30, 2}, {"psfo", 31, 1}, {"psfnt", 32, 4}};
    for (const Case& c : cases) {
        TempDir dir;
        writefile(dir.file("j.tfm"), Jfm().str());
        ASSERT_EQ(kanjivirt(dir, {"j.tfm", c.name}).status, 0);
        Vf vf = readvf(readfile(dir.file("j.vf")));
        EXPECT_EQ(vf.fault, "");
        EXPECT_EQ(vf.firstpacket, c.firstpacket) << c.name;
        EXPECT_EQ(vf.postbytes, c.postbytes) << c.name;
    }
}

TEST(KanjivirtNames, CompanionNameUpTo255Bytes)
{
    TempDir dir;
    writefile(dir.file("j.tfm"), Jfm().str());
    std::string sub(200, 'd');
    fs::create_directory(dir.file(sub));
    std::string longest = sub + "/" + std::string(54, 'n');  // 255 bytes
    // The .tfm suffix is not part of the font name, so it does not count toward the 255 bytes.
    RunResult r = kanjivirt(dir, {"j.tfm", longest + ".tfm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readvf(readfile(dir.file("j.vf"))).font, longest);
    EXPECT_TRUE(fileexists(dir.file(longest + ".tfm")));

    TempDir dir2;
    writefile(dir2.file("j.tfm"), Jfm().str());
    fs::create_directory(dir2.file(sub));
    // 256 bytes, refused before anything is written.
    std::string toolong = longest + "n";
    r = kanjivirt(dir2, {"j.tfm", toolong});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "The font name " + toolong + " is too long: a VF holds at most 255 bytes.\n");
    EXPECT_EQ(listing(dir2), std::set<std::string>{"j.tfm"});
}

TEST(KanjivirtOutput, FilesThatCannotBeCreated)
{
    TempDir dir;
    writefile(dir.file("j.tfm"), Jfm().str());
    // nodir does not exist, so the companion file cannot be created.
    RunResult r = kanjivirt(dir, {"j.tfm", "nodir/ps"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "I cannot create TFM file, nodir/ps.");
    EXPECT_EQ(listing(dir), std::set<std::string>{"j.tfm"});

    // Both files or neither: the companion file does not stay alone.
    fs::create_directory(dir.file("j.vf"));
    r = kanjivirt(dir, {"j.tfm", "ps"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "I cannot create VF file, j.vf.");
    EXPECT_FALSE(fileexists(dir.file("ps.tfm")));
}

TEST(KanjivirtOutput, WriteErrorsAreReportedAndLeaveNoFile)
{
    if (!fileexists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
    struct Case {
        std::string link, err;
    } cases[] = {
        {"ps.tfm", "ps.tfm: No space left on device\n"},
        {"j.vf", "j.vf: No space left on device\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writefile(dir.file("j.tfm"), Jfm().str());
        // The output is a link to /dev/full, so opening it succeeds and the write fails.
        fs::create_symlink("/dev/full", dir.file(c.link));
        RunResult r = kanjivirt(dir, {"j.tfm", "ps"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        // The device is written through its link, which stays; the other
        // file is not made.
        EXPECT_TRUE(fs::is_symlink(dir.file(c.link)));
        // If the VF write fails, ps.tfm must not be left; if the ps.tfm write fails, j.vf is not
        // made.
        EXPECT_FALSE(fileexists(dir.file(c.link == "j.vf" ? "ps.tfm" : "j.vf")));
    }
}

TEST(KanjivirtCorpus, RealJfmsMakeSoundFonts)
{
    if (corpusdir().empty()) GTEST_SKIP() << "the corpus of real files is not there";
    std::string jfmdir = corpusdir() + "/jfm";
    int seen = 0;
    for (const auto& e : fs::directory_iterator(jfmdir)) {
        std::string name = e.path().filename().string();
        // The ordinary TFM in the corpus is covered by OrdinaryTfmIsRefused instead.
        if (name == "rm-lmr10.tfm") continue;
        SCOPED_TRACE(name);
        ++seen;
        TempDir dir;
        RunResult r = kanjivirt(dir, {e.path().string(), "psfont"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string jfm = readfile(e.path().string());
        // Drops the four-character suffix to get the VF name the program derives.
        std::string stem = name.substr(0, name.size() - 4);
        checkvf(readfile(dir.file(stem + ".vf")), jfm, "psfont");
        std::string companion = readfile(dir.file("psfont.tfm"));
        ASSERT_EQ(companion.size(), 108u);
        // The companion's first two bytes, its id, come from the JFM.
        EXPECT_EQ(companion.substr(0, 2), jfm.substr(0, 2));
    }
    // Fails if the corpus folder held no JFM to check.
    EXPECT_GT(seen, 0);
}

TEST(KanjivirtCorpus, OrdinaryTfmIsRefused)
{
    if (corpusdir().empty()) GTEST_SKIP() << "the corpus of real files is not there";
    TempDir dir;
    RunResult r = kanjivirt(dir, {corpusdir() + "/jfm/rm-lmr10.tfm", "ps"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "This TFM is not for Japanese.\n");
    EXPECT_TRUE(listing(dir).empty());
}
