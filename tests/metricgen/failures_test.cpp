// SPDX-License-Identifier: GPL-2.0-or-later
// What a failed run does to metricgen's AFM files: one that was there stays
// byte for byte, no temporary file is left, the run goes on with the next
// font, and the status is 2. Also the permission bits of a written AFM.
#include "run.h"
#include "type1font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string old = "StartFontMetrics 2.0\nComment the author's own, with kerning\n";

std::string goodfont()
{
    t1fontspec spec;
    spec.glyphs = {{"A", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar", {65}}};
    return t1font(spec);
}

std::string badglyphfont()
{
    t1fontspec spec;
    spec.glyphs = {{"A", "0 500 hsbw 7 callsubr endchar", {65}}};
    return t1font(spec);
}

std::string okrun(const std::string& name, int n)
{
    return "Loading " + name + " ... finished\nProcessing ... finished\nRemoving font " +
           std::to_string(n) + " ... finished\n";
}

// Each case runs on x.pfa (its AFM file x.afm there before, or a link to
// the author's) and then on the sound font z.pfa, which is still done.
TEST(MetricgenFailures, ExistingAfmStaysWhole)
{
    std::string good = goodfont();
    struct Case {
        const char* what;
        std::string font, folder, out;
        bool link = false, unprivileged = false;
        std::string err = "";
    } cases[] = {
        {"not a font", std::string("\x89PNG\r\n\x1a\n", 8) + randombytes(300, 7), "", "", false,
         false, "metricgen: Could not load font file x.pfa (-3)\n"},
        {"a cut font", good.substr(0, good.size() / 2), "", "Loading x.pfa ... failed\n"},
        {"a damaged glyph program", badglyphfont(), "",
         "Loading x.pfa ... finished\nProcessing ... failed (Error: 2)\nRemoving font 0 ... finished\n"},
        {"a damaged glyph program, the AFM a link", badglyphfont(), "",
         "Loading x.pfa ... finished\nProcessing ... failed (Error: 2)\nRemoving font 0 ... finished\n",
         true},
        {"a folder that takes no new file", good, "ro/",
         "Loading ro/x.pfa ... finished\nProcessing ... failed (Error: 4)\nRemoving font 0 ... finished\n",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && skipunprivileged(c.what)) continue;
        TempDir dir;
        chmod(dir.path.c_str(), 0755);   // the unprivileged user reads the fonts
        fs::create_directories(dir.file("ro"));
        writefile(dir.file(c.folder + "x.pfa"), c.font);
        writefile(dir.file("z.pfa"), good);
        writefile(dir.file("author.afm"), old);
        if (c.link) {
            fs::create_symlink("author.afm", dir.file("x.afm"));
        } else {
            writefile(dir.file(c.folder + "x.afm"), old);
            chmod(dir.file(c.folder + "x.afm").c_str(), 0666);   // the file would let itself be written
        }
        chmod(dir.file("ro").c_str(), 0555);
        if (c.unprivileged) chmod(dir.path.c_str(), 0777);   // z.afm may still be made
        std::set<std::string> before = filesunder(dir.path);
        RunOptions o;
        o.cwd = dir.path;
        o.unprivileged = c.unprivileged;
        RunResult r = runbin("metricgen", {c.folder + "x.pfa", "z.pfa"}, o);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out + okrun("z.pfa", c.err.empty() ? 1 : 0));
        EXPECT_EQ(readfile(dir.file(c.folder + "x.afm")), old);
        EXPECT_EQ(readfile(dir.file("author.afm")), old);
        EXPECT_EQ(fs::is_symlink(dir.file("x.afm")), c.link);
        before.insert("z.afm");
        EXPECT_EQ(filesunder(dir.path), before);
    }
}

// The failed write of an AFM file, a link replaced and not written through,
// and a full standard output.
TEST(MetricgenFailures, LinksAndDevices)
{
    TempDir dir;
    writefile(dir.file("x.pfa"), goodfont());
    writefile(dir.file("y.pfa"), goodfont());
    writefile(dir.file("author.afm"), old);
    fs::create_symlink("author.afm", dir.file("y.afm"));
    RunOptions o;
    o.cwd = dir.path;
    if (fileexists("/dev/full")) {
        fs::create_symlink("/dev/full", dir.file("x.afm"));
        RunResult r = runbin("metricgen", {"x.pfa", "y.pfa"}, o);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "Loading x.pfa ... finished\nProcessing ... failed (Error: 5)\n"
                         "Removing font 0 ... finished\n" + okrun("y.pfa", 1));
        EXPECT_TRUE(fs::is_symlink(dir.file("x.afm")));
    } else {
        ASSERT_EQ(runbin("metricgen", {"y.pfa"}, o).status, 0);
    }
    EXPECT_FALSE(fs::is_symlink(dir.file("y.afm")));
    EXPECT_EQ(readfile(dir.file("y.afm")).substr(0, 16), "StartFontMetrics");
    EXPECT_EQ(readfile(dir.file("author.afm")), old);

    if (!fileexists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    writefile(dir.file("y.afm"), old);
    o.outpath = "/dev/full";
    RunResult r = runbin("metricgen", {"y.pfa"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "metricgen: standard output: No space left on device\n");
    EXPECT_EQ(readfile(dir.file("y.afm")), old);
}

// A new AFM file has the bits 0666 less the umask; one that replaces an
// AFM file keeps that file's bits.
TEST(MetricgenFailures, PermissionBits)
{
    TempDir dir;
    writefile(dir.file("x.pfa"), goodfont());
    writefile(dir.file("y.pfa"), goodfont());
    writefile(dir.file("y.afm"), old);
    chmod(dir.file("y.afm").c_str(), 0604);
    mode_t saved = umask(027);
    RunResult r = runbin("metricgen", {"x.pfa", "y.pfa"}, {.cwd = dir.path});
    umask(saved);
    ASSERT_EQ(r.status, 0) << r.out;
    struct stat st;
    ASSERT_EQ(stat(dir.file("x.afm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(dir.file("y.afm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_NE(readfile(dir.file("y.afm")), old);
}

// An AFM file past the file-size limit fails as a write; one whose name
// cannot exist (a font without suffix whose name is near the longest)
// fails as a file that cannot be created. The run is not ended by SIGXFSZ.
TEST(MetricgenFailures, LimitsAndNamesThatCannotExist)
{
    const std::string nosuffix(253, 'y');
    struct Case {
        const char* what;
        std::string font;
        int error;
        long filesizelimit = 0;
    } cases[] = {
        {"past the file-size limit", "x.pfa", 5, 256},
        {"an AFM name too long to exist", nosuffix, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writefile(dir.file(c.font), goodfont());
        writefile(dir.file("x.afm"), old);
        std::set<std::string> before = filesunder(dir.path);
        RunResult r = runbin("metricgen", {c.font}, {.cwd = dir.path, .filesizelimit = c.filesizelimit});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "Loading " + c.font + " ... finished\nProcessing ... failed (Error: " +
                             std::to_string(c.error) + ")\nRemoving font 0 ... finished\n");
        EXPECT_EQ(readfile(dir.file("x.afm")), old);
        EXPECT_EQ(filesunder(dir.path), before);
    }
}

}  // namespace
