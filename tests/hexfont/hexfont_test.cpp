// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "pfbwriter.h"
#include "run.h"

namespace {

// The exact standard-error text the CommandLine cases expect whenever no input name is left after
// the options, or more than two names follow them.
const std::string usage = "Usage: hexfont [-v] pfbfile [pfafile]\n";

// Holds what one convert call observed: the exit status and streams in r, and the output file's
// bytes in pfa, which stays empty when made is false.
struct Conversion {
    RunResult r;
    bool made = false;     // the output file exists
    std::string pfa;
};

// Converts the bytes given as f.pfb in a fresh folder, letting the program
// name the output (f.pfa), with the options given first.
Conversion convert(const std::string& pfb, const std::vector<std::string>& options = {})
{
    // Each call gets a new folder, so an f.pfa found afterwards can only come from this run.
    TempDir dir;
    writefile(dir.file("f.pfb"), pfb);
    RunOptions o;
    o.cwd = dir.path;
    // Options go before the input name, and no second name is given, so the program must derive
    // the output name itself: f.pfb should yield f.pfa.
    std::vector<std::string> args = options;
    args.push_back("f.pfb");
    Conversion c;
    c.r = runbin("hexfont", args, o);
    // made is kept apart from pfa because a failed run and a successful run with empty output both
    // leave pfa empty.
    c.made = fileexists(dir.file("f.pfa"));
    if (c.made) c.pfa = readfile(dir.file("f.pfa"));
    return c;
}

// The hex form of a binary segment: 30 bytes to a line, one line end more
// after the last byte.
std::string hexlines(const std::string& data)
{
    // Each byte becomes two lowercase digits. So 31 bytes give 60 digits, a line end from the
    // modulo, two more digits and the closing line end. 30 bytes give 60 digits and two line ends
    // in a row. 0 bytes give a lone line end, as the "binary of" cases expect.
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < data.size(); ++i) {
        s += digits[(unsigned char)data[i] >> 4];
        s += digits[(unsigned char)data[i] & 15];
        if ((i + 1) % 30 == 0) s += '\n';
    }
    return s + '\n';
}

// Concatenates n copies; zero or a negative n gives the empty string.
std::string repeat(const std::string& s, int n)
{
    std::string r;
    while (n-- > 0) r += s;
    return r;
}

