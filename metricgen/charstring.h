// SPDX-License-Identifier: GPL-2.0-or-later
// Advance widths and outline boxes read straight from a Type 1 font's glyph
// programs, decrypted. Much quicker than having FreeType build every
// outline, and to the last unit what FreeType's glyph loader gives, but for
// numbers past what its 32-bit fixed point holds, which are followed here as
// the outline has them. Whatever this reader does not know (multiple-master
// blending, the arithmetic other subroutines, a glyph program FreeType
// would refuse) it leaves to that loader.
#pragma once

#include "glyphbox.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The decrypted glyph programs and subroutines of a font, however they were
// read. A view whose data() is null stands for one the font does not have.
struct t1programs {
    std::vector<std::string_view> glyphs;   // by glyph index
    std::vector<std::string_view> subrs;    // by subroutine number
};

// What a subroutine does, as far as a box is concerned.
enum subrkind : signed char {
    SUBR_UNSEEN = -1,   // not looked at yet
    SUBR_DRAWS,         // anything: it is run
    SUBR_NOTHING,       // returns at once
    SUBR_HINTS,         // hints alone: it leaves an empty stack, and nothing else
};

// What the glyph programs of one font share: their programs, what each
// subroutine does once it has been looked at, and the glyphs that accented
// characters are made of.
struct subrtable {
    const t1programs* programs = nullptr;
    std::vector<subrkind> kind;  // by subroutine number
    int standardglyph[256];      // by StandardEncoding code: first glyph of its name, or -1
};

enum csresult {
    CS_DONE,       // width and box are set
    CS_ASKFT,      // not followed here: ask FreeType's glyph loader
    CS_DAMAGED,    // the program would run without end
};

// The advance width in font units, to 1/65536 as the program gives it, and
// the box of the outline.
csresult charstringmetrics(size_t gid, subrtable& subrs, double& width, realbox& box);
