// SPDX-License-Identifier: GPL-2.0-or-later
#include "conventions.h"
#include "progversion.h"

#include "stdoutcheck.h"

#include <cstdio>
#include <cstdlib>

static const char BUG_ADDRESS[] = "texaux-bugs@example.org";

static void printversion(const utility& u)
{
    // One write for the whole text, however long the name as invoked. The
    // first line is the utility's own; the suite's version follows on the
    // copyright line.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) std::exit(1);
    std::fprintf(f, u.version, u.name, u.release);
    std::fprintf(f, "%s (%s).\n%sPrimary author of %s: the texaux developers.\n", COPYRIGHT,
                 SUITE_RELEASE, LICENCE_LINES, u.name);
    if (std::fclose(f) != 0) std::exit(1);
    std::fwrite(text, 1, size, stdout);
    std::free(text);
}

void checkargs(const utility& u, int argc, char** argv)
{
    // Whatever a utility prints must reach its reader, or the run fails.
    watchstdout(u.name, ": standard output", 1);
    if (firstarg(argc, argv, "--help")) {
        std::printf(u.help, u.name);
        std::printf("Email bug reports to %s.\n", BUG_ADDRESS);
        std::exit(0);
    }
    if (firstarg(argc, argv, "--version")) {
        printversion(u);
        std::exit(0);
    }
    if (argc - 1 != u.operands) {
        std::fprintf(stderr, u.countmsg, u.name, u.name);
        std::exit(1);
    }
}
