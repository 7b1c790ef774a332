// SPDX-License-Identifier: GPL-2.0-or-later
// Which encoding a font has, told from its name as TeX's font families
// name them, and look-ups in the Unicode tables.
#include "encodings.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <vector>

static_assert(NENCODINGS == 22, "enctables.cpp holds twenty-two encodings");

static bool lowerletter(char c) { return c >= 'a' && c <= 'z'; }
static bool digit(char c) { return c >= '0' && c <= '9'; }

// prefix, then at least `letters` more lower-case letters, then digits only.
static bool lettersdigits(const std::string& s, const char* prefix, size_t letters)
{
    if (!s.starts_with(prefix)) return false;
    size_t i = std::strlen(prefix), start = i;
    while (i < s.size() && lowerletter(s[i])) ++i;
    if (i - start < letters || i == s.size()) return false;
    return std::all_of(s.begin() + long(i), s.end(), digit);
}

enum match : char {
    PREFIX,   // the name begins with the text
    SUFFIX,   // the name ends with it
    NAMED,    // the text, at least `letters` lower-case letters, then digits
};

// The rules that tell a font's encoding from its name: the first that
// matches counts; a name that none matches is in TeX's text layout (OT1).
// Unicode fonts, LuaTeX's and upTeX's, are told apart before and beside
// them (fontencoding).
static const struct {
    match how;
    const char* text;
    encoding enc;
    size_t letters = 1;
} rules[] = {
    // Latin Modern and TeX Gyre put the encoding in front of the name.
    {PREFIX, "rm-lmtt", OT1TT}, {PREFIX, "rm-", OT1},
    {PREFIX, "ec-", T1}, {PREFIX, "ts1-", TS1}, {PREFIX, "qx-", QX}, {PREFIX, "cs-", CS},
    {PREFIX, "l7x-", L7X}, {PREFIX, "t5-", T5}, {PREFIX, "texnansi-", TEXNANSI},
    // Computer Modern's typewriter fonts.
    {PREFIX, "cmtt", OT1TT},
    // EC and cm-super (ecrm1000, sfrm1000), and PostScript fonts in T1 (ptmr8t).
    {PREFIX, "ec", T1}, {NAMED, "sf", T1, 2}, {SUFFIX, "8t", T1},
    // The text companion fonts (tcrm1000, ptmr8c).
    {NAMED, "tc", TS1}, {SUFFIX, "8c", TS1},
    // Computer Modern's and Latin Modern's math fonts.
    {PREFIX, "cmmi", OML}, {PREFIX, "lmmi", OML},
    {PREFIX, "cmsy", OMS}, {PREFIX, "cmbsy", OMS}, {PREFIX, "lmsy", OMS}, {PREFIX, "lmbsy", OMS},
    {PREFIX, "cmex", OMX}, {PREFIX, "lmex", OMX},
    // LaTeX's own fonts lasy, lcircle and those of its slides, lcmss and
    // lcmtt, before the Cyrillic names that begin alike.
    {PREFIX, "lasy", OT1}, {PREFIX, "lcircle", OT1}, {PREFIX, "lcmss", OT1}, {PREFIX, "lcmtt", OT1TT},
    // LH and cm-super Cyrillic (larm1000, lbrm1000, lcrm1000, rxrm1000).
    {NAMED, "la", T2A}, {NAMED, "lb", T2B}, {NAMED, "lc", T2C}, {NAMED, "rx", X2},
    // Vietnamese: vntex's fonts (vnr10) and PostScript fonts in T5 (utmr8v).
    {NAMED, "vn", T5}, {SUFFIX, "8v", T5},
    // Czech and Polish fonts of Computer Modern's shape (csr10, cstt10, plr10).
    {NAMED, "cstt", CSTT, 0}, {NAMED, "cs", CSCM}, {NAMED, "pltt", OT4TT, 0}, {NAMED, "pl", OT4},
    // The ae fonts: T1 over Computer Modern (aer10).
    {NAMED, "ae", T1},
    // PostScript fonts in TeXnANSI, LaTeX's LY1 (ptmr8y).
    {SUFFIX, "8y", TEXNANSI},
    // The AMS symbol fonts.
    {NAMED, "msam", MSAM, 0}, {NAMED, "msbm", MSBM, 0},
};

static bool matches(const std::string& name, match how, const char* text, size_t letters)
{
    switch (how) {
    case PREFIX: return name.starts_with(text);
    case SUFFIX: return name.ends_with(text);
    case NAMED: return lettersdigits(name, text, letters);
    }
    return false;
}

fontkind fontencoding(const std::string& areaname, size_t arealength)
{
    std::string name = areaname.substr(std::min(arealength, areaname.size()));
    name = name.substr(0, name.find('\0'));
    // LuaTeX names its fonts by file or family with features after a colon
    // ("[lmroman10-regular]:+tlig;", "LatinModernRoman/B:mode=node"); its
    // codes, like upTeX's, are Unicode code points.
    if (name.starts_with("[") || name.starts_with("\"") || name.find(':') != std::string::npos)
        return {OT1, false, true};
    fontkind k{OT1, std::strstr(areaname.c_str(), "sy") != nullptr, name.starts_with("up")};
    for (auto& r : rules)
        if (matches(name, r.how, r.text, r.letters)) {
            k.enc = r.enc;
            break;
        }
    return k;
}

const asciichar* unicodefold(char32_t c)
{
    const unicodeascii* end = unicodefolds + nunicodefolds;
    const unicodeascii* at = std::lower_bound(unicodefolds, end, c,
        [](const unicodeascii& e, char32_t x) { return e.code < x; });
    return at != end && at->code == c ? &at->ascii : nullptr;
}

char32_t compose(char32_t base, char32_t mark)
{
    const composition* end = compositions + ncompositions;
    const composition* c = std::lower_bound(compositions, end, composition{base, mark, 0},
        [](const composition& a, const composition& b) { return a.base != b.base ? a.base < b.base : a.mark < b.mark; });
    return c != end && c->base == base && c->mark == mark ? c->composed : 0;
}

static bool inranges(char32_t c, const coderange* r, size_t n)
{
    const coderange* end = r + n;
    const coderange* at = std::upper_bound(r, end, c, [](char32_t x, const coderange& e) { return x < e.first; });
    return at != r && c <= (at - 1)->last;
}

int columnsof(char32_t c)
{
    if (c < 0x300) return 1;
    if (inranges(c, combiningranges, ncombiningranges)) return 0;
    return c >= 0x1100 && inranges(c, wideranges, nwideranges) ? 2 : 1;
}

char32_t jistounicode(uint32_t code)
{
    unsigned row = code >> 8 & 0xff, cell = code & 0xff;
    if (code > 0xffff || row < 0x21 || row > 0x7e || cell < 0x21 || cell > 0x7e) return 0;
    // Converted once each, when first met; 0xffffffff: not yet converted.
    static std::vector<char32_t> known(94 * 94, 0xffffffff);
    static iconv_t cd = iconv_open("UTF-32LE", "EUC-JP");
    char32_t& u = known[(row - 0x21) * 94 + (cell - 0x21)];
    if (u != 0xffffffff) return u;
    u = 0;
    if (cd == iconv_t(-1)) return u;
    // The EUC-JP form of a JIS code is the code with the top bit of each byte set.
    char in[2] = {char(row | 0x80), char(cell | 0x80)};
    unsigned char out[8];
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inleft = 2, outleft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inleft, &outp, &outleft) != size_t(-1) && inleft == 0 && outleft == 4)
        u = char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
    return u;
}
