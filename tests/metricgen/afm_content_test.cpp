// SPDX-License-Identifier: GPL-2.0-or-later
// The AFM files made from real fonts, against the foundries' own AFM files.
#include "afmread.h"
#include "run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

const std::string urwdir = "/usr/share/fonts/type1/urw-base35";

// Copies `font` into `dir`, runs metricgen on it there and returns the AFM
// written beside it.
afmfile makeafm(const TempDir& dir, const std::string& font, const std::string& copyname)
{
    std::filesystem::copy_file(font, dir.file(copyname));
    RunOptions o;
    o.cwd = dir.path;
    RunResult r = runbin("metricgen", {copyname}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string stem = copyname.substr(0, copyname.rfind('.'));
    EXPECT_TRUE(fileexists(dir.file(stem + ".afm"))) << r.out;
    return readafm(readfile(dir.file(stem + ".afm")));
}

bool inside(const std::vector<long>& b, const std::vector<long>& outer, long slack = 0)
{
    return b.size() == 4 && outer.size() == 4 && b[0] >= outer[0] - slack &&
           b[1] >= outer[1] - slack && b[2] <= outer[2] + slack && b[3] <= outer[3] + slack;
}

// A handful of the URW fonts: upright, italic, bold, fixed pitch, and the
// two with an encoding of their own.
TEST(AfmContent, MatchesFoundryAfmOfUrwFonts)
{
    if (!std::filesystem::exists(urwdir + "/NimbusRoman-Italic.t1"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const char* const fonts[] = {"NimbusRoman-Italic", "NimbusSans-Bold", "C059-Roman",
                                 "NimbusMonoPS-Regular", "D050000L", "StandardSymbolsPS"};
    size_t glyphs = 0, sameboxes = 0;
    for (const char* name : fonts) {
        SCOPED_TRACE(name);
        TempDir dir;
        afmfile ours = makeafm(dir, urwdir + "/" + name + ".t1", std::string(name) + ".t1");
        afmfile theirs = readafm(readfile(urwdir + "/" + name + ".afm"));
        for (const char* key : {"FontName", "FullName", "FamilyName", "Weight", "IsFixedPitch"})
            EXPECT_EQ(ours.header[key], theirs.header[key]) << key;
        // The foundry keeps only the whole degrees of the angle that the
        // font states (-15.0 for -15.5); ours is the font's own.
        EXPECT_EQ(std::trunc(std::stod(ours.header["ItalicAngle"])),
                  std::stod(theirs.header["ItalicAngle"]));
        EXPECT_EQ(ours.header["FontBBox"], theirs.header["FontBBox"]);
        EXPECT_EQ(ours.header["EncodingScheme"], theirs.header["EncodingScheme"]);

        ASSERT_EQ(ours.chars.size(), theirs.chars.size());
        for (const auto& [glyph, their] : theirs.chars) {
            SCOPED_TRACE(glyph);
            ASSERT_TRUE(ours.chars.count(glyph));
            const afmchar& our = ours.chars[glyph];
            EXPECT_EQ(our.width, their.width);
            EXPECT_EQ(our.code, their.code);
            ++glyphs;
            // No outline, no box; the foundry gives such glyphs a box of
            // zero size somewhere.
            if (our.box == std::vector<long>{0, 0, 0, 0}) {
                EXPECT_EQ(their.box[0], their.box[2]);
                ++sameboxes;
                continue;
            }
            EXPECT_TRUE(inside(our.box, their.box));
            if (our.box == their.box) ++sameboxes;
        }
    }
    // The foundry's boxes take in the curves' control points, so a few are
    // wider than the outline.
    EXPECT_GE(double(sameboxes), 0.97 * double(glyphs)) << sameboxes << " of " << glyphs;
}

TEST(AfmContent, LayoutOfTheFile)
{
    if (!std::filesystem::exists(urwdir + "/NimbusRoman-Italic.t1"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    TempDir dir;
    afmfile afm = makeafm(dir, urwdir + "/NimbusRoman-Italic.t1", "NimbusRoman-Italic.t1");
    ASSERT_GE(afm.lines.size(), 3u);
    EXPECT_EQ(afm.lines.front(), "StartFontMetrics 4.1");
    EXPECT_EQ(afm.lines.back(), "EndFontMetrics");
    EXPECT_EQ(afm.lines[afm.lines.size() - 2], "EndCharMetrics");
    EXPECT_EQ(afm.header["StartCharMetrics"], std::to_string(afm.order.size()));
    EXPECT_FALSE(afm.header.count("StartKernData"));
    EXPECT_FALSE(afm.header.count("KPX"));
    EXPECT_EQ(afm.header["Version"], "1.00");
    EXPECT_EQ(afm.header["UnderlinePosition"], "-105");
    EXPECT_EQ(afm.header["UnderlineThickness"], "50");
    // From the private dictionary and from the glyphs H, x, d and p.
    EXPECT_EQ(afm.header["StdHW"], "23");
    EXPECT_EQ(afm.header["StdVW"], "78");
    EXPECT_EQ(afm.header["CapHeight"], std::to_string(afm.chars["H"].box[3]));
    EXPECT_EQ(afm.header["XHeight"], std::to_string(afm.chars["x"].box[3]));
    EXPECT_EQ(afm.header["Ascender"], std::to_string(afm.chars["d"].box[3]));
    EXPECT_EQ(afm.header["Descender"], std::to_string(afm.chars["p"].box[1]));

    // Encoded glyphs first, by code; then the unencoded ones.
    int last = -1;
    bool unencoded = false;
    for (const std::string& g : afm.order) {
        int code = afm.chars[g].code;
        if (code == -1) unencoded = true;
        else {
            EXPECT_FALSE(unencoded) << g;
            EXPECT_GT(code, last) << g;
            last = code;
        }
    }
    EXPECT_EQ(afm.chars["space"].box, (std::vector<long>{0, 0, 0, 0}));
    EXPECT_EQ(afm.chars[".notdef"].code, -1);
    EXPECT_EQ(afm.chars["f"].ligs, (std::vector<std::string>{"i fi", "l fl", "f ff"}));
    EXPECT_EQ(afm.chars["ff"].ligs, (std::vector<std::string>{"i ffi", "l ffl"}));
    EXPECT_TRUE(afm.chars["fi"].ligs.empty());
}

// The corpus fonts are PFB files (two with bare CR line ends); their
// foundry AFMs give widths with fractions where the font divides, which an
// AFM of whole font units rounds.
TEST(AfmContent, CorpusPfbFonts)
{
    if (corpusdir().empty()) GTEST_SKIP() << "the corpus is not there";
    struct row {
        const char* font;
        const char* encoding;
    };
    const row rows[] = {{"c0648bt_", "AdobeStandardEncoding"},
                        {"c0419bt_", "AdobeStandardEncoding"},
                        {"lmr10", "FontSpecific"},
                        {"lmsy10", "FontSpecific"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.font);
        std::string base = corpusdir() + "/type1/" + r.font;
        TempDir dir;
        afmfile ours = makeafm(dir, base + ".pfb", std::string(r.font) + ".pfb");
        afmfile theirs = readafm(readfile(base + ".afm"));
        EXPECT_EQ(ours.header["FontName"], theirs.header["FontName"]);
        EXPECT_EQ(ours.header["EncodingScheme"], r.encoding);
        EXPECT_EQ(ours.chars.size(), theirs.chars.size() + 1);  // and .notdef
        for (const auto& [glyph, their] : theirs.chars) {
            SCOPED_TRACE(glyph);
            ASSERT_TRUE(ours.chars.count(glyph));
            const afmchar& our = ours.chars[glyph];
            EXPECT_EQ(our.code, their.code);
            EXPECT_EQ(our.width, std::round(their.width));
            if (our.box != std::vector<long>{0, 0, 0, 0}) {
                EXPECT_TRUE(inside(our.box, their.box, 1));  // Bitstream rounds outwards
            }
        }
    }
}

// The angle and the underline as the font states them, fractions and all,
// as the foundries' own AFM files of these fonts give them.
TEST(AfmContent, FontInfoNumbersAsTheFontStatesThem)
{
    const std::string lm = "/usr/share/texmf/fonts";
    struct row {
        std::string font, afm;
    };
    std::vector<row> rows;
    if (!corpusdir().empty())
        // Not c0419bt_: its AFM gives UnderlineThickness 82, the font 81.
        for (const char* name : {"c0648bt_", "lmr10", "lmsy10"})
            rows.push_back({corpusdir() + "/type1/" + name + ".pfb",
                            corpusdir() + "/type1/" + name + ".afm"});
    // Slanted and italic Latin Modern fonts, where the angle has a fraction.
    for (const char* name : {"lmmi10", "lmro10"})
        if (std::filesystem::exists(lm + "/type1/public/lm/" + name + ".pfb"))
            rows.push_back({lm + "/type1/public/lm/" + name + ".pfb",
                            lm + "/afm/public/lm/" + name + ".afm"});
    if (rows.empty()) GTEST_SKIP() << "neither the corpus nor lmodern is there";
    for (const row& r : rows) {
        SCOPED_TRACE(r.font);
        TempDir dir;
        afmfile ours = makeafm(dir, r.font, "font.pfb");
        afmfile theirs = readafm(readfile(r.afm));
        for (const char* key : {"ItalicAngle", "UnderlinePosition", "UnderlineThickness"}) {
            ASSERT_TRUE(theirs.header.count(key)) << key;
            // Bitstream writes 0.00 for 0; Latin Modern as the font does.
            EXPECT_EQ(std::stod(ours.header[key]), std::stod(theirs.header[key])) << key;
            if (r.afm.find("/lm/") != std::string::npos) {
                EXPECT_EQ(ours.header[key], theirs.header[key]) << key;
            }
        }
    }
}

}  // namespace
