// SPDX-License-Identifier: GPL-2.0-or-later
// Works out a Type 1 font's metrics from its glyph programs (widths and
// boxes) and sets them out as an AFM file of format 4.1.
#include "afmtext.h"

#include "charstring.h"
#include "glyphbox.h"
#include "t1engine.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_TYPE1_TABLES_H

struct glyphmetrics {
    std::string_view name;
    uint32_t hash = 0;      // of the name, for the name tables
    size_t first = 0;       // the first glyph of this name: the one the AFM file gives
    int code = -1;          // -1: not in the font's encoding
    long width = 0;         // advance, thousandths of the em
    long llx = 0, lly = 0, urx = 0, ury = 0;
};

// The bounds of the curves themselves, not of their control points. Type 1
// outlines hold straight lines and cubic segments; any other point (never
// made by the Type 1 loader) counts with its control point.
static realbox outlinebox(const FT_Outline& ol)
{
    realbox box;
    int first = 0;
    for (int c = 0; c < ol.n_contours; ++c) {
        int last = ol.contours[c];
        if (last < first || last >= ol.n_points) break;
        int n = last - first + 1;
        auto pt = [&](int k) -> const FT_Vector& { return ol.points[first + (k % n)]; };
        auto tag = [&](int k) { return FT_CURVE_TAG(ol.tags[first + (k % n)]); };
        int start = 0;
        while (start < n && tag(start) != FT_CURVE_TAG_ON) ++start;
        if (start == n) {
            for (int k = 0; k < n; ++k) addpoint(box, pt(k).x, pt(k).y);
        } else {
            addpoint(box, pt(start).x, pt(start).y);
            for (int k = start + 1; k <= start + n;) {
                if (tag(k) == FT_CURVE_TAG_CUBIC && tag(k + 1) == FT_CURVE_TAG_CUBIC &&
                    tag(k + 2) == FT_CURVE_TAG_ON && k + 2 <= start + n) {
                    addcubic(box, pt(k - 1).x, pt(k - 1).y, pt(k).x, pt(k).y, pt(k + 1).x,
                             pt(k + 1).y, pt(k + 2).x, pt(k + 2).y);
                    k += 3;
                } else {
                    addpoint(box, pt(k).x, pt(k).y);
                    ++k;
                }
            }
        }
        first = last + 1;
    }
    return box;
}

// Far past any number a font means, and within what a long holds.
constexpr double maxnumber = 1e15;

// The lower and upper bound of `a` to `b` in font units, scaled, rounded
// outwards to whole units; the small allowance keeps a coordinate that is
// whole in truth from being pushed out by rounding error.
[[gnu::always_inline]] static inline void scaledbounds(double a, double b, double scale, long& low,
                                                        long& high)
{
    if (scale != 1) {
        a = std::clamp(a * scale, -maxnumber, maxnumber);
        b = std::clamp(b * scale, -maxnumber, maxnumber);
        if (a > b) std::swap(a, b);   // a mirroring FontMatrix
    }
    low = long(std::floor(a + 1e-6));
    high = long(std::ceil(b - 1e-6));
}

static void setbox(glyphmetrics& g, const realbox& box, const t1font& font)
{
    if (box.empty()) return;  // no outline: 0 0 0 0
    scaledbounds(box.xmin, box.xmax, font.xscale, g.llx, g.urx);
    scaledbounds(box.ymin, box.ymax, font.yscale, g.lly, g.ury);
}

// A width or length in font units, scaled, rounded half a unit away from
// zero (as FreeType rounds a width in font units).
static long scaled(double v, double scale)
{
    double x = scale == 1 ? v : std::clamp(v * scale, -maxnumber, maxnumber);
    return long(x < 0 ? x - 0.5 : x + 0.5);
}

