// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the bundled example document, a two-page DVI file in TeX's units:
//   makesample OUT
// Text in cmr10 and cmbx10 with ligatures, symbols from cmsy10, a contents
// list with page numbers, an accented Swedish word, and a table with rules.
#include "dviwriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

constexpr int32_t PT = SP_PT;
constexpr int32_t HSIZE = 400 * PT;         // the widest page: 80 cells of 5pt
constexpr int32_t BASELINE = 12 * PT;
constexpr int32_t SPACE = 3 * PT + PT / 3;  // an interword space of cmr10
constexpr int32_t CHAR = 5 * PT;            // a typical character width

enum { RM = 1, BF = 2, SY = 3 };

// The ligatures of TeX's text fonts, at their codes.
const std::string ff = "\x0b", fi = "\x0c", fl = "\x0d", ffi = "\x0e", ffl = "\x0f";

static Dvi d;

// Text at the current position; blanks become interword spaces, the first
// one setting w and the others repeating it, as TeX does.
static void words(const std::string& text)
{
    bool first = true;
    for (unsigned char c : text) {
        if (c != ' ')
            d.setc(c);
        else if (first)
            d.w(SPACE, 3), first = false;
        else
            d.w(0, 0);
    }
}

// One line of text, and down to the next baseline.
static void line(const std::string& text, int32_t indent = 0)
{
    d.push();
    if (indent) d.right(indent);
    words(text);
    d.pop().y(BASELINE, 3);
}

// An accent over the letter that follows, as TeX's \accent puts it: the
// accent, a step back over its width, the letter.
static void accent(int code, char letter)
{
    d.setc(uint32_t(code)).right(-CHAR).setc(uint8_t(letter));
}

static void pagenumber(int n)
{
    d.push().down(30 * PT).right(HSIZE / 2).fnt(RM).text(std::to_string(n)).pop();
}

static void pageone()
{
    d.bop(1).push().down(10 * PT);
    d.fntdef(BF, "cmbx10").fnt(BF);
    line("A Small Sample", 30 * CHAR);
    d.down(BASELINE);
    d.fntdef(RM, "cmr10").fnt(RM);
    line("Contents");
    line("1   Ligatures and symbols . . . . . . . . . . . . 1");
    line("2   A table with rules  . . . . . . . . . . . . . 2");
    d.down(BASELINE);
    line("The " + fi + "rst o" + ffi + "ce had " + fl + "owers by the door; the sta" + ff);
    line("did not ba" + ffl + "e the visitors with e" + ff + "orts of any kind.");
    d.down(BASELINE / 2);

    // Symbols in a displayed formula: a x b - c, with a bullet and brackets.
    d.push().right(20 * CHAR).text("a").w(SPACE, 3);
    d.fntdef(SY, "cmsy10").fnt(SY).setc(2).fnt(RM).w(0, 0).text("b").w(0, 0);
    d.fnt(SY).setc(0).fnt(RM).w(0, 0).text("c").w(0, 0).fnt(SY).setc(104);
    d.fnt(RM).text("x").fnt(SY).setc(105).w(0, 0).setc(15).pop().y(0, 0);
    d.down(BASELINE / 2).fnt(RM);

    // The Swedish town of V\"aster\aa s.
    d.push();
    words("We met in V");
    accent(127, 'a');
    d.text("ster");
    accent(23, 'a');
    d.text("s.").pop().y(0, 0);

    pagenumber(1);
    d.pop().eop();
}

// A rule row of the table across its full width.
static void hrule() { d.push().putrule(PT * 2 / 5, 40 * CHAR).pop().down(BASELINE / 2); }

static void tablerow(const std::string& town, const std::string& people)
{
    d.push();
    for (int32_t at : {0, 24 * CHAR, 40 * CHAR}) d.push().right(at).down(3 * PT).putrule(BASELINE, PT * 2 / 5).pop();
    d.push().right(2 * CHAR);
    words(town);
    d.pop().push().right(26 * CHAR).text(people).pop();
    d.pop().down(BASELINE);
}

static void pagetwo()
{
    d.bop(2).push().down(10 * PT);
    d.fnt(BF);
    line("2   A table with rules");
    d.down(BASELINE).fnt(RM);
    hrule();
    d.down(BASELINE / 2);
    tablerow("Town", "People");
    hrule();
    d.down(BASELINE / 2);
    tablerow("Uppsala", "177074");
    tablerow("Lund", "94703");
    tablerow("Kiruna", "17002");
    hrule();
    d.down(BASELINE);
    d.xxx("color push gray 0.5");
    line("Numbers from the census of 2020.");
    d.xxx("color pop");
    pagenumber(2);
    d.pop().eop();
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s OUT\n", argv[0]);
        return 1;
    }
    d.pre(2, " sample document");
    pageone();
    pagetwo();
    d.post(HSIZE, 4, -1, 600 * PT);
    d.fntdef(RM, "cmr10").fntdef(BF, "cmbx10").fntdef(SY, "cmsy10");
    d.postpost(2, 4 + (4 - int((d.b.size() + 6 + 4) % 4)) % 4);

    // Written aside and renamed, so that two builds never leave half a file.
    std::string tmp = std::string(argv[1]) + "." + std::to_string(getpid());
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.b.data()), std::streamsize(d.b.size()));
    out.close();
    if (!out || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
