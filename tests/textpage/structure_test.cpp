// SPDX-License-Identifier: GPL-2.0-or-later
// The file's structure: both ends of the file, the commands allowed where,
// the end of the file inside a page, and which pages are printed.
#include "fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// One run of textpage on a built file, with its exit status and its exact standard error and
// output.
struct FileCase {
    const char* name;
    std::string dvi;
    std::vector<std::string> args;
    int status;
    std::string err;   // the whole of standard error
    // Defaulting to empty makes a failing case also assert that nothing reached standard output.
    std::string out = "";
};

// Each case is compared field by field with EXPECT, so one failing case does not hide the others.
void checkfiles(const std::vector<FileCase>& cases)
{
    for (const FileCase& c : cases) {
        RunResult r = render(c.dvi, c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// Every message textpage writes carries its program name as a prefix.
std::string msg(const std::string& text) { return "textpage: " + text; }

// A good first page, then a page holding `bad`.
std::string secondpage(std::function<void(Dvi&)> bad)
{
    // Page 1 is finished, but page 2 gets its text and then the caller's bytes before its eop, so
    // a failure comes after one full page has been written.
    Dvi d = startdvi();
    d.bop(1).text("p1").eop();
    d.bop(2).text("p2");
    bad(d);
    d.eop();
    return enddvi(d);
}

TEST(TextpageStructure, EndsOfTheFile)
{
    // count is the number of signature bytes after post_post and id is its id byte; the cases show
    // 3 is refused with status 8 while 7 is accepted.
    auto trailer = [](int count, int id = 2) {
        Dvi d = startdvi();
        d.bop(1).text("a").eop().post(PAGEWIDTH);
        d.postpost(id, count);
        return d.str();
    };
    auto elsewhere = [] {
        Dvi d = startdvi();
        d.bop(1).eop().post(PAGEWIDTH);
        // Offset 14 lies inside the preamble, so the pointer to the postamble finds no post
        // command and the run ends with status 16.
        d.postpos = 14;   // inside the preamble
        d.postpost();
        return d.str();
    };
    // nop bytes before the preamble, between pages and after the last page are all passed over.
    auto nops = [] {
        Dvi d;
        d.nop().nop().pre().nop().bop(1).text("a").eop().nop().nop().bop(2).text("b").eop().nop();
        return enddvi(d);
    };
    // The definition sits outside any page; page 1 is already printed when status 10 ends the run.
    auto fontbetween = [] {
        Dvi d = startdvi();
        d.bop(1).text("a").eop().fntdef(1, "cmr10").bop(2).eop();
        return enddvi(d);
    };
    auto preid = [] {
        Dvi d;
        d.pre(3).bop(1).eop();
        return enddvi(d);
    };
    // The file starts directly at bop, which gives status 9.
    auto nopre = [] {
        Dvi d;
        d.bop(1).eop();
        return enddvi(d);
    };
    checkfiles({
        {"empty file", "", {}, 16, msg("Missing postamble\n")},
        {"only trailer bytes", std::string(9, '\xdf'), {}, 16, msg("Missing postamble\n")},
        {"three trailer bytes", trailer(3), {}, 8, msg("3 signature bytes (min. 4)\n")},
        {"seven trailer bytes", trailer(7), {}, 0, "", "a\n"},
        {"post_post id 3", trailer(4, 3), {}, 6, msg("Id-byte is not correct: 3\n ")},
        {"preamble id 3", preid(), {}, 6, msg("Id-byte is not correct: 3\n ")},
        {"q pointing elsewhere", elsewhere(), {}, 16, msg("Missing postamble\n")},
        {"no preamble", nopre(), {}, 9, msg("Missing preamble\n")},
        {"nops around the pages", nops(), {}, 0, "", "a\n\fb\n"},
        {"font definition between pages", fontbetween(), {}, 10,
         msg("Missing beginning-of-page command\n"), "a\n"},
    });
}

TEST(TextpageStructure, CommandsThatEndTheRun)
{
    struct {
        int op;
        int status;
        std::string message;
    } bad[] = {
        {139, 13, "BOP-command occured inside a page\n"},
        {247, 12, "Preamble occured inside a page\n"},
        {248, 14, "Postamble occured before end-of-page\n"},
        {249, 15, "Postpost occured before post-command\n"},
        {250, 1, "Illegal op-code found: 250\n"},
        {255, 1, "Illegal op-code found: 255\n"},
    };
    // Each bad byte is placed inside page 2 and checked both with page 2 printed and with it only
    // read over (-p1); in the printed run the separator before page 2 is already out.
    for (auto& b : bad) {
        std::string dvi = secondpage([&](Dvi& d) { d.byte(b.op); });
        // Printed or read over, the page fails the same way; the pages
        // written before stay written.
        checkfiles({
            {"printed", dvi, {}, b.status, msg(b.message), "p1\n\f"},
            {"skipped", dvi, {"-p1"}, b.status, msg(b.message), "p1\n"},
        });
    }
    // Ten pages with an illegal opcode on page 9; the -p1:3 run prints pages 1 to 3 and still
    // fails with status 1, so reading goes on past the selected pages.
    Dvi ten = startdvi();
    for (int p = 1; p <= 10; ++p) {
        ten.bop(p).text(std::string("p") + std::to_string(p));
        if (p == 9) ten.byte(250);
        ten.eop();
    }
    checkfiles({{"all pages are read", enddvi(ten), {"-p1:3"}, 1, msg("Illegal op-code found: 250\n"),
                 "p1\n\fp2\n\fp3\n"}});
}

TEST(TextpageStructure, PositionStack)
{
    // The first push and pop fit; the second push nests two deep and is refused with status 2.
    auto twopush = [] {
        Dvi d = startdvi();
        d.bop(1).push().text("a").pop().push().push().eop();
        return enddvi(d, PAGEWIDTH, 1);
    };
    checkfiles({
        {"second push on a stack of one", twopush(), {}, 2, msg("Stack overflow\n")},
        {"pop on an empty stack", onepage([](Dvi& d) { d.text("a").pop(); }), {}, 3, msg("Stack underflow\n")},
        {"push and pop restore the registers", onepage([](Dvi& d) {
             // pop brings back both h and w: "ab" moves h two cells and w is changed to 500, but
             // after pop w0 moves by the saved 300, so "c" lands in column 3 after one blank.
             d.w(300, 2).push().text("ab").down(LINEGAP + 1).w(500).pop().w(0, 0).text("c");
         }), {}, 0, "", "ab c\n"},
    });
}

TEST(TextpageStructure, EndOfFileInsideAPage)
{
    // A special whose length runs over the rest of the page and the
    // postamble, into the last two trailer bytes.
    Dvi into = startdvi();
    // 239 is xxx1, a special with a one-byte length; the length is written as 0 here and patched
    // once the file is complete.
    into.bop(1).text("a").eop().bop(2).byte(239);
    size_t lengthat = into.b.size();
    into.byte(0).eop();
    std::string dvi = enddvi(into);
    // The length counts every byte after itself except the last two, so the special ends inside
    // the trailer; that remainder has to fit in one byte.
    dvi[lengthat] = char(dvi.size() - lengthat - 1 - 2);

    Dvi pastend = startdvi();
    // 242 is xxx4 with a four-byte length far beyond the file's size.
    pastend.bop(1).op(242, 0xfffffff0u, 4).eop();

    Dvi comment;   // a preamble comment longer than the file
    // A preamble with id 2, three zero four-byte numbers and a comment length of 255, followed by
    // only five bytes.
    comment.byte(247).byte(2).be(0, 4).be(0, 4).be(0, 4).byte(255).bytes("short");

    checkfiles({
        {"special into the trailer", dvi, {}, 21, msg("Unexpected end of dvifile\n"), "a\n\f"},
        {"special past the end", enddvi(pastend), {}, 21, msg("Unexpected end of dvifile\n")},
        {"skipped page too", dvi, {"-p1"}, 21, msg("Unexpected end of dvifile\n"), "a\n"},
        {"preamble comment past the end", enddvi(comment), {}, 21, msg("Unexpected end of dvifile\n")},
    });
}

TEST(TextpageStructure, CellWidthMustBePositive)
{
    // The cell width is the widest page divided by the number of columns, so 79 over the default
    // 80 columns gives 0 and is refused with status 22.
    std::string cellwidth = msg("Width of a character cell is not positive\n");
    auto page = [](Dvi& d) { d.text("a"); };
    // With no page selected the check is never reached and the run succeeds; -e-79 leaves one
    // column 8000 wide, while -e-80 leaves none.
    checkfiles({
        {"widest page 0", onepage(page, 0), {}, 22, cellwidth},
        {"narrower than the line", onepage(page, 79), {}, 22, cellwidth},
        {"negative width", onepage(page, -8000), {}, 22, cellwidth},
        {"no page selected", onepage(page, 0), {"-p5"}, 0, ""},
        {"one column", onepage(page, 8000), {"-e-79"}, 0, "", "a\n"},
        {"no columns", onepage(page, 8000), {"-e-80"}, 22, cellwidth},
    });
    // Refused before the file is looked at.
    RunResult r = runbin("textpage", {"-e", "-200", "/nonexistent/file.dvi"}, {.argv0 = "textpage"});
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.err, cellwidth);
}

// A postamble that gives no widest page (beamer's gives 0): the file's
// own papersize special tells it, else how far right the pages reach,
// characters counting half their font's size. "a", 10 pt of space, "b":
// ten blank cells between them when a cell is 1 pt wide.
TEST(TextpageStructure, WidestPageFromTheFile)
{
    // Every case fixes the reach at 80 pt, so 80 columns make a cell 1 pt wide and the 10 pt gap
    // becomes ten blanks.
    const int32_t pt = SP_PT;
    auto apart = [](Dvi& d) { d.text("a").right(10 * SP_PT).text("b"); };
    const std::string tenapart = "a          b\n";
    auto special = [&](const std::string& s) {
        return [=](Dvi& d) {
            d.xxx(s);
            apart(d);
        };
    };
    // Page 1's paper is 40 pt and page 2's is 80 pt; page 2's movement of 5000 pt is ignored
    // because a paper is given, and the 0 passed to enddvi leaves the postamble without a widest
    // page.
    Dvi twopages = startdvi();
    twopages.bop(1).xxx("papersize=40pt,1pt").text("a").eop();
    twopages.bop(2).xxx("papersize=80pt,1pt").push().right(5000 * pt).pop();
    apart(twopages);
    twopages.eop();
    std::string widestpaper = enddvi(twopages, 0);
    // Eight characters of a 20 pt font reach 80 pt; an undefined font's none.
    Dvi fontsize = startdvi();
    // Eight characters at half of 20 pt each reach 80 pt; the later selection of undefined font 2
    // adds no reach of its own.
    fontsize.bop(1).fntdef(1, "cmr10", "", 1, 20 * pt, 20 * pt).fnt(1).push().text("abcdefgh").pop();
    fontsize.fnt(2).down(2 * LINEGAP);
    apart(fontsize);
    fontsize.eop();
    std::string cellwidth = msg("Width of a character cell is not positive\n");
    checkfiles({
        {"a papersize special in points", onepage(special("papersize=80pt,100pt"), 0), {}, 0, "", tenapart},
        {"in millimetres, A4 at 80 columns of 7.47 pt",
         onepage([](Dvi& d) { d.xxx("papersize=210mm,297mm").text("a").right(10 * 489478).text("b"); }, 0), {}, 0,
         "", tenapart},
        {"the widest of the papers, not the pages' reach", widestpaper, {"-p2"}, 0, "", tenapart},
        {"with -w40 a cell is 2 pt", onepage(special("papersize=80pt,100pt"), 0), {"-w40"}, 0, "", "a     b\n"},
        {"no special: the reach of a movement",
         onepage([&](Dvi& d) { d.push().right(80 * pt).pop(); apart(d); }, 0), {}, 0, "", tenapart},
        {"the reach of a rule, below a negative widest page",
         onepage([&](Dvi& d) { d.putrule(1, 80 * pt).down(2 * LINEGAP); apart(d); }, -5), {}, 0, "",
         std::string(80, '_') + "\n\n" + tenapart},
        {"characters count half their font's size", enddvi(fontsize, 0), {}, 0, "", "abcdefgh\n\n" + tenapart},
        {"nothing reaches right, a special of another kind",
         onepage([](Dvi& d) { d.xxx("papersize").text("a"); }, 0), {}, 22, cellwidth},
        {"nothing reaches right, a paper of no width",
         onepage([](Dvi& d) { d.xxx("papersize=0pt,10pt").text("a"); }, 0), {}, 22, cellwidth},
    });
}

// The numbers of the pages printed, in output order.
std::vector<int> printed(const std::string& out)
{
    // The output is split at form feeds and each piece, such as "p-2\n", gives its number through
    // stoi, which stops at the newline.
    std::vector<int> pages;
    std::istringstream in(out);
    std::string piece;
    while (std::getline(in, piece, '\f'))
        if (piece.size() > 1) pages.push_back(std::stoi(piece.substr(1)));
    return pages;
}

TEST(TextpageStructure, PageSelection)
{
    std::vector<int32_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct {
        std::vector<int32_t> pages;
        std::string list;
        std::vector<int> expected;
    } cases[] = {
        {ten, "-p1:3", {1, 2, 3}},
        {ten, "-p1:3,7", {1, 2, 3, 7}},
        {ten, "-p1:3:5", {1, 2, 3, 4, 5}},
        {ten, "-p5,3", {5}},
        {ten, "-p5:5", {5}},
        {ten, "-p9:2000000000", {9, 10}},
        {{5, 6, 7}, "-P2", {6}},
        {{5, 6, 7}, "-P2:3", {6, 7}},
        {{-1, -2, -3, 1, 2}, "-p-2", {-2}},
        {{-1, -2, -3, 1, 2}, "-p-1,-3", {-1, -3}},
        {{-1, -2, -3, -4, 1}, "-p-1:-3", {-1, -2, -3}},
        {{-1, -2, -3, -4, 1}, "-p-2:-3,1", {-2, -3, 1}},
        {{0, 1, 2}, "-p1:2", {1, 2}},
        {{0, 1, 2}, "-p0", {0}},
        {{1, 2, 3, 1, 2, 3}, "-p1:3", {1, 2, 3, 3}},
        {{-1, -2, -3, -4, 0, 1, 2, 6}, "-p-3:5", {-3, -4, 0, 1, 2}},
        {{-1, -2, -3, -4, 0, 1, 2, 6}, "-p-1:-2:5", {-1, -2, -3, -4, 0, 1, 2}},
    };
    // Each file carries the page numbers given in the case; the numbers printed are read back in
    // output order.
    for (auto& c : cases) {
        RunResult r = render(numberedpages(c.pages), {c.list});
        EXPECT_EQ(r.status, 0) << c.list << ": " << r.err;
        EXPECT_EQ(printed(r.out), c.expected) << c.list;
    }
}

TEST(TextpageStructure, FontsLiveAcrossPages)
{
    Dvi d = startdvi();
    // Font 5 is defined on page 1 as cmsy10, where code 0 prints a minus, and later pages use it
    // without defining it again.
    d.bop(1).fntdef(5, "cmsy10").text("a").eop();
    d.bop(2).fnt(5).setc(0).eop();
    d.bop(3).setc(0).eop();                                      // the flag carries over
    d.bop(4).fntdef(5, "cmr10").fnt(5).setc(0).text("b").eop();  // redefined in place
    std::string dvi = enddvi(d);
    // Page 4 redefines font 5 as cmr10, where code 0 prints nothing, so only "b" shows.
    EXPECT_EQ(render(dvi, {"-p2:4"}).out, "-\n\f-\n\fb\n");
}

}  // namespace
