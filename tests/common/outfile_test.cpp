// SPDX-License-Identifier: GPL-2.0-or-later
// The shared mechanism for named output files: a file appears whole or not
// at all, with the right permission bits, never through a link, and no
// temporary file outlives the run however it ends. Also the standard
// descriptors held open.
#include "outfile.h"
#include "run.h"
#include "stdfds.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> names(const TempDir& dir)
{
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir.path)) s.insert(e.path().filename().string());
    return s;
}

bool put(outfile& f, const std::string& name, const std::string& text)
{
    FILE* fp = outopen(f, name);
    if (!fp) return false;
    std::fputs(text.c_str(), fp);
    return true;
}

mode_t modeof(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(Outfile, CommitReplacesWholeAndDiscardLeavesAsBefore)
{
    TempDir dir;
    std::string target = dir.file("out.txt");
    outfile f;
    ASSERT_TRUE(put(f, target, "new"));
    EXPECT_FALSE(fileexists(target));   // nothing shows before the commit
    EXPECT_EQ(names(dir).size(), 1u);
    ASSERT_TRUE(outcommit(f));
    EXPECT_EQ(readfile(target), "new");

    ASSERT_TRUE(put(f, target, "newer, and longer"));
    outdiscard(f);
    EXPECT_EQ(readfile(target), "new");
    EXPECT_EQ(names(dir), std::set<std::string>{"out.txt"});
}

TEST(Outfile, PermissionBits)
{
    TempDir dir;
    mode_t old = umask(027);
    outfile f;
    ASSERT_TRUE(put(f, dir.file("fresh"), "x") && outcommit(f));
    EXPECT_EQ(modeof(dir.file("fresh")) & 07777, 0640u);   // 0666 less the umask

    // A file replaced passes its bits on, whatever the umask.
    writefile(dir.file("kept"), "old");
    chmod(dir.file("kept").c_str(), 0604);
    ASSERT_TRUE(put(f, dir.file("kept"), "x") && outcommit(f));
    EXPECT_EQ(modeof(dir.file("kept")) & 07777, 0604u);
    umask(old);

    // Root replacing another user's file leaves it that user's.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.file("kept").c_str(), 65534, 65534), 0);
        ASSERT_TRUE(put(f, dir.file("kept"), "y") && outcommit(f));
        struct stat st;
        ASSERT_EQ(stat(dir.file("kept").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
    }
}

TEST(Outfile, LinkIsReplacedNeverWrittenThrough)
{
    TempDir dir;
    writefile(dir.file("author.afm"), "the author's");
    fs::create_symlink("author.afm", dir.file("font.afm"));
    fs::create_symlink("nowhere", dir.file("dangling"));
    outfile f;
    for (const char* name : {"font.afm", "dangling"}) {
        ASSERT_TRUE(put(f, dir.file(name), "mine") && outcommit(f)) << name;
        EXPECT_TRUE(S_ISREG(modeof(dir.file(name)))) << name;
        EXPECT_EQ(readfile(dir.file(name)), "mine");
    }
    EXPECT_EQ(readfile(dir.file("author.afm")), "the author's");
    EXPECT_FALSE(fileexists(dir.file("nowhere")));
}

TEST(Outfile, DevicesAndFifosAreWrittenDirectly)
{
    TempDir dir;
    outfile f;
    ASSERT_TRUE(put(f, "/dev/null", "x"));
    EXPECT_EQ(f.temp[0], 0);
    EXPECT_TRUE(outcommit(f));
    EXPECT_TRUE(S_ISCHR(modeof("/dev/null")));

    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    int reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(put(f, dir.file("fifo"), "through the pipe"));
    EXPECT_TRUE(outcommit(f));
    char buf[64] = {};
    EXPECT_EQ(read(reader, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "through the pipe");
    close(reader);
    EXPECT_TRUE(S_ISFIFO(modeof(dir.file("fifo"))));

    // A device that refuses the bytes fails the commit.
    if (fileexists("/dev/full")) {
        ASSERT_TRUE(put(f, "/dev/full", "x"));
        EXPECT_FALSE(outcommit(f));
        EXPECT_EQ(errno, ENOSPC);
    }
}

TEST(Outfile, WhatCannotBeOpened)
{
    TempDir dir;
    outfile f;
    EXPECT_EQ(outopen(f, dir.file("no/such/folder/x")), nullptr);
    EXPECT_EQ(outopen(f, dir.path), nullptr);
    EXPECT_EQ(errno, EISDIR);
    // A write-protected file stays protected (root is not refused anything).
    if (geteuid() != 0) {
        writefile(dir.file("ro"), "keep");
        chmod(dir.file("ro").c_str(), 0444);
        EXPECT_EQ(outopen(f, dir.file("ro")), nullptr);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(readfile(dir.file("ro")), "keep");
    }
    // Names that cannot exist are refused at the open, not at the commit.
    const std::string longname(300, 'x');
    for (const std::string& name : {dir.file(longname), dir.file(longname + "/x"),
                                    dir.file(std::string(5000, 'y'))}) {
        errno = 0;
        EXPECT_EQ(outopen(f, name), nullptr);
        EXPECT_EQ(errno, ENAMETOOLONG);
    }
    for (const std::string& name : names(dir)) EXPECT_EQ(name, "ro");
}

// Two files go in place together: when the second cannot, the first is put
// back as it was (or removed, when it was not there).
TEST(Outfile, TwoFilesBothOrNeither)
{
    for (bool firstexisted : {true, false}) {
        SCOPED_TRACE(firstexisted);
        TempDir dir;
        std::string a = dir.file("a.tfm"), b = dir.file("b.vf");
        if (firstexisted) writefile(a, "old a");
        outfile fa, fb;
        ASSERT_TRUE(put(fa, a, "new a") && put(fb, b, "new b"));
        fs::create_directories(dir.file("b.vf/in the way"));
        EXPECT_FALSE(outcommit(fa, fb));
        if (firstexisted) {
            EXPECT_EQ(readfile(a), "old a");
        } else {
            EXPECT_FALSE(fileexists(a));
        }
        EXPECT_EQ(names(dir).size(), firstexisted ? 2u : 1u);

        fs::remove_all(dir.file("b.vf"));
        ASSERT_TRUE(put(fa, a, "new a") && put(fb, b, "new b"));
        EXPECT_TRUE(outcommit(fa, fb));
        EXPECT_EQ(readfile(a), "new a");
        EXPECT_EQ(readfile(b), "new b");
        EXPECT_EQ(names(dir).size(), 2u);
    }
}

// In a child process: open a file over `target`, write a good deal, then
// end as `how` says without committing.
int endwithout(const std::string& target, int how)
{
    pid_t pid = fork();
    if (pid == 0) {
        outfile f;
        FILE* fp = outopen(f, target);
        if (!fp) _exit(99);
        std::string chunk(1 << 20, 'x');
        std::fwrite(chunk.data(), 1, chunk.size(), fp);
        if (how == 0) std::exit(3);
        raise(how);
        std::exit(98);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Every signal whose default action ends the process, SIGKILL aside, and
// SIGXFSZ, which a write past the limit never sends to its end.
TEST(Outfile, NoTemporaryFileOutlivesTheRun)
{
    TempDir dir;
    std::string target = dir.file("out.txt");
    writefile(target, "before");
    std::vector<int> hows = {0,       SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                             SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,
                             SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGSTKFLT,
                             SIGPWR,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    for (int how : hows) {
        SCOPED_TRACE(how);
#ifdef TEST_SANITIZED
        if (how == SIGSEGV || how == SIGBUS || how == SIGFPE) {
            std::printf("skipped signal %d: the sanitizer handles it\n", how);
            continue;
        }
#endif
        EXPECT_EQ(endwithout(target, how), how == 0 ? 3 : 128 + how);
        EXPECT_EQ(readfile(target), "before");
        EXPECT_EQ(names(dir), std::set<std::string>{"out.txt"});
    }
    // A signal the caller ignores stays ignored.
    signal(SIGHUP, SIG_IGN);
    EXPECT_EQ(endwithout(target, SIGHUP), 98);
    signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(names(dir), std::set<std::string>{"out.txt"});
}

// Past the file-size limit a write fails, and the file is given up as on
// a full disk; the process is not ended by SIGXFSZ.
TEST(Outfile, FileSizeLimitIsAWriteError)
{
    TempDir dir;
    std::string target = dir.file("out.txt");
    writefile(target, "before");
    pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
        outfile f;
        FILE* fp = outopen(f, target);
        if (!fp) _exit(98);
        std::string chunk(1 << 16, 'x');
        std::fwrite(chunk.data(), 1, chunk.size(), fp);
        _exit(outcommit(f) ? 0 : 27);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 27) << ws;
    EXPECT_EQ(readfile(target), "before");
    EXPECT_EQ(names(dir), std::set<std::string>{"out.txt"});
}

// A descriptor closed at the start is opened on /dev/null before any file
// can take its number; a write to it still fails as on the closed one.
TEST(StandardDescriptors, ClosedOnesAreHeld)
{
    TempDir dir;
    pid_t pid = fork();
    if (pid == 0) {
        close(0);
        close(1);
        close(2);
        openstdfds();
        int fd = open(dir.file("f").c_str(), O_WRONLY | O_CREAT, 0666);
        char c;
        bool held = fd > 2 && read(0, &c, 1) == 0 && write(1, "x", 1) < 0 && errno == EBADF &&
                    write(2, "x", 1) < 0 && errno == EBADF;
        _exit(held ? 0 : 1);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
}

}  // namespace
