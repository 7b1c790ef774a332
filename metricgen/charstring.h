// Advance widths and outline boxes read straight from a Type 1 font's glyph
// programs, as FreeType parsed and decrypted them. Much quicker than having
// FreeType build every outline; whatever this reader does not know (accent
// composition, multiple-master blending, a glyph program it cannot follow)
// it leaves to FreeType's own glyph loader.
#pragma once

#include "glyphbox.h"

#include <map>
#include <set>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

// A font's subroutines, each fetched from FreeType when first called. A
// map, so that a subroutine being run stays in place while others are added.
struct subrtable {
    std::map<int, std::string> code;
    std::set<int> missing;
};

enum csresult {
    CS_DONE,       // width and box are set
    CS_ASKFT,      // not followed here: ask FreeType's glyph loader
    CS_DAMAGED,    // the program would run without end
};

csresult charstringmetrics(FT_Face face, FT_UInt gid, subrtable& subrs, double& width,
                           realbox& box);
