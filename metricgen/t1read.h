// SPDX-License-Identifier: GPL-2.0-or-later
// A Type 1 font as far as its AFM file needs it, and a reader that takes it
// straight from the font file's bytes. The reader knows the shapes that
// fonts commonly have and reads them as FreeType's Type 1 loader does, with
// far less work; it declines every font that it is not sure of, which is
// then left to FreeType.
#pragma once

#include "charstring.h"

#include <string>
#include <string_view>
#include <vector>

enum t1encoding {
    ENC_NONE,
    ENC_STANDARD,   // StandardEncoding
    ENC_ARRAY,      // the font's own: `codes`
    ENC_EXPERT,     // ExpertEncoding, ISOLatin1Encoding: FreeType's own map of them
};

// Strings are views into the font file's bytes, into FreeType's face or
// into `bytes`; a view whose data() is null stands for a value the font
// does not give.
struct t1font {
    std::string_view fontname;
    std::string_view fullname, familyname, weight, version, notice;   // FontInfo
    long italicangle = 0;             // the whole part, as FreeType keeps it
    bool fixedpitch = false;
    long underlineposition = 0, underlinethickness = 0;
    long bbox[4] = {0, 0, 0, 0};      // FontBBox in whole units, outwards
    // From font units to the AFM's thousandths of the em, across and up:
    // the FontMatrix's scales times 1000.
    double xscale = 1, yscale = 1;
    t1encoding encoding = ENC_NONE;
    std::vector<std::string_view> codes;   // ENC_ARRAY: the glyph name of each code
    unsigned stdhw = 0, stdvw = 0;    // first entries of StdHW and StdVW; 0: none
    std::vector<std::string_view> names;   // glyph names, by glyph index
    t1programs programs;              // decrypted, by glyph index and subroutine number
    std::string bytes;                // what views point into besides the file and the face
};

// Reads the font file `file` (PFB or PFA) into `font`: null, or why the
// reader declines it. `font` then refers to `file`, which must outlive it.
const char* t1read(std::string_view file, t1font& font);
