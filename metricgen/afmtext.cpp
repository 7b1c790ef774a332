// Works out a Type 1 font's metrics through FreeType and sets them out as
// an AFM file of format 4.1.
#include "afmtext.h"

#include "t1engine.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include FT_OUTLINE_H
#include FT_TYPE1_TABLES_H

struct glyphmetrics {
    std::string name;
    int code = -1;          // -1: not in the font's encoding
    long width = 0;         // advance, font units
    long llx = 0, lly = 0, urx = 0, ury = 0;
};

// The exact box of an outline, in reals before rounding.
struct realbox {
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    void add(double x, double y)
    {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
};

// Adds the extremes of one coordinate of a cubic Bezier segment between
// its end points: the zeros in (0,1) of its derivative a t^2 + b t + c.
static void cubicextremes(double p0, double p1, double p2, double p3, std::vector<double>& at)
{
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    std::vector<double> t;
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) t.push_back(-c / b);
    } else {
        double d = b * b - 4 * a * c;
        if (d >= 0) {
            t.push_back((-b + std::sqrt(d)) / (2 * a));
            t.push_back((-b - std::sqrt(d)) / (2 * a));
        }
    }
    for (double u : t)
        if (u > 0 && u < 1) at.push_back(u);
}

static void addcubic(realbox& box, const FT_Vector& p0, const FT_Vector& p1, const FT_Vector& p2,
                     const FT_Vector& p3)
{
    std::vector<double> at;
    cubicextremes(p0.x, p1.x, p2.x, p3.x, at);
    cubicextremes(p0.y, p1.y, p2.y, p3.y, at);
    for (double t : at) {
        double s = 1 - t;
        double x = s * s * s * p0.x + 3 * s * s * t * p1.x + 3 * s * t * t * p2.x + t * t * t * p3.x;
        double y = s * s * s * p0.y + 3 * s * s * t * p1.y + 3 * s * t * t * p2.y + t * t * t * p3.y;
        box.add(x, y);
    }
    box.add(p3.x, p3.y);
}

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
            for (int k = 0; k < n; ++k) box.add(pt(k).x, pt(k).y);
        } else {
            box.add(pt(start).x, pt(start).y);
            for (int k = start + 1; k <= start + n;) {
                if (tag(k) == FT_CURVE_TAG_CUBIC && tag(k + 1) == FT_CURVE_TAG_CUBIC &&
                    tag(k + 2) == FT_CURVE_TAG_ON && k + 2 <= start + n) {
                    addcubic(box, pt(k - 1), pt(k), pt(k + 1), pt(k + 2));
                    k += 3;
                } else {
                    box.add(pt(k).x, pt(k).y);
                    ++k;
                }
            }
        }
        first = last + 1;
    }
    return box;
}

// Rounds the box outwards to whole units; the small allowance keeps a
// coordinate that is whole in truth from being pushed out by rounding error.
static void setbox(glyphmetrics& g, const realbox& box)
{
    if (box.xmin > box.xmax) return;  // no outline: 0 0 0 0
    g.llx = long(std::floor(box.xmin + 1e-6));
    g.lly = long(std::floor(box.ymin + 1e-6));
    g.urx = long(std::ceil(box.xmax - 1e-6));
    g.ury = long(std::ceil(box.ymax - 1e-6));
}

// Gives every glyph the lowest code under which the font's own encoding
// (FreeType's Adobe character map of the font) places it.
static void setcodes(FT_Face face, std::vector<glyphmetrics>& glyphs)
{
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->platform_id != 7) continue;  // 7: the Adobe maps of a Type 1 font
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0) return;
        // Index 0 is .notdef, where every unused code leads.
        for (int code = 255; code >= 0; --code) {
            FT_UInt gid = FT_Get_Char_Index(face, FT_ULong(code));
            if (gid > 0 && gid < glyphs.size()) glyphs[gid].code = code;
        }
        return;
    }
}

