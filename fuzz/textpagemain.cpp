// SPDX-License-Identifier: GPL-2.0-or-later
// textpage's driver under another name, for a fuzzing driver that runs
// textpage inside its own process image and so sees all of its coverage.
#define main textpagemain
#include "../textpage/textpage.cpp"
