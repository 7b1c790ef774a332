// SPDX-License-Identifier: GPL-2.0-or-later
// The end-of-run check of standard output, and a quiet end when its reader
// has gone.
#include "stdoutcheck.h"
#include "stdfds.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Named output files under way are removed before the run ends at once.
// The programs that write none do without that module: the reference is
// weak and stays null there.
extern "C" void removeoutfiles() __attribute__((weak));

static const char* stdoutname = "";
static const char* stdoutwhat = "";
static int stdoutstatus = 1;
static bool stdoutreported;    // the failure is told already; the end check keeps quiet
static bool quietpipe;         // SIGPIPE was ignored: a closed pipe ends the run with 0

static void dropoutfiles()
{
    if (removeoutfiles) removeoutfiles();
}

bool writeall(int fd, const void* p, size_t n)
{
    const char* s = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        s += w;
        n -= size_t(w);
    }
    return true;
}

static void tellfailure(int err)
{
    size_t n = std::strlen(stdoutwhat);
    writeall(2, stdoutname, std::strlen(stdoutname));
    writeall(2, stdoutwhat, n);
    if (n > 0 && stdoutwhat[n - 1] == '\n') return;
    const char* text = std::strerror(err);
    writeall(2, ": ", 2);
    writeall(2, text, std::strlen(text));
    writeall(2, "\n", 1);
}

void stdoutfailed(int err)
{
    stdoutreported = true;
    dropoutfiles();
    // A reader that went away is no failure (only seen with SIGPIPE blocked).
    if (err == EPIPE) _exit(0);
    tellfailure(err);
    _exit(stdoutstatus);
}

// The system's error of the last flush of standard output, or 0.
static int flusherror()
{
    errno = 0;
    return std::fflush(stdout) != 0 || std::ferror(stdout) ? (errno ? errno : EIO) : 0;
}

void flushstdout()
{
    if (int err = flusherror()) stdoutfailed(err);
}

extern "C" void checkstdout()
{
    if (stdoutreported) return;
    // The run's own status stands: a reader gone at the very end changes
    // neither a success nor a failure.
    if (quietpipe) signal(SIGPIPE, SIG_IGN);
    int err = flusherror();
    // A descriptor closed from the start is no fault while nothing was written.
    if (std::fclose(stdout) != 0 && err == 0 && errno != EBADF) err = errno;
    if (err == 0 || err == EPIPE) return;
    dropoutfiles();
    tellfailure(err);
    _exit(stdoutstatus);
}

extern "C" void endquietly(int)
{
    dropoutfiles();
    _exit(0);
}

void watchstdout(const char* name, const char* what, int status)
{
    openstdfds();
    catchfilesize();
    stdoutname = name;
    stdoutwhat = what;
    stdoutstatus = status;
    std::atexit(checkstdout);
    struct sigaction old;
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        struct sigaction sa {};
        sa.sa_handler = endquietly;
        sigfillset(&sa.sa_mask);
        sigaction(SIGPIPE, &sa, nullptr);
        quietpipe = true;
    }
}
