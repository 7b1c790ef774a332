#include "conventions.h"
#include "progversion.h"

#include <cstdio>
#include <cstdlib>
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
    // One write for the whole text. The first line is the utility's own;
    // the suite's version follows on the copyright line.
    std::string text = format(u.version, u.name, u.release) +
                       format("%s (%s).\n%sPrimary author of %s: the texaux developers.\n",
                              COPYRIGHT, SUITE_RELEASE, LICENCE_LINES, u.name);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void checkargs(const utility& u, int argc, char** argv)
{
    if (firstarg(argc, argv, "--help")) {
        std::printf(u.help, u.name);
        std::printf("Email bug reports to %s.\n", BUG_ADDRESS);
        std::exit(0);
    }
    if (firstarg(argc, argv, "--version")) {
        printversion(u);
        std::exit(0);
    }
    if (argc - 1 != u.operands) {
        std::fprintf(stderr, u.countmsg, u.name, u.name);
        std::exit(1);
    }
}
