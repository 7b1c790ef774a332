// SPDX-License-Identifier: GPL-2.0-or-later
// accesstest: tells through its exit status whether a file exists and
// grants every access named in a mode of the letters r, w and x.
#include "conventions.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* progname = argv[0] ? argv[0] : "accesstest";
    const utility me = {
        progname,
        "Usage: %s -MODE FILE\n"
        "  MODE is one or more of rwx.  Exit successfully if FILE exists and is\n"
        "  readable (r), writable (w), or executable (x).\n\n"
        HELP_OPTION_LINES "\n",
        "%s (%s)\n", KPSE_RELEASE, 2, NEED_TWO};
    checkargs(me, argc, argv);

    int mode = F_OK;   // no letters: whether the file exists
    for (const char* p = argv[1]; *p; ++p) {
        if (*p == 'r') mode |= R_OK;
        else if (*p == 'w') mode |= W_OK;
        else if (*p == 'x') mode |= X_OK;
        else if (!(*p == '-' && p == argv[1])) {
            std::fprintf(stderr, "%s: Invalid MODE.\n", progname);
            return 1;
        }
    }
    return access(argv[2], mode) == 0 ? 0 : 1;
}
