// linkshow: prints the path stored in a symbolic link; fails quietly for
// anything that is not one.
#include "conventions.h"

#include <cstdio>
#include <string>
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
        "--help      display this help and exit\n"
        "--version   output version information and exit\n\n",
        "%s (%s)\n", KPSE_RELEASE, 1,
        "%s: Need exactly one argument.\nTry `%s --help' for more information.\n"};
    checkargs(me, argc, argv);

    // The link may change between calls; grow until the contents fit.
    struct stat st;
    if (lstat(argv[1], &st) != 0 || !S_ISLNK(st.st_mode)) return 1;
    std::string target(size_t(st.st_size) + 1, '\0');
    for (;;) {
        ssize_t n = readlink(argv[1], target.data(), target.size());
        if (n < 0) return 1;
        if (size_t(n) < target.size()) {
            target.resize(size_t(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    target += '\n';
    std::fwrite(target.data(), 1, target.size(), stdout);
    return 0;   // a failed write is found and reported as the process ends
}
