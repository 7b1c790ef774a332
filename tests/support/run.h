// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a built program the way a shell or script would, and captures what
// it does: standard output, standard error and how it ended.
#pragma once

#include <set>
#include <string>
#include <vector>

struct RunOptions {
    std::vector<std::string> args;   // arguments after argument 0
    std::string argv0;               // argument 0; empty: the program's path
    // Environment changes over the test's own environment: "NAME=value"
    // sets a variable, a bare "NAME" removes it.
    std::vector<std::string> env;
    std::string cwd;                 // empty: the test's working directory
    std::string input;               // fed to standard input, then closed
    bool pty = false;                // standard input and output on a pseudo-terminal
    std::string outpath;             // standard output to this file (/dev/full...), not captured
    bool readergone = false;         // standard output is a pipe whose reader has gone
    bool ignorepipe = false;         // starts with SIGPIPE ignored, as a script may have it
    bool unprivileged = false;       // when run as root, drop to uid/gid 65534
    long filesizelimit = 0;          // bytes a file may grow to (ulimit -f); 0: no limit
    std::vector<int> closed;         // descriptors closed before the start (1, 2: >&- 2>&-)
    int timeout = 60;                // seconds before the program is killed
};

struct RunResult {
    int status = -1;     // exit status, or 128 + signal number
    bool signaled = false;
    bool timedout = false;
    std::string out;     // standard output (the terminal's output in pty mode)
    std::string err;     // standard error
    long maxrss = 0;     // peak resident memory, in bytes
};

// Path of a program of the suite in the build's bin directory.
std::string binpath(const std::string& name);

// Runs `program` (a path) and waits for it. Fails the current test when a
// sanitizer report shows up on standard error or the program times out.
RunResult run(const std::string& program, const RunOptions& opts = {});

// Shorthand: run the suite's program `name` with these arguments.
RunResult runbin(const std::string& name, const std::vector<std::string>& args,
                 RunOptions opts = {});

// Whether a program can be run as an unprivileged user (RunOptions::
// unprivileged): always when the tests do not run as root; as root, when
// the user 65534 can be taken on. A test prints why it skips a case if not.
bool unprivilegedpossible();

// For a case that runs as the unprivileged user: true, after saying why,
// when it cannot be run here.
bool skipunprivileged(const char* what);

// Every file and folder under `folder`, as paths relative to it: what a
// failed run must leave as it found it.
std::set<std::string> filesunder(const std::string& folder);

// Waits, up to ten seconds, until `folder` holds more than `count` files
// and folders (a program under way has made its temporary file); false if
// none appears.
bool morefilesappear(const std::string& folder, size_t count);

// Starts the suite's program `name` in `cwd` without waiting for it, its
// standard streams on /dev/null, so that a test can act while it runs.
int startbin(const std::string& name, const std::vector<std::string>& args, const std::string& cwd);

// Waits for a program from startbin: its exit status, or 128 + signal number.
int waitbin(int pid);

// A fresh directory, removed with its contents when the value goes away.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void writefile(const std::string& path, const std::string& bytes);
void writefile(const std::string& path, const std::vector<unsigned char>& bytes);
std::string readfile(const std::string& path);
bool fileexists(const std::string& path);

// n bytes of a fixed pseudo-random sequence: the same seed, the same bytes.
std::string randombytes(size_t n, unsigned seed);

// Whether s is UTF-8 of the shortest form, without surrogates or codes
// beyond U+10FFFF.
bool validutf8(const std::string& s);

// The real-file corpus beside the project, or "" when it is not there.
std::string corpusdir();
