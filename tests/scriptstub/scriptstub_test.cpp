// SPDX-License-Identifier: GPL-2.0-or-later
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

// Started by a bare name, the launcher is the one PATH leads to, also as
// a symbolic link, and also where the system cannot tell its file; never
// a file of its name in the working directory.
TEST(Scriptstub, FindsItselfAlongPath)
{
    TempDir dir;
    for (const char* sub : {"bin", "lib", "decoy", "work"}) std::filesystem::create_directory(dir.file(sub));
    std::string real = install(dir.file("lib"), "scriptstub");
    install(dir.file("bin"), "tool.run");
    std::filesystem::create_symlink(real, dir.file("bin/linked.run"));
    // Another program of the same name comes first along PATH.
    std::filesystem::copy_file("/bin/true", dir.file("decoy/tool.run"));
    script(dir.file("bin/tool"), "echo beside the launcher\n");
    script(dir.file("bin/linked"), "echo beside the link\n");
    script(dir.file("work/tool"), "echo in the working directory\n");
    script(dir.file("work/linked"), "echo in the working directory\n");
    std::string path = "PATH=" + dir.file("decoy") + ":" + dir.file("bin") + ":/usr/bin:/bin";

    std::string onpath = "PATH=" + dir.file("bin") + ":/usr/bin:/bin";
    struct Case {
        std::string program, argv0, out;
        bool hideproc = false;   // /proc hidden: the system cannot tell the file
        std::string path = "";   // PATH when /proc is hidden
    } cases[] = {
        {dir.file("bin/tool.run"), "tool.run", "beside the launcher\n"},
        {dir.file("bin/linked.run"), "linked.run", "beside the link\n"},
        {dir.file("bin/linked.run"), "../bin/linked.run", "beside the link\n"},
        // Found by the shell along PATH.
        {"tool.run", "", "beside the launcher\n", true, onpath},
        {"linked.run", "", "beside the link\n", true, onpath},
        // Started by its path under a bare name that PATH does not lead to.
        {dir.file("bin/tool.run"), "tool.run", "beside the launcher\n", true, "PATH=/usr/bin:/bin"},
        {dir.file("bin/linked.run"), "linked.run", "beside the link\n", true, "PATH=/usr/bin:/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " as " + c.argv0 + (c.hideproc ? ", /proc hidden" : ""));
        RunResult r;
        if (c.hideproc) {
            // A mount namespace of its own, /proc covered by an empty
            // folder; the shell starts the launcher.
            std::string exec = c.argv0.empty() ? "exec \"$0\"" : "exec -a \"$1\" \"$0\"";
            r = run("/usr/bin/unshare",
                    {.args = {"-m", "/bin/bash", "-c",
                              "mount -t tmpfs none /proc 2>/dev/null || exit 77; " + exec, c.program,
                              c.argv0},
                     .env = {c.path}, .cwd = dir.file("work")});
            if (r.status == 77 || r.err.find("unshare") != std::string::npos) {
                std::printf("skipped \"%s\" with /proc hidden: no mount namespace here\n", c.program.c_str());
                continue;
            }
        } else {
            r = run(c.program, {.argv0 = c.argv0, .env = {path}, .cwd = dir.file("work")});
        }
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0);
    }
}

// A script whose first line names its own launcher would start it again
// and again; it fails at once. A launcher may still run another one.
TEST(Scriptstub, AScriptNamingItsOwnLauncherFails)
{
    TempDir dir;
    std::string launcher = install(dir.path, "self.run");
    std::filesystem::create_symlink(launcher, dir.file("other.run"));
    script(dir.file("other"), "echo other ran\n");
    std::string path = "PATH=" + dir.path + ":/usr/bin:/bin";
    struct Case {
        std::string firstline, out, err;
        int status;
    } cases[] = {
        {"#!" + launcher + "\n", "", dir.file("self") + " names its own launcher as its interpreter\n", 255},
        {"#!self.run -x\n", "", dir.file("self") + " names its own launcher as its interpreter\n", 255},
        {"#!" + dir.path + "/./self.run\n", "", dir.file("self") + " names its own launcher as its interpreter\n", 255},
        // The same file under another name runs another script.
        {"#!" + dir.file("other.run") + "\n", "other ran\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstline);
        script(dir.file("self"), c.firstline + "echo self ran\n");
        RunResult r = run(launcher, {.env = {path}, .timeout = 10});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "scriptstub: " + c.err);
    }
}