TEST(hexfont, ConvertsSegments)
{
    std::string big = randombytes(100000, 1);   // spans several read pieces
    // Both messages begin with the input name as passed, here the relative f.pfb that convert
    // uses.
    const std::string cut = "f.pfb: segment cut short by end of file\n";
    const std::string notpfb = "f.pfb: not a pfb file.\n";
    // Each case gives the PFB bytes and what must come out. pfa is both the expected file on
    // success and what the /dev/stdout run must print up to a fault. In the first case a CR in
    // text becomes a line end, so "\r\n" yields two line ends, and the three binary bytes come out
    // as "01abff" plus one line end.
    struct Case {
        const char* what;
        std::string pfb;
        std::string pfa;
        std::string err;
        // Status 1 covers several faults below. A file that runs out without an end segment fails
        // even after all its data was written. A type byte that cannot be read is reported as -1.
        // A length that overruns the file still hexes every byte present before the cut message.
        int status;
    } cases[] = {
        {"text, binary, text",
         Pfb().text("%!PS\r\nline\n").binary("\x01\xab\xff").text("0000\rcleartomark\r").eof().str(),
         "%!PS\n\nline\n01abff\n0000\ncleartomark\n", "", 0},
        {"binary of 30", Pfb().binary(std::string(30, 'Z')).eof().str(), repeat("5a", 30) + "\n\n",
         "", 0},
        {"binary of 31", Pfb().binary(std::string(31, '\x0f')).eof().str(),
         repeat("0f", 30) + "\n0f\n", "", 0},
        {"binary of 0", Pfb().binary("").eof().str(), "\n", "", 0},
        {"count starts again with each segment",
         Pfb().binary(std::string(20, '\x11')).binary(std::string(20, '\x22')).eof().str(),
         std::string(40, '1') + "\n" + std::string(40, '2') + "\n", "", 0},
        {"large binary", Pfb().binary(big).eof().str(), hexlines(big), "", 0},
        {"bytes after the end segment", Pfb().text("a").eof().bytes("\x80\x07junk").str(), "a",
         "", 0},
        {"empty file", "", "", notpfb, 1},
        {"first byte not 128", "%!PS-AdobeFont", "", notpfb, 1},
        {"no end segment", Pfb().text("abc").binary("\x10").str(), "abc10\n", notpfb, 1},
        {"bad marker later", Pfb().text("abc").byte(127).byte(3).str(), "abc", notpfb, 1},
        {"unknown type", Pfb().text("a").byte(128).byte(5).str(), "a", "Unknown field type: 5\n",
         1},
        {"type missing", Pfb().text("a").byte(128).str(), "a", "Unknown field type: -1\n", 1},
        {"text cut short", Pfb().head(1, 10).bytes("abc\r").str(), "abc\n", cut, 1},
        {"binary cut short", Pfb().head(2, 100).bytes("\x01\x02").str(), "0102\n", cut, 1},
        {"length past the end of a large file", Pfb().head(2, 0xffffffff).bytes(big).str(),
         hexlines(big), cut, 1},
        {"length cut short", Pfb().byte(128).byte(1).byte(5).str(), "", cut, 1},
    };
    // A failure leaves no PFA file; the bytes that exist up to the fault
    // still stream to standard output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Conversion v = convert(c.pfb);
        EXPECT_EQ(v.r.status, c.status);
        EXPECT_EQ(v.r.err, c.err);
        // The output goes to a file here, so nothing may reach standard output.
        EXPECT_EQ(v.r.out, "");
        EXPECT_EQ(v.made, c.status == 0);
        // v.pfa is empty whenever no file was made, so contents are compared only for successful
        // runs.
        if (c.status == 0) {
            EXPECT_EQ(v.pfa, c.pfa);
        }
        // The second run names /dev/stdout as the output, so the converted bytes, including those
        // written before a fault, are captured in r.out.
        TempDir dir;
        writefile(dir.file("f.pfb"), c.pfb);
        RunResult r = runbin("hexfont", {dir.file("f.pfb"), "/dev/stdout"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.pfa);
    }
}

TEST(hexfont, TracesEachSegment)
{
    // With -v the trace goes to standard output, since the converted text goes to f.pfa. An
    // unknown or missing type leaves only "Type: n, " there before the run stops with status 1.
    struct Case {
        std::string pfb;
        std::string out;
        int status;
    } cases[] = {
        {Pfb().text("%!\r").binary("\x01").eof().str(),
         "Type: 1,  plain text, length 3\n"
         "Type: 2,  binary data, length 1\n"
         "Type: 3, End of file\n",
         0},
        // The length is traced as a signed number.
        {Pfb().head(2, 0x80000000).str(), "Type: 2,  binary data, length -2147483648\n", 1},
        {Pfb().byte(128).byte(9).str(), "Type: 9, ", 1},
        {Pfb().byte(128).str(), "Type: -1, ", 1},
    };
    for (const Case& c : cases) {
        Conversion v = convert(c.pfb, {"-v"});
        EXPECT_EQ(v.r.status, c.status);
        EXPECT_EQ(v.r.out, c.out);
    }
}

