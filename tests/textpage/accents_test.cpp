// SPDX-License-Identifier: GPL-2.0-or-later
// Accents with -U: each goes with the letter whose box TeX set it over,
// found by the positions in the file's units, so that the cells' width
// changes nothing. The documents are set as TeX sets them in cmr10, with
// its widths.
#include "fonts.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

// A LaTeX text block, 457 pt wide: cells of 11.4, 5.7 and 3.5 pt at 40,
// 80 and 132 columns.
constexpr int32_t TEXTBLOCK = 30000000;

// cmr10: widths in points, the x-height, the height of a letter.
const std::map<char32_t, double> widths = {
    {'a', 5.0},   {'b', 5.556}, {'c', 4.444}, {'d', 5.556}, {'e', 4.444}, {'h', 5.556},
    {'i', 2.778}, {0x131, 2.778}, {'k', 5.278}, {'l', 2.778}, {'m', 8.333}, {'n', 5.556},
    {'o', 5.0},   {'r', 3.917}, {'s', 3.944}, {'t', 3.889}, {'u', 5.556}, {'y', 5.278},
    {'z', 4.444}, {'W', 10.278}, {'Z', 6.111}, {'L', 6.25}};
constexpr double XHEIGHT = 4.306;
double heightof(char32_t c) { return c == 't' ? 6.15 : c >= 'a' && c != 'd' && c != 'h' && c != 'k' && c != 'l' ? XHEIGHT : 6.944; }

// The accents of cmr10: code and width.
struct accent {
    uint32_t code;
    double width;
};
const accent acute{19, 5.0}, caron{20, 5.0}, ring{23, 7.5}, macron{22, 5.0}, cedilla{24, 4.444},
    dieresis{127, 5.0}, dot{95, 2.778};

int32_t sp(double pt) { return int32_t(std::lround(pt * SP_PT)); }

// Sets text as TeX does: glue and kerns add up, and one movement goes out
// before the next character.
struct setter {
    Dvi& d;
    double pending = 0;

    void move(double pt) { pending += pt; }
    void flush()
    {
        if (std::abs(pending) > 1e-9) d.right(sp(pending));
        pending = 0;
    }
    void letter(char32_t c)
    {
        flush();
        d.setc(c == 0x131 ? 16 : uint32_t(c));
    }
    // TeX's \accent: over a letter of the x-height the accent glyph, a kern
    // back and the letter; over a taller one the accent in a box raised by
    // the difference, whose push and pop take its move back.
    void accented(accent a, char32_t c)
    {
        double w = widths.at(c), h = heightof(c);
        double delta = (w - a.width) / 2;
        if (std::abs(h - XHEIGHT) < 1e-9) {
            move(delta);
            flush();
            d.setc(a.code);
            move(-a.width - delta);
        } else {
            d.push();
            move(delta);
            flush();
            d.down(-sp(h - XHEIGHT)).setc(a.code).pop();
        }
        letter(c);
    }
    void word(const std::u32string& w)
    {
        for (char32_t c : w) letter(c);
    }
    void space() { move(3.333); }
};