// Closed standard descriptors reach the interpreter open (on /dev/null), so
// that the script's own files do not take their numbers.
TEST(Scriptstub, StandardDescriptorsAreOpen)
{
    TempDir dir;
    std::string launcher = install(dir.path, "fds.run");
    script(dir.file("fds"), "for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && echo $fd; done > \"$0.out\"\n");
    RunResult r = run(launcher, {.closed = {0, 1, 2}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(dir.file("fds.out")), "0\n1\n2\n");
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
        bool signaled = false;
    } cases[] = {
        {"exit 0\n", 0},
        {"exit 3\n", 3},
        {"exit 254\n", 254},
        // The launcher becomes the interpreter: its signal is the caller's.
        {"kill -TERM $$\n", 128 + 15, true},
        {"#!/no/such/interpreter\n", 255},           // cannot be started
        {"#!no-such-interpreter\n", 255},            // not on PATH either
        {"#!" + dir.path + "\n", 255},                // not a program
        // A file that is not a program is not handed to a shell instead.
        {std::string("#!") + dir.file("data") + "\n", 255},
    };
    writefile(dir.file("data"), "echo ran\n");
    chmod(dir.file("data").c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script(dir.file("s"), c.text);
        RunResult r = run(launcher);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.signaled, c.signaled);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Scriptstub, SearchesPathForAnInterpreterWithoutDirectory)
{
    TempDir dir;
    std::string launcher = install(dir.path, "s.run");
    std::filesystem::create_directories(dir.file("bin1"));
    std::filesystem::create_directories(dir.file("bin2"));
    // Not executable in the first directory: the search goes on.
    script(dir.file("bin2/interp"), "#!/bin/sh\necho bin2 \"$@\"\n");
    writefile(dir.file("bin1/interp"), "echo bin1\n");
    script(dir.file("s"), "#!interp -x\n");
    std::string path = std::string("PATH=") + dir.file("nowhere") + ":" + dir.file("bin1") + ":" + dir.file("bin2");
    RunResult r = run(launcher, {.args = {"a"}, .env = {path}});
    EXPECT_EQ(r.out, std::string("bin2 -x ") + dir.file("s") + " a\n");
    EXPECT_EQ(r.status, 0);
    // An empty entry is the working directory.
    r = run(launcher, {.env = {"PATH=/nowhere::/nowhere2"}, .cwd = dir.file("bin2")});
    EXPECT_EQ(r.out, std::string("bin2 -x ") + dir.file("s") + "\n");
}

// Under its own name the launcher would run itself as a script.
TEST(Scriptstub, UnderItsOwnNameRunsNothing)
{
    TempDir dir;
    for (std::string name : {"scriptstub", "scriptstub.exe"}) {
        SCOPED_TRACE(name);
        std::string launcher = install(dir.path, name);
        // Beside scriptstub.exe, a script of the name it would run.
        if (name == "scriptstub.exe") script(dir.file("scriptstub"), "#!/bin/sh\necho ran\n");
        RunResult help = run(launcher, {.args = {"--help", "more"}});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version   output version information and exit\n"),
                  std::string::npos);
        EXPECT_EQ(help.err, "");
        RunResult version = run(launcher, {.args = {"--version"}});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("scriptstub (texaux) " TEXAUX_VERSION "\n", 0), 0u);
        EXPECT_NE(version.out.find("GNU General Public License, version 2 or"), std::string::npos);
        EXPECT_EQ(version.err, "");
        // Started bare through PATH, it knows its name from the system.
        RunResult bare = run(launcher, {.args = {"--version"}, .argv0 = name,
                                        .env = {std::string("PATH=") + dir.path}});
        EXPECT_EQ(bare.out, version.out);
        // Anything else: a note on standard error, status 1.
        for (std::vector<std::string> args :
             {std::vector<std::string>{}, {"x"}, {"--HELP"}, {"-h"}, {"x", "--help"}}) {
            RunResult r = run(launcher, {.args = args});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("scriptstub --help"), std::string::npos) << r.err;
        }
    }
    // Under any other name "--help" and "--version" go to the script.
    std::filesystem::remove(dir.file("scriptstub"));
    std::string launcher = install(dir.path, "tool.run");
    script(dir.file("tool"), std::string("#!/bin/sh\n") + SHOW_ARGS);
    RunResult r = run(launcher, {.args = {"--help"}});
    EXPECT_EQ(r.out, std::string("[") + dir.file("tool") + "]\n[--help]\n");
    EXPECT_EQ(run(launcher, {.args = {"--version"}}).status, 0);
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
