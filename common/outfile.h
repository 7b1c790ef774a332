// SPDX-License-Identifier: GPL-2.0-or-later
// Named output files that appear whole or not at all. C library alone, so
// that the programs whose start-up matters can take it.
#pragma once

#include <climits>
#include <cstdio>
#include <string>

// A named output file under way. A regular file (or a missing one, or a
// symbolic link, which is replaced and never written through) is written to
// a temporary file in the same folder and renamed over the name at commit;
// a device, a FIFO or an open descriptor's name is written directly.
struct outfile {
    char name[PATH_MAX] = {};   // the target as named
    char temp[PATH_MAX] = {};   // the temporary file beside it; empty when written directly
    FILE* fp = nullptr;
};

// Opens `name` for writing. Returns the stream, or null with errno set and
// nothing created; a name that cannot exist (a component or the whole too
// long for the system) is refused here. Until the commit, the temporary
// file is removed when the program ends in any other way: exit, or any
// signal whose default action ends the process (SIGKILL aside). A write
// past the file-size limit fails with EFBIG instead of ending the run.
FILE* outopen(outfile& f, const char* name);
inline FILE* outopen(outfile& f, const std::string& name) { return outopen(f, name.c_str()); }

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
