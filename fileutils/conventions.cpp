#include "conventions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char BUG_ADDRESS[] = "texaux-bugs@example.org";

static void printversion(const utility& u)
{
    // One write for the whole text.
    char text[1024];
    int n = std::snprintf(text, sizeof text, u.version, u.name, u.release);
    if (n >= 0 && n < int(sizeof text))
        std::snprintf(text + n, sizeof text - n,
                      "Copyright 2026 The texaux developers.\n"
                      "There is NO WARRANTY, to the extent permitted by law.\n"
                      "You may redistribute copies of this program under the terms\n"
                      "of the GNU General Public License; see the file COPYING.\n"
                      "Primary author of %s: the texaux developers.\n",
                      u.name);
    std::fputs(text, stdout);
}

void checkargs(const utility& u, int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(u.help, u.name);
        std::printf("Email bug reports to %s.\n", BUG_ADDRESS);
        std::exit(0);
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        printversion(u);
        std::exit(0);
    }
    if (argc - 1 != u.operands) {
        std::fprintf(stderr, u.countmsg, u.name, u.name);
        std::exit(1);
    }
}