// The width and box of a glyph as FreeType's loader draws it, in font
// units. It draws the glyph through the FontMatrix divided by its y scale,
// which is undone here when that is not the identity.
static bool loadglyph(FT_Face face, size_t gid, double& width, realbox& box)
{
    if (FT_Load_Glyph(face, FT_UInt(gid), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return false;
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 0, &m.xx, sizeof m.xx);
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 1, &m.xy, sizeof m.xy);
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 2, &m.yx, sizeof m.yx);
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 3, &m.yy, sizeof m.yy);
    width = double(face->glyph->metrics.horiAdvance);
    if (m.xx != 0x10000 || m.xy != 0 || m.yx != 0 || m.yy != 0x10000) {
        if (m.xx != 0) width = width * 0x10000 / double(m.xx);
        if (FT_Matrix_Invert(&m) == 0) FT_Outline_Transform(&face->glyph->outline, &m);
    }
    box = outlinebox(face->glyph->outline);
    return true;
}

// Adobe's StandardEncoding: the names of the codes it uses, in runs of
// consecutive codes.
static const struct {
    int first;
    const char* names;
} standardruns[] = {
    {32, "space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft "
         "parenright asterisk plus comma hyphen period slash zero one two three four five six "
         "seven eight nine colon semicolon less equal greater question at A B C D E F G H I J K "
         "L M N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum "
         "underscore quoteleft a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft bar "
         "braceright asciitilde"},
    {161, "exclamdown cent sterling fraction yen florin section currency quotesingle "
          "quotedblleft guillemotleft guilsinglleft guilsinglright fi fl"},
    {177, "endash dagger daggerdbl periodcentered"},
    {182, "paragraph bullet quotesinglbase quotedblbase quotedblright guillemotright ellipsis "
          "perthousand"},
    {191, "questiondown"},
    {193, "grave acute circumflex tilde macron breve dotaccent dieresis"},
    {202, "ring cedilla"},
    {205, "hungarumlaut ogonek caron emdash"},
    {225, "AE"},
    {227, "ordfeminine"},
    {232, "Lslash Oslash OE ordmasculine"},
    {241, "ae"},
    {245, "dotlessi"},
    {248, "lslash oslash oe germandbls"},
};

// A few hundred glyph names with a number each (the names of an encoding),
// looked up for every glyph of a font: open addressing, each glyph's name
// hashed once for every table.
struct nametable {
    struct slot {
        std::string_view name;   // data() null: free
        uint32_t hash;
        int value;
    };
    std::vector<slot> slots;   // a power of two, more than twice the names

    explicit nametable(size_t names) : slots(std::bit_ceil(2 * names + 1)) {}

    static uint32_t hashof(std::string_view name)
    {
        uint32_t h = 2166136261u;   // FNV-1a
        for (unsigned char c : name) h = (h ^ c) * 16777619u;
        return h;
    }

    // The name's slot, or the free one where it would go.
    slot& find(std::string_view name, uint32_t hash)
    {
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            slot& s = slots[i];
            if (!s.name.data() || (s.hash == hash && s.name == name)) return s;
        }
    }
    const slot& find(std::string_view name, uint32_t hash) const
    {
        return const_cast<nametable*>(this)->find(name, hash);
    }

    // Keeps the first value given for a name.
    void add(std::string_view name, int value)
    {
        uint32_t hash = hashof(name);
        slot& s = find(name, hash);
        if (!s.name.data()) s = {name, hash, value};
    }
};

// The first glyph bearing each code's name in StandardEncoding (".notdef"
// for a code that it leaves unused), or -1 when there is none: the glyphs
// that FreeType's standard map gives the codes, and those that accented
// characters are made of. Worked out in one pass over the glyphs instead of
// a search through all of them per code.
static void standardglyphs(const std::vector<glyphmetrics>& glyphs, int (&first)[256])
{
    static const nametable codeof = [] {
        nametable t(256);
        for (const auto& run : standardruns) {
            std::string_view names = run.names;
            for (int code = run.first; !names.empty(); ++code) {
                size_t blank = std::min(names.find(' '), names.size());
                t.add(names.substr(0, blank), code);
                names.remove_prefix(std::min(blank + 1, names.size()));
            }
        }
        return t;
    }();
    int notdef = -1;
    for (int& gid : first) gid = -1;
    for (size_t gid = 0; gid < glyphs.size(); ++gid) {
        std::string_view name = glyphs[gid].name;
        if (name == ".notdef") {
            if (notdef < 0) notdef = int(gid);
            continue;
        }
        const nametable::slot& s = codeof.find(name, glyphs[gid].hash);
        if (s.name.data() && first[s.value] < 0) first[s.value] = int(gid);
    }
    bool used[256] = {};
    for (const nametable::slot& s : codeof.slots)
        if (s.name.data()) used[s.value] = true;
    for (int code = 0; code < 256; ++code)
        if (!used[code]) first[code] = notdef;
}

