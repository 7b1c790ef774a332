// SPDX-License-Identifier: GPL-2.0-or-later
// The encodings of other languages and engines, told apart by the fonts'
// names: Cyrillic, Vietnamese, Czech, Polish, the ae fonts, TeXnANSI, the
// AMS symbols, LuaTeX's Unicode fonts; in the default output and with -U.
#include "fonts.h"

namespace {

// TeX's accents: the accent glyph, a step back, the letter.
std::function<void(Dvi&)> accented(uint32_t accent, char letter)
{
    return [=](Dvi& d) { d.setc(accent).right(-100).text(std::string(1, letter)); };
}

// One font and codes, with the text of each output.
struct FontCase {
    const char* name;
    std::string dvi;
    std::string plain;   // the default output
    std::u32string utf8; // with -U
};

void checkboth(const std::vector<FontCase>& cases)
{
    for (const FontCase& c : cases) {
        RunResult r = render(c.dvi);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.plain + "\n") << c.name;
        r = render(c.dvi, {"-U"});
        EXPECT_EQ(r.status, 0) << c.name << " -U: " << r.err;
        EXPECT_EQ(r.out, u8(c.utf8) + "\n") << c.name << " -U";
    }
}

// "effects 173–266" in a font whose ligature ff is at 27 and en dash at
// 21, as in T1; a blank is a movement.
const std::function<void(Dvi&)> effects = [](Dvi& d) {
    d.setc('e').setc(27).text("ects").right(100).text("173").setc(21).text("266");
};

TEST(TextpageLanguages, Cyrillic)
{
    checkboth({
        // The lower half as in T1.
        {"T2A larm1000: T1's lower half", infont("larm1000", effects), "effects 173-266", U"effects 173–266"},
        {"T2A labx1000: letters", infont("labx1000", codes({192, 224, 255, 156, 188, 233})), "######", U"АаяЁёй"},
        {"T2A: an accent on a Latin letter", cellfont("larm1000", accented(1, 'e')), "e", U"é"},
        {"T2A: palochka, guillemets, numero", infont("larm1000", codes({13, 190, 191, 157})), "#<<>>No", U"Ӏ«»№"},
        {"T2B lbrm1000", infont("lbrm1000", codes({27, 128, 192, 255})), "ff###", U"ffӺАя"},
        {"T2C lcrm1000", infont("lcrm1000", codes({27, 128, 192, 255})), "ff###", U"ffҦАя"},
        // X2 has Cyrillic where ASCII has letters, and no ligatures.
        {"X2 rxrm1000", infont("rxrm1000", codes({65, 97, 73, 192, 21, 27})), "####-", U"ӔӕІА–"},
        {"X2: a letter LaTeX gives no Unicode value", infont("rxrm1000", codes({28})), "#", U"\uFFFD"},
        {"X2: an accent", cellfont("rxrm1000", [](Dvi& d) { d.setc(4).right(-100).setc(224); }), "\"#", U"ӓ"},
    });
}

TEST(TextpageLanguages, LatinScripts)
{
    checkboth({
        // Vietnamese: T5 under vntex's and PostScript fonts' names.
        {"T5 vnr10", infont("vnr10", codes({'V', 'i', 187, 't', 21, 236, 247, 31, 30})), "Viet-oudD", U"Việt–ơưđĐ"},
        {"T5 utmr8v", infont("utmr8v", codes({204, 254, 255})), "Oyy", U"Ơýỹ"},
        {"T5: an accent", cellfont("vnr10", accented(1, 'e')), "e", U"é"},
        // Czech and Polish in Computer Modern's shape: TeX's text layout below 128.
        {"CS csr10", infont("csr10", codes({185, 232, 217, 27, 34, 123})), "scUoe\"-", U"ščŮœ”–"},
        {"CS cstt10", infont("cstt10", codes({185, 32, 'x'})), "s x", U"š␣x"},
        {"CS: an accent, the last code", cellfont("csr10", [](Dvi& d) { d.setc(20).right(-100).text("z").setc(255); }),
         "z\"", U"ž”"},
        {"OT4 plr10", infont("plr10", codes({161, 170, 138, 185, 27, 255})), "alLzoe\"", U"ąłŁźœ„"},
        {"OT4 pltt10", infont("pltt10", codes({177, 13})), "s'", U"ś'"},
        {"OT4: an accent", cellfont("plr10", accented(19, 'o')), "o", U"ó"},
        // The ae fonts are T1 over Computer Modern.
        {"T1 aer10", infont("aer10", [](Dvi& d) { d.text("di").setc(27).text("erent").right(100).setc('e').setc(30).text("ciency"); }),
         "different efficiency", U"different efficiency"},
        // TeXnANSI, LaTeX's LY1, for PostScript fonts.
        {"LY1 ptmr8y", infont("ptmr8y", codes({154, 150, 233, 128, 1})), "s-eLEUR", U"š–éŁ€"},
    });
}

