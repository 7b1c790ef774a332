// SPDX-License-Identifier: GPL-2.0-or-later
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

// The two other encodings FreeType knows by name: ISO Latin-1 puts Agrave
// at 192 and onesuperior at 185; the expert encoding dollaroldstyle at 36
// and onesuperior at 201.
TEST(FixtureFont, NamedEncodings)
{
    struct row {
        const char* encoding;
        std::vector<std::string> lines;
    };
    const row rows[] = {
        {"ISOLatin1Encoding",
         {"C 65 ; WX 600 ; N A", "C 185 ; WX 400 ; N onesuperior", "C 192 ; WX 300 ; N Agrave",
          "C -1 ; WX 500 ; N .notdef", "C -1 ; WX 500 ; N dollaroldstyle"}},
        {"ExpertEncoding",
         {"C 36 ; WX 500 ; N dollaroldstyle", "C 201 ; WX 400 ; N onesuperior",
          "C -1 ; WX 500 ; N .notdef", "C -1 ; WX 600 ; N A", "C -1 ; WX 300 ; N Agrave"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.encoding);
        t1fontspec spec;
        spec.namedencoding = r.encoding;
        spec.glyphs = {{"A", "0 600 hsbw endchar", {}},
                       {"Agrave", "0 300 hsbw endchar", {}},
                       {"dollaroldstyle", "0 500 hsbw endchar", {}},
                       {"onesuperior", "0 400 hsbw endchar", {}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.header["EncodingScheme"], "FontSpecific");
        std::vector<std::string> lines;
        for (const std::string& line : m.afm.lines)
            if (line.rfind("C ", 0) == 0) lines.push_back(line.substr(0, line.find(" ; B")));
        EXPECT_EQ(lines, r.lines);
    }
}

// Under StandardEncoding a code goes to the first glyph of its name, and a
// glyph of a name that the encoding lacks has none. A name given twice
// stands for its first glyph alone: the second A is left out.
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
                         "C -1 ; WX 500 ; N .notdef", "C -1 ; WX 600 ; N Aacute"}));
    EXPECT_EQ(m.afm.header["StartCharMetrics"], "6");
}

// A name given twice in a font's own encoding: the first glyph of the name
// takes the code and stands for both, even when the second is damaged.
TEST(FixtureFont, GlyphNameGivenTwice)
{
    t1fontspec spec;
    spec.glyphs = {{"A", "0 400 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar", {65}},
                   {"B", "0 300 hsbw endchar", {66}},
                   {"A", "0 900 hsbw 99 callsubr endchar", {}}};
    made m = afmof(spec);
    ASSERT_TRUE(m.written) << m.run.out;
    std::vector<std::string> lines;
    for (const std::string& line : m.afm.lines)
        if (line.rfind("C ", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"C 65 ; WX 400 ; N A ; B 0 0 100 100 ;",
                                               "C 66 ; WX 300 ; N B ; B 0 0 0 0 ;",
                                               "C -1 ; WX 500 ; N .notdef ; B 0 0 0 0 ;"}));
    EXPECT_EQ(m.afm.header["StartCharMetrics"], "3");
}

