// SPDX-License-Identifier: GPL-2.0-or-later
// scriptstub: installed under a script's name plus an extension, it runs
// that script through the interpreter named on its "#!" line (or /bin/sh)
// by becoming the interpreter: the exit status, and any signal, are then
// the interpreter's own.
//
// The whole run is a few system calls before the exec, so it stays within
// the C library: no C++ library to load, nothing to initialise.
#include "progversion.h"
#include "stdfds.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

// Only this much of the first line is looked at.
constexpr int LINE_SIZE = 1000;
// Room for the own path and the argument vector in the usual case; longer
// ones go to the heap. (No heap in the usual case: it costs system calls
// and a page at start-up, which is this program's whole cost.)
constexpr size_t PATH_SIZE = 4096;
constexpr size_t ARGS_SIZE = 256;
// Where an interpreter without a directory is looked for when PATH is unset.
constexpr char DEFAULT_PATH[] = "/bin:/usr/bin";

static const char HELP[] =
    "Usage: SCRIPT.EXT [ARGUMENT]...\n"
    "  A copy of scriptstub named SCRIPT.EXT, beside SCRIPT, runs SCRIPT through\n"
    "  the interpreter its #! line names (else /bin/sh) with the ARGUMENTs, and\n"
    "  ends with the interpreter's exit status.  Under its own name it runs nothing.\n\n"
    HELP_OPTION_LINES "\n";
static const char MISUSE[] =
    "scriptstub: runs the script beside a copy of it named SCRIPT.EXT, and\n"
    "nothing under its own name.  Try `scriptstub --help' for more information.\n";

[[noreturn]] static void nomemory() { std::exit(255); }

static void* allocate(size_t size)
{
    void* p = std::malloc(size);
    if (!p) nomemory();
    return p;
}

// A modifiable copy of `text`, in `buffer` when it fits.
static char* copyof(const char* text, char* buffer)
{
    size_t size = std::strlen(text) + 1;
    char* copy = size <= PATH_SIZE ? buffer : static_cast<char*>(allocate(size));
    return static_cast<char*>(std::memcpy(copy, text, size));
}

[[noreturn]] static void fail(const char* what, const char* name)
{
    std::fprintf(stderr, "scriptstub: %s%s\n", name, what);
    std::exit(255);
}

// The file this process runs, by device and inode (st_ino 0: unknown), and
// the path the system was asked to start (null when it does not say).
static struct stat self;
static const char* execfn;

static void findself()
{
    execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (stat("/proc/self/exe", &self) != 0 && (!execfn || stat(execfn, &self) != 0)) self.st_ino = 0;
}

static bool isself(const char* path)
{
    struct stat st;
    return self.st_ino != 0 && stat(path, &st) == 0 && st.st_dev == self.st_dev &&
           st.st_ino == self.st_ino;
}

// `dir`'s first `len` bytes, a slash and `file`, in `buffer` when it fits.
// An empty directory is the working directory.
static char* joinpath(const char* dir, size_t len, const char* file, char* buffer)
{
    if (len == 0) dir = ".", len = 1;
    size_t size = len + 1 + std::strlen(file) + 1;
    char* path = size <= PATH_SIZE ? buffer : static_cast<char*>(allocate(size));
    std::memcpy(path, dir, len);
    path[len] = '/';
    std::strcpy(path + len + 1, file);
    return path;
}

// Where a shell found the bare name along PATH: the first entry that holds
// a program file of that name, and that is this very program when that can
// be told (a caller may give any argument 0). Null when there is none.
static char* searchself(const char* name, char* buffer)
{
    const char* search = std::getenv("PATH");
    if (!search) search = DEFAULT_PATH;
    for (const char* dir = search;; ++dir) {
        const char* end = strchrnul(dir, ':');
        char* path = joinpath(dir, size_t(end - dir), name, buffer);
        struct stat st;
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0 &&
            (self.st_ino == 0 || (st.st_dev == self.st_dev && st.st_ino == self.st_ino)))
            return path;
        if (path != buffer) std::free(path);
        if (!*end) return nullptr;
        dir = end;
    }
}

// The launcher's own path, in `buffer` when it fits, as it was invoked:
// argument 0 as given when it names a directory (a link there is not
// followed: a link to the launcher runs the script beside the link), else
// where PATH leads the bare name, else the path the system was asked to
// start; the running program file only when none of these tells.
static char* ownpath(const char* argv0, char* buffer)
{
    if (argv0 && std::strpbrk(argv0, "/\\")) return copyof(argv0, buffer);
    if (argv0 && *argv0)
        if (char* found = searchself(argv0, buffer)) return found;
    if (execfn && std::strchr(execfn, '/') && isself(execfn)) return copyof(execfn, buffer);
    char* path = buffer;
    for (size_t size = PATH_SIZE;; size *= 2) {
        ssize_t n = readlink("/proc/self/exe", path, size);
        if (n >= 0 && size_t(n) < size) {
            path[n] = '\0';
            return path;
        }
        if (path != buffer) std::free(path);
        if (n < 0) fail("cannot tell where it was started from", "");
        path = static_cast<char*>(allocate(size * 2));
    }
}

static const char* lastcomponent(const char* path)
{
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') path = p + 1;
    return path;
}