TEST(TextpageLanguages, AmsSymbols)
{
    // The default output stays that of TeX's text layout.
    checkboth({
        {"msam10", infont("msam10", codes({2, 0, 0x43})), "C", U"⊠⊡⊲"},
        {"msbm10: double-struck capitals", infont("msbm10", codes({'R', 'N', 'A', 0x7c})), "RNA_", U"ℝℕ𝔸𝕜"},
        {"msbm7", infont("msbm7", codes({'Z'})), "Z", U"ℤ"},
    });
}

// Names that begin like those of other families keep their own tables, and
// the rules look at the name alone, not at the area before it.
TEST(TextpageLanguages, NameRules)
{
    checkboth({
        {"lasy10 is a symbol font", infont("lasy10", codes({2, 'a'})), "xa", U"xa"},
        {"lcircle10 is TeX's text layout", infont("lcircle10", codes({27})), "oe", U"œ"},
        {"lcmss8 is TeX's text layout", infont("lcmss8", codes({27})), "oe", U"œ"},
        {"lcmtt8 is TeX's typewriter layout", infont("lcmtt8", codes({27, 32})), "oe ", U"œ␣"},
        {"la without digits", infont("larm", codes({27})), "oe", U"œ"},
        {"an area before the name", infont("larm1000", codes({192}), PAGEWIDTH, "/usr/share/fonts/"), "#", U"А"},
        {"an area that ends like a name", infont("rm1000", codes({27}), PAGEWIDTH, "ec"), "oe", U"œ"},
        {"a slash in the name is no area", infont("fonts/ecrm1000", codes({27})), "oe", U"œ"},
    });
}

// LuaTeX's fonts: named by file or family with features; codes are Unicode.
TEST(TextpageLanguages, LuaTeXUnicodeFonts)
{
    auto text = [](Dvi& d) {
        for (char32_t c : U"ﬁle ’“x”–—é\\{𝕜\uE000\uF8FF\U000F0000") d.setc(c);
    };
    const std::string plain = "file '\"x\"-_e\\{####";
    const std::u32string utf8 = U"ﬁle ’“x”–—é\\{𝕜\uFFFD\uFFFD\uFFFD";
    checkboth({
        {"by file name", infont("[lmroman10-regular]:+tlig;", text), plain, utf8},
        {"by family, with a slash", infont("LatinModernRoman/B:mode=node;script=latn;+tlig", text), plain, utf8},
        {"by quoted family", infont("\"Latin Modern Roman\"", text), plain, utf8},
        {"beyond Unicode", infont("[a.otf]", codes({0x110000, 0xd800})), "##", U"\uFFFD\uFFFD"},
        {"control codes print nothing", infont("[a.otf]", codes({7, 'a'})), "a", U"a"},
    });
    // -s takes the Swedish and Finnish letters as elsewhere.
    check({{"-s", infont("[a.otf]", codes({0xe5, 0xe4, 0xf6})), {"-s"}, "}{|\n"}});
}


// T5's dot below and hook above are combining marks of their own; set on
// a letter, before one, alone or twice, the text stays valid UTF-8.
TEST(TextpageLanguages, CombiningAccentGlyphsGiveValidUtf8)
{
    for (const char* font : {"vnr10", "t5-lmr10"})
        for (uint32_t mark : {5u, 12u}) {
            for (auto page : std::vector<std::function<void(Dvi&)>>{
                     codes({'a', mark, 'b'}), codes({mark, 'a'}), codes({mark}), codes({'a', mark, mark, mark}),
                     accented(mark, 'a'), [mark](Dvi& d) { d.text("a").setc(mark).right(-200).setc(mark).text("x"); }}) {
                RunResult r = render(infont(font, page), {"-U"});
                EXPECT_EQ(r.status, 0) << font << " " << mark;
                EXPECT_TRUE(validutf8(r.out)) << font << " " << mark << ": " << r.out;
                EXPECT_NE(r.out.find(u8(std::u32string(1, mark == 5 ? U'\u0323' : U'\u0309'))), std::string::npos)
                    << font << " " << mark << ": " << r.out;
            }
        }
}

}  // namespace
