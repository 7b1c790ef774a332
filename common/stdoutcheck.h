// SPDX-License-Identifier: GPL-2.0-or-later
// A standard output whose failures end the run with a message, and whose
// reader may go away early without any. Uses the C library alone, so the
// smallest programs can take it.
#pragma once

#include <cstddef>

// Checks standard output at the end of the run: its final flush and close.
// Call it first thing in main: it also makes sure descriptors 0 to 2 are
// open and makes the file-size limit a write error (stdfds.h) before the
// program opens any file. On a failure the message is `name` followed
// by `what`; when `what` does not end in a line end, ": " and the system's
// error text follow. The run then ends with `status`. Both texts must live
// until the process ends (argument strings and literals do).
// When the caller left SIGPIPE ignored, a reader that goes away ends the
// run at once, quietly, with status 0; with SIGPIPE at its default the
// signal ends it, as it ends any filter.
void watchstdout(const char* name, const char* what, int status);

// Ends the run over a failed write to standard output (the system's error
// number in `err`), as the end-of-run check would.
[[noreturn]] void stdoutfailed(int err);

// Flushes standard output now; a failure ends the run as the end-of-run
// check would.
void flushstdout();

// Writes all n bytes to the descriptor, going on after interruptions and
// partial writes; false with errno set when a write fails.
bool writeall(int fd, const void* p, size_t n);