TEST(hexfont, CommandLine)
{
    const std::string font = Pfb().text("x").eof().str();
    // The cases show the rules. Leading arguments that start with '-' are option letters: a lone
    // '-' adds none, and "--" is read as the letter '-'. The first argument not starting with '-'
    // is the input, and whatever follows it, even "-v" or "-x.pfa", is the output name. Options
    // with no input, or a third name, print usage.
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
        std::string made;   // the output file written, if any
    } cases[] = {
        {{}, usage, 1, ""},
        // Options alone name no file.
        {{"-v"}, usage, 1, ""},
        {{"-vv"}, usage, 1, ""},
        {{"-v", "-v"}, usage, 1, ""},
        {{"-"}, usage, 1, ""},
        {{"-", "-v"}, usage, 1, ""},
        {{"f.pfb", "a.pfa", "b.pfa"}, usage, 1, ""},
        {{"-x", "f.pfb"}, "hexfont: x illegal option\n", 1, ""},
        {{"-vx", "f.pfb"}, "hexfont: x illegal option\n", 1, ""},
        {{"--", "f.pfb"}, "hexfont: - illegal option\n", 1, ""},
        {{"-", "f.pfb"}, "", 0, "f.pfa"},
        {{"-vv", "-v", "f.pfb"}, "", 0, "f.pfa"},
        {{"f.pfb", "out"}, "", 0, "out"},
        {{"f.pfb", "-v"}, "", 0, "-v"},
        {{"-v", "f.pfb", "-x.pfa"}, "", 0, "-x.pfa"},
        {{"-f.pfb"}, "hexfont: f illegal option\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        writefile(dir.file("f.pfb"), font);
        RunOptions o;
        o.cwd = dir.path;
        o.argv0 = "pfb2hex";   // messages keep the fixed name
        RunResult r = runbin("hexfont", c.args, o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        size_t files = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path)) (void)e, ++files;
        // A failed run leaves only f.pfb. A successful one leaves f.pfb plus the named output, so
        // no temporary or stray file may remain.
        EXPECT_EQ(files, c.made.empty() ? 1u : 2u);
        if (!c.made.empty()) {
            // The font's single text segment holds "x" with no CR, so the output is exactly "x".
            EXPECT_EQ(readfile(dir.file(c.made)), "x");
        }
    }
}

TEST(hexfont, NamesTheOutputAfterTheInput)
{
    const std::string font = Pfb().text("x").eof().str();
    // The suffix starts at the first dot of the last path component and is replaced by ".pfa",
    // whatever it was. With no dot, ".pfa" is appended, and only '/' separates components.
    struct Case {
        std::string input, output;
    } cases[] = {
        {"font.pfb", "font.pfa"},
        {"a.b.pfb", "a.pfa"},
        {"noext", "noext.pfa"},
        {"font.PFA", "font.pfa"},            // case counts
        {"dir.x/font", "dir.x/font.pfa"},    // a dot in a folder name is not a suffix
        {"dir.x/font.pfb", "dir.x/font.pfa"},
        {"back\\slash.t1.pfb", "back\\slash.pfa"},
        {".x.pfb", ".pfa"},                  // all suffix: the first dot begins it
        {"dir.x/.x.pfb", "dir.x/.pfa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        // Made in every case, so the inputs under dir.x/ can be written there.
        std::filesystem::create_directory(dir.file("dir.x"));
        writefile(dir.file(c.input), font);
        RunOptions o;
        o.cwd = dir.path;
        RunResult r = runbin("hexfont", {c.input}, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // ASSERT ends this case before readfile is tried on a missing file.
        ASSERT_TRUE(fileexists(dir.file(c.output)));
        EXPECT_EQ(readfile(dir.file(c.output)), "x");
    }
}

// Writing over the input would destroy the font before it is read.
TEST(hexfont, RefusesToOverwriteTheInput)
{
    const std::string font = Pfb().text("x").eof().str();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"font.pfa"}, "font.pfa: output would overwrite the input file\n"},
        {{"f.pfb", "f.pfb"}, "f.pfb: output would overwrite the input file\n"},
        {{"f.pfb", "./f.pfb"}, "./f.pfb: output would overwrite the input file\n"},
        {{"f.pfb", "hard.pfa"}, "hard.pfa: output would overwrite the input file\n"},
        {{"f.pfb", "soft.pfa"}, "soft.pfa: output would overwrite the input file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        writefile(dir.file("f.pfb"), font);
        // font.pfa exists in every case, so naming it as the only argument makes the derived
        // output name equal the input.
        writefile(dir.file("font.pfa"), font);
        // hard.pfa and soft.pfa reach the input under other names, so the refusal must come from
        // the files being the same, not from equal strings.
        ASSERT_EQ(link(dir.file("f.pfb").c_str(), dir.file("hard.pfa").c_str()), 0);
        ASSERT_EQ(symlink("f.pfb", dir.file("soft.pfa").c_str()), 0);
        RunOptions o;
        o.cwd = dir.path;
        RunResult r = runbin("hexfont", c.args, o);
        EXPECT_EQ(r.status, 1);
        // The message names the output as it was given, for example ./f.pfb rather than f.pfb.
        EXPECT_EQ(r.err, c.err);
        // Neither file may be truncated, so the refusal must come before any output is opened for
        // writing.
        EXPECT_EQ(readfile(dir.file("f.pfb")), font);
        EXPECT_EQ(readfile(dir.file("font.pfa")), font);
    }
}

