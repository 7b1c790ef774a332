// SPDX-License-Identifier: GPL-2.0-or-later
// What a failed run does to textpage's output: a file that was there stays
// byte for byte, no new or temporary file is left, and the status tells.
// Also the pager: quit early, and not startable.
#include "fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string old = "the user's notes\n";

// A document of many pages, so that writing it takes a while.
std::string bigdocument(int pages)
{
    Dvi d = startdvi();
    for (int p = 1; p <= pages; ++p) {
        d.bop(p);
        for (int i = 0; i < 40; ++i) d.push().text("a line of text on the page").pop().down(LINEGAP * 2);
        d.eop();
    }
    return enddvi(d);
}

TEST(TextpageFailures, ExistingOutputStaysWhole)
{
    TempDir dir;
    chmod(dir.path.c_str(), 0755);   // the unprivileged user reads the inputs
    std::string good = dir.file("good.dvi"), cut = dir.file("cut.dvi"), png = dir.file("pic.png");
    writefile(good, numberedpages({1, 2}));
    std::string whole = bigdocument(20);
    writefile(cut, whole.substr(0, whole.size() / 2));
    writefile(png, std::string("\x89PNG\r\n\x1a\n", 8) + randombytes(3000, 5));
    fs::create_directory(dir.file("ro"));
    writefile(dir.file("ro/out.txt"), old);
    chmod(dir.file("ro/out.txt").c_str(), 0666);   // the file would let itself be written
    chmod(dir.file("ro").c_str(), 0555);
    writefile(dir.file("author.txt"), old);
    fs::create_symlink("author.txt", dir.file("link.txt"));

    struct Case {
        const char* what;
        std::string out, input;
        int status;
        std::string err;
        bool unprivileged = false;
    } cases[] = {
        {"not a DVI file", "out.txt", png, 8, "textpage: 0 signature bytes (min. 4)\n"},
        {"a cut DVI file", "out.txt", cut, 8, "textpage: 0 signature bytes (min. 4)\n"},
        {"a bad DVI file over a link", "link.txt", png, 8, "textpage: 0 signature bytes (min. 4)\n"},
        {"a folder that takes no new file", "ro/out.txt", good, 19,
         "textpage: Cannot create outfile\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && skipunprivileged(c.what)) continue;
        std::string out = dir.file(c.out);
        if (!fs::is_symlink(out) && c.out != "ro/out.txt") writefile(out, old);
        std::set<std::string> before = filesunder(dir.path);
        RunOptions o;
        o.unprivileged = c.unprivileged;
        RunResult r = runtextpage({"-q", "-o", out, c.input}, o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readfile(out), old);
        EXPECT_EQ(filesunder(dir.path), before);
        EXPECT_EQ(filesunder(dir.file("ro")), std::set<std::string>{"out.txt"});
    }
    // The link's file is never written; a good run replaces the link.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(runtextpage({"-o", dir.file("link.txt"), good}).status, 0);
    EXPECT_FALSE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(readfile(dir.file("link.txt")), "p1\n\fp2\n");
    EXPECT_EQ(readfile(dir.file("author.txt")), old);
}

TEST(TextpageFailures, DevicesAsOutput)
{
    TempDir dir;
    std::string good = dir.file("good.dvi");
    writefile(good, numberedpages({1, 2}));
    const std::string cannot = "textpage: Cannot write output\n";

    // A device takes the text directly and stays a device.
    RunResult r = runtextpage({"-o", "/dev/null", good});
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    if (!fileexists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    r = runtextpage({"-o", "/dev/full", good});
    EXPECT_EQ(r.status, 23);
    EXPECT_EQ(r.err, cannot);
    r = runtextpage({good}, {.outpath = "/dev/full"});
    EXPECT_EQ(r.status, 23);
    EXPECT_EQ(r.err, cannot);
    // Standard output that is closed from the start.
    r = run("/bin/bash",
            {.args = {"-c", "exec -a textpage \"$0\" \"$1\" >&-", binpath("textpage"), good}});
    EXPECT_EQ(r.status, 23);
    EXPECT_EQ(r.err, cannot);
}

// A reader that stops early: the filter convention, by the caller's SIGPIPE.
TEST(TextpageFailures, ReaderThatQuitsEarly)
{
    TempDir dir;
    std::string big = dir.file("big.dvi");
    writefile(big, bigdocument(300));
    for (const char* trap : {"", "trap '' PIPE; "}) {
        SCOPED_TRACE(trap);
        RunOptions o;
        o.args = {"-c", std::string(trap) + "\"$0\" -q \"$1\" | head -c 10; exit ${PIPESTATUS[0]}",
                  binpath("textpage"), big};
        RunResult r = run("/bin/bash", o);
        EXPECT_EQ(r.out.size(), 10u);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, *trap ? 0 : 128 + SIGPIPE);
    }
}

// A signal in the middle of a large write: the run ends by the signal, and
// neither the temporary file nor a change to the old file stays.
TEST(TextpageFailures, SignalWhileWriting)
{
    TempDir dir;
    std::string big = dir.file("big.dvi");
    writefile(big, bigdocument(4000));
    writefile(dir.file("out.txt"), old);
    std::set<std::string> before = filesunder(dir.path);
    int pid = startbin("textpage", {"-o", "out.txt", "big.dvi"}, dir.path);
    bool seen = morefilesappear(dir.path, before.size());
    if (seen) kill(pid, SIGTERM);
    int status = waitbin(pid);
    if (!seen || status == 0) GTEST_SKIP() << "the run ended before it could be interrupted";
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_EQ(filesunder(dir.path), before);
    EXPECT_EQ(readfile(dir.file("out.txt")), old);
}

// A FIFO named with -o whose reader goes away: a failed write (23) when the
// caller ignores SIGPIPE, though a standard output's reader that goes is
// no failure; ended by SIGPIPE when the caller left it at its default.
TEST(TextpageFailures, FifoWhoseReaderLeaves)
{
    TempDir dir;
    std::string big = dir.file("big.dvi"), fifo = dir.file("fifo");
    writefile(big, bigdocument(300));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        RunOptions o;
        o.ignorepipe = ignored;
        o.args = {"-c", "head -c 10 \"$2\" >/dev/null & exec -a textpage \"$0\" -q -o \"$2\" \"$1\"",
                  binpath("textpage"), big, fifo};
        RunResult r = run("/bin/bash", o);
        EXPECT_EQ(r.status, ignored ? 23 : 128 + SIGPIPE);
        EXPECT_EQ(r.err, ignored ? "textpage: Cannot write output\n" : "");
    }
}

