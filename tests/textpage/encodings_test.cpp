// SPDX-License-Identifier: GPL-2.0-or-later
// Units other than TeX's, fonts told apart by name with their encodings,
// the default output of T1 fonts, and the UTF-8 output (-U).
#include "fonts.h"

#include <algorithm>

namespace {

// The widest page for -w132 with cells 100 units wide.
constexpr int32_t WIDE132 = 13200;

// "a", then 6000 units down and one cell back, "b": one line or two,
// depending on what a line's height is in the file's unit.
std::string unitdoc(int32_t num, int32_t den, int32_t down = 6000)
{
    Dvi d;
    d.pre(2, " units", 1000, num, den);
    d.bop(1).text("a").down(down).right(-100).text("b").eop();
    return enddvi(d);
}

TEST(TextpageUnits, ThresholdsFollowTheFileUnit)
{
    check({
        // TeX's unit: 6000 is far less than half a line.
        {"TeX's num/den", unitdoc(25400000, 473628672), {}, "ab\n"},
        // groff's unit: a line is 5493 units high, so 6000 is a new line.
        {"groff's num/den", unitdoc(254000, 57816), {}, "a\nb\n"},
        {"groff's unit, a line apart", unitdoc(254000, 57816, 5493), {}, "ab\n"},
        {"groff's unit, past a line", unitdoc(254000, 57816, 5494), {}, "a\nb\n"},
        {"groff's unit, two lines apart", unitdoc(254000, 57816, 2 * 5493), {}, "a\n\nb\n"},
        // A tenth of TeX's unit makes every threshold ten times larger.
        {"a larger unit", unitdoc(2540000, 473628672, 600000), {}, "ab\n"},
        {"num 0: unscaled", unitdoc(0, 57816), {}, "ab\n"},
        {"den 0: unscaled", unitdoc(254000, 0), {}, "ab\n"},
        {"negative num: unscaled", unitdoc(-254000, 57816), {}, "ab\n"},
        {"huge thresholds: unscaled", unitdoc(1, 2147483647, 600000), {}, "a\nb\n"},
        {"thresholds below 1: unscaled", unitdoc(2147483647, 1), {}, "ab\n"},
    });
}

// In a unit so fine that a line is 1 unit high, every character could be
// a line of its own: a page holds at most 9545 lines (as many as TeX's unit
// leaves room for), the characters beyond them go onto the nearest one; a
// rule gets as many rows at most.
TEST(TextpageUnits, LinesOfAPageAreBounded)
{
    Dvi d;
    d.pre(2, " fine", 1000, 25400000, 1053);
    d.bop(1);
    for (int i = 0; i < 100000; ++i) d.text("a").right(-100, 1).down(2, 1);
    d.eop();
    RunResult r = render(enddvi(d), {}, {.timeout = 30});
    EXPECT_EQ(r.status, 0) << r.err;
    // 9544 lines of one "a"; on the last, 152 of them and the overflow mark.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'a'), 9544 + 152);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '@'), 1);
    EXPECT_LT(r.maxrss, 200L << 20);

    // A rule as high as can be: 2^31 rows without the bound.
    Dvi tall;
    tall.pre(2, " fine", 1000, 25400000, 1053);
    tall.bop(1).putrule(0x7fffffff, 100).eop();
    r = render(enddvi(tall), {}, {.timeout = 30});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '|'), 9545);
}

