// SPDX-License-Identifier: GPL-2.0-or-later
// metricgen's command line, its messages and exit statuses, the log file,
// and what it does with files that are not sound fonts.
#include "afmread.h"
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string usagetext =
    "Usage: metricgen [-l] <fontfile1> [<fontfile2> ...]\n"
    "\n"
    "Generate afm-file from Adobe Type 1 font file!\n"
    "Options: -l        Write a log-file t1lib.log\n";

const std::string urwfont = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

std::string okrun(const std::string& name, int n)
{
    return "Loading " + name + " ... finished\nProcessing ... finished\nRemoving font " +
           std::to_string(n) + " ... finished\n";
}

RunResult runin(const TempDir& dir, const std::vector<std::string>& args)
{
    RunOptions o;
    o.cwd = dir.path;
    return runbin("metricgen", args, o);
}

// A sound Type 1 font (PFA) under `name` in `dir`.
bool putfont(const TempDir& dir, const std::string& name)
{
    if (!fs::exists(urwfont)) return false;
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    fs::copy_file(urwfont, dir.file(name));
    return true;
}

TEST(Metricgen, UsageText)
{
    TempDir dir;
    writefile(dir.file("onlyl"), "-l\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-l"}, {"@onlyl"}}) {
        RunResult r = runin(dir, args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usagetext);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fileexists(dir.file("t1lib.log")));
}

// Every argument refused: one message each, then nothing to do.
TEST(Metricgen, RefusedFontFiles)
{
    TempDir dir;
    fs::create_directory(dir.file("adir"));
    writefile(dir.file("text.pfa"), "This is not a font.\n");
    writefile(dir.file("empty.pfb"), "");
    writefile(dir.file("cut.pfb"), std::string("\x80\x01\x10", 3));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);  // reading it would block
    struct row {
        std::vector<std::string> args;
        std::string err;
    };
    const row rows[] = {
        {{"missing.pfb"}, "metricgen: Could not load font file missing.pfb (-1)\n"},
        {{"adir/missing.pfb"}, "metricgen: Could not load font file adir/missing.pfb (-1)\n"},
        {{"text.pfa/x"}, "metricgen: Could not load font file text.pfa/x (-1)\n"},
        {{"adir"}, "metricgen: Could not load font file adir (-2)\n"},
        {{"fifo"}, "metricgen: Could not load font file fifo (-2)\n"},
        {{"@fifo"}, "metricgen: Could not load font file @fifo (-1)\n"},
        {{"text.pfa"}, "metricgen: Could not load font file text.pfa (-3)\n"},
        {{"empty.pfb"}, "metricgen: Could not load font file empty.pfb (-3)\n"},
        {{"cut.pfb"}, "metricgen: Could not load font file cut.pfb (-3)\n"},
        {{"-l", "-l", "-x"},
         "metricgen: Could not load font file -l (-1)\n"
         "metricgen: Could not load font file -x (-1)\n"},
        {{"@missing"}, "metricgen: Could not load font file @missing (-1)\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0]);
        RunResult res = runin(dir, r.args);
        EXPECT_EQ(res.status, 255);
        EXPECT_EQ(res.out, "");
        EXPECT_EQ(res.err, r.err + "metricgen: Nothing to do\n");
    }
}