// Every number of the AFM file in thousandths of the em, through the
// FontMatrix. The font: FontBBox 0 -400 2048 1800, UnderlinePosition
// -132.5 and UnderlineThickness 50; H with the width 1024 and the outline
// 100 to 1100 by -155 to 620; K, which FreeType's loader draws, with the
// width 612 and the outline 10 to 410 by 0 to 600; StdHW 41 and StdVW 87.
TEST(FixtureFont, FontMatrixScales)
{
    struct row {
        const char* matrix;
        long width;
        std::vector<long> box;
        const char* bbox;
        const char* position;
        const char* thickness;
        const char* stems;   // StdHW and StdVW
        long kwidth;
        std::vector<long> kbox;   // none: not checked
    };
    const row rows[] = {
        // The usual em of 1000, however the matrix is written: as it stands.
        {"[0.001 0 0 0.001 0 0]", 1024, {100, -155, 1100, 620}, "0 -400 2048 1800", "-132.5",
         "50", "41 87", 612, {10, 0, 410, 600}},
        {"[.001 0 0 .001 0 0]", 1024, {100, -155, 1100, 620}, "0 -400 2048 1800", "-132.5", "50",
         "41 87", 612, {10, 0, 410, 600}},
        // An em of 2048, each number times 1000/2048: width 500; box 48.8
        // (down to 48), -75.7 (-76), 537.1 (up to 538), 302.7 (303);
        // FontBBox 0, -195.3 (-196), 1000, 878.9 (879); underline -64.7
        // and 24.4, rounded to -65 and 24; stems 20.02 and 42.48, to 20
        // and 42; K 298.8 (299) wide, 4.9 (4) to 200.2 (201) by 0 to
        // 293.0 (293).
        {"[0.00048828125 0 0 0.00048828125 0 0]", 500, {48, -76, 538, 303}, "0 -196 1000 879",
         "-65", "24", "20 42", 299, {4, 0, 201, 293}},
        // An em of 775, times 1.29032: width 1321.3 (1321); box 129.0
        // (129), -155 and 620 to exactly -200 and 800, 1419.4 (1420);
        // FontBBox 0, -516.1 (-517), 2642.6 (2643), 2322.6 (2323);
        // underline -171.0 (-171) and 64.5 (65); stems 52.9 (53), 112.3
        // (112); K 789.7 (790) wide, 12.9 (12) to 529.0 (530) by 0 to
        // 774.2 (775).
        {"[0.00129032 0 0 0.00129032 0 0]", 1321, {129, -200, 1420, 800}, "0 -517 2643 2323",
         "-171", "65", "53 112", 790, {12, 0, 530, 775}},
        // Across by 0.5, up by 2 (times 1000), the slant left out: width
        // 512; box 50, -310, 550, 1240; FontBBox 0 -800 1024 3600;
        // underline -265 and 100; stems 82 and 43.5 (44). K is 306 wide;
        // its box comes through FreeType's loader, which slants and rounds
        // the outline, that slant undone: to a unit, not checked.
        {"[0.0005 0 0.0003 0.002 0 0]", 512, {50, -310, 550, 1240}, "0 -800 1024 3600", "-265",
         "100", "82 44", 306, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.matrix);
        t1fontspec spec;
        spec.fontmatrix = r.matrix;
        spec.fontbbox = "{0 -400 2048 1800}";
        spec.extrafontinfo = "/UnderlinePosition -132.5 def";
        spec.extraprivate = "/StdHW [41] def\n/StdVW [87] def";
        spec.glyphs = {{"H",
                        "0 1024 hsbw 100 -155 rmoveto 1000 0 rlineto 0 775 rlineto -1000 0 rlineto "
                        "closepath endchar",
                        {72}},
                       {"K", "10 612 hsbw 0 0 rmoveto 100 200 300 400 rlineto endchar", {75}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.chars["H"].width, r.width);
        EXPECT_EQ(m.afm.chars["H"].box, r.box);
        EXPECT_EQ(m.afm.header["CapHeight"], std::to_string(r.box[3]));
        EXPECT_EQ(m.afm.header["FontBBox"], r.bbox);
        EXPECT_EQ(m.afm.header["UnderlinePosition"], r.position);
        EXPECT_EQ(m.afm.header["UnderlineThickness"], r.thickness);
        EXPECT_EQ(m.afm.header["StdHW"] + " " + m.afm.header["StdVW"], r.stems);
        EXPECT_EQ(m.afm.chars["K"].width, r.kwidth);
        if (!r.kbox.empty()) {
            EXPECT_EQ(m.afm.chars["K"].box, r.kbox);
        }
    }
}

// The strings of FontInfo as PostScript reads them, escapes decoded, on
// one line.
TEST(FixtureFont, FontInfoStringEscapes)
{
    struct row {
        const char* written;
        const char* notice;
    };
    const row rows[] = {
        {"\\050URW\\051 \\(c\\) 1999", "(URW) (c) 1999"},
        {"one\\ntwo\\rthree\\tfour", "one two three\tfour"},
        {"b\\bf\\f", "b\bf\f"},
        {"back\\\\slash", "back\\slash"},
        // One to three octal digits: \101 is A, then the digit 2; \60 is 0.
        {"\\1012 \\60", "A2 0"},
        // A backslash before a line end leaves both out.
        {"con\\\ntin\\\r\nued", "continued"},
        // A line end in the string is one blank, CR LF too.
        {"two\r\nlines", "two lines"},
        // Any other character after a backslash stands for itself.
        {"\\q", "q"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.written);
        t1fontspec spec;
        spec.notice = r.written;
        spec.glyphs = {{"A", "0 500 hsbw endchar", {65}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.header["Notice"], r.notice);
    }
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
    EXPECT_EQ(m.run.status, 2);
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

// The subroutines of the glyph program tests: 0 to 2 carry out flex and
// 4 hint replacement as in every Type 1 font; 5 holds hints alone; 7 takes
// two results of an other subroutine. Subroutine 3 draws a line here, which
// no real font's does: a hint replacement that called it instead of the
// hint subroutine would show.
const std::vector<std::string> programsubrs = {
    "3 0 callothersubr pop pop setcurrentpoint return",
    "0 1 callothersubr return",
    "0 2 callothersubr return",
    "0 300 rlineto return",
    "1 3 callothersubr pop callsubr return",
    "10 20 hstem 30 40 vstem return",
    "return",
    "pop pop rmoveto return",
    "0 100 rlineto"};

struct programcase {
    const char* what;
    const char* program;
    long width;
    std::vector<long> box;
};

// Every path of the glyph program reader, each box worked out from the
// outline by hand. Points are kept as FreeType's loader keeps them: in
// fixed point with 16 bits of fraction, and in the end cut to whole units
// toward minus infinity (after a rounding to 1/64 unit); a width is
// rounded, half a unit away from zero. Whole numbers stay exact up to 32
// bits, where 32-bit fixed point would wrap around past 32767.
const programcase programcases[] = {
    // From (100,100) the flex reference point (200,10), which is no point of
    // the outline, then the curves (100,100) (140,100) (160,40) (200,40)
    // and (200,40) (240,40) (260,100) (300,100), both straight on in x and
    // y; setcurrentpoint leaves (300,100), then (300,200) and (100,200).
    {"flex",
     "0 600 hsbw 100 100 rmoveto 1 callsubr 100 -90 rmoveto 2 callsubr -60 90 rmoveto "
     "2 callsubr 20 -60 rmoveto 2 callsubr 40 0 rmoveto 2 callsubr 40 0 rmoveto 2 callsubr "
     "20 60 rmoveto 2 callsubr 40 0 rmoveto 2 callsubr 50 300 100 0 callsubr "
     "0 100 rlineto -200 0 rlineto closepath endchar",
     600,
     {100, 40, 300, 200}},
    // The square (0,0) (100,0) (100,100) (0,100); the pop gives back 5, so
    // hint subroutine 5 runs, not subroutine 3 with its line.
    {"hint replacement",
     "0 500 hsbw 0 0 rmoveto 100 0 rlineto 5 1 3 callothersubr pop callsubr "
     "0 100 rlineto -100 0 rlineto closepath endchar",
     500,
     {0, 0, 100, 100}},
    {"hint replacement by subroutine 4",
     "0 500 hsbw 0 0 rmoveto 100 0 rlineto 5 4 callsubr 0 100 rlineto -100 0 rlineto "
     "closepath endchar",
     500,
     {0, 0, 100, 100}},
    // Other subroutine 99 is unknown: its operands come back by the pops,
    // the last first, leaving 300 200 100; rmoveto takes the top two, to
    // (200,100), then (300,100) and (300,150).
    {"unknown other subroutine",
     "0 500 hsbw 300 100 200 3 99 callothersubr pop pop rmoveto 100 0 rlineto 0 50 rlineto "
     "closepath endchar",
     500,
     {200, 100, 300, 150}},
    // The pops in subroutine 7 still get the operands 20 and 10: (20,10)
    // and (120,10).
    {"unknown other subroutine, popped in a subroutine",
     "0 500 hsbw 10 20 2 99 callothersubr 7 callsubr 100 0 rlineto endchar",
     500,
     {20, 10, 120, 10}},
    // Side bearing (50,20), width 600: (50,20) (150,20) (150,120).
    {"sbw", "50 20 600 0 sbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar", 600,
     {50, 20, 150, 120}},
    // (0,0) (100,0), then from (300,300) to (300,400).
    {"setcurrentpoint",
     "0 500 hsbw 0 0 rmoveto 100 0 rlineto 300 300 setcurrentpoint 0 100 rlineto closepath "
     "endchar",
     500,
     {0, 0, 300, 400}},
    // 583333 / 1000 = 583.333, 100000 / 1000 = 100, -250000 / 1000 = -250:
    // (0,0) (100,0) (100,-250).
    {"div of large operands",
     "0 583333 1000 div hsbw 0 0 rmoveto 100000 1000 div 0 rlineto 0 -250000 1000 div "
     "rlineto closepath endchar",
     583,
     {0, -250, 100, 0}},
    // (0,0) (-2.5,0) (-2.5,2.5): x -2.5 is -3 in whole units, y 2.5 is 2.
    {"div to halves", "0 500 hsbw 0 0 rmoveto -5 2 div 0 rlineto 0 5 2 div rlineto endchar",
     500, {-3, 0, 0, 2}},
    // Three moves by 1/3, 21845/65536 each, reach 65535/65536, which is 1
    // at 1/64 units: (1,1) (11,11).
    {"div to thirds",
     "0 500 hsbw 1 3 div 1 3 div rmoveto 1 3 div 1 3 div rmoveto 1 3 div 1 3 div rmoveto "
     "10 10 rlineto endchar",
     500,
     {1, 1, 11, 11}},
    // 100000 / 2 = 50000: (0,0) (50000,0) (50000,-40000).
    {"div to past 32767",
     "0 500 hsbw 0 0 rmoveto 100000 2 div 0 rlineto 0 -40000 rlineto closepath endchar", 500,
     {0, -40000, 50000, 0}},
    // (0,0) (100,0) (100,50000) and back: numbers of five bytes.
    {"lines past 32767",
     "0 40000 hsbw 0 0 rmoveto 100 0 rlineto 0 50000 rlineto -100 -50000 rlineto closepath "
     "endchar",
     40000,
     {0, 0, 100, 50000}},
    // Sums past 32767: (0,0) (30000,0) (60000,0) (60000,10).
    {"points past 32767",
     "0 500 hsbw 0 0 rmoveto 30000 0 rlineto 30000 0 rlineto 0 10 rlineto endchar", 500,
     {0, 0, 60000, 10}},
    // (229,0), control points (231,-600) (231,49422), end (231,-499): y(t)
    // = -1800 t s^2 + 148266 t^2 s - 499 t^3 (s = 1 - t) tops at t =
    // 0.66645 with 21684.2, up to 21685; its bottom is the end, -499.
    {"curve past 32767", "0 500 hsbw 229 0 rmoveto 2 -600 0 50022 0 -49921 rrcurveto endchar",
     500, {229, -499, 231, 21685}},
    {"width 1751/3", "0 1751 3 div hsbw endchar", 584, {0, 0, 0, 0}},
    {"width -1001/2", "0 -1001 2 div hsbw endchar", -501, {0, 0, 0, 0}},
    // A program that breaks off, even inside a number, has ended there:
    // (0,0) (100,0) (100,100).
    {"cut off in a five-byte number",
     "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto #255 #0", 500, {0, 0, 100, 100}},
    {"cut off in a two-byte number", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto #248",
     500, {0, 0, 100, 100}},
    {"no endchar", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto", 500, {0, 0, 100, 100}},
    // A subroutine without return ends as if it had one: (0,0) (100,0)
    // (100,100).
    {"subroutine without return", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 8 callsubr endchar",
     500, {0, 0, 100, 100}},
    // More operands than rlineto takes: FreeType's loader draws a line for
    // each pair, to (10,20) and (40,60).
    {"two lines by one rlineto", "0 500 hsbw 0 0 rmoveto 10 20 30 40 rlineto endchar", 500,
     {0, 0, 40, 60}},
    // Hints and dot sections draw nothing: (0,0) (100,0) (100,100).
    {"hints and dot sections",
     "0 500 hsbw 10 20 hstem 30 40 vstem dotsection 0 0 rmoveto 100 0 rlineto "
     "1 2 3 4 5 6 hstem3 1 2 3 4 5 6 vstem3 0 100 rlineto dotsection endchar",
     500,
     {0, 0, 100, 100}},
    // Operator 15 means nothing in a Type 1 font; FreeType's loader passes
    // over it: (0,0) (100,0) (100,100).
    {"an unknown operator", "0 500 hsbw 0 0 rmoveto 100 0 rlineto #15 0 100 rlineto endchar",
     500, {0, 0, 100, 100}},
    // A line before any move starts at the origin, not at the side bearing
    // (10,20): (0,0) to (10,-80).
    {"line before any move", "10 20 500 0 sbw 0 -100 rlineto endchar", 500, {0, -80, 10, 0}},
    // (0,0), a curve by (0,100) (50,50) (150,50) and one by (200,50)
    // (250,50) (250,-50); both keep between their ends.
    {"vhcurveto and hvcurveto",
     "0 500 hsbw 0 0 rmoveto 0 100 50 50 vhcurveto 50 50 0 -100 hvcurveto closepath endchar",
     500,
     {0, -50, 250, 50}},
};

TEST(FixtureFont, GlyphPrograms)
{
    for (const programcase& c : programcases) {
        SCOPED_TRACE(c.what);
        t1fontspec spec;
        spec.subrs = programsubrs;
        spec.glyphs = {{"g", c.program, {65}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.chars["g"].width, c.width);
        EXPECT_EQ(m.afm.chars["g"].box, c.box);
    }
}

// Accented characters (seac) over A (side bearing 40) and two accents:
// acute, side bearing 100, points (100,750) (200,850) (200,750); grave,
// side bearings (7,5), points (7,755) (107,855) (107,755). The base stays
// where it stands alone, 40 to 590 by 0 to 700; the accent moves by the
// accented character's own side bearing plus adx less asb, and by ady.
// The width is the accented character's own.
TEST(FixtureFont, AccentedCharacters)
{
    const programcase cases[] = {
        // acute moved by (30 + 500 - 100, -100): 530 to 630 by 650 to 750.
        {"accent side bearing as asb", "30 650 hsbw 100 500 -100 65 194 seac", 650,
         {40, 0, 630, 750}},
        // moved by (30 + 500 - 20, -100): 610 to 710.
        {"asb of its own", "30 650 hsbw 20 500 -100 65 194 seac", 650, {40, 0, 710, 750}},
        // grave moved by (400,-100): 407 to 507 by 655 to 755.
        {"accent with sbw", "0 650 hsbw 100 500 -100 65 193 seac", 650, {40, 0, 590, 755}},
        // The y side bearing 13 moves neither: acute at 511 to 611.
        {"accented character with sbw", "11 13 650 0 sbw 100 500 -100 65 194 seac", 650,
         {40, 0, 611, 750}},
        // Code 1 is unused in StandardEncoding: .notdef, which draws nothing.
        {"accent of an unused code", "0 600 hsbw 100 500 -100 65 1 seac", 600, {40, 0, 590, 700}},
        // Nothing after seac is drawn.
        {"more after seac", "0 600 hsbw 100 500 -100 65 194 seac 0 0 rmoveto 900 900 rlineto",
         600, {40, 0, 600, 750}},
        // adx 500.5 moves acute by 400.5: 500.5 to 600.5 is 500 to 600.
        {"adx with a fraction", "0 600 hsbw 100 1001 2 div -100 65 194 seac", 600,
         {40, 0, 600, 750}},
    };
    for (const programcase& c : cases) {
        SCOPED_TRACE(c.what);
        t1fontspec spec;
        spec.standardencoding = true;
        spec.glyphs = {
            {"A", "40 600 hsbw 0 0 rmoveto 550 0 rlineto 0 700 rlineto closepath endchar", {}},
            {"acute", "100 300 hsbw 0 750 rmoveto 100 100 rlineto 0 -100 rlineto closepath endchar",
             {}},
            {"grave", "7 5 300 0 sbw 0 750 rmoveto 100 100 rlineto 0 -100 rlineto closepath endchar",
             {}},
            {"Aacute", c.program, {}}};
        made m = afmof(spec);
        ASSERT_TRUE(m.written) << m.run.out;
        EXPECT_EQ(m.afm.chars["Aacute"].width, c.width);
        EXPECT_EQ(m.afm.chars["Aacute"].box, c.box);
    }
}

// Glyph programs that FreeType's loader refuses as well: the AFM file is
// not written.
TEST(FixtureFont, RefusedGlyphPrograms)
{
    struct row {
        const char* what;
        std::vector<t1glyph> glyphs;
        bool standard;
    };
    const std::string square = "0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath";
    const t1glyph base = {"A", "0 600 hsbw " + square + " endchar", {}};
    const row rows[] = {
        {"negative subroutine number", {{"g", "0 500 hsbw -1 callsubr endchar", {65}}}, false},
        {"subroutine number past the last", {{"g", "0 500 hsbw 99 callsubr endchar", {65}}},
         false},
        {"subroutine number with a fraction", {{"g", "0 500 hsbw 5 2 div callsubr endchar", {65}}},
         false},
        {"more pops than results",
         {{"g", "0 500 hsbw 10 20 2 99 callothersubr pop pop pop endchar", {65}}}, false},
        {"a pop after another operator",
         {{"g", "0 500 hsbw 10 20 2 99 callothersubr pop 0 0 rmoveto pop endchar", {65}}}, false},
        {"hstem3 with two operands",
         {{"g", "0 500 hsbw 1 2 hstem3 0 0 rmoveto 100 0 rlineto endchar", {65}}}, false},
        {"flex end without a flex",
         {{"g", "0 500 hsbw 50 300 100 0 callsubr endchar", {65}}}, false},
        {"accent missing", {base, {"Adieresis", "0 600 hsbw 0 500 0 65 200 seac", {}}}, true},
        {"seac within seac",
         {base, {"acute", "0 300 hsbw 0 0 0 65 65 seac", {}},
          {"Aacute", "0 600 hsbw 0 500 0 65 194 seac", {}}},
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        t1fontspec spec;
        spec.subrs = programsubrs;
        spec.standardencoding = r.standard;
        spec.glyphs = r.glyphs;
        made m = afmof(spec);
        EXPECT_EQ(m.run.out,
                  "Loading test.pfa ... finished\nProcessing ... failed (Error: 2)\n"
                  "Removing font 0 ... finished\n");
        EXPECT_FALSE(m.written);
    }
}

}  // namespace
