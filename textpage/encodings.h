// SPDX-License-Identifier: GPL-2.0-or-later
// Fonts told apart by name, each with its encoding, and the characters of
// each encoding: Unicode for the UTF-8 output, ASCII for the default
// output where it differs from TeX's text layout. The tables themselves
// are generated (enctables.cpp, by mkenctables.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The encodings, in the order of enctables[] (mkenctables.py's ENCODINGS).
// CSCM and OT4 are the Czech and Polish fonts of Computer Modern's shape,
// with TeX's text layout below 128 (CSTT, OT4TT their typewriter fonts);
// MSAM and MSBM the two AMS symbol fonts.
enum encoding : signed char {
    OT1, OT1TT, T1, TS1, OML, OMS, OMX, QX, CS, L7X, T5, TEXNANSI,
    X2, T2A, T2B, T2C, CSCM, CSTT, OT4, OT4TT, MSAM, MSBM, NENCODINGS,
};

// One code of an encoding: its text, len code points from encpool[at]
// (none: prints nothing; U+FFFD: no value), and for an accent glyph the
// combining mark it stands for.
struct encchar {
    uint16_t at;
    uint8_t len;
    uint16_t accent;
};

struct encodingtable {
    const char* name;
    const char* file;   // the encoding file it was read from
    encchar chars[256];
};

// Default output of a code: as TeX's text layout prints its code ot1, or
// when ot1 is -1 the ASCII text (none: no ASCII form).
struct asciichar {
    int16_t ot1;
    const char* text;
};

// The default output of a character of a Unicode font.
struct unicodeascii {
    char32_t code;
    asciichar ascii;
};

struct composition {
    char32_t base, mark, composed;
};

struct coderange {
    char32_t first, last;
};

extern const char32_t encpool[];
extern const encodingtable enctables[NENCODINGS];
// The default output of each encoding's codes; none for those that print
// as TeX's text layout (or its symbol-font table) does.
extern const asciichar* const asciitables[NENCODINGS];
// Of Unicode fonts' characters beyond ASCII, by code; "#" for the others.
extern const unicodeascii unicodefolds[];
extern const size_t nunicodefolds;
extern const composition compositions[];
extern const size_t ncompositions;
extern const coderange wideranges[], combiningranges[];
extern const size_t nwideranges, ncombiningranges;

// What a font's name tells about the codes it receives.
struct fontkind {
    encoding enc;       // its encoding; OT1 for names not recognised
    bool symbol;        // the name holds "sy": TeX's symbol-font table in the default output
    bool unicode;       // upTeX, LuaTeX: the codes are Unicode code points
};
// The kind of a font from its definition's area and name bytes run
// together, the first `arealength` of them the area.
fontkind fontencoding(const std::string& areaname, size_t arealength);
// The default output of a character of a Unicode font beyond ASCII; none
// when it has none.
const asciichar* unicodefold(char32_t c);

// The precomposed character of a letter and a combining mark; 0 if none.
char32_t compose(char32_t base, char32_t mark);
// Columns a character takes on a terminal: 0 for a combining mark, 2 for
// East Asian wide and full-width characters, else 1.
int columnsof(char32_t c);
// The Unicode character of a JIS X 0208 code (rows and cells 0x21 to
// 0x7e in the two bytes); 0 when it has none.
char32_t jistounicode(uint32_t code);
