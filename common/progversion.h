// SPDX-License-Identifier: GPL-2.0-or-later
// The answers every program of the suite gives to "--help" and "--version"
// as its exact first argument.
#pragma once

// The two lines on "--help" and "--version" that close every help text.
#define HELP_OPTION_LINES \
    "--help      display this help and exit\n" \
    "--version   output version information and exit\n"

// "texaux" and the project's one version, as version texts show them.
extern const char SUITE_RELEASE[];
// The copyright line without its full stop, and the warranty and licence
// lines: version texts show them after their first line.
extern const char COPYRIGHT[];
extern const char LICENCE_LINES[];

// Whether the first argument is exactly this text ("--help", "--version").
bool firstarg(int argc, char** argv, const char* text);

// Ends with status 0 when the first argument asks for the help text or the
// version text, after writing it to standard output: `help` with every %s
// the name `shown` (by default `program`), or the version text of `program`.
// Returns otherwise.
void helpversion(int argc, char** argv, const char* program, const char* help,
                 const char* shown = nullptr);
