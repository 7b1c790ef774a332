// SPDX-License-Identifier: GPL-2.0-or-later
#include "named.h"
#include "run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Case {
    mode_t filemode;
    const char* mode;
    const char* out;   // standard output
    const char* err;   // standard error, with NAME for the name as invoked
    int status;
};

const Case cases[] = {
    {0644, "=", "644\n", "", 0},
    {0644, "+", "644\n", "", 0},
    {0644, "-", "644\n", "", 0},
    {0644, "u+x", "744\n", "", 0},
    {0644, "+x", "755\n", "", 0},
    {0644, "go-r", "600\n", "", 0},
    {0644, "a+s", "6644\n", "", 0},
    {0644, "u+s", "4644\n", "", 0},
    {0644, "g+s", "2644\n", "", 0},
    {0644, "o+t", "1644\n", "", 0},
    {0644, "u+t", "644\n", "", 0},   // the sticky bit belongs to others only
    {0644, "o+s", "644\n", "", 0},   // set-id bits to user and group only
    {0644, "u-w,u+w", "444\n", "", 0},
    {0644, "u+w,u-w", "444\n", "", 0},
    {0755, "-xst,go-w", "644\n", "", 0},
    {0400, "ug+rw", "660\n", "", 0},
    {07777, "a-rwxst", "0\n", "", 0},
    {0644, "uuggaa+rrwwxx", "777\n", "", 0},
    // "=" with letters: the class's bits become exactly those letters.
    {04755, "u=rw", "655\n", "", 0},
    {0777, "go=r", "744\n", "", 0},
    {0644, "a=", "644\n", "", 0},
    {0644, "u=rw,u+x", "644\n", "", 0},   // clearing wins over setting
    // The two invalid-mode messages, each for its own fault.
    {0644, "", "", "NAME: Invalid mode\n", 1},
    {0644, "u", "", "NAME: Invalid mode\n", 1},
    {0644, "u+r,", "", "NAME: Invalid mode\n", 1},
    {0644, "rw", "", "NAME: Invalid mode\n", 1},
    {0644, "755", "", "NAME: Invalid mode\n", 1},
    {0644, "U+r", "", "NAME: Invalid mode\n", 1},
    {0644, "u+r-w", "", "NAME: Invalid mode.\n", 1},
    {0644, "u+X", "", "NAME: Invalid mode.\n", 1},
    {0644, "u=g", "", "NAME: Invalid mode.\n", 1},
    {0644, "u+r,,g+r", "", "NAME: Invalid mode\n", 1},
    {0644, "u+r ", "", "NAME: Invalid mode.\n", 1},
};

TEST(Permcalc, AppliesSymbolicModes)
{
    TempDir dir;
    std::string file = dir.file("f");
    writefile(file, "x");
    RunOptions o;
    o.argv0 = "pc";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode '") + c.mode + "'");
        ASSERT_EQ(chmod(file.c_str(), c.filemode), 0);
        RunResult r = runbin("permcalc", {c.mode, file}, o);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, named(c.err, "pc"));
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(Permcalc, ExaminesDirectoriesAndLinkTargetsWithoutTheirType)
{
    TempDir dir;
    std::string sub = dir.file("sub");
    ASSERT_EQ(mkdir(sub.c_str(), 0750), 0);
    ASSERT_EQ(chmod(sub.c_str(), 01750), 0);
    EXPECT_EQ(runbin("permcalc", {"=", sub}).out, "1750\n");
    ASSERT_EQ(symlink("sub", dir.file("link").c_str()), 0);
    EXPECT_EQ(runbin("permcalc", {"o+r", dir.file("link")}).out, "1754\n");
    EXPECT_EQ(runbin("permcalc", {"=", "/dev/null"}).out, "666\n");
}

TEST(Permcalc, ReportsAFileItCannotExamine)
{
    TempDir dir;
    RunOptions o;
    o.argv0 = "pc";
    std::string missing = dir.file("no such file");
    RunResult r = runbin("permcalc", {"u+x", missing}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pc: " + missing + ": No such file or directory\n");

    // The mode is read first: an invalid one wins over a missing file.
    r = runbin("permcalc", {"u+r-w", missing}, o);
    EXPECT_EQ(r.err, "pc: Invalid mode.\n");

    // "--help" as the second argument is just a file name.
    r = runbin("permcalc", {"=", "--help"}, RunOptions{.argv0 = "pc", .cwd = dir.path});
    EXPECT_EQ(r.err, "pc: --help: No such file or directory\n");

    writefile(dir.file("f"), "");
    r = runbin("permcalc", {"=", dir.file("f") + "/x"}, o);
    EXPECT_EQ(r.err, "pc: " + dir.file("f") + "/x: Not a directory\n");
}

} // namespace
