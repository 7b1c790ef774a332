// Advance widths and outline boxes read straight from a Type 1 font's glyph
// programs, as FreeType parsed and decrypted them. Much quicker than having
// FreeType build every outline; whatever this reader does not know (accent
// composition, multiple-master blending, a glyph program it cannot follow)
// it leaves to FreeType's own glyph loader.
#pragma once

#include "glyphbox.h"

#include <deque>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

enum { SUBR_UNKNOWN = -1, SUBR_MISSING = -2 };

// A font's subroutines, each fetched from FreeType when first called, and
// the buffers that glyph programs and subroutines are fetched into, kept
// from glyph to glyph. A deque, so that a subroutine being run stays in
// place while others are added.
struct subrtable {
    std::deque<std::string> code;
    std::vector<int> slot;       // by subroutine number: index into code, or SUBR_*
    std::string program;         // the glyph program being run
    std::string scratch;         // a subroutine on its way into code
};

enum csresult {
    CS_DONE,       // width and box are set
    CS_ASKFT,      // not followed here: ask FreeType's glyph loader
    CS_DAMAGED,    // the program would run without end
};

csresult charstringmetrics(FT_Face face, FT_UInt gid, subrtable& subrs, double& width,
                           realbox& box);
