// SPDX-License-Identifier: GPL-2.0-or-later
// Named output files that appear whole or not at all.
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

// Removes the temporary files not yet committed. Async-signal-safe: the
// standard output check calls it before a run ends at once.
extern "C" void removeoutfiles();