// Gives every glyph the lowest code under which the font's own encoding
// places it, as FreeType's Adobe character map of the font would: for
// StandardEncoding the first glyph of each code's name; for an encoding of
// the font's own the first glyph of each entry's name; for the expert and
// Latin-1 encodings FreeType's own map. False when that map is needed and
// there is no face that has it.
static bool setcodes(const t1font& font, FT_Face face, const int (&standard)[256],
                     std::vector<glyphmetrics>& glyphs)
{
    int gidof[256];
    if (font.encoding == ENC_STANDARD) {
        std::copy(std::begin(standard), std::end(standard), gidof);
    } else if (font.encoding == ENC_ARRAY) {
        // The names the encoding uses, each given its first glyph in one
        // pass over the glyphs.
        size_t ncodes = std::min<size_t>(font.codes.size(), 256);
        nametable first(ncodes);
        for (size_t code = 0; code < ncodes; ++code)
            if (font.codes[code].data()) first.add(font.codes[code], -1);
        for (const glyphmetrics& g : glyphs) {
            nametable::slot& s = first.find(g.name, g.hash);
            if (s.name.data() && s.value < 0) s.value = int(&g - glyphs.data());
        }
        for (size_t code = 0; code < 256; ++code) {
            std::string_view name = code < ncodes ? font.codes[code] : std::string_view();
            gidof[code] = name.data() ? first.find(name, nametable::hashof(name)).value : -1;
        }
    } else if (font.encoding == ENC_EXPERT) {
        if (!face) return false;
        int i = 0;
        while (i < face->num_charmaps && face->charmaps[i]->platform_id != 7) ++i;  // 7: Adobe
        if (i == face->num_charmaps || FT_Set_Charmap(face, face->charmaps[i]) != 0) return false;
        for (int code = 0; code < 256; ++code)
            gidof[code] = int(FT_Get_Char_Index(face, FT_ULong(code)));
    } else {
        return true;
    }
    // Index 0 is .notdef, where every unused code leads.
    for (int code = 255; code >= 0; --code) {
        int gid = gidof[code];
        if (gid > 0 && size_t(gid) < glyphs.size()) glyphs[glyphs[size_t(gid)].first].code = code;
    }
    return true;
}

// A string of the FontInfo dictionary as PostScript reads it, its escapes
// decoded (\050 and \( for a parenthesis, \n, a backslash before a line
// end for nothing, ...), on one line: a line end or a zero byte becomes a
// blank.
static std::string oneline(std::string_view s)
{
    std::string v;
    v.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char c = s[i++];
        if (c == '\r' || c == '\n') {
            // A line end within a string is one newline, CR LF included.
            if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
            v += ' ';
            continue;
        }
        if (c != '\\' || i == s.size()) {
            v += c ? c : ' ';
            continue;
        }
        c = s[i++];
        if (c >= '0' && c <= '7') {
            // One to three octal digits; what overflows a byte is lost.
            unsigned code = unsigned(c - '0');
            for (int k = 1; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
                code = code * 8 + unsigned(s[i++] - '0');
            c = char(code & 0xff);
            v += c == '\r' || c == '\n' || c == 0 ? ' ' : c;
            continue;
        }
        switch (c) {
        case 'n': case 'r': v += ' '; break;
        case 't': v += '\t'; break;
        case 'b': v += '\b'; break;
        case 'f': v += '\f'; break;
        case '\r':   // the line end is left out
            if (i < s.size() && s[i] == '\n') ++i;
            break;
        case '\n': break;
        default: v += c;   // \\, \( and \), and any other: the backslash is dropped
        }
    }
    return v;
}

static void line(std::string& afm, const char* format, ...) __attribute__((format(printf, 2, 3)));