TEST(TextpageEncodings, DefaultOutputOfT1Fonts)
{
    // T1: ff fi fl ffi ffl, quotes, dashes, guillemets, then letters of set1.
    auto t1 = codes({27, 28, 29, 30, 31, ' ', 16, 17, 18, 21, 22, 19, 20, 14, 15, ' ', 233, 197, 255,
                     230, 247, 248, 170, 254, 223, 159});
    const std::string t1text = "fffiflffiffl \"\"\"-_<<>><> eAssaeoeolthSS#\n";
    check({
        {"ecrm1000", infont("ecrm1000", t1), {}, t1text},
        {"ec-lmr10 (Latin Modern)", infont("ec-lmr10", t1), {}, t1text},
        {"ec-qplr (TeX Gyre)", infont("ec-qplr", t1), {}, t1text},
        {"sfrm1000 (cm-super)", infont("sfrm1000", t1), {}, t1text},
        {"ua1r8t (PostScript)", infont("ua1r8t", t1), {}, t1text},
        {"T1 accents as TeX's text layout prints them", infont("ecrm1000", codes({4, 'a', 2, 3, 5, 10, 0})), {},
         "\"a^\"\"_\n"},
        {"put in a T1 font", infont("ecrm1000", [](Dvi& d) { d.putn(1, 28).right(200).putn(1, 233); }), {},
         "fie\n"},
        {"-s: national letters", infont("ecrm1000", codes({229, 228, 246, 197, 196, 214, 248, 216})), {"-s"},
         "}{|][\\|\\\n"},
        {"TS1 (tcrm1000)", infont("tcrm1000", codes({36, 169, 177, 14, 61})), {}, "$(C)+-#-\n"},
        {"TS1 (ua1r8c)", infont("ua1r8c", codes({169})), {}, "(C)\n"},
        // Names that are not T1 keep TeX's text layout.
        {"cmr10", infont("cmr10", t1), {}, "oeoAEOEO ijffiffl ##########\n"},
        {"rm-lmr10", infont("rm-lmr10", codes({27, 14})), {}, "oeffi\n"},
        {"sfrm (no digits)", infont("sfrm", codes({27})), {}, "oe\n"},
        {"sfx10 (too few letters)", infont("sfx10", codes({27})), {}, "oe\n"},
        {"cmsy10 keeps the symbol table", infont("cmsy10", codes({0, 2})), {}, "-x\n"},
    });
}

// TeX's accents: the accent glyph, a step back, the letter.
std::function<void(Dvi&)> accented(uint32_t accent, char letter)
{
    return [=](Dvi& d) { d.setc(accent).right(-100).text(std::string(1, letter)).text("x"); };
}

TEST(TextpageUtf8, EachEncodingFamily)
{
    check({
        {"OT1: Greek, ligatures, dotless i, quotes", infont("cmr10", codes({0, 10, 14, 16, 92, 'a', 34, 123, 124, 60})),
         {"-U"}, u8(U"ΓΩffiı“a”–—¡\n")},
        {"OT1 typewriter", infont("cmtt10", codes({32, 60, 92, 123, 13})), {"-U"}, u8(U"␣<\\{'\n")},
        {"rm-lmtt10 is typewriter", infont("rm-lmtt10", codes({92})), {"-U"}, "\\\n"},
        {"an unknown name is OT1", infont("yfrak", codes({25, 128})), {"-U"}, u8(U"ß\uFFFD\n")},
        {"T1", infont("ecrm1000", codes({27, 19, 233, 197, 255, 223, 24, 23, 'x'})), {"-U"}, u8(U"ff«éÅßSS0x\n")},
        {"TS1", infont("tcrm1000", codes({36, 169, 191, 14})), {"-U"}, u8(U"$©€\uFFFD\n")},
        {"OML", infont("cmmi10", codes({11, 12, 58, 255})), {"-U"}, u8(U"αβ.\uFFFD\n")},
        {"OMS", infont("cmsy10", codes({0, 2, 15, 102})), {"-U"}, u8(U"−×•{\n")},
        {"OMS by Latin Modern's name", infont("lmsy10", codes({0})), {"-U"}, u8(U"−\n")},
        {"OMX", infont("cmex10", codes({0, 80})), {"-U"}, u8(U"(∑\n")},
        {"QX", infont("qx-lmr10", codes({0x8a})), {"-U"}, u8(U"Ł\n")},
        {"CS", infont("cs-lmr10", codes({185})), {"-U"}, u8(U"š\n")},
        {"L7X", infont("l7x-lmr10", codes({224})), {"-U"}, u8(U"ą\n")},
        {"T5", infont("t5-lmr10", codes({236})), {"-U"}, u8(U"ơ\n")},
        {"TeXnANSI", infont("texnansi-lmr10", codes({154, 1})), {"-U"}, u8(U"š€\n")},
        {"a symbol font by its name alone", infont("xsyz", codes({2})), {"-U"}, "x\n"},
        {"codes above 255 have no value", infont("ecrm1000", codes({0x1ff})), {"-U"}, u8(U"\uFFFD\n")},
        {"put2 through the same table", infont("ecrm1000", [](Dvi& d) { d.putn(2, 233).text("x"); }), {"-U"},
         u8(U"éx\n")},
        {"-s makes no difference", infont("ecrm1000", codes({228})), {"-U", "-s"}, u8(U"ä\n")},
    });
}

