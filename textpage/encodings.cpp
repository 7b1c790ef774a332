// SPDX-License-Identifier: GPL-2.0-or-later
// Which encoding a font has, told from its name as TeX's font families
// name them, and look-ups in the Unicode tables.
#include "encodings.h"

#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <vector>

static_assert(NENCODINGS == 12, "enctables.cpp holds twelve encodings");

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

// The encodings of Latin Modern and TeX Gyre, which put them in front of
// the font's name ("ec-lmr10", "qx-qplr").
static const struct {
    const char* prefix;
    encoding enc;
} prefixes[] = {
    {"ec-", T1}, {"ts1-", TS1}, {"qx-", QX}, {"cs-", CS}, {"l7x-", L7X}, {"t5-", T5},
    {"texnansi-", TEXNANSI},
};

fontkind fontencoding(const std::string& fullname)
{
    // The name the definition gives may begin with an area (a directory).
    size_t slash = fullname.find_last_of('/');
    std::string name = fullname.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('\0'));
    fontkind k{OT1, std::strstr(fullname.c_str(), "sy") != nullptr, name.starts_with("up")};
    if (name.starts_with("rm-")) {
        k.enc = name.starts_with("rm-lmtt") ? OT1TT : OT1;
        return k;
    }
    for (auto& p : prefixes)
        if (name.starts_with(p.prefix)) {
            k.enc = p.enc;
            return k;
        }
    if (name.starts_with("cmtt")) k.enc = OT1TT;
    else if (name.starts_with("ec") || lettersdigits(name, "sf", 2) || name.ends_with("8t")) k.enc = T1;
    else if (lettersdigits(name, "tc", 1) || name.ends_with("8c")) k.enc = TS1;
    else if (name.starts_with("cmmi") || name.starts_with("lmmi")) k.enc = OML;
    else if (name.starts_with("cmsy") || name.starts_with("cmbsy") || name.starts_with("lmsy") || name.starts_with("lmbsy"))
        k.enc = OMS;
    else if (name.starts_with("cmex") || name.starts_with("lmex")) k.enc = OMX;
    return k;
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