static void line(std::string& afm, const char* format, ...)
{
    va_list ap, copy;
    va_start(ap, format);
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::string s(size_t(n) + 1, '\0');
        std::vsnprintf(s.data(), s.size(), format, ap);
        s.resize(size_t(n));
        afm += s;
    }
    va_end(ap);
    afm += '\n';
}

// The clear text at the head of a font file, where the FontInfo dictionary
// is: a PFB file's first segment, or a PFA file up to its encrypted part.
static std::string_view cleartext(std::string_view font)
{
    if (font.size() >= 6 && (unsigned char)font[0] == 128 && font[1] == 1) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t((unsigned char)font[2 + i]) << (8 * i);
        return font.substr(6, n);
    }
    return font.substr(0, font.find("eexec"));
}

// A number of the FontInfo dictionary as the font writes it, e.g. -9.5
// where FreeType keeps the whole number -9. FreeType's own value stands
// when the clear text does not define the key (as its last definition) with
// a plain number whose whole part is that value. Scaled by other than 1,
// it is rounded to a whole number.
static std::string fontinfonumber(std::string_view clear, std::string_view key, long ftvalue,
                                  double scale = 1)
{
    static const char blanks[] = " \t\r\n\f";   // and the zero byte, which strchr finds too
    if (scale != 1) {
        std::string value = fontinfonumber(clear, key, ftvalue);
        return std::to_string(scaled(std::strtod(value.c_str(), nullptr), scale));
    }
    std::string own = std::to_string(ftvalue);
    size_t at = std::string_view::npos;
    for (size_t k = clear.find(key); k != std::string_view::npos; k = clear.find(key, k + 1)) {
        // The key itself, not the start of a longer name.
        size_t end = k + key.size();
        if (end < clear.size() && std::strchr(blanks, clear[end])) at = k;
    }
    if (at == std::string_view::npos) return own;
    size_t start = clear.find_first_not_of(blanks, at + key.size());
    if (start == std::string_view::npos) return own;
    size_t stop = std::min(clear.find_first_of(" \t\r\n\f/[]{}()<>%", start), clear.size());
    std::string_view token = clear.substr(start, stop - start);
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    double value;
    auto [rest, err] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (err != std::errc() || rest != token.data() + token.size() ||
        std::trunc(value) != double(ftvalue))
        return own;
    char buf[64];
    // Fixed notation, as few digits as read back to the same value; no -0.
    auto done = std::to_chars(buf, buf + sizeof buf, value + 0.0, std::chars_format::fixed);
    if (done.ec != std::errc()) return own;
    return std::string(buf, done.ptr);
}

// The glyphs by name, each name once: open addressing over glyph index + 1,
// with 0 for a free slot.
using nameindex = std::vector<uint32_t>;

// The first glyph of that name, or null.
static const glyphmetrics* findglyph(const std::vector<glyphmetrics>& glyphs,
                                     const nameindex& byname, std::string_view name)
{
    uint32_t hash = nametable::hashof(name);
    size_t mask = byname.size() - 1;
    for (size_t i = hash & mask; byname[i] != 0; i = (i + 1) & mask) {
        const glyphmetrics& g = glyphs[byname[i] - 1];
        if (g.hash == hash && g.name == name) return &g;
    }
    return nullptr;
}

