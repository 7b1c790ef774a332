// SPDX-License-Identifier: GPL-2.0-or-later
// What a failed run does to hexfont's output: a PFA that was there stays
// byte for byte, no partial PFA and no temporary file is left, and the
// status is 1.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "pfbwriter.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

const std::string old = "%!PS-AdobeFont-1.0: the user's own PFA\n";

TEST(HexfontFailures, ExistingOutputStaysWhole)
{
    TempDir dir;
    chmod(dir.path.c_str(), 0755);   // the unprivileged user reads the inputs
    writefile(dir.file("good.pfb"), Pfb().text("%!PS\r").binary("\x01\x02").eof().str());
    writefile(dir.file("pic.png"), std::string("\x89PNG\r\n\x1a\n", 8) + randombytes(300, 2));
    writefile(dir.file("cut.pfb"), Pfb().text("%!PS\r").head(2, 5000).bytes(randombytes(100, 3)).str());
    fs::create_directory(dir.file("ro"));
    writefile(dir.file("ro/keep.pfa"), old);
    chmod(dir.file("ro/keep.pfa").c_str(), 0666);   // the file would let itself be written
    chmod(dir.file("ro").c_str(), 0555);
    writefile(dir.file("author.pfa"), old);
    fs::create_symlink("author.pfa", dir.file("link.pfa"));
    writefile(dir.file("big.pfb"), Pfb().text("%!PS\r").binary(randombytes(20000, 8)).eof().str());
    const std::string longname(300, 'x');

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string target, err;
        RunOptions opts;
    } cases[] = {
        {"not a PFB", {"pic.png", "keep.pfa"}, "keep.pfa", "pic.png: not a pfb file.\n"},
        {"a cut PFB", {"cut.pfb", "keep.pfa"}, "keep.pfa",
         "cut.pfb: segment cut short by end of file\n"},
        {"not a PFB over a link", {"pic.png", "link.pfa"}, "link.pfa", "pic.png: not a pfb file.\n"},
        {"a folder that takes no new file", {"good.pfb", "ro/keep.pfa"}, "ro/keep.pfa",
         "Can't open ro/keep.pfa\n", {.unprivileged = true}},
        {"a trace that cannot be written", {"-v", "good.pfb", "keep.pfa"}, "keep.pfa",
         "hexfont: standard output: No space left on device\n", {.outpath = "/dev/full"}},
        {"past the file-size limit", {"big.pfb", "keep.pfa"}, "keep.pfa", "Can't write keep.pfa\n",
         {.filesizelimit = 4096}},
        {"a name too long to exist", {"good.pfb", longname}, "keep.pfa", "Can't open " + longname + "\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.opts.unprivileged && skipunprivileged(c.what)) continue;
        if (!c.opts.outpath.empty() && !fileexists(c.opts.outpath)) continue;
        if (c.target == "keep.pfa") writefile(dir.file("keep.pfa"), old);
        std::set<std::string> before = filesunder(dir.path);
        c.opts.cwd = dir.path;
        RunResult r = runbin("hexfont", c.args, c.opts);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readfile(dir.file(c.target)), old);
        EXPECT_EQ(filesunder(dir.path), before);
    }
    // The link's file is never written; a good run replaces the link.
    RunResult r = runbin("hexfont", {dir.file("good.pfb"), dir.file("link.pfa")});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::is_symlink(dir.file("link.pfa")));
    EXPECT_EQ(readfile(dir.file("link.pfa")), "%!PS\n0102\n");
    EXPECT_EQ(readfile(dir.file("author.pfa")), old);
}

TEST(HexfontFailures, DevicesAndFifosAreWrittenDirectly)
{
    TempDir dir;
    writefile(dir.file("f.pfb"), Pfb().text("%!PS\r").binary("\x01\x02").eof().str());
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    RunOptions o;
    o.cwd = dir.path;
    o.args = {"-c", "cat fifo > got & \"$0\" f.pfb fifo; s=$?; wait; exit $s", binpath("hexfont")};
    RunResult r = run("/bin/sh", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(dir.file("got")), "%!PS\n0102\n");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    EXPECT_EQ(runbin("hexfont", {dir.file("f.pfb"), "/dev/null"}).status, 0);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (fileexists("/dev/full")) {
        r = runbin("hexfont", {dir.file("f.pfb"), "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Can't write /dev/full\n");
    }
}

// A signal while the PFA is half written: the input is a pipe that holds
// back the second half of a segment until the signal has come. Every
// signal whose default action ends the process ends it, and leaves nothing.
TEST(HexfontFailures, SignalWhileWriting)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT,
                    SIGPROF, SIGVTALRM, SIGRTMIN}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        writefile(dir.file("keep.pfa"), old);
        ASSERT_EQ(mkfifo(dir.file("in.pfb").c_str(), 0644), 0);
        int feed = open(dir.file("in.pfb").c_str(), O_RDWR);   // never blocks, keeps the pipe open
        ASSERT_GE(feed, 0);
        std::string half = Pfb().text("%!PS\r").head(2, 100000).bytes(randombytes(30000, 4)).str();
        ASSERT_EQ(write(feed, half.data(), half.size()), ssize_t(half.size()));
        std::set<std::string> before = filesunder(dir.path);
        int pid = startbin("hexfont", {"in.pfb", "keep.pfa"}, dir.path);
        bool seen = morefilesappear(dir.path, before.size());
        EXPECT_TRUE(seen) << "no temporary file appeared";
        kill(pid, sig);
        EXPECT_EQ(waitbin(pid), 128 + sig);
        close(feed);
        EXPECT_EQ(filesunder(dir.path), before);
        EXPECT_EQ(readfile(dir.file("keep.pfa")), old);
    }
}

}  // namespace
