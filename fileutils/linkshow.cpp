// SPDX-License-Identifier: GPL-2.0-or-later
// linkshow: prints the path stored in a symbolic link; fails quietly for
// anything that is not one.
#include "conventions.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* progname = argv[0] ? argv[0] : "linkshow";
    const utility me = {
        progname,
        "Usage: %s FILE\n"
        "  If FILE exists and is a symlink, print the contents of the link and\n"
        "  exit successfully.  Otherwise print nothing and fail.\n\n"
        HELP_OPTION_LINES "\n",
        "%s (%s)\n", KPSE_RELEASE, 1,
        "%s: Need exactly one argument.\nTry `%s --help' for more information.\n"};
    checkargs(me, argc, argv);

    // The link may change between calls; grow until the contents fit.
    struct stat st;
    if (lstat(argv[1], &st) != 0 || !S_ISLNK(st.st_mode)) return 1;
    size_t size = size_t(st.st_size) + 2;
    char* target = nullptr;
    ssize_t n;
    for (;; size *= 2) {
        std::free(target);
        target = static_cast<char*>(std::malloc(size));
        if (!target) return 1;
        n = readlink(argv[1], target, size - 1);
        if (n < 0) return 1;
        if (size_t(n) < size - 1) break;
    }
    target[n++] = '\n';
    std::fwrite(target, 1, size_t(n), stdout);   // checked at the end of the run
    return 0;
}