TEST(TextpageUtf8, AccentsComposeWithTheirLetters)
{
    check({
        {"OT1 dieresis on a", cellfont("cmr10", accented(127, 'a')), {"-U"}, u8(U"äx\n")},
        {"OT1 acute on e", cellfont("cmr10", accented(19, 'e')), {"-U"}, u8(U"éx\n")},
        {"OT1 caron on z", cellfont("cmr10", accented(20, 'z')), {"-U"}, u8(U"žx\n")},
        {"OT1 acute on dotless i", cellfont("cmr10", [](Dvi& d) { d.setc(19).right(-100).setc(16); }), {"-U"},
         u8(U"í\n")},
        {"T1 ring on A", cellfont("ecrm1000", accented(6, 'A')), {"-U"}, u8(U"Åx\n")},
        {"no precomposed form: combining mark", cellfont("ecrm1000", accented(12, 'x')), {"-U"}, u8(U"x\u0328x\n")},
        {"beside the letter, not over it", cellfont("cmr10", [](Dvi& d) { d.setc(127).text("ax"); }), {"-U"},
         u8(U"¨ax\n")},
        {"two columns away: no composition", cellfont("cmr10", [](Dvi& d) { d.setc(127).right(100).text("a"); }),
         {"-U"}, u8(U"¨ a\n")},
        {"an accent alone", cellfont("cmr10", codes({127})), {"-U"}, u8(U"¨\n")},
        {"not a letter", cellfont("cmr10", accented(127, '1')), {"-U"}, u8(U"¨1x\n")},
        {"at column -50", cellfont("cmr10", [](Dvi& d) {
             d.text("q").push().down(LINEGAP + 1).right(-20000).setc(127).right(-100).text("o").pop();
         }), {"-U"}, std::string(50, ' ') + "q\n" + u8(U"ö\n")},
        {"at column 151", cellfont("cmr10", [](Dvi& d) {
             d.text("q").right(15000).setc(127).right(-100).text("o");
         }, WIDE132), {"-U", "-w132"}, "q" + std::string(130, ' ') + "*\n *" + std::string(20, ' ') + u8(U"ö\n")},
        {"default output unchanged", cellfont("cmr10", accented(127, 'a')), {}, "\"ax\n"},
    });
}

// Japanese fonts: upTeX's take Unicode, pTeX's JIS codes.
TEST(TextpageUtf8, JapaneseAndWideCharacters)
{
    auto wide = [](uint32_t c) { return [c](Dvi& d) { d.setc(c).text("x"); }; };
    std::string x78(78, 'x');
    check({
        {"upTeX: Unicode in set2", infont("upjisr-h", wide(0x3042)), {"-U"}, u8(U"あx\n")},
        {"upTeX: set3 beyond the BMP", infont("upjisr-h", wide(0x20b9f)), {"-U"}, u8(U"𠮟x\n")},
        {"upTeX: a surrogate has no value", infont("upjisr-h", wide(0xd800)), {"-U"}, u8(U"\uFFFDx\n")},
        {"upTeX: a control code prints nothing", infont("upjisr-h", wide(7)), {"-U"}, "x\n"},
        {"pTeX: JIS in set2", infont("jis", wide(0x2422)), {"-U"}, u8(U"あx\n")},
        {"pTeX: min10, a kanji", infont("min10", wide(0x3021)), {"-U"}, u8(U"亜x\n")},
        {"pTeX: an empty JIS cell", infont("jis", wide(0x2f21)), {"-U"}, u8(U"\uFFFDx\n")},
        {"pTeX: without -U", infont("jis", wide(0x2422)), {}, "#x\n"},
        {"two wide characters in one cell", infont("upjisr-h", [](Dvi& d) {
             d.setc(0x3042).right(-200).setc(0x3044).text("x");
         }), {"-U"}, u8(U"あいx\n")},
        {"a narrow one in a wide one's right half", infont("upjisr-h", [](Dvi& d) {
             d.setc(0x3042).right(-100).text("yx");
         }), {"-U"}, u8(U"あyx\n")},
        {"wide at column 150 fits", infont("upjisr-h", [](Dvi& d) { d.text("q").right(14900).setc(0x3042); }, WIDE132),
         {"-U", "-w132"}, "q" + std::string(130, ' ') + "*\n *" + std::string(19, ' ') + u8(U"あ\n")},
        {"wide at column 151: out of columns", infont("upjisr-h", [](Dvi& d) { d.text("q").right(15000).setc(0x3042); }, WIDE132),
         {"-U", "-w132"}, "q" + std::string(130, ' ') + "*\n *" + std::string(21, ' ') + "@\n"},
        {"wide at column -50", infont("upjisr-h", [](Dvi& d) {
             d.text("q").push().down(LINEGAP + 1).right(-20000).setc(0x3042).text("x").pop();
         }), {"-U"}, std::string(50, ' ') + "q\n" + u8(U"あx\n")},
        // The line is cut by columns: a wide character never straddles the mark.
        {"wide character at the margin", infont("upjisr-h", [&](Dvi& d) { d.text(x78).setc(0x3042).text("y"); }),
         {"-U"}, x78 + " *\n *" + u8(U"あy\n")},
        {"wide character just before the margin", infont("upjisr-h", [&](Dvi& d) { d.text(x78.substr(1)).setc(0x3042).text("yz"); }),
         {"-U"}, x78.substr(1) + u8(U"あ") + "*\n *yz\n"},
        {"a line of exactly the width", infont("upjisr-h", [&](Dvi& d) { d.text(x78).setc(0x3042); }), {"-U"},
         x78 + u8(U"あ\n")},
        {"a combining mark takes no column", infont("upjisr-h", [](Dvi& d) { d.text("e").setc(0x301).text("x"); }),
         {"-U"}, u8(U"e\u0301x\n")},
        {"a combining mark on nothing", infont("upjisr-h", [](Dvi& d) { d.setc(0x301).text("x"); }), {"-U"},
         u8(U" \u0301x\n")},
    });
}

