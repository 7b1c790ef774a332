// SPDX-License-Identifier: GPL-2.0-or-later
// metricgen: writes an AFM file for every Type 1 font file named on the
// command line, leaving all font work to the Type 1 engine.
#include "expandargs.h"
#include "progversion.h"
#include "stdoutcheck.h"
#include "t1engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

static void usage()
{
    std::fputs("Usage: metricgen [-l] <fontfile1> [<fontfile2> ...]\n", stdout);
    std::fputs("\n", stdout);
    std::fputs("Generate afm-file from Adobe Type 1 font file!\n", stdout);
    std::fputs("Options: -l        Write a log-file t1lib.log\n", stdout);
}

// The run's status when every font is done: some AFM file was not written.
constexpr int somefailed = 2;

// Ends the engine. A log that was asked for and not written fails the run.
static int closeengine(int status)
{
    if (t1closelib() == 0) return status;
    std::fprintf(stderr, "metricgen: t1lib.log: %s\n", std::strerror(errno));
    return status < 0 ? status : 1;
}

// A prompt must be out before the engine starts the step it announces.
static void flushprompt()
{
    flushstdout();
}

static const char HELP[] =
    "Usage: metricgen [-l] <fontfile1> [<fontfile2> ...]\n"
    "  Write an AFM file for each Type 1 font file.\n"
    "  -l  write the log file t1lib.log\n\n"
    HELP_OPTION_LINES "\n";

// Running out of memory on a font is that font's failure, which the engine
// reports; elsewhere (a huge response file) it ends the run with a message,
// as would any other exception.
int main(int argc, char** argv)
try {
    watchstdout("metricgen", ": standard output", 1);
    // Asked before the arguments are expanded: a response file or a
    // wildcard does not make "--help".
    helpversion(argc, argv, "metricgen", HELP);
    std::vector<std::string> args = expandargs(argc, argv);
    int nargs = int(args.size());
    if (nargs < 2) {
        usage();
        return 0;
    }
    t1setloglevel(T1_LOGDEBUG);

    int firstfont = 1;
    int initflags = T1_NOFONTDB | T1_NOCONFIG;
    if (args[1] == "-l") {
        if (nargs == 2) {
            usage();
            return 0;
        }
        firstfont = 2;
        initflags |= T1_LOGFILE;
    }
    if (!t1initlib(initflags)) {
        std::fputs("Initialization of t1lib failed\n", stderr);
        return 1;
    }
    int status = 0;
    for (int i = firstfont; i < nargs; ++i) {
        int result = t1addfont(args[i].c_str());
        if (result < 0) {
            std::fprintf(stderr, "metricgen: Could not load font file %s (%d)\n", args[i].c_str(),
                         result);
            status = somefailed;
        }
    }
    if (t1fontcount() <= 0) {
        std::fputs("metricgen: Nothing to do\n", stderr);
        return closeengine(-1);
    }
    t1setflags(7);

    for (int n = 0; n < t1fontcount(); ++n) {
        std::printf("Loading %s ... ", t1filename(n));
        flushprompt();
        if (t1loadfont(n) != 0) {
            std::printf("failed\n");
            status = somefailed;
            continue;
        }
        std::printf("finished\n");
        std::printf("Processing ... ");
        flushprompt();
        int result = t1writeafm(n);
        if (result != 0) {
            std::printf("failed (Error: %d)\n", result);
            status = somefailed;
        } else {
            std::printf("finished\n");
        }
        std::printf("Removing font %d ... ", n);
        flushprompt();
        if (t1removefont(n) != 0) {
            std::printf("failed\n");
            status = somefailed;
        } else {
            std::printf("finished\n");
        }
    }
    return closeengine(status);
} catch (const std::bad_alloc&) {
    std::fputs("metricgen: out of memory\n", stderr);
    return 1;
} catch (const std::exception& e) {
    std::fprintf(stderr, "metricgen: %s\n", e.what());
    return 1;
}