TEST(hexfont, FilesThatCannotBeOpenedOrWritten)
{
    TempDir dir;
    writefile(dir.file("f.pfb"), Pfb().text("x").eof().str());
    RunOptions o;
    o.cwd = dir.path;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"nosuch.pfb"}, "Can't open nosuch.pfb\n"},
        {{"f.pfb", "nodir/f.pfa"}, "Can't open nodir/f.pfa\n"},
        // A full disk must not pass for a finished font.
        {{"f.pfb", "/dev/full"}, "Can't write /dev/full\n"},
    };
    for (const Case& c : cases) {
        // All three cases share one folder and one working directory.
        RunResult r = runbin("hexfont", c.args, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    // A missing input must not leave behind the output name derived from it.
    EXPECT_FALSE(fileexists(dir.file("nosuch.pfa")));
}

// Splits a PFA made by t1ascii into the parts that the PFB's segments
// gave: text as it stands, binary read back from its hex digits in any
// line layout, followed by one line end.
bool decodepfa(const std::string& pfa, const std::vector<PfbSegment>& shape,
               std::vector<std::string>& parts)
{
    // pos walks through pfa once; each segment consumes exactly its own bytes, or its own digits,
    // in shape order.
    parts.clear();
    size_t pos = 0;
    for (const PfbSegment& seg : shape) {
        std::string part;
        if (seg.type == 1) {
            // A text segment is copied byte for byte with no line-end translation, taking as many
            // bytes as the segment holds.
            if (pos + seg.data.size() > pfa.size()) return false;
            part = pfa.substr(pos, seg.data.size());
            pos += seg.data.size();
        } else {
            // Hex pairs are read until the segment's byte count is reached. Whitespace before any
            // pair is skipped, so lines of any length are accepted.
            while (part.size() < seg.data.size()) {
                while (pos < pfa.size() && isspace((unsigned char)pfa[pos])) ++pos;
                // Returns false when fewer than two characters remain or either is not a hex
                // digit, so a truncated or garbled PFA fails here rather than reaching stoi.
                if (pos + 2 > pfa.size() || !isxdigit((unsigned char)pfa[pos])
                    || !isxdigit((unsigned char)pfa[pos + 1]))
                    return false;
                part += char(std::stoi(pfa.substr(pos, 2), nullptr, 16));
                pos += 2;
            }
            // Exactly one '\n' must follow the last pair: "0102\n" decodes to two bytes, but "0102
            // \n" fails.
            if (pos >= pfa.size() || pfa[pos] != '\n') return false;
            ++pos;
        }
        parts.push_back(part);
    }
    // Any byte left after the last segment makes the decode fail.
    return pos == pfa.size();
}

void checkrealfont(const std::string& path)
{
    SCOPED_TRACE(path);
    std::string pfb = readfile(path);
    std::vector<PfbSegment> shape;
    // readpfb splits the file into typed segments; the same shape later guides decodepfa.
    ASSERT_TRUE(readpfb(pfb, shape));
    std::vector<std::string> expected;
    std::string expectedpfa;   // in this program's own line layout
    for (const PfbSegment& seg : shape) {
        std::string part = seg.data;
        if (seg.type == 1)
            for (char& ch : part) if (ch == '\r') ch = '\n';
        expected.push_back(part);
        expectedpfa += seg.type == 1 ? part : hexlines(part);
    }

    TempDir dir;
    // The output is named, so nothing is derived from the font's own path.
    RunResult r = runbin("hexfont", {path, dir.file("ours.pfa")});
    ASSERT_EQ(r.status, 0) << r.err;
    RunOptions o;
    o.args = {path, dir.file("theirs.pfa")};
    // t1ascii may lay out its hex lines differently, so its file is read back with decodepfa
    // instead of being compared byte for byte.
    RunResult t = run("/usr/bin/t1ascii", o);
    ASSERT_EQ(t.status, 0) << t.err;

    // Ours is exactly the segments in order; t1ascii's, read back, holds
    // the same text and the same binary data.
    EXPECT_TRUE(readfile(dir.file("ours.pfa")) == expectedpfa);
    std::vector<std::string> theirs;
    ASSERT_TRUE(decodepfa(readfile(dir.file("theirs.pfa")), shape, theirs));
    EXPECT_TRUE(theirs == expected);
}

TEST(hexfont, RealFontsDecodeAsT1asciiMakesThem)
{
    if (!fileexists("/usr/bin/t1ascii")) GTEST_SKIP() << "t1ascii (t1utils) is not installed";
    const std::string urw = "/usr/share/fonts/X11/Type1";
    int fonts = 0;
    // The URW folder is optional. Fonts found there are checked and counted before the corpus
    // check, so they are tested even when the test then skips.
    if (std::filesystem::is_directory(urw))
        for (auto& e : std::filesystem::directory_iterator(urw))
            if (e.path().extension() == ".pfb") checkrealfont(e.path()), ++fonts;
    if (corpusdir().empty()) GTEST_SKIP() << "corpus not found; checked " << fonts << " urw fonts";
    for (auto& e : std::filesystem::directory_iterator(corpusdir() + "/type1"))
        if (e.path().extension() == ".pfb") checkrealfont(e.path());
}

// Random and damaged files end with status 0 or 1, and the output never
// holds more than the input gives.
TEST(hexfont, DamagedFilesNeverRunAway)
{
    // A fixed seed gives the same 80 files on every run.
    std::mt19937 rng(5);
    std::string base = Pfb().text("%!PS\r").binary(randombytes(70, 2)).text("0000").eof().str();
    for (int i = 0; i < 80; ++i) {
        std::string bytes;
        // Even rounds use random files of 0 to 119 bytes, every fourth starting with 128 so the
        // parser gets past the first marker. Odd rounds use the valid base with three bytes
        // overwritten, then cut to a random length from 0 to its full size.
        if (i % 2 == 0) {
            bytes = randombytes(rng() % 120, i);
            if (i % 4 == 0 && !bytes.empty()) bytes[0] = char(128);
        } else {
            bytes = base;
            // base is not empty, so bytes.size() is never zero in the modulo.
            for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = char(rng());
            bytes.resize(rng() % (bytes.size() + 1));
        }
        SCOPED_TRACE(i);
        Conversion v = convert(bytes);
        EXPECT_TRUE(v.r.status == 0 || v.r.status == 1) << v.r.status;
        // The hex form of n binary bytes takes 2n digits, one line end per 30 bytes and one
        // closing line end, which stays within 3n + 1. Text passes through one byte for one byte.
        EXPECT_LE(v.pfa.size(), 3 * bytes.size() + 1);
    }
}

}  // namespace
