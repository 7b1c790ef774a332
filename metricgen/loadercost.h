// SPDX-License-Identifier: GPL-2.0-or-later
// How much FreeType's glyph loader may have to run for a glyph, at most,
// worked out from the glyph programs alone, before the loader is given the
// glyph: subroutines that call each other many times over could keep it
// busy for minutes, and it has no limit of its own on the work.
#pragma once

#include "charstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The bounds of one font's programs, worked out the first time one is
// asked for.
struct loadercosts {
    bool ready = false;
    std::vector<int64_t> subr;    // by subroutine number: called from a glyph program
    int64_t anysubr = 0;          // the highest of them
    std::vector<int64_t> glyph;   // by glyph index, leaving out seac's two glyphs
    int64_t anyglyph = 0;         // the highest of them
    std::vector<int> seac;        // by glyph index, two each: the codes of seac's glyphs
                                  // (-1 unknown, 256 none, -2 no seac)
};

// The bytes of glyph programs and subroutines that the loader may run for
// glyph `gid`: every byte of a program once per call of it. seac's glyphs
// are found through `subrs`.
int64_t loadercost(const subrtable& subrs, size_t gid, loadercosts& costs);
