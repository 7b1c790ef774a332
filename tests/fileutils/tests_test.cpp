// SPDX-License-Identifier: GPL-2.0-or-later
// accesstest, newer and linkshow: the utilities that answer by exit status.
#include "run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

TEST(Accesstest, ModeLettersAndTheirChecks)
{
    TempDir dir;
    // Unprivileged runs need to reach into the directory.
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    std::string ro = dir.file("readonly"), rw = dir.file("rw"), rwx = dir.file("rwx"),
                none = dir.file("none"), missing = dir.file("missing");
    // The chmod results on the next lines go unchecked, and none is created at mode 0 so that only
    // existence can pass.
    for (const std::string& f : {ro, rw, rwx, none}) writefile(f, "x");
    chmod(ro.c_str(), 0444);
    chmod(rw.c_str(), 0666);
    chmod(rwx.c_str(), 0777);
    chmod(none.c_str(), 0);

    // A mode may lack the leading dash ("r", "xwr") and may repeat letters. "" and "-" test
    // existence alone, so none passes with "-" and missing fails. The directory passes "-x"
    // through its 0755 search permission.
    struct Case {
        const char* mode;
        std::string file;
        int status;
    } cases[] = {
        {"-r", ro, 0},   {"r", ro, 0},     {"-w", ro, 1},    {"-x", rw, 1},
        {"-rw", rw, 0},  {"-rwx", rw, 1},  {"-rwx", rwx, 0}, {"xwr", rwx, 0},
        {"-rr", ro, 0},  {"-", ro, 0},     {"", ro, 0},      {"", missing, 1},
        {"-", none, 0},  {"-r", none, 1},  {"-r", missing, 1},
        {"-", dir.path, 0}, {"-x", dir.path, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode '") + c.mode + "' on " + c.file);
        RunOptions o;
        o.unprivileged = true;   // root would pass every read and write check
        RunResult r = runbin("accesstest", {c.mode, c.file}, o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out + r.err, "");
    }
}

// The file is missing in every run, yet the message is about MODE, so the mode must be checked
// before the file is touched.
TEST(Accesstest, InvalidModesAreRefusedBeforeTheFileIsLooked_at)
{
    for (const char* mode : {"-r-w", "--", "-R", "r w", "4", "rw-"}) {
        SCOPED_TRACE(mode);
        RunResult r = runbin("accesstest", {mode, "/no/such/file"}, RunOptions{.argv0 = "at"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "at: Invalid MODE.\n");
    }
}

// Sets both the access and modification times. ASSERT_EQ in a void helper returns from the helper
// only, so the calling test carries on after a failure.
void setmtime(const std::string& path, time_t seconds, long usec = 0)
{
    timeval tv[2] = {{seconds, usec}, {seconds, usec}};
    ASSERT_EQ(utimes(path.c_str(), tv), 0);
}

TEST(Newer, ComparesWholeSecondsOfModificationTime)
{
    TempDir dir;
    std::string old = dir.file("old"), young = dir.file("young"), same = dir.file("same"),
                sub = dir.file("sub"), missing = dir.file("missing");
    for (const std::string& f : {old, young, same}) writefile(f, "");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    setmtime(old, 1000000000);
    setmtime(young, 1000000100);
    // same is 0.9 s later than young in the same second, so both orders succeed: only whole
    // seconds are compared.
    setmtime(same, 1000000100, 900000);   // later within the same second
    setmtime(sub, 1000000050);

    struct Case {
        std::string a, b;
        int status;
    } cases[] = {
        {young, old, 0},   {old, young, 1},   {young, same, 0}, {same, young, 0},
        {old, old, 0},     {old, missing, 0}, {missing, old, 1}, {missing, missing, 1},
        {sub, old, 0},     {sub, young, 1},   {old + "/x", old, 1}, {old, old + "/x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        RunResult r = runbin("newer", {c.a, c.b});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out + r.err, "");
    }
}

TEST(Linkshow, PrintsTheStoredContentsOfALink)
{
    TempDir dir;
    writefile(dir.file("file"), "x");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    // 3000 bytes, longer than a small fixed buffer, must come back unshortened.
    std::string longtarget(3000, 'a');
    struct Case {
        std::string target;   // what the link holds
    } links[] = {{"file"}, {"../" + dir.path + "/./file"}, {"dangling"}, {"a b\nc"}, {longtarget}};
    int i = 0;
    for (const Case& c : links) {
        // i numbers the links link0, link1 and so on, one per case.
        std::string link = dir.file("link" + std::to_string(i++));
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        RunResult r = runbin("linkshow", {link});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.target + "\n");
        EXPECT_EQ(r.err, "");
    }
    // A regular file, a directory, a missing path and the empty string all fail with no output at
    // all.
    for (const std::string& notlink : {dir.file("file"), dir.file("sub"), dir.file("missing"), std::string()}) {
        RunResult r = runbin("linkshow", {notlink});
        EXPECT_EQ(r.status, 1) << notlink;
        EXPECT_EQ(r.out + r.err, "");
    }
}

} // namespace
