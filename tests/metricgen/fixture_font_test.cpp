// AFM files of small made fonts, where every value is known beforehand.
#include "afmread.h"
#include "run.h"
#include "type1font.h"

#include <gtest/gtest.h>

namespace {

struct made {
    RunResult run;
    afmfile afm;
    bool written = false;
};

made afmof(const t1fontspec& spec)
{
    TempDir dir;
    writefile(dir.file("test.pfa"), t1font(spec));
    RunOptions o;
    o.cwd = dir.path;
    made m;
    m.run = runbin("metricgen", {"test.pfa"}, o);
    m.written = fileexists(dir.file("test.afm"));
    if (m.written) m.afm = readafm(readfile(dir.file("test.afm")));
    return m;
}

// Boxes of the curves, not of their control points, rounded outwards.
TEST(FixtureFont, ExactBoxes)
{
    t1fontspec spec;
    spec.glyphs = {
        // (100,0) .. (100,90) (200,100) .. (200,0): the top is at 71.3
        {"hump", "0 600 hsbw 100 0 rmoveto 0 90 100 10 0 -100 rrcurveto closepath endchar", {65}},
        // (300,0) (300,200) .. (210,150) (200,50) .. (300,0): the left is at 228.7
        {"bulge",
         "0 600 hsbw 300 0 rmoveto 0 200 rlineto -90 -50 -10 -100 100 -50 rrcurveto "
         "closepath endchar",
         {66}},
        {"bar", "20 500 hsbw 0 -50 rmoveto 400 0 rlineto 0 650 rlineto -400 0 rlineto closepath endchar",
         {67}},
        {"blank", "0 250 hsbw endchar", {32}},
        {"third", "0 1750 3 div hsbw endchar", {68}},
    };
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    struct row {
        const char* glyph;
        double width;
        std::vector<long> box;
    };
    const row rows[] = {{"hump", 600, {100, 0, 200, 72}},
                        {"bulge", 600, {228, 0, 300, 200}},
                        {"bar", 500, {20, -50, 420, 600}},
                        {"blank", 250, {0, 0, 0, 0}},
                        {"third", 583, {0, 0, 0, 0}},   // 583.33 in whole units
                        {".notdef", 500, {0, 0, 0, 0}}};
    for (const row& r : rows) {
        EXPECT_EQ(m.afm.chars[r.glyph].width, r.width) << r.glyph;
        EXPECT_EQ(m.afm.chars[r.glyph].box, r.box) << r.glyph;
    }
}

TEST(FixtureFont, OwnEncoding)
{
    t1fontspec spec;
    spec.glyphs = {{"late", "0 300 hsbw endchar", {250}},
                   {"twice", "0 400 hsbw endchar", {200, 65}},
                   {"nocode", "0 500 hsbw endchar", {}},
                   {"first", "0 600 hsbw endchar", {0}}};
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    EXPECT_EQ(m.afm.header["EncodingScheme"], "FontSpecific");
    // Encoded glyphs by code (a glyph under two codes once, at the lower),
    // then the rest.
    EXPECT_EQ(m.afm.order, (std::vector<std::string>{"first", "twice", "late", ".notdef", "nocode"}));
    EXPECT_EQ(m.afm.chars["first"].code, 0);
    EXPECT_EQ(m.afm.chars["twice"].code, 65);
    EXPECT_EQ(m.afm.chars["late"].code, 250);
    EXPECT_EQ(m.afm.chars["nocode"].code, -1);
    EXPECT_EQ(m.afm.header["StartCharMetrics"], "5");
    // Nothing the font does not hold.
    for (const char* key : {"StdHW", "StdVW", "CapHeight", "XHeight", "Ascender", "Descender"})
        EXPECT_FALSE(m.afm.header.count(key)) << key;
}

TEST(FixtureFont, StandardEncodingLigaturesAndStems)
{
    t1fontspec spec;
    spec.standardencoding = true;
    spec.extraprivate = "/StdHW [41] def\n/StdVW [87] def";
    spec.glyphs = {{"f", "0 300 hsbw endchar", {}},
                   {"i", "0 250 hsbw endchar", {}},
                   {"fi", "0 550 hsbw endchar", {}},
                   {"ffl", "0 800 hsbw endchar", {}},   // no "ff" and no "l" to reach it
                   {"H", "0 700 hsbw 0 0 rmoveto 0 680 rlineto 600 0 rlineto closepath endchar", {}}};
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    EXPECT_EQ(m.afm.header["EncodingScheme"], "AdobeStandardEncoding");
    EXPECT_EQ(m.afm.chars["f"].code, 102);
    EXPECT_EQ(m.afm.chars["fi"].code, 174);
    EXPECT_EQ(m.afm.chars["ffl"].code, -1);
    EXPECT_EQ(m.afm.chars["f"].ligs, (std::vector<std::string>{"i fi"}));
    EXPECT_TRUE(m.afm.chars["ffl"].ligs.empty());
    EXPECT_EQ(m.afm.header["StdHW"], "41");
    EXPECT_EQ(m.afm.header["StdVW"], "87");
    EXPECT_EQ(m.afm.header["CapHeight"], "680");
    EXPECT_EQ(m.afm.header["FontName"], "Test-Font");
    EXPECT_EQ(m.afm.header["FullName"], "Test Font");
    EXPECT_EQ(m.afm.header["Notice"], "Made for a test");
    EXPECT_EQ(m.afm.header["FontBBox"], "0 -100 1000 900");
}

// Under StandardEncoding a code goes to the first glyph of its name, and a
// glyph of a name that the encoding lacks has none.
TEST(FixtureFont, StandardEncodingCodes)
{
    t1fontspec spec;
    spec.standardencoding = true;
    spec.glyphs = {{"dotlessi", "0 245 hsbw endchar", {}},
                   {"A", "0 100 hsbw endchar", {}},
                   {"quotesingle", "0 169 hsbw endchar", {}},
                   {"A", "0 500 hsbw endchar", {}},
                   {"Aacute", "0 600 hsbw endchar", {}},
                   {"B", "0 66 hsbw endchar", {}}};
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    std::vector<std::string> lines;
    for (const std::string& line : m.afm.lines)
        if (line.rfind("C ", 0) == 0) lines.push_back(line.substr(0, line.find(" ; B")));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "C 65 ; WX 100 ; N A", "C 66 ; WX 66 ; N B",
                         "C 169 ; WX 169 ; N quotesingle", "C 245 ; WX 245 ; N dotlessi",
                         "C -1 ; WX 500 ; N .notdef", "C -1 ; WX 500 ; N A",
                         "C -1 ; WX 600 ; N Aacute"}));
}

