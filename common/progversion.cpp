// SPDX-License-Identifier: GPL-2.0-or-later
#include "progversion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef TEXAUX_VERSION
#error "the build defines TEXAUX_VERSION, the project's version"
#endif

// TEXAUX_VERSION must expand to a string literal, since it is joined to "texaux " by literal
// concatenation.
const char SUITE_RELEASE[] = "texaux " TEXAUX_VERSION;
const char COPYRIGHT[] = "Copyright 2026 The texaux developers";
const char LICENCE_LINES[] =
    "There is NO WARRANTY, to the extent permitted by law.\n"
    "You may redistribute copies of this program under the terms of the\n"
    "GNU General Public License, version 2 or (at your option) any later\n"
    "version; see the file COPYING that comes with texaux.\n";

bool firstarg(int argc, char** argv, const char* text)
{
    // Only argv[1] is looked at, so "--help" in a later position is left to the program as an
    // ordinary argument.
    return argc > 1 && argv[1] && std::strcmp(argv[1], text) == 0;
}

// The version text of a program of the suite: its name, the suite and its
// version, copyright and licence.
[[noreturn]] static void showversion(const char* name)
{
    std::printf("%s (texaux) %s\n%s.\n%s", name, TEXAUX_VERSION, COPYRIGHT, LICENCE_LINES);
    std::exit(0);
}

void helpversion(int argc, char** argv, const char* program, const char* help, const char* shown)
{
    if (firstarg(argc, argv, "--help")) {
        // The help text is the printf format, so a literal percent sign in it must be written as
        // %%.
        std::printf(help, shown ? shown : program);
        std::exit(0);
    }
    if (firstarg(argc, argv, "--version")) showversion(program);
}
