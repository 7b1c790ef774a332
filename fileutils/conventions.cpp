#include "conventions.h"

#include "outfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char BUG_ADDRESS[] = "texaux-bugs@example.org";

// printf into a string of whatever length the name as invoked needs.
template <typename... Args>
static std::string format(const char* fmt, Args... args)
{
    std::string text(size_t(std::snprintf(nullptr, 0, fmt, args...)), '\0');
    std::snprintf(text.data(), text.size() + 1, fmt, args...);
    return text;
}

static void printversion(const utility& u)
{
    // One write for the whole text.
    std::string text = format(u.version, u.name, u.release) +
                       format("Copyright 2026 The texaux developers.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n"
                              "You may redistribute copies of this program under the terms\n"
                              "of the GNU General Public License; see /usr/share/common-licenses/GPL.\n"
                              "Primary author of %s: the texaux developers.\n",
                              u.name);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void checkargs(const utility& u, int argc, char** argv)
{
    // Whatever a utility prints must reach its reader, or the run fails.
    watchstdout(std::string(u.name) + ": standard output", 1);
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