// ItalicAngle, UnderlinePosition and UnderlineThickness as the font writes
// them: a fraction stays (FreeType would keep the whole part alone), a
// needless ".0" goes, and the last definition of the key counts.
TEST(FixtureFont, FontInfoNumbers)
{
    struct row {
        const char* fontinfo;   // after the defaults 0, -100 and 50
        const char* angle;
        const char* position;
        const char* thickness;
    };
    const row rows[] = {
        {"", "0", "-100", "50"},
        {"/ItalicAngle -9.5 def", "-9.5", "-100", "50"},
        {"/ItalicAngle -14.04 def /UnderlinePosition -132.5 def /UnderlineThickness 40.25 def",
         "-14.04", "-132.5", "40.25"},
        {"/ItalicAngle -12.0 def\n/UnderlineThickness +61 def", "-12", "-100", "61"},
        {"/ItalicAngle -0.0 def", "0", "-100", "50"},
        // Another key that begins alike is not the angle.
        {"/ItalicAngleX -7.5 def", "0", "-100", "50"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fontinfo);
        t1fontspec spec;
        spec.extrafontinfo = r.fontinfo;
        spec.glyphs = {{"A", "0 500 hsbw endchar", {65}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.header["ItalicAngle"], r.angle);
        EXPECT_EQ(m.afm.header["UnderlinePosition"], r.position);
        EXPECT_EQ(m.afm.header["UnderlineThickness"], r.thickness);
    }
}

// A glyph program that calls a subroutine the font lacks: the AFM file is
// not written, and the font is still removed.
TEST(FixtureFont, DamagedGlyphProgram)
{
    t1fontspec spec;
    spec.glyphs = {{"A", "0 500 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar", {65}},
                   {"B", "0 500 hsbw 7 callsubr endchar", {66}}};
    made m = afmof(spec);
    EXPECT_EQ(m.run.status, 0);
    EXPECT_EQ(m.run.out,
              "Loading test.pfa ... finished\nProcessing ... failed (Error: 2)\n"
              "Removing font 0 ... finished\n");
    EXPECT_FALSE(m.written);
}

// An accented glyph made of two others (seac): the accent moves by
// (500 - 100, -100), its displacement less its side bearing.
TEST(FixtureFont, AccentedGlyph)
{
    t1fontspec spec;
    spec.standardencoding = true;
    spec.glyphs = {
        {"A", "0 600 hsbw 0 0 rmoveto 550 0 rlineto 0 700 rlineto closepath endchar", {}},
        {"acute", "100 300 hsbw 0 750 rmoveto 100 100 rlineto 0 -100 rlineto closepath endchar", {}},
        {"Aacute", "0 600 hsbw 100 500 -100 65 194 seac", {}}};
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    EXPECT_EQ(m.afm.chars["acute"].box, (std::vector<long>{100, 750, 200, 850}));
    EXPECT_EQ(m.afm.chars["Aacute"].box, (std::vector<long>{0, 0, 600, 750}));
    EXPECT_EQ(m.afm.chars["Aacute"].width, 600);
}

// Subroutines that call each other ten times over, eight deep: a glyph
// program that would run for ages is taken for a damaged one.
TEST(FixtureFont, RunawaySubroutines)
{
    t1fontspec spec;
    spec.subrs.clear();
    for (int k = 1; k < 8; ++k) {
        std::string calls;
        for (int i = 0; i < 10; ++i) calls += std::to_string(k) + " callsubr ";
        spec.subrs.push_back(calls + "return");
    }
    spec.subrs.push_back("return");
    spec.glyphs = {{"A", "0 500 hsbw 0 callsubr endchar", {65}}};
    made m = afmof(spec);
    EXPECT_EQ(m.run.out,
              "Loading test.pfa ... finished\nProcessing ... failed (Error: 2)\n"
              "Removing font 0 ... finished\n");
    EXPECT_FALSE(m.written);
}

}  // namespace
