// SPDX-License-Identifier: GPL-2.0-or-later
// How one page becomes text: movements on the cell grid, rules, character
// placement and translation, and the writing of the lines.
#include "fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct PageCase {
    const char* name;
    std::function<void(Dvi&)> page;
    std::vector<std::string> args;
    std::string expected;
    int32_t u = PAGEWIDTH;
};

void checkpages(const std::vector<PageCase>& cases)
{
    for (const PageCase& c : cases) {
        RunResult r = render(onepage(c.page, c.u), c.args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
}

// A ruler on the top line, then on a line of its own an "x" after a move
// from column 5; the x's column shows the move in whole cells.
std::function<void(Dvi&)> moved(std::function<void(Dvi&)> move)
{
    return [move](Dvi& d) {
        d.push().text("0123456789").pop().down(LINEGAP + 1).right(500);
        move(d);
        d.text("x");
    };
}

std::string at(int col) { return "0123456789\n" + std::string(size_t(col), ' ') + "x\n"; }

TEST(TextpageRender, HorizontalMovesRoundToWholeCells)
{
    checkpages({
        {"right 25 is dropped", moved([](Dvi& d) { d.right(25); }), {}, at(5)},
        {"right 26 is a cell", moved([](Dvi& d) { d.right(26); }), {}, at(6)},
        {"right 124 is a cell", moved([](Dvi& d) { d.right(124); }), {}, at(6)},
        {"right 125 is two", moved([](Dvi& d) { d.right(125); }), {}, at(7)},
        {"right 200 is two", moved([](Dvi& d) { d.right(200); }), {}, at(7)},
        {"right -26 is a cell left", moved([](Dvi& d) { d.right(-26); }), {}, at(4)},
        {"right -125 is two left", moved([](Dvi& d) { d.right(-125, 1); }), {}, at(3)},
        {"w1 of a quarter cell stores 0", moved([](Dvi& d) { d.w(25, 1).w(0, 0).w(0, 0); }), {}, at(5)},
        {"w2 of 150 stores 200", moved([](Dvi& d) { d.w(150, 2).w(0, 0); }), {}, at(9)},
        {"x3 of -150 stores -200", moved([](Dvi& d) { d.x(-150, 3).x(0, 0); }), {}, at(1)},
        {"two characters in one cell", [](Dvi& d) {
             d.text("a").right(-100).text("b").push().down(LINEGAP + 1).text("x").pop();
         }, {}, "ab\n  x\n"},
    });
}

TEST(TextpageRender, RulesAndTheirCharacters)
{
    // A cell 100000 wide, so that flat rules can be lower than half a line.
    const int32_t wide = 8000000;
    checkpages({
        {"as high as wide", [](Dvi& d) { d.setrule(300000, 300000).text("x"); }, {}, "|||x\n", wide},
        {"flat, 225000 high", [](Dvi& d) { d.setrule(225000, 300000).text("x"); }, {}, "___x\n", wide},
        {"flat, 225001 high", [](Dvi& d) { d.setrule(225001, 300000).text("x"); }, {}, "===x\n", wide},
        {"set_rule without height moves h", [](Dvi& d) { d.text("a").setrule(0, 300).text("b"); }, {},
         "a   b\n"},
        {"negative width moves h back", [](Dvi& d) {
             d.text("abcdef").setrule(-5, -300).push().down(LINEGAP + 1).text("x").pop();
         }, {}, "abcdef\n   x\n"},
        {"put_rule keeps h", [](Dvi& d) {
             d.text("a").putrule(50, 300).push().down(LINEGAP + 1).text("b").pop();
         }, {}, "a___\n b\n"},
        {"a rule row reaches over occupied cells", [](Dvi& d) {
             d.text("ab").right(-200).setrule(50, 300).text("x");
         }, {}, "ab_x\n"},
        {"a row left of the origin starts where the rule does", [](Dvi& d) {
             d.text("a").push().down(LINEGAP + 1).right(-300).setrule(50, 600).pop();
         }, {}, "  a\n______\n"},
    });
}

TEST(TextpageRender, TallRulesGetARowPerLine)
{
    auto tall = [](int32_t height) {
        return [height](Dvi& d) { d.text("a").down(2000000).right(-100).putrule(height, 100); };
    };
    checkpages({
        {"twice a line: one row", tall(2 * LINEGAP), {}, "a\n\n\n\n|\n"},
        {"one unit more: two rows", tall(2 * LINEGAP + 1), {}, "a\n\n\n|\n|\n"},
        {"three lines and one: three rows", tall(3 * LINEGAP + 1), {}, "a\n\n|\n|\n|\n"},
    });
}

TEST(TextpageRender, HugeRulesEndQuicklyAtTheOverflowColumn)
{
    const int32_t huge = 0x7fffffff;
    for (int32_t start : {0, -2000000000}) {
        RunResult r = render(onepage([&](Dvi& d) { d.right(start).putrule(huge, huge).setrule(100, huge).text("x"); }),
                             {"-w132"}, {.timeout = 20});
        EXPECT_EQ(r.status, 0) << r.err;
        // One row per line of height, each ending in the overflow mark.
        size_t rows = 0, pos = 0;
        while ((pos = r.out.find("@\n", pos)) != std::string::npos) ++rows, ++pos;
        EXPECT_GT(rows, 4000u) << start;
        EXPECT_LT(r.out.size(), 4000000u);
    }
}

// A row that runs past column 151 goes on in the overflow column, each
// character moving h a cell (or, left of column -50, through the whole
// row); text set after it, on a line of its own, must land where h then
// stands. Cells are 100 units; "x" goes 5 cells right of the row's end.
// A rule `width` cells wide from column `start` on a line that a first
// rule filled from column -50 to 152.
std::function<void(Dvi&)> overfull(int32_t start, int32_t width)
{
    return [=](Dvi& d) { d.right(-5000).setrule(50, 20300).right(start * 100 - 15300).setrule(50, width * 100); };
}

TEST(TextpageRender, PositionAfterRowsPastTheMargin)
{
    struct {
        const char* name;
        std::function<void(Dvi&)> row;
        int32_t end;        // where the row leaves h, in cells
        int firstcolumn;    // the page's leftmost column
    } cases[] = {
        {"a rule 1000 cells wide", [](Dvi& d) { d.setrule(50, 100000); }, 1000, 0},
        {"a rule from column 100", [](Dvi& d) { d.right(10000).setrule(50, 100000); }, 1100, 5},
        {"a rule over full cells", [](Dvi& d) { d.text("abc").right(-300).setrule(50, 30000); }, 300, 0},
        {"a rule of a fraction of a cell more", [](Dvi& d) { d.setrule(50, 100050); }, 1001, 0},
        {"300 characters", [](Dvi& d) { d.text(std::string(300, 'a')); }, 300, 0},
        // Left of column -50 each character walks the row, which ends past
        // the rule's own end: the last one starts short of it.
        {"a rule 2000 cells left of the origin", [](Dvi& d) { d.right(-200000).setrule(50, 25000); }, -1747, -50},
        {"a wider one further left", [](Dvi& d) { d.right(-500000).setrule(50, 432100); }, -629, -50},
        {"reaching right of the origin", [](Dvi& d) { d.right(-100000).setrule(50, 123400); }, 234, -50},
        // On a line full from column -50 to 152, every character lands in
        // the overflow column, from the left through the whole row.
        {"a full line, from column -100", overfull(-100, 213), 153, -50},
        {"a full line, from column -300", overfull(-300, 250), 106, -50},
        {"a full line, from column -1000", overfull(-1000, 2000), 1000, -50},
        {"a full line, from column -5000", overfull(-5000, 3000), -1955, -50},
    };
    for (const auto& c : cases) {
        std::string dvi = onepage([&](Dvi& d) {
            c.row(d);
            d.down(2 * LINEGAP).right((5 - c.end) * 100).text("x");
        });
        RunResult r = render(dvi);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        size_t last = r.out.rfind('\n', r.out.size() - 2);
        EXPECT_EQ(r.out.substr(last + 1), std::string(size_t(5 - c.firstcolumn), ' ') + "x\n") << c.name;
    }
}

TEST(TextpageRender, CharactersBeyondTheColumns)
{
    checkpages({
        {"column 152 or more shows @", [](Dvi& d) { d.right(20000).text("x"); }, {}, "@\n"},
        // Beside other text on the line, which stays where it is.
        {"@ in column 152 after other text", [](Dvi& d) { d.text("ab").right(9800).text("cd").right(20000).text("xy"); },
         {"-w132"}, "ab" + std::string(98, ' ') + "cd" + std::string(29, ' ') + "*\n *" + std::string(21, ' ') + "@\n",
         13200},
        {"left of -50 lands in -50", [](Dvi& d) {
             d.text("a").push().down(LINEGAP + 1).right(-10000).text("x").pop();
         }, {}, std::string(50, ' ') + "a\nx\n"},
        // Column 0 reaches from -100 to 100: a word set across the origin
        // has its third letter pushed on, and h with it.
        {"a word across the origin", [](Dvi& d) {
             d.setrule(0, -150).text("abcd").push().down(LINEGAP + 1).text("x").pop();
         }, {}, "abcd\n    x\n"},
        {"a word into column 152", [](Dvi& d) {
             d.right(14900).text("abcde").push().down(LINEGAP + 1).right(-400).text("x").pop();
         }, {}, "abc@\n x\n"},
        // -U stores a word's letters together while the cells are blank and
        // the columns follow h; each edge hands the rest to the general way.
        {"-U: a word into column 152", [](Dvi& d) {
             d.right(14900).text("abcde").push().down(LINEGAP + 1).right(-400).text("x").pop();
         }, {"-U"}, "abc@\n x\n"},
        {"-U: a word across the origin", [](Dvi& d) {
             d.setrule(0, -150).text("abcd").push().down(LINEGAP + 1).text("x").pop();
         }, {"-U"}, "abcd\n    x\n"},
        {"-U: a word onto letters set before", [](Dvi& d) {
             d.push().right(200).text("xy").pop().text("abcd").push().down(LINEGAP + 1).text("z").pop();
         }, {"-U"}, "abxycd\n      z\n"},
    });
}

TEST(TextpageRender, CommandsAcrossTheReadingWindow)
{
    // The file is read in pieces of 64 KiB. A special fills the first piece
    // up to a few bytes before its end, so that a run of letters with a
    // ligature, a number and a move cross into the next piece at each byte
    // in turn.
    for (size_t before = 1; before <= 12; ++before) {
        Dvi d = startdvi();
        d.bop(1);
        size_t special = 65536 - before - d.b.size() - 3;   // xxx2 and its length
        d.xxx(std::string(special, 's'), 2).text("a").setc(12).text("c").right(200, 4).text("de").w(-300, 3).text("f");
        d.eop();
        std::string dvi = enddvi(d);
        for (const char* mode : {"-w80", "-U"}) {
            RunResult r = render(dvi, {mode});
            EXPECT_EQ(r.status, 0) << before << mode << ": " << r.err;
            EXPECT_EQ(r.out, "afic fde\n") << before << mode;
        }
    }
}

TEST(TextpageRender, CodesThroughTheFontTables)
{
    auto symbol = [](Dvi& d) { d.fntdef(3, "cmsy10").fnt(3); };
    checkpages({
        {"ffi ligature takes three cells", [](Dvi& d) { d.setc(14).text("x"); }, {}, "ffix\n"},
        {"text-font code 0 prints nothing, moves nothing", [](Dvi& d) { d.text("a").setc(0).text("b"); }, {}, "ab\n"},
        {"symbol-font code 0 is a minus", [&](Dvi& d) { symbol(d); d.setc(0).setc(102).setc(110); }, {}, "-{\\\n"},
        {"an undefined font is a text font", [](Dvi& d) { d.fnt(9).setc(0).text("a"); }, {}, "a\n"},
        {"the name holds sy anywhere", [](Dvi& d) { d.fntdef(4, "xsyz").fnt(4).setc(2); }, {}, "x\n"},
        {"set1 prints #", [](Dvi& d) { d.setn(1, 65).setn(2, 300).setn(4, 0xffffffff); }, {}, "###\n"},
        {"put1 12 prints nothing", [](Dvi& d) { d.putn(1, 12).text("a"); }, {}, "a\n"},
        {"put keeps h; codes above 127 are #", [](Dvi& d) { d.putn(1, 'q').putn(4, 0xffffffff).text("b"); }, {},
         "q#b\n"},
        {"dashes, quotes and letters", [](Dvi& d) { d.setc(92).text("en").setc(123).setc(124).setc(25).setc(29).setc(28); }, {},
         "\"en-_ssAEo\n"},
        {"a special does nothing", [](Dvi& d) { d.text("a").xxx("color push red").xxx(std::string(300, 's'), 2).text("b"); }, {},
         "ab\n"},
    });
}

TEST(TextpageRender, SwedishAndFinnishLetters)
{
    // TeX's accents: the mark, a step back, the letter.
    auto accented = [](int mark, char letter) {
        return [=](Dvi& d) { d.text("V").setc(uint32_t(mark)).right(-100).text(std::string(1, letter)).text("x"); };
    };
    checkpages({
        {"dieresis on a", accented(127, 'a'), {"-s"}, "V{x\n"},
        {"dieresis beside a without -s", accented(127, 'a'), {}, "V\"ax\n"},
        {"ring on A", accented(23, 'A'), {"-s"}, "V]x\n"},
        {"ring without -s prints nothing", accented(23, 'A'), {}, "VAx\n"},
        {"dieresis on O", accented(127, 'O'), {"-s"}, "V\\x\n"},
        {"a real double quote merges too", accented(34, 'a'), {"-s"}, "V{x\n"},
        {"o slash", [](Dvi& d) { d.setc(28).setc(31); }, {"-s"}, "|\\\n"},
        {"-u after -s", accented(127, 'o'), {"-s", "-u"}, "V\"ox\n"},
    });
}

TEST(TextpageRender, LinesGapsAndContinuation)
{
    auto linesapart = [](int32_t distance) {
        return [=](Dvi& d) { d.text("a").down(distance).right(-100).text("b"); };
    };
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += char('0' + i % 10);
    checkpages({
        {"within half a line: same line", linesapart(225000), {}, "ab\n"},
        {"more than a line: next line", linesapart(LINEGAP + 1), {}, "a\nb\n"},
        {"two lines apart: one blank line", linesapart(2 * LINEGAP), {}, "a\n\nb\n"},
        {"four lines apart: three blank lines", linesapart(4 * LINEGAP), {}, "a\n\n\n\nb\n"},
        {"far apart: still three", linesapart(50000000), {}, "a\n\n\n\nb\n"},
        {"first baseline far below the top", [](Dvi& d) { d.down(1000000).text("a"); }, {}, "\n\na\n"},
        {"first baseline near the top", [](Dvi& d) { d.down(400000).text("a"); }, {}, "a\n"},
        {"between two lines: a new one", [](Dvi& d) {
             d.text("a").down(2000000).text("b").down(-1000000).text("c");
         }, {}, "a\n\n  c\n\n b\n"},
        {"near the lower of two lines: joins it", [](Dvi& d) {
             d.text("a").down(2000000).text("b").down(-300000).text("c");
         }, {}, "a\n\n\n\n bc\n"},
        {"equally near two lines: the lower one", [](Dvi& d) {
             d.text("a").down(800000).text("b").down(-400000).text("c");
         }, {}, "a\n bc\n"},
        {"common left margin dropped", [](Dvi& d) {
             d.right(1000).text("ab").push().down(LINEGAP + 1).right(-300).text("c").pop();
         }, {}, " ab\nc\n"},
        {"a line of 100 columns at width 80", [&](Dvi& d) { d.text(hundred); }, {},
         hundred.substr(0, 79) + "*\n *" + hundred.substr(79) + "\n"},
        {"a line of exactly the width", [&](Dvi& d) { d.text(hundred.substr(0, 80)); }, {},
         hundred.substr(0, 80) + "\n"},
        {"three pieces at width 40", [&](Dvi& d) { d.text(hundred); }, {"-w40"},
         hundred.substr(0, 39) + "*\n *" + hundred.substr(39, 37) + "*\n *" + hundred.substr(76) + "\n"},
    });
}

TEST(TextpageRender, StackWarningAndStatus)
{
    RunResult r = render(onepage([](Dvi& d) { d.push().text("a"); }));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a\n");
    EXPECT_EQ(r.err, "textpage: warning - stack not empty at eop.\n");
}

TEST(TextpageRender, PageSeparators)
{
    std::string three = numberedpages({1, 2, 3});
    struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{}, "p1\n\fp2\n\fp3\n"},
        {{"-l"}, "p1\n^L\np2\n^L\np3\n"},
        {{"-p2:3"}, "p2\n\fp3\n"},
        {{"-p1:2"}, "p1\n\fp2\n"},
    };
    for (auto& c : cases) EXPECT_EQ(render(three, c.args).out, c.expected) << c.args.size();
    // No page bears the list's first number: the output starts with a separator.
    EXPECT_EQ(render(numberedpages({3, 4}), {"-p2:4"}).out, "\fp3\n\fp4\n");
    // Without a list the first page is the one without a back pointer.
    EXPECT_EQ(render(numberedpages({7, 8})).out, "p7\n\fp8\n");
}

}  // namespace
