// SPDX-License-Identifier: GPL-2.0-or-later
// Advance widths and outline boxes read straight from a Type 1 font's glyph
// programs, as FreeType parsed and decrypted them. Much quicker than having
// FreeType build every outline, and to the last unit what FreeType's glyph
// loader gives; whatever this reader does not know (multiple-master
// blending, the arithmetic other subroutines, a glyph program FreeType
// would refuse) it leaves to that loader.
#pragma once

#include "glyphbox.h"

#include <deque>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

enum { SUBR_UNKNOWN = -1, SUBR_MISSING = -2 };

// What a subroutine does, as far as a box is concerned.
enum subrkind {
    SUBR_DRAWS,     // anything: it is run
    SUBR_NOTHING,   // returns at once
    SUBR_HINTS,     // hints alone: it leaves an empty stack, and nothing else
};

struct subr {
    std::string code;
    subrkind kind;
};

// What the glyph programs of one font share: its subroutines, each fetched
// from FreeType when first called, the glyphs that accented characters are
// made of, and the buffers that glyph programs and subroutines are fetched
// into, kept from glyph to glyph. A deque, so that a subroutine being run
// stays in place while others are added.
struct subrtable {
    std::deque<subr> code;
    std::vector<int> slot;       // by subroutine number: index into code, or SUBR_UNKNOWN/MISSING
    int standardglyph[256];      // by StandardEncoding code: first glyph of its name, or -1
    std::string program;         // the glyph program being run
    std::string scratch;         // a subroutine on its way into code
};

enum csresult {
    CS_DONE,       // width and box are set
    CS_ASKFT,      // not followed here: ask FreeType's glyph loader
    CS_DAMAGED,    // the program would run without end
};

// The advance width in whole font units and the box of the outline.
csresult charstringmetrics(FT_Face face, FT_UInt gid, subrtable& subrs, long& width,
                           realbox& box);
