// SPDX-License-Identifier: GPL-2.0-or-later
// Named output files written beside their target and renamed into place.
#include "outfile.h"
#include "stdfds.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Temporary files not yet committed. The signal handler reads this table,
// so every change to it is made with all signals blocked, and the names are
// copies that live apart from the callers' structures.
constexpr int maxpending = 8;
static char* pending[maxpending];

// The signals whose default action ends the process, the real-time ones
// aside (added at run time) and SIGXFSZ, which is made a write error.
static const int fatalsignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

extern "C" void removeoutfiles()
{
    for (char* name : pending)
        if (name) unlink(name);
}

// Async-signal-safe: unlink, signal and raise only. The signal is raised
// again with its default action, so the program still ends by it (a fault
// happens again as the handler returns).
extern "C" void cleanupandraise(int sig)
{
    removeoutfiles();
    signal(sig, SIG_DFL);
    raise(sig);
}

static sigset_t blockall()
{
    sigset_t set, old;
    sigfillset(&set);
    sigprocmask(SIG_BLOCK, &set, &old);
    return old;
}

static void unblock(const sigset_t& old) { sigprocmask(SIG_SETMASK, &old, nullptr); }

// Takes a signal the caller left at its default. One the caller ignores
// (nohup's SIGHUP, a script's SIGPIPE) or handles (a sanitizer's SIGSEGV)
// stays as it was. Called with all signals blocked, so that swapping the
// action and putting it back leaves no moment for the signal to come.
static void takesignal(int sig, const struct sigaction& sa)
{
    struct sigaction old;
    if (sigaction(sig, &sa, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
}

// Set up once, at the first temporary file.
static void guardpending()
{
    static bool done = false;
    if (done) return;
    done = true;
    std::atexit(removeoutfiles);
    catchfilesize();
    struct sigaction sa {};
    sa.sa_handler = cleanupandraise;
    sigfillset(&sa.sa_mask);
    sigset_t old = blockall();
    for (int sig : fatalsignals) takesignal(sig, sa);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) takesignal(sig, sa);
    unblock(old);
}

// Called with all signals blocked.
static void addpending(const char* name)
{
    for (char*& slot : pending)
        if (!slot) {
            slot = strdup(name);
            return;
        }
}

static void droppending(const char* name)
{
    for (char*& slot : pending)
        if (slot && std::strcmp(name, slot) == 0) {
            free(slot);
            slot = nullptr;
            return;
        }
}

static int pendingcount()
{
    int n = 0;
    for (char* name : pending) n += name != nullptr;
    return n;
}

// Names such as /dev/stdout or /dev/fd/1 stand for an open descriptor: their
// link leads into /proc. Replacing such a link would be wrong even where the
// folder allows it (root in /dev), so they are written directly.
static bool namesdescriptor(const char* name)
{
    if (std::strncmp(name, "/proc/", 6) == 0 || std::strncmp(name, "/dev/fd/", 8) == 0) return true;
    char text[16];
    ssize_t n = readlink(name, text, sizeof text);
    return n >= 6 && std::memcmp(text, "/proc/", 6) == 0;
}

// Where the last component of the name begins.
static size_t basestart(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    return slash ? size_t(slash - name) + 1 : 0;
}

// Only this much of the target's last component goes into the temporary
// file's name, to stay within NAME_MAX.
constexpr size_t tempbase = 200;

// Whether the last component of a name that the lookup did not refuse can
// exist: the temporary file's name holds only part of a long one, so its
// creation would not show it.
static bool possiblename(const char* name, size_t base)
{
    size_t length = std::strlen(name + base);
    if (length <= tempbase) return true;
    char folder[PATH_MAX];
    std::memcpy(folder, name, base);
    std::strcpy(folder + base, ".");
    long max = pathconf(folder, _PC_NAME_MAX);
    errno = ENAMETOOLONG;
    return max < 0 || length <= size_t(max);
}

// A name for the temporary file, into `temp`: hidden, beside the target,
// unlikely to be taken; creation with O_EXCL settles the rest. False when
// it would be too long for a path.
static bool tempname(const char* name, char* temp)
{
    static unsigned long counter = 0;
    size_t base = basestart(name);
    size_t length = std::strlen(name + base);
    if (length > tempbase) length = tempbase;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    unsigned long x = (unsigned long)t.tv_nsec ^ ((unsigned long)getpid() << 20) ^
                      (++counter * 2654435761ul);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // folder, ".", base, ".", six characters of tag, terminator
    if (base + length + 9 > PATH_MAX) return false;
    char* p = static_cast<char*>(std::memcpy(temp, name, base)) + base;
    *p++ = '.';
    p = static_cast<char*>(std::memcpy(p, name + base, length)) + length;
    *p++ = '.';
    for (int i = 0; i < 6; ++i, x /= 36) *p++ = digits[x % 36];
    *p = '\0';
    return true;
}

FILE* outopen(outfile& f, const char* name)
{
    // Not cleared whole: the two names are long, and only their starts count.
    f.name[0] = f.temp[0] = '\0';
    f.fp = nullptr;
    size_t size = std::strlen(name);
    if (size >= sizeof f.name) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(f.name, name, size + 1);
    struct stat st, lst;
    bool exists = stat(name, &st) == 0;
    // A component too long for the file system: the name cannot exist.
    if (!exists && errno == ENAMETOOLONG && lstat(name, &lst) != 0) return nullptr;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if ((exists && !S_ISREG(st.st_mode)) || namesdescriptor(name)) {
        f.fp = std::fopen(name, "wb");
        return f.fp;
    }
    if (pendingcount() == maxpending || size == 0 || name[size - 1] == '/') {
        errno = size == 0 ? ENOENT : pendingcount() == maxpending ? EMFILE : EISDIR;
        return nullptr;
    }
    if (!exists && !possiblename(name, basestart(name))) return nullptr;
    bool islink = lstat(name, &lst) == 0 && S_ISLNK(lst.st_mode);
    // A write-protected file stays protected, as when it was opened in place.
    if (exists && !islink && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0)
        return nullptr;
    guardpending();
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        if (!tempname(name, f.temp)) {
            f.temp[0] = '\0';
            errno = ENAMETOOLONG;
            return nullptr;
        }
        sigset_t old = blockall();
        // 0666 less the umask, as any new file.
        fd = open(f.temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        int err = errno;
        if (fd >= 0) addpending(f.temp);
        unblock(old);
        if (fd < 0 && err != EEXIST) {
            f.temp[0] = '\0';
            errno = err;
            return nullptr;
        }
    }
    if (fd < 0) {
        f.temp[0] = '\0';
        errno = EEXIST;
        return nullptr;
    }
    // The file replaced keeps its owner and group where the system lets it
    // (root, or a group of the user's own) and its permission bits; a link's
    // own bits say nothing.
    if (exists && !islink) {
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
            fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, geteuid(), st.st_gid) != 0) {
        }
        fchmod(fd, st.st_mode & 0777);
    }
    f.fp = fdopen(fd, "wb");
    if (!f.fp) {
        int err = errno;
        close(fd);
        outdiscard(f);
        errno = err;
    }
    return f.fp;
}