// pTeX's vertical typesetting: identification byte 3, and the direction
// command (255) inside a page.
TEST(TextpageUtf8, PTeXDirection)
{
    Dvi d = startdvi();
    d.bop(1).text("ab").byte(255).byte(1).text("c").eop();
    d.post(PAGEWIDTH, 10);
    d.postpost(3);
    std::string dvi = d.str();
    RunResult r = render(dvi, {"-U"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "abc\n");
    r = render(dvi);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "textpage: Id-byte is not correct: 3\n ");
    // Without -U the direction command is an illegal opcode.
    std::string two = onepage([](Dvi& p) { p.text("a").byte(255).byte(1); });
    r = render(two);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "textpage: Illegal op-code found: 255\n");
    r = render(two, {"-U"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a\n");
    // Opcodes 250 to 254 stay illegal with -U.
    r = render(onepage([](Dvi& p) { p.byte(252); }), {"-U"});
    EXPECT_EQ(r.status, 1);
}

TEST(TextpageUtf8, OptionFromTheEnvironment)
{
    RunResult r = render(infont("ecrm1000", codes({233})), {}, {.env = {"TEXTPAGE=U"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, u8(U"é\n"));
}

}  // namespace

namespace {

// The committed tables are what the generator makes of the encoding files
// and the glyph list installed here.
TEST(TextpageEncodings, GeneratedTablesAreCurrent)
{
    if (std::system("/usr/bin/python3 -c 'import fontTools.agl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-fonttools is not installed";
    if (!fileexists("/usr/share/texmf/fonts/enc/dvips/lm/lm-ec.enc"))
        GTEST_SKIP() << "lmodern is not installed";
    if (!fileexists(std::string(TEST_SOURCE_DIR) + "/../shared/encodings/cyoutenc.dtx"))
        GTEST_SKIP() << "LaTeX's encoding sources are not in ../shared/encodings";
    TempDir dir;
    std::string src = std::string(TEST_SOURCE_DIR) + "/textpage/";
    std::string cmd = std::string("/usr/bin/python3 '") + src + "mkenctables.py' > '" + dir.file("t.cpp") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string made = readfile(dir.file("t.cpp")), committed = readfile(src + "enctables.cpp");
    auto unicodeline = [](const std::string& s) {
        size_t at = s.find("// Unicode data");
        return s.substr(at, s.find('\n', at) - at);
    };
    if (unicodeline(made) != unicodeline(committed))
        GTEST_SKIP() << "this Python's Unicode data differ: " << unicodeline(made);
    EXPECT_TRUE(made == committed) << "textpage/enctables.cpp is not what mkenctables.py makes";
}

}  // namespace