// With -U, combining marks that fall beyond the last column print nothing,
// and they take no memory: a page of two million needs what a page of as
// many letters needs. The marks of a Unicode font, and a TeX font's
// combining glyph (the math vector arrow), which is an accent. The files
// are all made first: a child's peak memory counts the test's own at the
// fork.
TEST(TextpageFailures, MarksBeyondTheLastColumn)
{
    TempDir dir;
    struct {
        const char* font;
        uint32_t code;
    } pages[] = {{"upjisr-h", 'a'}, {"upjisr-h", 0x301}, {"cmmi10", 126}};
    for (const auto& p : pages) {
        writefile(dir.file(std::string(p.font) + std::to_string(p.code)), onepage([&](Dvi& d) {
            d.fntdef(1, p.font).fnt(1).right(20000);
            for (int i = 0; i < 2000000; ++i) d.setc(p.code);
        }));
    }
    long letters = 0;
    for (const auto& p : pages) {
        RunResult r = runtextpage({"-q", "-U", dir.file(std::string(p.font) + std::to_string(p.code))});
        EXPECT_EQ(r.status, 0) << p.font << ": " << r.err;
        EXPECT_EQ(r.out, "@\n") << p.font;
        if (p.code == 'a')
            letters = r.maxrss;
        else
            EXPECT_LT(r.maxrss, letters + (16 << 20)) << p.font << " " << p.code;
    }
}