static void removetemp(outfile& f)
{
    if (!f.temp[0]) return;
    sigset_t old = blockall();
    unlink(f.temp);
    droppending(f.temp);
    unblock(old);
    f.temp[0] = '\0';
}

void outdiscard(outfile& f)
{
    if (f.fp) std::fclose(f.fp);
    f.fp = nullptr;
    removetemp(f);
}

// Flushes and closes the stream; 0, or the system's error number.
static int finish(outfile& f)
{
    if (!f.fp) return EBADF;
    errno = 0;
    int err = std::fflush(f.fp) != 0 || std::ferror(f.fp) ? (errno ? errno : EIO) : 0;
    if (std::fclose(f.fp) != 0 && err == 0) err = errno ? errno : EIO;
    f.fp = nullptr;
    return err;
}

bool outcommit(outfile& f)
{
    int err = finish(f);
    if (err == 0 && f.temp[0]) {
        sigset_t old = blockall();
        if (rename(f.temp, f.name) == 0) {
            droppending(f.temp);
            f.temp[0] = '\0';
        } else {
            err = errno;
        }
        unblock(old);
    }
    removetemp(f);
    errno = err;
    return err == 0;
}

bool outcommit(outfile& a, outfile& b)
{
    int err = finish(a);
    int errb = finish(b);
    if (err == 0) err = errb;
    if (err == 0) {
        // The first file's old version is kept aside until the second is in
        // place, to be put back if the second cannot be. No signal comes
        // between the steps.
        sigset_t old = blockall();
        char aside[PATH_MAX] = "";
        struct stat st;
        if (a.temp[0] && lstat(a.name, &st) == 0) {
            if (!tempname(a.name, aside)) err = ENAMETOOLONG;
            else if (rename(a.name, aside) != 0) err = errno;
            if (err) aside[0] = '\0';
        }
        if (err == 0 && a.temp[0] && rename(a.temp, a.name) != 0) err = errno;
        if (err == 0) {
            droppending(a.temp);
            a.temp[0] = '\0';
            if (b.temp[0] && rename(b.temp, b.name) != 0) {
                err = errno;
                if (aside[0])
                    rename(aside, a.name);
                else
                    unlink(a.name);
                aside[0] = '\0';
            } else {
                droppending(b.temp);
                b.temp[0] = '\0';
            }
        } else if (aside[0]) {
            rename(aside, a.name);
            aside[0] = '\0';
        }
        if (aside[0]) unlink(aside);
        unblock(old);
    }
    removetemp(a);
    removetemp(b);
    errno = err;
    return err == 0;
}
