// SPDX-License-Identifier: GPL-2.0-or-later
// The text of an AFM file for a Type 1 font loaded by FreeType.
#pragma once

#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

// What afmtext returns for a font that needs FreeType's glyph loader or one
// of its character maps when `face` was opened without them.
constexpr int AFM_NEEDFULLFACE = -1;

// Fills `afm` with the metrics of the font that FreeType parsed into
// `face` from the file bytes `font`; 0, T1_BADGLYPH when a glyph cannot be
// loaded, or AFM_NEEDFULLFACE when `fullface` is false and it would take
// what only a face opened with every FreeType module has.
int afmtext(FT_Face face, bool fullface, std::string_view font, std::string& afm);
