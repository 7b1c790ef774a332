// The text of an AFM file for a Type 1 font loaded by FreeType.
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

// Fills `afm` with the font's metrics; 0, or T1_BADGLYPH when a glyph
// cannot be loaded.
int afmtext(FT_Face face, std::string& afm);