static void header(const t1font& font, std::string_view file,
                   const std::vector<glyphmetrics>& glyphs, const nameindex& byname,
                   std::string& afm)
{
    line(afm, "StartFontMetrics 4.1");
    line(afm, "Comment Generated by metricgen");
    afm += "FontName ";
    afm += font.fontname.data() ? font.fontname : "Untitled";
    afm += '\n';
    const struct {
        const char* key;
        std::string_view value;
    } infos[] = {{"FullName", font.fullname}, {"FamilyName", font.familyname},
                 {"Weight", font.weight}};
    for (const auto& info : infos)
        if (info.value.data()) line(afm, "%s %s", info.key, oneline(info.value).c_str());
    std::string_view clear = cleartext(file);
    line(afm, "ItalicAngle %s", fontinfonumber(clear, "/ItalicAngle", font.italicangle).c_str());
    line(afm, "IsFixedPitch %s", font.fixedpitch ? "true" : "false");
    long bbox[4];
    scaledbounds(double(font.bbox[0]), double(font.bbox[2]), font.xscale, bbox[0], bbox[2]);
    scaledbounds(double(font.bbox[1]), double(font.bbox[3]), font.yscale, bbox[1], bbox[3]);
    line(afm, "FontBBox %ld %ld %ld %ld", bbox[0], bbox[1], bbox[2], bbox[3]);
    line(afm, "UnderlinePosition %s",
         fontinfonumber(clear, "/UnderlinePosition", font.underlineposition, font.yscale).c_str());
    line(afm, "UnderlineThickness %s",
         fontinfonumber(clear, "/UnderlineThickness", font.underlinethickness,
                        std::fabs(font.yscale))
             .c_str());
    if (font.version.data()) line(afm, "Version %s", oneline(font.version).c_str());
    if (font.notice.data()) line(afm, "Notice %s", oneline(font.notice).c_str());
    line(afm, "EncodingScheme %s",
         font.encoding == ENC_STANDARD ? "AdobeStandardEncoding" : "FontSpecific");
    // The usual heights, from the glyphs that show them.
    struct height {
        const char* key;
        const char* glyph;
        bool top;
    };
    static const height heights[] = {{"CapHeight", "H", true},
                                     {"XHeight", "x", true},
                                     {"Ascender", "d", true},
                                     {"Descender", "p", false}};
    for (const height& h : heights) {
        const glyphmetrics* g = findglyph(glyphs, byname, h.glyph);
        if (g) line(afm, "%s %ld", h.key, h.top ? g->ury : g->lly);
    }
    // The stem widths: a zero means the private dictionary has none.
    if (font.stdhw) line(afm, "StdHW %ld", scaled(font.stdhw, std::fabs(font.yscale)));
    if (font.stdvw) line(afm, "StdVW %ld", scaled(font.stdvw, std::fabs(font.xscale)));
}

// The f-ligatures that a glyph starts, as "L next ligature ;" entries.
static void ligatures(std::string_view name, const std::vector<glyphmetrics>& glyphs,
                      const nameindex& byname, std::string& afm)
{
    static const char* const table[][3] = {{"f", "i", "fi"},   {"f", "l", "fl"},
                                           {"f", "f", "ff"},   {"ff", "i", "ffi"},
                                           {"ff", "l", "ffl"}};
    if (name != "f" && name != "ff") return;
    for (const auto& lig : table)
        if (name == lig[0] && findglyph(glyphs, byname, lig[1]) &&
            findglyph(glyphs, byname, lig[2]))
            afm.append(" L ").append(lig[1]).append(" ").append(lig[2]).append(" ;");
}

// The metrics lines, many thousands of them, are put together without the
// cost of formatted printing: the parts around the glyph name in a buffer
// each, then three appends.
static char* put(char* at, const char* text)
{
    while (*text) *at++ = *text++;
    return at;
}

static char* put(char* at, long v)
{
    return std::to_chars(at, at + 24, v).ptr;
}

static void metricsline(const glyphmetrics& g, const std::vector<glyphmetrics>& glyphs,
                        const nameindex& byname, std::string& afm)
{
    char buf[160];  // two numbers or four, each 20 characters at most, and the words
    char* at = put(buf, "C ");
    at = put(at, long(g.code));
    at = put(at, " ; WX ");
    at = put(at, g.width);
    at = put(at, " ; N ");
    afm.append(buf, at);
    afm += g.name;
    at = put(buf, " ; B ");
    at = put(at, g.llx);
    at = put(at, " ");
    at = put(at, g.lly);
    at = put(at, " ");
    at = put(at, g.urx);
    at = put(at, " ");
    at = put(at, g.ury);
    at = put(at, " ;");
    afm.append(buf, at);
    ligatures(g.name, glyphs, byname, afm);
    afm += '\n';
}

// Copies of what FreeType holds, in `font.bytes`: offsets and lengths
// first, as the copy grows, then views once it is complete.
struct copies {
    std::string& bytes;
    std::vector<std::pair<size_t, size_t>> at;   // npos: none
    char name[256];

