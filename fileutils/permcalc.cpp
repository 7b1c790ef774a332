// SPDX-License-Identifier: GPL-2.0-or-later
// permcalc: prints, in octal, the permission bits a file would have after a
// symbolic mode is applied to them. Nothing on disk changes.
#include "conventions.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

static const char* progname;   // the name as invoked
static mode_t setbits;         // gathered from "+" (and "=") clauses
static mode_t clearbits;       // gathered from "-" (and "=") clauses

static mode_t classmask(char c)
{
    switch (c) {
    case 'u': return 04700;
    case 'g': return 02070;
    case 'o': return 01007;
    case 'a': return 07777;
    default: return 0;
    }
}

static mode_t permmask(char c)
{
    switch (c) {
    case 'r': return 0444;
    case 'w': return 0222;
    case 'x': return 0111;
    case 's': return 06000;
    case 't': return 01000;
    default: return 0;
    }
}

[[noreturn]] static void badmode(const char* message)
{
    std::fprintf(stderr, message, progname);
    std::exit(1);
}

// Reads MODE clause by clause into setbits and clearbits.
static void parsemode(const char* mode)
{
    const char* p = mode;
    for (;;) {
        mode_t cls = 0;
        for (; classmask(*p); ++p) cls |= classmask(*p);
        if (!cls) cls = 07777;
        char op = *p;
        if (op != '+' && op != '-' && op != '=') badmode("%s: Invalid mode\n");
        ++p;
        mode_t value = 0;
        for (; permmask(*p); ++p) value |= permmask(*p) & cls;
        if (op == '+') {
            setbits |= value;
        } else if (op == '-') {
            clearbits |= value;
        } else if (value) {
            // As in one chmod clause: the class gets exactly the letters given.
            setbits |= value;
            clearbits |= cls & ~value;
        }
        if (*p == '\0') return;
        if (*p != ',') badmode("%s: Invalid mode.\n");
        ++p;
    }
}

int main(int argc, char** argv)
{
    progname = argv[0] ? argv[0] : "permcalc";
    const utility me = {
        progname,
        "Usage: %s MODE FILE\n"
        "  Print octal permissions of FILE as modified by MODE on standard output.\n"
        "  MODE is a subset of the symbolic permissions accepted by chmod.\n"
        "  Use MODE = to obtain the unchanged permissions.\n\n"
        HELP_OPTION_LINES "\n",
        "%s (%s)\n", KPSE_RELEASE, 2, NEED_TWO};
    checkargs(me, argc, argv);

    parsemode(argv[1]);
    struct stat st;
    if (stat(argv[2], &st) != 0) {
        std::fprintf(stderr, "%s: ", progname);
        std::perror(argv[2]);
        return 1;
    }
    std::printf("%o\n", unsigned(((st.st_mode & 07777) | setbits) & ~clearbits));
    return 0;
}
