// SPDX-License-Identifier: GPL-2.0-or-later
// The text of an AFM file for a Type 1 font, read by the engine's own
// reader or loaded by FreeType.
#pragma once

#include "t1read.h"

#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

// What afmtext returns for a font that needs FreeType's glyph loader or one
// of its character maps when it has no face opened with them.
constexpr int AFM_NEEDFULLFACE = -1;
// What afmtext returns for a font whose glyph programs would take more work
// than a font of its size may.
constexpr int AFM_TOOLONG = -2;

// The work a font may still take: operators its glyph programs run here,
// and bytes of them that FreeType's glyph loader may run, by a bound
// worked out before it is given a glyph. Both grow with the size of the
// font file. Real fonts take a small share of either; a small font that
// takes all of both is done in well under a second.
struct workbudget {
    long ops, loaderbytes;
};
workbudget workfor(size_t filesize);

// Fills `font` with what FreeType parsed into `face`; 0, or T1_BADGLYPH
// when a glyph's name cannot be had.
int facefont(FT_Face face, t1font& font);

// Fills `afm` with the metrics of `font`, read from the file bytes `file`,
// taking the work it does from `work`.
// `face` is the face FreeType made of the same file, `fullface` true when
// it was opened with every FreeType module; `face` is null for a font that
// the engine read itself. 0, T1_BADGLYPH when a glyph cannot be loaded,
// T1_NOMEMORY when FreeType runs out of memory loading it, AFM_TOOLONG, or
// AFM_NEEDFULLFACE when it would take what only a full face has.
int afmtext(const t1font& font, FT_Face face, bool fullface, std::string_view file,
            workbudget& work, std::string& afm);