    // A glyph program, subroutine or encoding entry: what FT_Get_PS_Font_Value
    // gives, less its ending zero byte.
    void add(FT_Face face, PS_Dict_Keys key, FT_UInt index)
    {
        FT_Long n = FT_Get_PS_Font_Value(face, key, index, nullptr, 0);
        if (n <= 0) {
            at.emplace_back(std::string::npos, 0);
            return;
        }
        size_t start = bytes.size();
        bytes.resize(start + size_t(n));
        if (FT_Get_PS_Font_Value(face, key, index, bytes.data() + start, n) != n) {
            bytes.resize(start);
            at.emplace_back(std::string::npos, 0);
            return;
        }
        bytes.pop_back();
        at.emplace_back(start, size_t(n) - 1);
    }

    void add(const char* s)
    {
        at.emplace_back(bytes.size(), std::strlen(s));
        bytes += s;
    }

    // The views of entries `from` ... `from + count - 1`.
    void views(size_t from, size_t count, std::vector<std::string_view>& to) const
    {
        to.resize(count);
        for (size_t i = 0; i < count; ++i) {
            auto [start, length] = at[from + i];
            to[i] = start == std::string::npos ? std::string_view()
                                               : std::string_view(bytes.data() + start, length);
        }
    }
};

int facefont(FT_Face face, t1font& font)
{
    font = t1font();
    copies c{font.bytes, {}, {}};
    size_t nglyphs = size_t(std::max<FT_Long>(face->num_glyphs, 0));
    for (size_t gid = 0; gid < nglyphs; ++gid) {
        c.name[0] = 0;
        if (FT_Get_Glyph_Name(face, FT_UInt(gid), c.name, sizeof c.name) != 0 || !c.name[0])
            return T1_BADGLYPH;
        c.add(c.name);
    }
    for (size_t gid = 0; gid < nglyphs; ++gid) c.add(face, PS_DICT_CHAR_STRING, FT_UInt(gid));
    FT_Int nsubrs = 0;
    FT_Get_PS_Font_Value(face, PS_DICT_NUM_SUBRS, 0, &nsubrs, sizeof nsubrs);
    for (FT_Int i = 0; i < nsubrs; ++i) c.add(face, PS_DICT_SUBR, FT_UInt(i));
    T1_EncodingType enc = T1_ENCODING_TYPE_NONE;
    FT_Get_PS_Font_Value(face, PS_DICT_ENCODING_TYPE, 0, &enc, sizeof enc);
    font.encoding = enc == T1_ENCODING_TYPE_STANDARD ? ENC_STANDARD
                    : enc == T1_ENCODING_TYPE_ARRAY  ? ENC_ARRAY
                    : enc == T1_ENCODING_TYPE_EXPERT || enc == T1_ENCODING_TYPE_ISOLATIN1
                        ? ENC_EXPERT
                        : ENC_NONE;
    size_t ncodes = font.encoding == ENC_ARRAY ? 256 : 0;
    for (size_t code = 0; code < ncodes; ++code) {
        // A name FreeType holds whole; the others find no glyph.
        FT_Long n = FT_Get_PS_Font_Value(face, PS_DICT_ENCODING_ENTRY, FT_UInt(code), c.name,
                                         sizeof c.name);
        if (n > 0 && n <= FT_Long(sizeof c.name)) c.add(c.name);
        else c.at.emplace_back(std::string::npos, 0);
    }
    c.views(0, nglyphs, font.names);
    c.views(nglyphs, nglyphs, font.programs.glyphs);
    c.views(2 * nglyphs, size_t(std::max<FT_Int>(nsubrs, 0)), font.programs.subrs);
    c.views(c.at.size() - ncodes, ncodes, font.codes);

    PS_FontInfoRec info{};
    FT_Get_PS_Font_Info(face, &info);
    auto view = [](const char* s) { return s ? std::string_view(s) : std::string_view(); };
    font.fontname = view(FT_Get_Postscript_Name(face));
    font.fullname = view(info.full_name);
    font.familyname = view(info.family_name);
    font.weight = view(info.weight);
    font.version = view(info.version);
    font.notice = view(info.notice);
    font.italicangle = long(info.italic_angle);
    font.fixedpitch = info.is_fixed_pitch;
    font.underlineposition = info.underline_position;
    font.underlinethickness = info.underline_thickness;
    font.bbox[0] = long(face->bbox.xMin);
    font.bbox[1] = long(face->bbox.yMin);
    font.bbox[2] = long(face->bbox.xMax);
    font.bbox[3] = long(face->bbox.yMax);
    // FreeType keeps the matrix divided by its y scale, and the em, which
    // is 1/(y scale), rounded.
    FT_Fixed xx = 0x10000, yy = 0x10000;
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 0, &xx, sizeof xx);
    FT_Get_PS_Font_Value(face, PS_DICT_FONT_MATRIX, 3, &yy, sizeof yy);
    double em = face->units_per_EM ? face->units_per_EM : 1000;
    font.xscale = 1000.0 / em * (double(xx) / 0x10000);
    font.yscale = 1000.0 / em * (double(yy) / 0x10000);
    FT_UShort stem = 0;
    if (FT_Get_PS_Font_Value(face, PS_DICT_STD_HW, 0, &stem, sizeof stem) > 0) font.stdhw = stem;
    stem = 0;
    if (FT_Get_PS_Font_Value(face, PS_DICT_STD_VW, 0, &stem, sizeof stem) > 0) font.stdvw = stem;
    return 0;
}

