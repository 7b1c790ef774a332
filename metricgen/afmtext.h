// The text of an AFM file for a Type 1 font loaded by FreeType.
#pragma once

#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

// Fills `afm` with the metrics of the font that FreeType parsed into
// `face` from the file bytes `font`; 0, or T1_BADGLYPH when a glyph cannot
// be loaded.
int afmtext(FT_Face face, std::string_view font, std::string& afm);
