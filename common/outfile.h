// Output that is never lost unseen: named files that appear whole or not at
// all, and a standard output whose failures end the run with a message.
#pragma once

#include <cstdio>
#include <string>

// A named output file under way. A regular file (or a missing one, or a
// symbolic link, which is replaced and never written through) is written to
// a temporary file in the same folder and renamed over the name at commit;
// a device, a FIFO or an open descriptor's name is written directly.
struct outfile {
    std::string name;   // the target as named
    std::string temp;   // the temporary file beside it; empty when written directly
    FILE* fp = nullptr;
};

// Opens `name` for writing. Returns the stream, or null with errno set and
// nothing created. Until the commit, the temporary file is removed when the
// program ends in any other way: exit, or SIGINT, SIGTERM, SIGHUP, SIGPIPE.
FILE* outopen(outfile& f, const std::string& name);

// Flushes and closes the stream and puts the file in place. On any failure
// the temporary file is removed, the target stays as it was, errno tells why
// and the result is false.
bool outcommit(outfile& f);

// The same for two files at once: both are put in place, or neither.
bool outcommit(outfile& a, outfile& b);

// Gives the file up: closes the stream and removes the temporary file.
void outdiscard(outfile& f);

// Checks standard output at the end of the run: its final flush and close.
// On a failure `message` goes to standard error (followed by ": " and the
// system's error text unless it ends in a line end) and the run ends with
// `status`. When the caller left SIGPIPE ignored, a reader that goes away
// ends the run at once, quietly, with status 0; with SIGPIPE at its default
// the signal ends it, as it ends any filter.
void watchstdout(const std::string& message, int status);

// Ends the run over a failed write to standard output (the system's error
// number in `err`), as the end-of-run check would.
[[noreturn]] void stdoutfailed(int err);

// Writes all n bytes to the descriptor, going on after interruptions and
// partial writes; false with errno set when a write fails.
bool writeall(int fd, const void* p, size_t n);