// Runs that meet a limit, a name that cannot exist, or closed standard
// streams: the output file fails as its own error, or holds the text alone.
TEST(TextpageFailures, LimitsNamesAndClosedStreams)
{
    TempDir dir;
    std::string big = dir.file("big.dvi"), unbalanced = dir.file("push.dvi");
    writefile(big, bigdocument(20));
    // A page that leaves the stack not empty: a warning on standard error.
    writefile(unbalanced, onepage([](Dvi& d) { d.push().text("pushed"); }));
    const std::string longname(300, 'x');
    struct Case {
        const char* what;
        std::string out, input;
        int status;
        std::string err;
        RunOptions opts;
    } cases[] = {
        {"past the file-size limit", "out.txt", big, 23, "textpage: Cannot write output\n",
         {.filesizelimit = 4096}},
        {"a name too long to exist", longname, big, 19, "textpage: Cannot create outfile\n"},
        {"a name in a folder too long to exist", longname + "/out.txt", big, 19,
         "textpage: Cannot create outfile\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        writefile(dir.file("out.txt"), old);
        std::set<std::string> before = filesunder(dir.path);
        c.opts.cwd = dir.path;
        RunResult r = runtextpage({"-q", "-o", c.out, c.input}, c.opts);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readfile(dir.file("out.txt")), old);
        EXPECT_EQ(filesunder(dir.path), before);
    }

    // Standard output and error closed: the warning does not land in the
    // file, which would otherwise take descriptor 2.
    RunResult open = runtextpage({"-q", "-o", dir.file("open.txt"), unbalanced});
    ASSERT_EQ(open.status, 0);
    ASSERT_EQ(open.err, "textpage: warning - stack not empty at eop.\n");
    RunResult closed = runtextpage({"-q", "-o", dir.file("closed.txt"), unbalanced}, {.closed = {1, 2}});
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(readfile(dir.file("closed.txt")), readfile(dir.file("open.txt")));
}

TEST(TextpagePager, QuitEarlyOrNotStartable)
{
    TempDir dir;
    std::string big = dir.file("big.dvi"), got = dir.file("got");
    writefile(big, bigdocument(300));
    RunOptions tty{.pty = true};

    // The user quits the pager after a screenful: no error.
    tty.env = {"PAGER=head -c 100 > '" + got + "'"};
    RunResult r = runtextpage({big}, tty);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readfile(got).size(), 100u);

    // The shell finds no such pager: error 20, long document or short.
    tty.env = {"PAGER=/no/such/pager"};
    std::string small = dir.file("small.dvi");
    writefile(small, numberedpages({1}));
    for (const std::string& doc : {big, small}) {
        r = runtextpage({doc}, tty);
        EXPECT_EQ(r.status, 20);
        EXPECT_NE(r.err.find("textpage: Cannot create pipe to pager\n"), std::string::npos) << r.err;
    }
}

// PAGER set but empty is as unset (POSIX): the default pager runs.
TEST(TextpagePager, EmptyPagerIsTheDefault)
{
    TempDir dir;
    std::string doc = dir.file("doc.dvi"), got = dir.file("got");
    writefile(doc, numberedpages({1}));
    fs::create_directory(dir.file("bin"));
    writefile(dir.file("bin/more"), "#!/bin/sh\ncat > '" + got + "'\n");
    chmod(dir.file("bin/more").c_str(), 0755);
    const char* path = std::getenv("PATH");
    RunOptions tty{.pty = true};
    tty.env = {"PAGER=", "PATH=" + dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin")};
    RunResult r = runtextpage({doc}, tty);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readfile(got), "p1\n");
}

}  // namespace
