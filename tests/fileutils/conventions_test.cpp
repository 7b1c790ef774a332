// SPDX-License-Identifier: GPL-2.0-or-later
// The conventions the four file utilities share: --help, --version and the
// operand count, tried on every utility.
#include "named.h"
#include "run.h"

#include <gtest/gtest.h>

namespace {

// One row per utility: the program to run, how many operands it demands, and its expected help,
// first version line and count message, each with NAME standing for the invoked name until named()
// fills it in.
struct Utility {
    const char* prog;
    // The exact operand count accepted. WrongOperandCountsAreRefused derives the refused counts
    // from it: 1 gives 0 and 2, and 2 gives 0, 1 and 3.
    int operands;
    const char* help;      // with NAME for the name as invoked
    const char* version;   // first version line, NAME likewise
    const char* count;     // the count message, NAME likewise
};

// newer's texts hold its own name instead of NAME, so they read "newer" under any argv[0]. The
// tests below single it out by prog for that reason.
const Utility utilities[] = {
    {"permcalc", 2,
     "Usage: NAME MODE FILE\n"
     "  Print octal permissions of FILE as modified by MODE on standard output.\n"
     "  MODE is a subset of the symbolic permissions accepted by chmod.\n"
     "  Use MODE = to obtain the unchanged permissions.\n\n"
     "--help      display this help and exit\n"
     "--version   output version information and exit\n\n",
     "NAME (kpathsea version 3.5.4)\n",
     "NAME: Need exactly two arguments.\nTry `NAME --help' for more information.\n"},
    {"accesstest", 2,
     "Usage: NAME -MODE FILE\n"
     "  MODE is one or more of rwx.  Exit successfully if FILE exists and is\n"
     "  readable (r), writable (w), or executable (x).\n\n"
     "--help      display this help and exit\n"
     "--version   output version information and exit\n\n",
     "NAME (kpathsea version 3.5.4)\n",
     "NAME: Need exactly two arguments.\nTry `NAME --help' for more information.\n"},
    {"newer", 2,
     "Usage: newer [OPTION]... FILE1 FILE2\n"
     "  Exit successfully if FILE1 exists and is at least as recent as FILE2.\n\n"
     "--help      display this help and exit\n"
     "--version   output version information and exit\n\n",
     "newer (Corvex 7.5.4) 0.63\n",
     "newer: Need exactly two arguments.\nTry `newer --help' for more information.\n"},
    {"linkshow", 1,
     "Usage: NAME FILE\n"
     "  If FILE exists and is a symlink, print the contents of the link and\n"
     "  exit successfully.  Otherwise print nothing and fail.\n\n"
     "--help      display this help and exit\n"
     "--version   output version information and exit\n\n",
     "NAME (kpathsea version 3.5.4)\n",
     "NAME: Need exactly one argument.\nTry `NAME --help' for more information.\n"},
};

// Runs the binary u.prog with argv[0] set to argv0, so each message must show the invoked name and
// not the binary's. Only u.prog is used from u.
RunResult runas(const Utility& u, const std::string& argv0, const std::vector<std::string>& args)
{
    RunOptions o;
    o.argv0 = argv0;
    return runbin(u.prog, args, o);
}

// Every expected help text ends with this line after the utility's own usage text.
const char EMAIL_LINE[] = "Email bug reports to texaux-bugs@example.org.\n";

TEST(FileUtilityConventions, HelpIsTheUsageTextThenTheEmailLine)
{
    for (const Utility& u : utilities) {
        SCOPED_TRACE(u.prog);
        // Whatever follows "--help" does not matter; the name is the one invoked.
        RunResult r = runas(u, "my-tool", {"--help", "x", "y", "z"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, named(u.help, "my-tool") + EMAIL_LINE);
        EXPECT_EQ(r.err, "");
    }
}

TEST(FileUtilityConventions, VersionNamesTheProgramAndItsAuthor)
{
    for (const Utility& u : utilities) {
        SCOPED_TRACE(u.prog);
        RunResult r = runas(u, "my-tool", {"--version", "extra"});
        EXPECT_EQ(r.status, 0);
        std::string first = named(u.version, "my-tool");
        // ASSERT_EQ returns from the whole test, so a wrong first line here skips the remaining
        // utilities.
        ASSERT_EQ(r.out.substr(0, first.size()), first);
        EXPECT_NE(r.out.find("General Public License"), std::string::npos);
        // newer credits its author under its fixed name, and the others under the invoked name.
        std::string name = std::string(u.prog) == "newer" ? "newer" : "my-tool";
        EXPECT_NE(r.out.find("author of " + name), std::string::npos) << r.out;
    }
}

TEST(FileUtilityConventions, TextsHoldANameOfAnyLength)
{
    // 5 + 3000 + 5 = 3010 characters, all of which must appear in full, so a fixed-size buffer
    // that truncated the name would fail the checks below.
    std::string name = "/opt/" + std::string(3000, 'n') + "/tool";
    for (const Utility& u : utilities) {
        SCOPED_TRACE(u.prog);
        std::string shown = std::string(u.prog) == "newer" ? "newer" : name;
        RunResult r = runas(u, name, {"--version"});
        // Only the first version line is fixed; the rest is matched by searching.
        EXPECT_EQ(r.out.substr(0, named(u.version, shown).size()), named(u.version, shown));
        EXPECT_NE(r.out.find("author of " + shown + ":"), std::string::npos);
        EXPECT_EQ(runas(u, name, {"--help"}).out, named(u.help, shown) + EMAIL_LINE);
    }
}

TEST(FileUtilityConventions, WrongOperandCountsAreRefused)
{
    for (const Utility& u : utilities) {
        SCOPED_TRACE(u.prog);
        // For linkshow (1 operand) the list ends as {}, {"a","b"}; for the others it ends as {},
        // {"a","b","c"}, {"a"}.
        std::vector<std::vector<std::string>> wrong = {{}, {"a", "b", "c"}};
        if (u.operands == 1) wrong[1] = {"a", "b"};
        else wrong.push_back({"a"});
        for (const auto& args : wrong) {
            RunResult r = runas(u, "t", args);
            // A wrong count prints nothing on standard output, puts only the count message on
            // standard error, and exits with 1.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, named(u.count, "t"));
        }
    }
}

TEST(FileUtilityConventions, OnlyTheWholeFirstArgumentIsAnOption)
{
    // The directory path fills the operand slots, so each run differs from a valid call only by
    // the option-like first argument.
    TempDir dir;
    for (const Utility& u : utilities) {
        SCOPED_TRACE(u.prog);
        // Not options, so ordinary operands: here one too many.
        for (const char* arg : {"-h", "--HELP", "--help=yes", "--vers"}) {
            // For permcalc this gives {"-h", dir, dir}: three arguments where two are wanted, so
            // only the count message can result.
            std::vector<std::string> args(size_t(u.operands) + 1, dir.path);
            args[0] = arg;
            EXPECT_EQ(runas(u, "t", args).err, named(u.count, "t")) << arg;
        }
        // "--help" in a later place is an operand too.
        std::vector<std::string> args(size_t(u.operands) + 1, "--help");
        // With "x" first, linkshow gets {"x","--help"} and the others get {"x","--help","--help"},
        // each one argument too many.
        args[0] = std::string("x");
        EXPECT_EQ(runas(u, "t", args).err, named(u.count, "t"));
    }
}

} // namespace
