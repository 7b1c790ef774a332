// SPDX-License-Identifier: GPL-2.0-or-later
#include "run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

// The process's own environment, copied by childenv.
extern char** environ;

std::string binpath(const std::string& name) { return std::string(TEST_BIN_DIR) + "/" + name; }

// Becomes the user and group 65534 with no other groups; false when that fails.
static bool dropprivileges()
{
    // Groups and the group id have to go first: once the user id is no longer 0, the process may
    // not change them any more. `&&` stops at the first call that fails.
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// Starts from this process's environment and applies the sanitizer settings and then `changes` in
// order. Each entry removes every variable of its name and is added only if it has '=', so
// {"PATH=/x", "HOME"} replaces PATH and drops HOME. A caller's ASAN_OPTIONS comes later and wins.
static std::vector<std::string> childenv(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    // Sanitizer findings must end the program where they happen, and leaks
    // at exit are no fault of a program that ends right after.
    std::vector<std::string> all = {
        "ASAN_OPTIONS=abort_on_error=1:detect_leaks=0:allocator_may_return_null=1",
        "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1"};
    all.insert(all.end(), changes.begin(), changes.end());
    for (const std::string& c : all) {
        std::string name = c.substr(0, c.find('='));
        std::erase_if(env, [&](const std::string& e) {
            // Matching name plus '=' keeps "PATH" from removing "PATHEXT".
            return e.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (c.find('=') != std::string::npos) env.push_back(c);
    }
    return env;
}

// The pointers point into v's strings, so v must outlive the result and stay unchanged; the
// trailing null is what execve needs.
static std::vector<char*> cstrings(std::vector<std::string>& v)
{
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// A monotonic clock, so a change of the wall clock cannot move the deadline.
static double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Forks a child whose standard input and output are pipes or a pseudo-terminal and whose standard
// error is always a pipe, then execs `program`. The parent feeds `opts.input` and collects both
// outputs with poll until both close or the deadline passes, then reaps the child and decodes its
// status.
RunResult run(const std::string& program, const RunOptions& opts)
{
    RunResult r;
    // An empty argv0 means the program path itself.
    std::vector<std::string> argv = {opts.argv0.empty() ? program : opts.argv0};
    argv.insert(argv.end(), opts.args.begin(), opts.args.end());
    std::vector<std::string> env = childenv(opts.env);
    // Built in the parent, so the child only has to hand them to execve.
    std::vector<char*> cargv = cstrings(argv), cenv = cstrings(env);

    int inpipe[2], outpipe[2], errpipe[2];
    // On failure the result keeps its defaults and the test is already marked as failed.
    if (pipe(inpipe) || pipe(outpipe) || pipe(errpipe)) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return r;
    }
    int master = -1;
    pid_t pid;
    // forkpty gives the child a terminal in raw mode, so input is passed on unchanged; `master` is
    // the parent's end.
    if (opts.pty) {
        termios raw;
        cfmakeraw(&raw);
        pid = forkpty(&master, nullptr, &raw, nullptr);
    } else {
        pid = fork();
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        return r;
    }
    if (pid == 0) {
        if (!opts.pty) {
            dup2(inpipe[0], 0);
            dup2(outpipe[1], 1);
        }
        // Standard output becomes a pipe with no reader, so the program's writes fail with EPIPE
        // or raise SIGPIPE.
        if (opts.readergone) {
            int p[2];
            if (pipe(p) != 0 || dup2(p[1], 1) < 0) _exit(126);
            close(p[0]);
            close(p[1]);
        }
        // Applied after readergone, so a file given here replaces that pipe when both are set.
        if (!opts.outpath.empty()) {
            int fd = open(opts.outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
            close(fd);
        }
        dup2(errpipe[1], 2);
        // The child must not keep any pipe end: an inherited write end of outpipe or errpipe would
        // keep the parent from ever seeing end of file.
        for (int fd : {inpipe[0], inpipe[1], outpipe[0], outpipe[1], errpipe[0], errpipe[1]}) close(fd);
        // Programs start as a shell starts them, whatever this process ignores.
        signal(SIGPIPE, opts.ignorepipe ? SIG_IGN : SIG_DFL);
        // Setup failures exit with 126 and a failed exec with 127, as a shell reports them.
        if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
        // Privileges are dropped only when running as root; any other user runs the program as it
        // is.
        if (opts.unprivileged && getuid() == 0) {
            if (!dropprivileges()) _exit(126);
        }
        if (opts.filesizelimit > 0) {
            rlimit limit{rlim_t(opts.filesizelimit), rlim_t(opts.filesizelimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Closed last, after every redirection, so the program starts with exactly these
        // descriptors closed.
        for (int fd : opts.closed) close(fd);
        execve(program.c_str(), cargv.data(), cenv.data());
        _exit(127);
    }
    // The parent closes the child's ends, so its reads end when the child exits.
    close(inpipe[0]);
    close(outpipe[1]);
    close(errpipe[1]);

    int infd = inpipe[1], outfd = outpipe[0], errfd = errpipe[0];
    // With a terminal the input and output pipes go unused; the master end does both jobs, and it
    // is closed only after the wait.
    if (opts.pty) {
        close(infd);
        close(outfd);
        infd = master;   // what we write is typed on the terminal
        outfd = master;
    }
    // Never block on a full input pipe while the program waits for us to
    // read its output.
    if (!opts.pty) fcntl(infd, F_SETFL, fcntl(infd, F_GETFL) | O_NONBLOCK);
    // How much of the input has been written so far, across partial writes.
    size_t written = 0;
    bool infinished = false;
    // With no input the pipe is closed at once, so the program reads end of file instead of
    // waiting.
    if (opts.input.empty() && !opts.pty) {
        close(infd);
        infinished = true;
    }
    // A child that exits before reading all its input must not kill the test process; the write
    // then fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    double deadline = now() + opts.timeout;
    bool outopen = true, erropen = true;
    while (outopen || erropen) {
        std::vector<pollfd> fds;
        if (outopen) fds.push_back({outfd, POLLIN, 0});
        if (erropen) fds.push_back({errfd, POLLIN, 0});
        if (!infinished && !opts.pty) fds.push_back({infd, POLLOUT, 0});
        // Milliseconds left; with under one millisecond this truncates to 0, and the child is
        // killed with SIGKILL and reaped below.
        int left = int((deadline - now()) * 1000);
        if (left <= 0) {
            r.timedout = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(fds.data(), fds.size(), left);
        // An interrupted poll is retried with the time that remains.
        if (n < 0 && errno == EINTR) continue;
        if (opts.pty && !infinished && !opts.input.empty()) {
            // A terminal has no end of file to close; type the input once.
            if (write(master, opts.input.data(), opts.input.size()) < 0) {}
            infinished = true;
        }
        for (const pollfd& p : fds) {
            if (!p.revents) continue;
            if (p.fd == infd && !opts.pty) {
                // A partial write moves `written` on; EAGAIN waits for the next POLLOUT, and any
                // other error, such as EPIPE, stops the feeding.
                ssize_t w = write(infd, opts.input.data() + written, opts.input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (w < 0 || written == opts.input.size()) {
                    close(infd);
                    infinished = true;
                }
                continue;
            }
            // With a terminal, outfd is the master, so a read error there ends the loop the same
            // way as end of file does.
            char buf[65536];
            ssize_t got = read(p.fd, buf, sizeof buf);
            if (got > 0) {
                (p.fd == errfd && erropen ? r.err : r.out).append(buf, size_t(got));
            } else if (got == 0 || errno != EINTR) {
                // A pseudo-terminal reports EIO once its last user is gone.
                if (p.fd == errfd && erropen) erropen = false;
                else outopen = false;
            }
        }
    }
    // Input that was never fully written is closed now that the outputs are finished.
    if (!infinished && !opts.pty) close(infd);
    // The master is closed after the wait below, not here.
    if (outfd != master) close(outfd);
    close(errfd);
    int ws = 0;
    rusage usage{};
    // ru_maxrss is counted in kilobytes on Linux, hence the factor 1024 to give bytes.
    wait4(pid, &ws, 0, &usage);
    r.maxrss = long(usage.ru_maxrss) * 1024;
    if (master >= 0) close(master);
    // A signal becomes 128 plus its number, as a shell reports it: SIGTERM gives 143.
    if (WIFEXITED(ws)) {
        r.status = WEXITSTATUS(ws);
    } else if (WIFSIGNALED(ws)) {
        r.signaled = true;
        r.status = 128 + WTERMSIG(ws);
    }
    // A timeout or a sanitizer report fails the current test, but the result is still returned for
    // further checks.
    EXPECT_FALSE(r.timedout) << program << " did not finish in " << opts.timeout << " s";
    for (const char* mark : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_EQ(r.err.find(mark), std::string::npos) << program << " sanitizer report:\n" << r.err;
    return r;
}

// `args` replaces whatever opts.args held.
RunResult runbin(const std::string& name, const std::vector<std::string>& args, RunOptions opts)
{
    opts.args = args;
    return run(binpath(name), opts);
}

// As root the drop is tried in a child process, so the test process keeps its own user id; any
// other user returns true without trying.
bool unprivilegedpossible()
{
    if (getuid() != 0) return true;
    pid_t pid = fork();
    if (pid == 0) _exit(dropprivileges() ? 0 : 1);
    int ws = 0;
    return pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
}

// True means the caller should skip; a note is printed for the log.
bool skipunprivileged(const char* what)
{
    if (unprivilegedpossible()) return false;
    std::printf("skipped \"%s\": running as root, and the user 65534 cannot be taken on\n", what);
    return true;
}

// Holds every entry, directories included, as paths relative to `folder`; a missing folder throws.
std::set<std::string> filesunder(const std::string& folder)
{
    std::set<std::string> s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        s.insert(e.path().lexically_relative(folder).string());
    return s;
}

// Waits up to ten seconds for more than `count` entries to exist.
bool morefilesappear(const std::string& folder, size_t count)
{
    // Polled finely: a short run may not keep its temporary file for long.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (filesunder(folder).size() <= count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Runs the program in the background with all three standard descriptors on /dev/null and returns
// its pid for waitbin; a failed fork returns -1. There is no timeout.
int startbin(const std::string& name, const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<std::string> argv = {binpath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = childenv({});
    std::vector<char*> cargv = cstrings(argv), cenv = cstrings(env);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        signal(SIGPIPE, SIG_DFL);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    return pid;
}

// Waits again after EINTR and returns -1 on any other error; a signal is reported as 128 plus its
// number, as in run.
int waitbin(int pid)
{
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// mkdtemp replaces the XXXXXX in place, so the template string becomes the path.
TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "texaux-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

// Every call uses the error_code overloads, so the destructor never throws. Owner permissions are
// added only to real directories, not to symbolic links.
TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may take permissions away; give them back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink() && it->is_directory())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path, ec);
}

// The check comes after the write, so it also catches a file that could not be opened.
void writefile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

void writefile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    writefile(path, std::string(bytes.begin(), bytes.end()));
}

// A file that cannot be opened reads as an empty string.
std::string readfile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// lstat does not follow a link, so a dangling symbolic link counts as existing.
bool fileexists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The same seed always gives the same bytes; each byte is the low eight bits of one generator
// output.
std::string randombytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// The lead byte sets the length; continuation bytes, 0xc0, 0xc1 and 0xf5 to 0xff are refused as
// leads. The decoded value must need all its bytes and must be neither a surrogate nor above
// 0x10ffff, so "\xe0\x80\x80" decodes to 0 with three bytes and fails.
bool validutf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps the lead byte's payload: for n = 2, 0x7f >> 2 is 0x1f, five bits; for n =
        // 4 it is 0x07.
        char32_t u = n == 1 ? c : c & (0x7f >> n);
        for (size_t k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            u = u << 6 | (b & 0x3f);
        }
        bool shortest = n == 1 || (n == 2 && u >= 0x80) || (n == 3 && u >= 0x800) || (n == 4 && u >= 0x10000);
        if (!shortest || u > 0x10ffff || (u >= 0xd800 && u < 0xe000)) return false;
        i += n;
    }
    return true;
}

// An empty string when the folder is missing, so tests can tell there is no corpus.
std::string corpusdir()
{
    std::string dir = std::string(TEST_SOURCE_DIR) + "/../shared/corpus";
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : "";
}