TEST(Metricgen, RefusedArgumentsDoNotCountAsFonts)
{
    TempDir dir;
    if (!putfont(dir, "a.t1") || !putfont(dir, "sub/b.t1")) GTEST_SKIP() << "no URW fonts";
    RunResult r = runin(dir, {"nofont", "a.t1", "-l", "sub/b.t1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "metricgen: Could not load font file nofont (-1)\n"
              "metricgen: Could not load font file -l (-1)\n");
    EXPECT_EQ(r.out, okrun("a.t1", 0) + okrun("sub/b.t1", 1));
    EXPECT_TRUE(fileexists(dir.file("a.afm")));
    EXPECT_TRUE(fileexists(dir.file("sub/b.afm")));
    EXPECT_FALSE(fileexists(dir.file("t1lib.log")));
}

// The AFM file goes beside the font, its suffix replaced.
TEST(Metricgen, AfmFileNames)
{
    TempDir dir;
    struct row {
        std::string font, afm;
    };
    const row rows[] = {{"plain", "plain.afm"},
                        {"two.dots.pfa", "two.dots.afm"},
                        {"dir.d/font", "dir.d/font.afm"},
                        {"dir.d/.hidden", "dir.d/.hidden.afm"}};
    std::vector<std::string> args;
    std::string out;
    for (const row& r : rows) {
        if (!putfont(dir, r.font)) GTEST_SKIP() << "no URW fonts";
        out += okrun(r.font, int(args.size()));
        args.push_back(r.font);
    }
    RunResult res = runin(dir, args);
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.out, out);
    for (const row& r : rows) {
        EXPECT_EQ(readafm(readfile(dir.file(r.afm))).header["FontName"], "NimbusSans-Regular")
            << r.afm;
    }
}

