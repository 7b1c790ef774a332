// SPDX-License-Identifier: GPL-2.0-or-later
// newer: tells through its exit status whether FILE1 exists and is at least
// as recent as FILE2, by whole seconds of modification time.
#include "conventions.h"

#include <sys/stat.h>

int main(int argc, char** argv)
{
    // This utility names itself literally, whatever it was started as.
    const utility me = {
        "newer",
        "Usage: newer [OPTION]... FILE1 FILE2\n"
        "  Exit successfully if FILE1 exists and is at least as recent as FILE2.\n\n"
        HELP_OPTION_LINES "\n",
        "%s%s 0.63\n", " (Corvex 7.5.4)", 2, NEED_TWO};
    checkargs(me, argc, argv);

    struct stat st1, st2;
    if (stat(argv[1], &st1) != 0) return 1;
    if (stat(argv[2], &st2) != 0) return 0;
    return st1.st_mtime < st2.st_mtime ? 1 : 0;
}
