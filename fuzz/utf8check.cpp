// SPDX-License-Identifier: GPL-2.0-or-later
// Runs textpage -q -U on a DVI file and checks that what it writes is
// valid UTF-8: invalid text aborts, as does a textpage that ends by a
// signal (with the same signal), which is what the fuzzer looks for.
// textpage is built into this program and runs in a child process of it,
// so that the fuzzer sees the coverage of both in one map.
//   fuzz_utf8check DVIFILE
#include "run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

int textpagemain(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz_utf8check DVIFILE\n", stderr);
        return 2;
    }
    int fd[2];
    if (pipe(fd) != 0) return 2;
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fd[1], 1);
        close(fd[0]);
        close(fd[1]);
        char name[] = "textpage", quiet[] = "-q", utf8[] = "-U";
        char* args[] = {name, quiet, utf8, argv[1], nullptr};
        textpagemain(4, args);   // ends the child
        _exit(0);
    }
    close(fd[1]);
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd[0], buf, sizeof buf);
        if (n > 0) text.append(buf, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    if (!validutf8(text)) {
        std::fputs("fuzz_utf8check: textpage -U wrote invalid UTF-8\n", stderr);
        std::abort();
    }
    return 0;
}