// A page of cmr10 text that `page` sets.
std::string cmrpage(const std::function<void(setter&)>& page)
{
    return onepage([&](Dvi& d) {
        d.fntdef(1, "cmr10", "", 1, 10 * SP_PT, 10 * SP_PT).fnt(1);
        setter s{d};
        page(s);
    }, TEXTBLOCK);
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Czech, where every second letter may carry an accent; at 132 columns the
// kern back from an accent to its letter is two cells.
TEST(TextpageAccents, SameWordsAtEveryWidth)
{
    std::string dvi = cmrpage([](setter& s) {
        s.word(U"obr");
        s.accented(acute, 'a');
        s.word(U"zk");
        s.accented(ring, 'u');
        s.space();
        s.word(U"Zad");
        s.accented(acute, 'a');
        s.word(U"n");
        s.accented(acute, 0x131);
        s.space();
        s.accented(caron, 'z');
        s.word(U"lu");
        s.accented(caron, 't');
        s.word(U"ou");
        s.accented(caron, 'c');
        s.word(U"k");
        s.accented(acute, 'y');
        s.space();
        s.word(U"k");
        s.accented(ring, 'u');
        s.accented(caron, 'n');
        s.space();
        s.word(U"m");
        s.accented(acute, 'e');
        s.word(U"l");
        s.space();
        s.word(U"z");
        s.accented(dieresis, 'u');
        s.word(U"ri");
    });
    const std::vector<std::string> expected = {u8(U"obrázků"), u8(U"Zadání"), u8(U"žluťoučký"), u8(U"kůň"),
                                               u8(U"mél"), u8(U"züri")};
    for (const char* width : {"-w40", "-w80", "-w132"}) {
        RunResult r = render(dvi, {"-U", width});
        EXPECT_EQ(r.status, 0) << width << ": " << r.err;
        EXPECT_EQ(words(r.out), expected) << width << ":\n" << r.out;
    }
}

// The shapes in which TeX and LaTeX put an accent with its letter, and
// accents that stand alone. (At 132 columns a box as wide as a letter is
// two cells, and the grid puts a blank after it.)
TEST(TextpageAccents, ByPositionNotByCell)
{
    struct Case {
        const char* name;
        std::function<void(setter&)> page;
        std::u32string expected;
    } cases[] = {
        {"over a capital, raised in a box",
         [](setter& s) {
             s.accented(caron, 'Z');
             s.word(U"ak");
         },
         U"Žak"},
        {"a ring drawn in a box, then a kern back to the letter",
         [](setter& s) {
             s.word(U"k");
             s.d.push().right(sp((5.556 - 7.5) / 2)).setc(23).pop();
             s.word(U"u");
         },
         U"ků"},
        {"under a letter set first (a cedilla aligned over it)",
         [](setter& s) {
             s.word(U"fa");
             s.d.push().push().setc('c').pop().push().setc(cedilla.code).pop().pop();
             s.move(4.444);
             s.word(U"ade");
         },
         U"façade"},
        {"a bar lowered under its letter",
         [](setter& s) {
             s.word(U"b");
             s.d.push().push().setc('o').pop().push().down(sp(3)).setc(macron.code).pop().pop();
             s.move(5.0);
             s.word(U"x");
         },
         U"bo\u0331x"},
        {"a math accent over a wide letter",
         [](setter& s) {
             s.word(U"a");
             s.d.push().push().down(-sp(2)).right(sp(4.9)).setc(dot.code).pop().push().setc('W').pop().pop();
         },
         U"aẆ"},
        {"an accent alone, then a word",
         [](setter& s) {
             s.d.setc(acute.code);
             s.space();
             s.word(U"an");
         },
         U"´ an"},
        {"an accent alone beside a letter", [](setter& s) { s.d.setc('x').setc(dieresis.code).setc('y'); },
         U"x¨y"},
        {"an accent over a digit stands alone",
         [](setter& s) {
             s.accented(acute, 'o');
             s.d.setc(acute.code).right(-sp(5)).setc('1');
         },
         U"ó´1"},
        {"two accents over one letter",
         [](setter& s) {
             s.word(U"l");
             s.move(0);
             s.flush();
             s.d.setc(dieresis.code).right(-sp(5)).setc(macron.code).right(-sp(5)).setc('a');
             s.word(U"t");
         },
         U"lǟt"},
    };
    for (const Case& c : cases)
        for (const char* width : {"-w40", "-w80"}) {
            RunResult r = render(cmrpage(c.page), {"-U", width});
            EXPECT_EQ(r.status, 0) << c.name << " " << width << ": " << r.err;
            EXPECT_EQ(r.out, u8(c.expected) + "\n") << c.name << " " << width;
        }
}

}  // namespace