int afmtext(const t1font& font, FT_Face face, bool fullface, std::string_view file,
            std::string& afm)
{
    std::vector<glyphmetrics> glyphs(font.names.size());
    // A name given to more than one glyph program stands for the first. The
    // index is kept at most two thirds full.
    nameindex byname(std::bit_ceil(glyphs.size() + glyphs.size() / 2 + 1));
    size_t mask = byname.size() - 1, unique = 0;
    for (size_t gid = 0; gid < glyphs.size(); ++gid) {
        glyphmetrics& g = glyphs[gid];
        g.name = font.names[gid];
        g.hash = nametable::hashof(g.name);
        g.first = gid;
        for (size_t i = g.hash & mask;; i = (i + 1) & mask) {
            if (byname[i] == 0) {
                byname[i] = uint32_t(gid + 1);
                ++unique;
                break;
            }
            const glyphmetrics& other = glyphs[byname[i] - 1];
            if (other.hash == g.hash && other.name == g.name) {
                g.first = other.first;
                break;
            }
        }
    }
    subrtable subrs;
    subrs.programs = &font.programs;
    standardglyphs(glyphs, subrs.standardglyph);
    for (size_t gid = 0; gid < glyphs.size(); ++gid) {
        glyphmetrics& g = glyphs[gid];
        if (g.first != gid) continue;
        realbox box;
        double width;
        csresult r = charstringmetrics(gid, subrs, width, box);
        if (r == CS_DAMAGED) return T1_BADGLYPH;
        if (r != CS_DONE) {
            if (!face || !fullface) return AFM_NEEDFULLFACE;
            if (!loadglyph(face, gid, width, box)) return T1_BADGLYPH;
        }
        g.width = scaled(width, font.xscale);
        setbox(g, box, font);
    }
    if (!setcodes(font, face, subrs.standardglyph, glyphs)) return AFM_NEEDFULLFACE;

    // Encoded glyphs in code order (a code has one glyph at most), then the
    // others in font order, each name once.
    std::vector<size_t> order;
    order.reserve(unique);
    size_t bycode[256];
    std::fill(std::begin(bycode), std::end(bycode), SIZE_MAX);
    for (size_t gid = 0; gid < glyphs.size(); ++gid)
        if (glyphs[gid].code >= 0) bycode[glyphs[gid].code] = gid;
    for (size_t gid : bycode)
        if (gid != SIZE_MAX) order.push_back(gid);
    for (size_t gid = 0; gid < glyphs.size(); ++gid)
        if (glyphs[gid].code < 0 && glyphs[gid].first == gid) order.push_back(gid);

    afm.clear();
    afm.reserve(glyphs.size() * 64 + 1024);
    header(font, file, glyphs, byname, afm);
    line(afm, "StartCharMetrics %zu", unique);
    for (size_t gid : order) metricsline(glyphs[gid], glyphs, byname, afm);
    line(afm, "EndCharMetrics");
    line(afm, "EndFontMetrics");
    return 0;
}
