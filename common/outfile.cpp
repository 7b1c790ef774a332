// SPDX-License-Identifier: GPL-2.0-or-later
// Named output files written beside their target and renamed into place.
#include "outfile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Temporary files not yet committed. The signal handler reads this table,
// so every change to it is made with the cleanup signals blocked, and the
// names are plain C strings that outlive any std::string.
constexpr int maxpending = 8;
static char* pending[maxpending];

static const int cleanupsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void removeoutfiles()
{
    for (char* name : pending)
        if (name) unlink(name);
}

// Async-signal-safe: unlink, signal and raise only. The signal is raised
// again with its default action, so the program still ends by it.
extern "C" void cleanupandraise(int sig)
{
    removeoutfiles();
    signal(sig, SIG_DFL);
    raise(sig);
}


static sigset_t blockcleanup()
{
    sigset_t set, old;
    sigemptyset(&set);
    for (int sig : cleanupsignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
    return old;
}

static void unblock(const sigset_t& old) { sigprocmask(SIG_SETMASK, &old, nullptr); }

// Set up once, at the first temporary file. A signal the caller ignores
// (nohup's SIGHUP, a script's SIGPIPE) stays ignored.
static void guardpending()
{
    static bool done = false;
    if (done) return;
    done = true;
    std::atexit(removeoutfiles);
    struct sigaction sa {};
    sa.sa_handler = cleanupandraise;
    sigemptyset(&sa.sa_mask);
    for (int sig : cleanupsignals) sigaddset(&sa.sa_mask, sig);
    for (int sig : cleanupsignals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &sa, nullptr);
    }
}

// Called with the cleanup signals blocked.
static void addpending(const std::string& name)
{
    for (char*& slot : pending)
        if (!slot) {
            slot = strdup(name.c_str());
            return;
        }
}

static void droppending(const std::string& name)
{
    for (char*& slot : pending)
        if (slot && name == slot) {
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
static bool namesdescriptor(const std::string& name)
{
    if (name.starts_with("/proc/") || name.starts_with("/dev/fd/")) return true;
    char text[16];
    ssize_t n = readlink(name.c_str(), text, sizeof text);
    return n >= 6 && std::memcmp(text, "/proc/", 6) == 0;
}

// A name for the temporary file: hidden, beside the target, unlikely to be
// taken; creation with O_EXCL settles the rest.
static std::string tempname(const std::string& name)
{
    static unsigned long counter = 0;
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = name.substr(folder.size(), 200);   // room left within NAME_MAX
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    unsigned long x = (unsigned long)t.tv_nsec ^ ((unsigned long)getpid() << 20) ^
                      (++counter * 2654435761ul);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (int i = 0; i < 6; ++i, x /= 36) tag += digits[x % 36];
    return folder + "." + base + "." + tag;
}

FILE* outopen(outfile& f, const std::string& name)
{
    f = outfile{};
    f.name = name;
    struct stat st, lst;
    bool exists = stat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if ((exists && !S_ISREG(st.st_mode)) || namesdescriptor(name)) {
        f.fp = std::fopen(name.c_str(), "wb");
        return f.fp;
    }
    if (pendingcount() == maxpending || name.empty() || name.back() == '/') {
        errno = name.empty() ? ENOENT : pendingcount() == maxpending ? EMFILE : EISDIR;
        return nullptr;
    }
    bool islink = lstat(name.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    // A write-protected file stays protected, as when it was opened in place.
    if (exists && !islink && faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0)
        return nullptr;
    guardpending();
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        f.temp = tempname(name);
        sigset_t old = blockcleanup();
        // 0666 less the umask, as any new file.
        fd = open(f.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        int err = errno;
        if (fd >= 0) addpending(f.temp);
        unblock(old);
        if (fd < 0 && err != EEXIST) {
            f.temp.clear();
            errno = err;
            return nullptr;
        }
    }
    if (fd < 0) {
        f.temp.clear();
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
    if (f.temp.empty()) return;
    sigset_t old = blockcleanup();
    unlink(f.temp.c_str());
    droppending(f.temp);
    unblock(old);
    f.temp.clear();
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
    if (err == 0 && !f.temp.empty()) {
        sigset_t old = blockcleanup();
        if (rename(f.temp.c_str(), f.name.c_str()) == 0) {
            droppending(f.temp);
            f.temp.clear();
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
        sigset_t old = blockcleanup();
        std::string aside;
        struct stat st;
        if (!a.temp.empty() && lstat(a.name.c_str(), &st) == 0) {
            aside = tempname(a.name);
            if (rename(a.name.c_str(), aside.c_str()) != 0) err = errno;
        }
        if (err == 0 && !a.temp.empty() && rename(a.temp.c_str(), a.name.c_str()) != 0) err = errno;
        if (err == 0) {
            droppending(a.temp);
            a.temp.clear();
            if (!b.temp.empty() && rename(b.temp.c_str(), b.name.c_str()) != 0) {
                err = errno;
                if (!aside.empty())
                    rename(aside.c_str(), a.name.c_str());
                else
                    unlink(a.name.c_str());
                aside.clear();
            } else {
                droppending(b.temp);
                b.temp.clear();
            }
        } else if (!aside.empty()) {
            rename(aside.c_str(), a.name.c_str());
            aside.clear();
        }
        if (!aside.empty()) unlink(aside.c_str());
        unblock(old);
    }
    removetemp(a);
    removetemp(b);
    errno = err;
    return err == 0;
}
