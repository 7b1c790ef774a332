// SPDX-License-Identifier: GPL-2.0-or-later
// Guards every program takes before it opens a file. C library alone, so
// the smallest programs can take them.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open, so that no file the program
// opens takes the number of a standard stream (and gets its messages or its
// text written into it). One found closed is opened on /dev/null for
// reading: standard input reads as empty, and a write to standard output or
// error fails as it did on the closed descriptor.
void openstdfds();

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, as a
// full disk fails, so that the program tells it in its own words and
// removes what it left unfinished, instead of being ended by SIGXFSZ. A
// caller that ignores SIGXFSZ keeps it ignored; a program started later
// gets it at its default again.
void catchfilesize();
