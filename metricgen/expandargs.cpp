// SPDX-License-Identifier: GPL-2.0-or-later
// Expands response files: "@FILE" is replaced by the words of FILE, split
// at blanks and line ends, a double-quoted stretch belonging to its word.
// An unquoted word with wildcards stands for the files it matches. Words
// typed on the command line are left alone: their wildcards are the shell's.
#include "expandargs.h"

#include <fstream>
#include <glob.h>
#include <iterator>
#include <sys/stat.h>

// The contents of a readable regular file, or false. Anything else (a
// directory, a pipe, a device) could block or never end.
static bool readresponse(const std::string& name, std::string& text)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Adds the files matching `pattern` in the system's sorted order, or the
// pattern itself when nothing matches.
static void addmatches(const std::string& pattern, std::vector<std::string>& args)
{
    glob_t g;
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) args.push_back(g.gl_pathv[i]);
    } else {
        args.push_back(pattern);
    }
    globfree(&g);
}

static void addwords(const std::string& text, std::vector<std::string>& args)
{
    size_t i = 0, n = text.size();
    while (i < n) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
            text[i] == '\f' || text[i] == '\v') {
            ++i;
            continue;
        }
        std::string word;
        bool quoted = false, inquote = false;
        for (; i < n; ++i) {
            char c = text[i];
            if (c == '"') {
                quoted = true;
                inquote = !inquote;
            } else if (!inquote && (c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
                                    c == '\f' || c == '\v')) {
                break;
            } else {
                word += c;
            }
        }
        if (!quoted && word.find_first_of("*?[") != std::string::npos)
            addmatches(word, args);
        else
            args.push_back(word);
    }
}

std::vector<std::string> expandargs(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string text;
        if (i > 0 && argv[i][0] == '@' && readresponse(argv[i] + 1, text))
            addwords(text, args);
        else
            args.push_back(argv[i]);
    }
    return args;
}