TEST(Metricgen, LogFile)
{
    TempDir dir;
    if (!putfont(dir, "a.t1")) GTEST_SKIP() << "no URW fonts";
    RunResult r = runin(dir, {"-l", "a.t1", "missing"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, okrun("a.t1", 0));
    std::string log = readfile(dir.file("t1lib.log"));
    for (const char* entry : {"t1initlib flags 7", "t1addfont \"a.t1\": font 0",
                              "(E) t1addfont \"missing\": -1", "t1loadfont font 0 \"a.t1\": 0",
                              "t1writeafm font 0 \"a.t1\": 0", "t1removefont font 0: 0",
                              "t1closelib"})
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;

    // A log that cannot be written fails the start.
    fs::remove(dir.file("t1lib.log"));
    fs::create_directory(dir.file("t1lib.log"));
    r = runin(dir, {"-l", "a.t1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Initialization of t1lib failed\n");
    EXPECT_EQ(r.out, "");
}

// Files that pass for a font by their first bytes but are damaged further
// on: each is reported in the loop, and the run goes on to the end.
TEST(Metricgen, DamagedFonts)
{
    TempDir dir;
    if (!putfont(dir, "good.t1")) GTEST_SKIP() << "no URW fonts";
    std::string font = readfile(urwfont);
    size_t eexec = font.find("eexec");
    ASSERT_NE(eexec, std::string::npos);
    std::vector<std::string> damaged = {
        "%!PS-AdobeFont-1.0: Nothing 001\n",
        "%!FontType1-1.0: Garbage\n" + std::string(5000, '\xff'),
        font.substr(0, eexec + 6),
        font.substr(0, eexec + 2000),
        font.substr(0, font.size() / 2),
        font.substr(0, font.size() - 700),
    };
    std::string flipped = font;  // a stretch of the encrypted glyph programs spoiled
    for (size_t i = font.size() / 2; i < font.size() / 2 + 400; ++i) flipped[i] = "0123456789ABCDEF"[i % 16];
    damaged.push_back(flipped);
    std::string pfb = std::string("\x80\x01", 2) + "\xff\xff\xff\x7f" + font.substr(0, 100);
    damaged.push_back(pfb);  // a PFB segment far longer than the file

    std::vector<std::string> args;
    for (size_t i = 0; i < damaged.size(); ++i) {
        args.push_back("bad" + std::to_string(i) + ".pfa");
        writefile(dir.file(args.back()), damaged[i]);
    }
    args.push_back("good.t1");
    RunResult r = runin(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    // The sound font after them is still done in full.
    EXPECT_NE(r.out.find(okrun("good.t1", int(damaged.size()))), std::string::npos) << r.out;
    for (size_t i = 0; i < damaged.size(); ++i) {
        std::string afm = dir.file("bad" + std::to_string(i) + ".afm");
        if (!fileexists(afm)) continue;
        // Whatever was written is a whole AFM file.
        afmfile a = readafm(readfile(afm));
        EXPECT_EQ(a.lines.back(), "EndFontMetrics") << afm;
        EXPECT_EQ(a.header["StartCharMetrics"], std::to_string(a.order.size())) << afm;
    }
    EXPECT_NE(r.out.find("Loading bad0.pfa ... failed\nLoading bad1.pfa"), std::string::npos)
        << r.out;
}

TEST(Metricgen, AfmFileThatCannotBeWritten)
{
    TempDir dir;
    if (!putfont(dir, "a.t1") || !putfont(dir, "b.afm") || !putfont(dir, "c.t1"))
        GTEST_SKIP() << "no URW fonts";
    fs::create_directory(dir.file("a.afm"));  // in the way of a's AFM file
    std::string font = readfile(dir.file("b.afm"));
    RunResult r = runin(dir, {"a.t1", "b.afm", "c.t1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "Loading a.t1 ... finished\nProcessing ... failed (Error: 4)\n"
              "Removing font 0 ... finished\n"
              "Loading b.afm ... finished\nProcessing ... failed (Error: 3)\n"
              "Removing font 1 ... finished\n" +
                  okrun("c.t1", 2));
    EXPECT_EQ(readfile(dir.file("b.afm")), font);  // the font is not overwritten by its AFM
}

// An AFM file that is there already is replaced whole: a longer old one
// leaves no tail, and one that is a link to a device is written through.
TEST(Metricgen, AfmFileThereAlready)
{
    TempDir dir;
    if (!putfont(dir, "a.t1") || !putfont(dir, "b.t1")) GTEST_SKIP() << "no URW fonts";
    ASSERT_EQ(runin(dir, {"a.t1"}).status, 0);
    std::string fresh = readfile(dir.file("a.afm"));
    writefile(dir.file("a.afm"), std::string(fresh.size() * 3, 'x'));
    fs::create_symlink("/dev/null", dir.file("b.afm"));
    RunResult r = runin(dir, {"a.t1", "b.t1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, okrun("a.t1", 0) + okrun("b.t1", 1));
    EXPECT_EQ(readfile(dir.file("a.afm")), fresh);
    EXPECT_TRUE(fs::is_symlink(dir.file("b.afm")));
}

TEST(Metricgen, ReadOnlyDirectory)
{
    TempDir dir;
    if (!putfont(dir, "ro/a.t1")) GTEST_SKIP() << "no URW fonts";
    chmod(dir.path.c_str(), 0755);
    chmod(dir.file("ro/a.t1").c_str(), 0644);
    chmod(dir.file("ro").c_str(), 0555);
    RunOptions o;
    o.cwd = dir.path;
    o.unprivileged = true;
    RunResult r = runbin("metricgen", {"ro/a.t1"}, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "Loading ro/a.t1 ... finished\nProcessing ... failed (Error: 4)\n"
              "Removing font 0 ... finished\n");
    EXPECT_FALSE(fileexists(dir.file("ro/a.afm")));
}

// "@FILE" stands for the words in FILE; quotes keep blanks in a word, and
// unquoted wildcards there are expanded (in sorted order).
TEST(Metricgen, ResponseFiles)
{
    TempDir dir;
    if (!putfont(dir, "fonts/b.t1") || !putfont(dir, "fonts/a.t1") ||
        !putfont(dir, "with blank.t1"))
        GTEST_SKIP() << "no URW fonts";
    writefile(dir.file("list"), "-l\r\n\"with blank.t1\"  fonts/*.t1\n\tnomatch*.t1 \"fonts/*.t1\"\n");
    RunResult r = runin(dir, {"@list", "@missing"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "metricgen: Could not load font file nomatch*.t1 (-1)\n"
              "metricgen: Could not load font file fonts/*.t1 (-1)\n"
              "metricgen: Could not load font file @missing (-1)\n");
    EXPECT_EQ(r.out, okrun("with blank.t1", 0) + okrun("fonts/a.t1", 1) + okrun("fonts/b.t1", 2));
    EXPECT_TRUE(fileexists(dir.file("t1lib.log")));
    EXPECT_TRUE(fileexists(dir.file("with blank.afm")));

    // Wildcards typed on the command line are the shell's affair.
    r = runin(dir, {"fonts/*.t1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "metricgen: Could not load font file fonts/*.t1 (-1)\nmetricgen: Nothing to do\n");
}

}  // namespace
