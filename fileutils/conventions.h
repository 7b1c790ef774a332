// SPDX-License-Identifier: GPL-2.0-or-later
// The command-line conventions the four file utilities share: "--help" and
// "--version" as the whole first argument, then the operand count.
#pragma once

#include "progversion.h"

struct utility {
    const char* name;      // the name used in texts: argument 0, or a fixed word
    const char* help;      // help text; every %s is the name
    const char* version;   // first version line: a format given the name, then `release`
    const char* release;
    int operands;          // how many operands the utility takes
    const char* countmsg;  // wrong operand count; both %s are the name
};

constexpr const char* KPSE_RELEASE = "kpathsea version 3.5.4";
constexpr const char* NEED_TWO = "%s: Need exactly two arguments.\nTry `%s --help' for more information.\n";

// Answers "--help" and "--version" and checks the operand count; ends the
// process unless the operands are there to be interpreted. From here on a
// failed write to standard output fails the run (status 1, with a message).
void checkargs(const utility& u, int argc, char** argv);