// A value of the FontInfo dictionary on one line.
static std::string oneline(const char* s)
{
    std::string v = s ? s : "";
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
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

static void header(FT_Face face, const std::map<std::string, size_t>& byname,
                   const std::vector<glyphmetrics>& glyphs, std::string& afm)
{
    PS_FontInfoRec info{};
    FT_Get_PS_Font_Info(face, &info);
    const char* fontname = FT_Get_Postscript_Name(face);
    line(afm, "StartFontMetrics 4.1");
    line(afm, "Comment Generated by metricgen");
    line(afm, "FontName %s", fontname ? fontname : "Untitled");
    if (info.full_name) line(afm, "FullName %s", oneline(info.full_name).c_str());
    if (info.family_name) line(afm, "FamilyName %s", oneline(info.family_name).c_str());
    if (info.weight) line(afm, "Weight %s", oneline(info.weight).c_str());
    line(afm, "ItalicAngle %ld", long(info.italic_angle));
    line(afm, "IsFixedPitch %s", info.is_fixed_pitch ? "true" : "false");
    line(afm, "FontBBox %ld %ld %ld %ld", long(face->bbox.xMin), long(face->bbox.yMin),
         long(face->bbox.xMax), long(face->bbox.yMax));
    line(afm, "UnderlinePosition %d", int(info.underline_position));
    line(afm, "UnderlineThickness %u", unsigned(info.underline_thickness));
    if (info.version) line(afm, "Version %s", oneline(info.version).c_str());
    if (info.notice) line(afm, "Notice %s", oneline(info.notice).c_str());
    T1_EncodingType enc = T1_ENCODING_TYPE_NONE;
    FT_Get_PS_Font_Value(face, PS_DICT_ENCODING_TYPE, 0, &enc, sizeof enc);
    line(afm, "EncodingScheme %s",
         enc == T1_ENCODING_TYPE_STANDARD ? "AdobeStandardEncoding" : "FontSpecific");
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
        auto it = byname.find(h.glyph);
        if (it == byname.end()) continue;
        const glyphmetrics& g = glyphs[it->second];
        line(afm, "%s %ld", h.key, h.top ? g.ury : g.lly);
    }
    // The stem widths: a zero means the private dictionary has none.
    FT_UShort stem = 0;
    if (FT_Get_PS_Font_Value(face, PS_DICT_STD_HW, 0, &stem, sizeof stem) > 0 && stem)
        line(afm, "StdHW %u", unsigned(stem));
    stem = 0;
    if (FT_Get_PS_Font_Value(face, PS_DICT_STD_VW, 0, &stem, sizeof stem) > 0 && stem)
        line(afm, "StdVW %u", unsigned(stem));
}

// The f-ligatures that a glyph starts, as "L next ligature ;" entries.
static std::string ligatures(const std::string& name, const std::map<std::string, size_t>& byname)
{
    static const char* const table[][3] = {{"f", "i", "fi"},   {"f", "l", "fl"},
                                           {"f", "f", "ff"},   {"ff", "i", "ffi"},
                                           {"ff", "l", "ffl"}};
    std::string s;
    for (const auto& lig : table)
        if (name == lig[0] && byname.count(lig[1]) && byname.count(lig[2]))
            s += std::string(" L ") + lig[1] + " " + lig[2] + " ;";
    return s;
}

int afmtext(FT_Face face, std::string& afm)
{
    std::vector<glyphmetrics> glyphs(size_t(std::max<FT_Long>(face->num_glyphs, 0)));
    std::map<std::string, size_t> byname;
    for (size_t gid = 0; gid < glyphs.size(); ++gid) {
        glyphmetrics& g = glyphs[gid];
        if (FT_Load_Glyph(face, FT_UInt(gid), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return T1_BADGLYPH;
        char name[256] = "";
        if (FT_Get_Glyph_Name(face, FT_UInt(gid), name, sizeof name) != 0 || !name[0])
            return T1_BADGLYPH;
        g.name = name;
        g.width = face->glyph->metrics.horiAdvance;
        setbox(g, outlinebox(face->glyph->outline));
        byname.emplace(g.name, gid);
    }
    setcodes(face, glyphs);

    // Encoded glyphs in code order, then the others in font order.
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        unsigned ca = unsigned(glyphs[a].code), cb = unsigned(glyphs[b].code);
        return ca < cb;  // -1 turns into the largest value
    });

    afm.clear();
    header(face, byname, glyphs, afm);
    line(afm, "StartCharMetrics %zu", glyphs.size());
    for (size_t gid : order) {
        const glyphmetrics& g = glyphs[gid];
        line(afm, "C %d ; WX %ld ; N %s ; B %ld %ld %ld %ld ;%s", g.code, g.width, g.name.c_str(),
             g.llx, g.lly, g.urx, g.ury, ligatures(g.name, byname).c_str());
    }
    line(afm, "EndCharMetrics");
    line(afm, "EndFontMetrics");
    return 0;
}
