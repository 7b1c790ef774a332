// SPDX-License-Identifier: GPL-2.0-or-later
// "--help" and "--version" on every program: answered on standard output
// with status 0 only as the exact first argument; anything like them, or
// in a later place, is an ordinary argument as before.
#include "run.h"

#include <gtest/gtest.h>

namespace {

const char OPTION_LINES[] =
    "--help      display this help and exit\n"
    "--version   output version information and exit\n";

struct Program {
    std::string name;
    std::string versionline;   // the first version line; "" for "NAME (texaux) VERSION"
    int otherstatus;           // status for "--HELP" and the like as the only argument
};

const Program programs[] = {
    {"textpage", "", 7},     // bad option -
    {"opdump", "", 3},       // --HELP.dvi cannot be opened
    {"kanjivirt", "", 0},    // the usage lines on standard error
    {"procdump", "", 1},     // not found
    {"hexfont", "", 1},      // illegal option -
    {"metricgen", "", 255},  // the font is refused: nothing to do
    {"permcalc", "permcalc (kpathsea version 3.5.4)", 1},   // operand count
    {"accesstest", "accesstest (kpathsea version 3.5.4)", 1},
    {"newer", "newer (Corvex 7.5.4) 0.63", 1},
    {"linkshow", "linkshow (kpathsea version 3.5.4)", 1},
    {"scriptstub", "", 1},   // under its own name it runs nothing
};

// Run from a fresh directory, under the program's bare name.
RunResult runprog(const Program& p, const std::vector<std::string>& args, const TempDir& dir)
{
    return runbin(p.name, args, {.argv0 = p.name, .cwd = dir.path});
}

// The programs of this build: a build may leave some out.
std::vector<Program> built()
{
    std::vector<Program> list;
    for (const Program& p : programs)
        if (fileexists(binpath(p.name))) list.push_back(p);
    return list;
}

TEST(HelpVersion, HelpIsAUsageSummaryOnStandardOutput)
{
    TempDir dir;
    for (const Program& p : built()) {
        SCOPED_TRACE(p.name);
        RunResult r = runprog(p, {"--help"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(std::string("\n\n") + OPTION_LINES + "\n"), std::string::npos) << r.out;
        // Whatever follows "--help" does not count.
        EXPECT_EQ(runprog(p, {"--help", "--version", "x", ""}, dir).out, r.out);
    }
}

TEST(HelpVersion, VersionNamesTheProgramTheSuiteAndTheLicence)
{
    TempDir dir;
    for (const Program& p : built()) {
        SCOPED_TRACE(p.name);
        RunResult r = runprog(p, {"--version"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string first = p.versionline.empty() ? p.name + " (texaux) " TEXAUX_VERSION
                                                  : p.versionline;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), first);
        // The file utilities' first line is their own: the suite's version
        // follows on the copyright line.
        const char* copyright = p.versionline.empty()
                                    ? "\nCopyright "
                                    : "\nCopyright 2026 The texaux developers (texaux " TEXAUX_VERSION ").";
        EXPECT_NE(r.out.find(copyright), std::string::npos);
        EXPECT_NE(r.out.find("GNU General Public License, version 2 or (at your option) any later\n"
                             "version; see the file COPYING"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(runprog(p, {"--version", "--help", "x"}, dir).out, r.out);
    }
}

TEST(HelpVersion, OnlyTheExactFirstArgumentCounts)
{
    TempDir dir;
    for (const Program& p : built()) {
        SCOPED_TRACE(p.name);
        for (const char* arg : {"--HELP", "--help=yes", "--hel", "--help ", "--versionx"}) {
            SCOPED_TRACE(arg);
            RunResult r = runprog(p, {arg}, dir);
            EXPECT_EQ(r.status, p.otherstatus);
            EXPECT_EQ(r.out.find(OPTION_LINES), std::string::npos);
            EXPECT_EQ(r.out.find("texaux"), std::string::npos);
        }
        // In a later place it is no option either.
        for (const char* arg : {"--help", "--version"}) {
            RunResult r = runprog(p, {"x", arg}, dir);
            EXPECT_EQ(r.out.find(OPTION_LINES), std::string::npos) << arg;
            EXPECT_EQ(r.out.find("texaux"), std::string::npos) << arg;
        }
    }
}

// textpage's help is its usage text, which option faults write to standard
// error, followed by the two lines.
TEST(HelpVersion, TextpageHelpIsItsUsageText)
{
    if (!fileexists(binpath("textpage"))) GTEST_SKIP() << "textpage is not built";
    RunResult usage = runbin("textpage", {}, {.argv0 = "tp"});
    ASSERT_EQ(usage.status, 2);
    RunResult help = runbin("textpage", {"--help"}, {.argv0 = "tp"});
    EXPECT_EQ(help.out, usage.err + "\n" + OPTION_LINES + "\n");
}

} // namespace
