// SPDX-License-Identifier: GPL-2.0-or-later
// What a failed run does to kanjivirt's two outputs: both are put in place
// or neither, files that were there stay byte for byte, no temporary file
// is left, and the status is 255.
#include "jfmwriter.h"
#include "run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string oldtfm = "the old companion file";
const std::string oldvf = "the old virtual font";

TEST(KanjivirtFailures, OldFilesStayWhole)
{
    struct Case {
        const char* what;
        std::string jfm;   // the first argument's file; empty: none
        std::string companion, err;
        bool unprivileged = false;
        std::string vflink;        // j.vf is a link to this device
        long filesizelimit = 0;    // ulimit -f, in bytes
    } cases[] = {
        {"not a JFM", std::string("\x89PNG\r\n\x1a\n", 8) + randombytes(200, 6), "ps",
         "This TFM is not for Japanese.\n"},
        {"a cut JFM", Jfm().str().substr(0, 60), "ps", "j.tfm is damaged: it ends before its tables do.\n"},
        {"no JFM", "", "ps", "j.tfm is not found.\n"},
        {"a folder that takes no companion file", Jfm().str(), "ro/ps",
         "I cannot create TFM file, ro/ps.", true},
        {"a folder that takes no VF", Jfm().str(), "out/ps", "I cannot create VF file, j.vf.", true},
        {"a VF that cannot be written", Jfm().str(), "ps", "j.vf: No space left on device\n", false,
         "/dev/full"},
        {"a VF past the file-size limit", Jfm().str(), "ps", "j.vf: File too large\n", false, "", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && skipunprivileged(c.what)) continue;
        if (!c.vflink.empty() && !fileexists(c.vflink)) continue;
        TempDir dir;
        chmod(dir.path.c_str(), 0755);
        std::string work = dir.file("work");
        fs::create_directories(work + "/ro");
        fs::create_directories(work + "/out");
        if (!c.jfm.empty()) writefile(work + "/j.tfm", c.jfm);
        for (const char* sub : {"", "/ro", "/out"}) {
            writefile(work + sub + "/ps.tfm", oldtfm);
            chmod((work + sub + "/ps.tfm").c_str(), 0666);   // the files would let themselves be written
        }
        if (c.vflink.empty()) {
            writefile(work + "/j.vf", oldvf);
            chmod((work + "/j.vf").c_str(), 0666);
        } else {
            fs::create_symlink(c.vflink, work + "/j.vf");
        }
        chmod((work + "/ro").c_str(), 0555);
        chmod((work + "/out").c_str(), 0777);
        if (c.what == std::string("a folder that takes no VF")) chmod(work.c_str(), 0555);
        std::set<std::string> before = filesunder(work);
        RunOptions o;
        o.cwd = work;
        o.unprivileged = c.unprivileged;
        o.filesizelimit = c.filesizelimit;
        RunResult r = runbin("kanjivirt", {"j.tfm", c.companion}, o);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        for (const char* sub : {"", "/ro", "/out"}) EXPECT_EQ(readfile(work + sub + "/ps.tfm"), oldtfm);
        if (c.vflink.empty()) {
            EXPECT_EQ(readfile(work + "/j.vf"), oldvf);
        }
        EXPECT_EQ(filesunder(work), before);
    }
}

// An output that is the JFM itself, by any name, or that cannot exist is
// refused before anything is written.
TEST(KanjivirtFailures, OutputsThatCannotBe)
{
    const std::string jfm = Jfm().str();
    const std::string longjfm(254, 'y');   // its VF's name is three bytes too long
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"the companion file is the JFM", {"j.tfm", "j"}, "I cannot create TFM file, j."},
        {"the same by another path", {"j.tfm", "./j.tfm"}, "I cannot create TFM file, ./j."},
        {"a hard link to the JFM", {"j.tfm", "hard"}, "I cannot create TFM file, hard."},
        {"a symbolic link to the JFM", {"j", "soft"}, "I cannot create TFM file, soft."},
        {"the VF a link to the JFM", {"v.tfm", "ps"}, "I cannot create VF file, v.vf."},
        {"a VF name too long to exist", {longjfm, "ps"}, "I cannot create VF file, " + longjfm + ".vf."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writefile(dir.file("j.tfm"), jfm);
        writefile(dir.file(longjfm), jfm);
        fs::create_hard_link(dir.file("j.tfm"), dir.file("hard.tfm"));
        fs::create_symlink("j.tfm", dir.file("soft.tfm"));
        fs::create_symlink("j.tfm", dir.file("v.tfm"));
        fs::create_hard_link(dir.file("j.tfm"), dir.file("v.vf"));
        std::set<std::string> before = filesunder(dir.path);
        RunOptions o;
        o.cwd = dir.path;
        RunResult r = runbin("kanjivirt", c.args, o);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readfile(dir.file("j.tfm")), jfm);
        EXPECT_EQ(filesunder(dir.path), before);
    }
}

TEST(KanjivirtFailures, LinksAndDevices)
{
    TempDir dir;
    writefile(dir.file("j.tfm"), Jfm().str());
    writefile(dir.file("author.tfm"), oldtfm);
    fs::create_symlink("author.tfm", dir.file("ps.tfm"));
    fs::create_symlink("/dev/null", dir.file("j.vf"));
    RunOptions o;
    o.cwd = dir.path;
    if (fileexists("/dev/full")) o.outpath = "/dev/full";   // nothing goes there
    RunResult r = runbin("kanjivirt", {"j.tfm", "ps"}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The companion file replaces its link; the VF goes to the device.
    EXPECT_FALSE(fs::is_symlink(dir.file("ps.tfm")));
    EXPECT_EQ(readfile(dir.file("ps.tfm")).size(), 108u);
    EXPECT_EQ(readfile(dir.file("author.tfm")), oldtfm);
    EXPECT_TRUE(fs::is_symlink(dir.file("j.vf")));
    EXPECT_EQ(filesunder(dir.path), (std::set<std::string>{"author.tfm", "j.tfm", "j.vf", "ps.tfm"}));
}

// A signal between the two files: the VF is a FIFO that nobody reads, so
// the run waits there with the companion file written aside.
TEST(KanjivirtFailures, SignalBetweenTheTwoFiles)
{
    TempDir dir;
    writefile(dir.file("j.tfm"), Jfm().str());
    writefile(dir.file("ps.tfm"), oldtfm);
    ASSERT_EQ(mkfifo(dir.file("j.vf").c_str(), 0644), 0);
    std::set<std::string> before = filesunder(dir.path);
    int pid = startbin("kanjivirt", {"j.tfm", "ps"}, dir.path);
    bool seen = morefilesappear(dir.path, before.size());
    EXPECT_TRUE(seen) << "no temporary file appeared";
    kill(pid, SIGTERM);
    EXPECT_EQ(waitbin(pid), 128 + SIGTERM);
    EXPECT_EQ(filesunder(dir.path), before);
    EXPECT_EQ(readfile(dir.file("ps.tfm")), oldtfm);
}

}  // namespace
