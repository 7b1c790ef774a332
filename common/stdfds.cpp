// SPDX-License-Identifier: GPL-2.0-or-later
// The standard descriptors kept open, and the file-size limit made a write
// error.
#include "stdfds.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void openstdfds()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open gives the lowest free number: this one, as the lower ones are
        // open by now. A system without /dev/null still has its root.
        int got = open("/dev/null", O_RDONLY);
        if (got < 0) got = open("/", O_RDONLY | O_DIRECTORY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}

// Nothing to do: the write that went past the limit fails with EFBIG.
extern "C" void filesizereached(int) {}

void catchfilesize()
{
    struct sigaction old;
    if (sigaction(SIGXFSZ, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = filesizereached;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}