// Drops the last extension of the last path component, then turns
// backslashes into slashes.
static void scriptpath(char* path)
{
    char* dot = std::strrchr(path + (lastcomponent(path) - path), '.');
    if (dot) *dot = '\0';
    for (char* p = path; *p; ++p)
        if (*p == '\\') *p = '/';
}

// The script's first line as a text line: at most LINE_SIZE - 1 characters,
// its line feed kept; empty when nothing can be read.
static void firstline(const char* script, char* line)
{
    line[0] = '\0';
    int fd = open(script, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size_t got = 0;
    while (got < LINE_SIZE - 1 && !std::memchr(line, '\n', got)) {
        ssize_t n = read(fd, line + got, LINE_SIZE - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    char* end = static_cast<char*>(std::memchr(line, '\n', got));
    got = end ? size_t(end - line) + 1 : got;
    line[got] = '\0';
    // A text line's carriage return before the line feed is not part of it.
    size_t len = std::strlen(line);
    if (len >= 2 && line[len - 2] == '\r' && line[len - 1] == '\n') {
        line[len - 2] = '\n';
        line[len - 1] = '\0';
    }
}

// Splits a "#!" line in place into the interpreter's words, stored from
// `words` on; returns how many there are (none for another first line).
static size_t interpreter(char* line, char** words)
{
    if (line[0] != '#' || line[1] != '!') return 0;
    size_t n = 0;
    for (char* p = line + 2; *p;) {
        p += std::strspn(p, " \n");
        if (!*p) break;
        words[n++] = p;
        p += std::strcspn(p, " \n");
        if (*p) *p++ = '\0';
    }
    return n;
}

// Whether the launcher at `path` would run `script` again: then the script
// names it at every start, one argument longer each time, for ever. (A
// launcher that runs another script is a chain, and may be linked to this
// same file.)
static bool startsitself(const char* path, const char* script)
{
    if (!isself(path)) return false;
    char buffer[PATH_SIZE];
    char* other = copyof(path, buffer);
    scriptpath(other);
    struct stat a, b;
    bool same = std::strcmp(other, script) == 0 ||
                (stat(other, &a) == 0 && stat(script, &b) == 0 && a.st_dev == b.st_dev &&
                 a.st_ino == b.st_ino);
    if (other != buffer) std::free(other);
    return same;
}

// Starts `path` in place of this process.
static void trystart(const char* path, char** args, const char* script)
{
    if (startsitself(path, script)) fail(" names its own launcher as its interpreter", script);
    execv(path, args);
}

// Replaces this process by `args[0]` with `args`, searched along PATH when
// it names no directory. Returns only when nothing could be started. The
// search tries no shell on a file that is not a program: such a file
// cannot be started.
static void startinterpreter(char** args, const char* script)
{
    const char* file = args[0];
    if (std::strchr(file, '/')) {
        trystart(file, args, script);
        return;
    }
    const char* search = std::getenv("PATH");
    if (!search) search = DEFAULT_PATH;
    char buffer[PATH_SIZE];
    for (const char* dir = search;; ++dir) {
        const char* end = strchrnul(dir, ':');
        size_t len = size_t(end - dir);
        // An empty entry is the current directory.
        char* candidate = len ? joinpath(dir, len, file, buffer) : const_cast<char*>(file);
        trystart(candidate, args, script);
        // Missing here, or refused here: the next directory may have it.
        if (errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != ESTALE &&
            errno != ENODEV && errno != ETIMEDOUT)
            return;
        if (candidate != buffer && candidate != file) std::free(candidate);
        if (!*end) return;
        dir = end;
    }
}

// Under its own name the launcher would run itself as a script: it answers
// "--help" and "--version" instead, and explains itself otherwise.
static void ownname(const char* path, int argc, char** argv)
{
    const char* name = lastcomponent(path);
    if (std::strcmp(name, "scriptstub") != 0 && std::strcmp(name, "scriptstub.exe") != 0) return;
    helpversion(argc, argv, "scriptstub", HELP);
    std::fputs(MISUSE, stderr);
    std::exit(1);
}

int main(int argc, char** argv)
{
    openstdfds();
    char pathbuffer[PATH_SIZE];
    findself();
    char* script = ownpath(argc > 0 ? argv[0] : nullptr, pathbuffer);
    ownname(script, argc, argv);
    scriptpath(script);

    char line[LINE_SIZE];
    firstline(script, line);
    // Every word of the first line is one argument, so there are at most
    // half as many as its characters.
    char* words[LINE_SIZE / 2 + 1];
    size_t nwords = interpreter(line, words);
    if (nwords == 0) words[nwords++] = const_cast<char*>("/bin/sh");

    size_t room = nwords + 1 + size_t(argc > 1 ? argc - 1 : 0) + 1;
    char* argsbuffer[ARGS_SIZE];
    char** args = room <= ARGS_SIZE ? argsbuffer : static_cast<char**>(allocate(room * sizeof(char*)));
    size_t n = 0;
    for (size_t i = 0; i < nwords; ++i) args[n++] = words[i];
    args[n++] = script;
    for (int i = 1; i < argc; ++i) args[n++] = argv[i];
    args[n] = nullptr;

    startinterpreter(args, script);
    return 255;
}
