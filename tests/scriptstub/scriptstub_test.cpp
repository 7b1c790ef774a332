#include "run.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

// A launcher copy installed as `name` in `dir`, beside its script.
std::string install(const std::string& dir, const std::string& name)
{
    std::string path = dir + "/" + name;
    std::filesystem::copy_file(binpath("scriptstub"), path);
    return path;
}

void script(const std::string& path, const std::string& text)
{
    writefile(path, text);
    chmod(path.c_str(), 0755);
}

// A script that shows every argument it got, one per line, in brackets.
const char SHOW_ARGS[] = "for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done\n";

TEST(Scriptstub, RunsTheScriptOfItsOwnNameWithItsArguments)
{
    TempDir dir;
    std::string launcher = install(dir.path, "tool.run");
    script(dir.file("tool"), std::string("#!/bin/sh\n") + SHOW_ARGS);
    RunResult r = run(launcher, {.args = {"one", "two words", "", "line\nend"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("[") + dir.file("tool") + "]\n[one]\n[two words]\n[]\n[line\nend]\n");
    EXPECT_EQ(r.err, "");
}

TEST(Scriptstub, WorksOutItsPathFromArgumentZeroOrTheSystem)
{
    TempDir dir;
    std::string launcher = install(dir.path, "tool.run");
    std::filesystem::create_directory(dir.file("sub.d"));
    script(dir.file("tool"), "echo tool\n");
    script(dir.file("sub.d/run"), "echo run\n");
    script(dir.file("run.cmd"), "echo run.cmd\n");
    std::filesystem::copy_file(launcher, dir.file("run.cmd.exe"));

    struct Case {
        std::string program, argv0, out;
    } cases[] = {
        // A bare name: the path comes from the system.
        {launcher, "tool.run", "tool\n"},
        {launcher, "anything", "tool\n"},
        // A name with a separator is used as typed.
        {launcher, "./tool.run", "tool\n"},
        {launcher, ".\\tool.run", "tool\n"},
        {launcher, "./sub.d/run", "run\n"},   // no extension; a dot in a directory stays
        {dir.file("run.cmd.exe"), "./run.cmd.exe", "run.cmd\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv0);
        RunResult r = run(c.program, {.argv0 = c.argv0, .cwd = dir.path});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Scriptstub, TakesTheInterpreterFromTheFirstLine)
{
    TempDir dir;
    std::string launcher = install(dir.path, "s.run");
    std::string s = dir.file("s");
    // The first line's words, then the script path, then the arguments:
    // printf takes the word after its name as its format.
    struct Case {
        std::string firstline, out;
    } cases[] = {
        {"#!/usr/bin/printf %s|\n", s + "|a b|"},
        {"#!  /usr/bin/printf   %s|  \n", s + "|a b|"},
        {"#!/usr/bin/env printf %s|\n", s + "|a b|"},
        {"#!printf %s|\n", s + "|a b|"},         // searched along PATH
        {"#!/usr/bin/printf %s|\r\n", s + "|a b|"},
        {"#!/usr/bin/printf %s|%s|\n", s + "|a b|"},
        {"#!/usr/bin/printf\t%s|\n", ""},        // a tab does not separate
        {"#!\n", "sh\n"},                        // nothing named: /bin/sh
        {"#! \n", "sh\n"},
        {"# !/usr/bin/printf\n", "sh\n"},
        {"", "sh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstline);
        script(s, c.firstline + "echo sh\n");
        RunResult r = run(launcher, {.args = {"a b"}});
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Scriptstub, LooksAtOnlyTheFirst999Characters)
{
    TempDir dir;
    std::string launcher = install(dir.path, "s.run");
    std::string s = dir.file("s");
    // Character 999 ends the interpreter's name: /usr/bin/printfXXX is cut
    // to /usr/bin/printf, which then takes the script path as its format.
    script(s, "#!" + std::string(999 - 2 - 15, ' ') + "/usr/bin/printfXXX\necho sh\n");
    RunResult r = run(launcher);
    EXPECT_EQ(r.out, s);
    // A long last word is cut likewise.
    script(s, "#!/usr/bin/printf %s| " + std::string(2000, 'y') + "\n");
    r = run(launcher, {.args = {"x"}});
    EXPECT_EQ(r.out, std::string(999 - 2 - 15 - 5, 'y') + "|" + s + "|x|");
}

TEST(Scriptstub, PassesTheExitStatusOn)
{
    TempDir dir;
    std::string launcher = install(dir.path, "s.run");
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        {"exit 0\n", 0},
        {"exit 3\n", 3},
        {"exit 254\n", 254},
        {"kill -TERM $$\n", 128 + 15},               // as shells report a signal
        {"#!/no/such/interpreter\n", 255},           // cannot be started
        {"#!" + dir.path + "\n", 255},                // not a program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script(dir.file("s"), c.text);
        RunResult r = run(launcher);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.signaled);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Scriptstub, AMissingScriptGoesToTheShell)
{
    TempDir dir;
    std::string launcher = install(dir.path, "gone.run");
    RunResult r = run(launcher);
    EXPECT_NE(r.status, 0);   // the shell cannot open it
    EXPECT_NE(r.err.find("gone"), std::string::npos);
}

} // namespace
