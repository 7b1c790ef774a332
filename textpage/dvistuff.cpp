// SPDX-License-Identifier: GPL-2.0-or-later
// The DVI interpreter of textpage: checks both ends of the file, walks the
// pages, carries out the selected ones on a grid of character cells and
// writes each page as text lines.
#include "textpage.h"
#include "encodings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory_resource>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

unsigned char pageswitchon;
unsigned char sequenceon;
unsigned char noffd;
unsigned char scascii;
unsigned char utf8out;
int32_t opcode;

static int32_t maxpagewidth;   // u of the postamble: the widest page
static int32_t charwidth;      // width of one character cell, in the file's units
static int32_t stackmax;       // s of the postamble: the depth of the position stack
static int32_t pagecounter;    // sequential number of the current page, from 1
static int32_t pagenr;         // c0 of the current bop, TeX's page number
static int32_t backpointer;    // p of the current bop; -1 on the file's first page
static int symbolfont;         // 1 while the current font is a symbol font

// The DVI registers; w and x hold distances already rounded to whole cells.
static int32_t h, v, w, x, y, z;
// With -U, where h stands in the file's units, unrounded, and the spacing
// registers likewise: accents go with the letters they were set over by
// these positions, whatever the width of a cell. Characters have no width
// here (no metrics are read); each counts as half its font's size.
static int32_t realh, realw, realx;

struct stackentry {
    int32_t h, v, w, x, y, z;
    int32_t realh, realw, realx;
};
static std::vector<stackentry> stack;
static int32_t sptr;           // entries of `stack` in use

// Vertical distances, TeX's lengths converted into the file's units when
// the preamble is read (scalethresholds): half a line decides whether a
// character stays on the current line; a line's height separates lines.
static int32_t halfline = 225000;
static int32_t lineheight = 450000;
static int32_t rulerise = 495000;   // rise from one rule row to the next

// Registers wrap around like the 32-bit numbers of the format.
static int32_t plus(int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(uint64_t(b))); }

// ---- Reading the file ----------------------------------------------------

// One window of the file in memory; every read checks it against the end.
// Four bytes more, never filled, let a number be loaded whole wherever it
// starts in the window.
constexpr size_t WINDOW = 1 << 16;
static unsigned char inbuf[WINDOW + 4];
static int64_t bufstart;       // file offset of inbuf[0]
static int64_t buflen;         // bytes valid in inbuf
static int64_t filepos;        // offset of the next byte to read
static int64_t dvisize;        // the file's size, taken once

static void loadbuffer(int64_t from)
{
    bufstart = from;
    buflen = 0;
    if (from < 0 || from >= dvisize || fseeko(DVIfile, from, SEEK_SET) != 0) return;
    size_t want = size_t(std::min<int64_t>(WINDOW, dvisize - from));
    buflen = int64_t(std::fread(inbuf, 1, want, DVIfile));
}

// Loads the window at filepos and takes its first byte; EOF at the end.
[[gnu::noinline]] static int refill()
{
    if (filepos < 0 || filepos >= dvisize) return EOF;
    loadbuffer(filepos);
    if (buflen == 0) return EOF;
    return inbuf[filepos++ - bufstart];
}

// The byte at filepos, advancing it; EOF at the end of the file.
static inline int readbyte()
{
    uint64_t i = uint64_t(filepos - bufstart);
    if (i >= uint64_t(buflen)) [[unlikely]]
        return refill();
    ++filepos;
    return inbuf[i];
}

// A byte that must be there: the file may not end inside a command.
static uint32_t needbyte()
{
    int c = readbyte();
    if (c == EOF) errorexit(E_EOF);
    return uint32_t(c);
}

static void skip(int64_t n)
{
    filepos += n;
    if (filepos > dvisize) errorexit(E_EOF);
}

// A number that reaches beyond the window, byte by byte.
[[gnu::noinline]] static int32_t numslow(int n)
{
    uint32_t r = 0;
    for (int k = 0; k < n; ++k) r = r << 8 | needbyte();
    return int32_t(r);
}

// Unsigned big-endian number of n bytes, wrapped into 32 bits.
static inline int32_t num(int n)
{
    uint64_t i = uint64_t(filepos - bufstart);
    if (i + uint64_t(n) <= uint64_t(buflen) && n > 0) [[likely]] {
        // All in the window: four bytes loaded at once, the first n kept.
        const unsigned char* b = inbuf + i;
        uint32_t r = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        filepos += n;
        return int32_t(r >> (32 - 8 * n));
    }
    return numslow(n);
}

// Signed (two's complement) big-endian number of n bytes.
static inline int32_t snum(int n)
{
    if (n == 0) return 0;
    uint32_t r = uint32_t(num(n));
    // Sign-extend from the top bit of the first byte.
    int shift = 32 - 8 * n;
    return int32_t(r << shift) >> shift;
}

// ---- The DVI commands ----------------------------------------------------

enum cmdgroup : unsigned char {
    SETCHAR, SET, SETRULE, PUT, PUTRULE, NOP, BOP, EOP, PUSH, POP,
    RIGHT, W0, W, X0, X, DOWN, Y0, Y, Z0, Z,
    FNTNUM, FNT, XXX, FNTDEF, PRE, POST, POSTPOST, UNDEFINED, DIR
};

struct dvicommand {
    cmdgroup group;
    unsigned char width;   // bytes of the first parameter
};

static constexpr std::array<dvicommand, 256> makecommands()
{
    std::array<dvicommand, 256> t{};
    auto group = [&](int first, int count, cmdgroup g, int width) {
        for (int i = 0; i < count; ++i)
            t[size_t(first + i)] = {g, static_cast<unsigned char>(width ? width + i : 0)};
    };
    group(0, 128, SETCHAR, 0);
    group(128, 4, SET, 1);
    t[132] = {SETRULE, 4};
    group(133, 4, PUT, 1);
    t[137] = {PUTRULE, 4};
    t[138] = {NOP, 0};
    t[139] = {BOP, 0};
    t[140] = {EOP, 0};
    t[141] = {PUSH, 0};
    t[142] = {POP, 0};
    group(143, 4, RIGHT, 1);
    t[147] = {W0, 0};
    group(148, 4, W, 1);
    t[152] = {X0, 0};
    group(153, 4, X, 1);
    group(157, 4, DOWN, 1);
    t[161] = {Y0, 0};
    group(162, 4, Y, 1);
    t[166] = {Z0, 0};
    group(167, 4, Z, 1);
    group(171, 64, FNTNUM, 0);
    group(235, 4, FNT, 1);
    group(239, 4, XXX, 1);
    group(243, 4, FNTDEF, 1);
    t[247] = {PRE, 0};
    t[248] = {POST, 0};
    t[249] = {POSTPOST, 0};
    group(250, 5, UNDEFINED, 0);
    t[255] = {DIR, 1};   // pTeX's typesetting direction; known only with -U
    return t;
}
static constexpr std::array<dvicommand, 256> dvicommands = makecommands();

// A command that cannot stand inside a page.
[[noreturn]] static void badcommand()
{
    switch (dvicommands[size_t(opcode)].group) {
    case BOP: errorexit(13);
    case PRE: errorexit(12);
    case POST: errorexit(14);
    case POSTPOST: errorexit(15);
    default: errorexit(1);
    }
}

// ---- Fonts ---------------------------------------------------------------

struct font_entry {
    int32_t number;
    font_entry* next;
    std::string name;   // area and name run together
    fontkind kind;      // what the name tells: encoding, symbol font, upTeX
    int32_t size;       // s of the definition: the size the font is used at
};
static font_entry* fonts;
static std::unordered_map<int32_t, font_entry*> fontindex;   // the same entries by number
static std::array<font_entry*, 256> smallfonts;              // those of numbers 0 to 255, at hand

// The current font's kind; a font number never defined is a text font.
static fontkind currentfont{OT1, false, false};
static int32_t fontsize;   // the current font's size; 0 for a font never defined
static int32_t halfsize;   // half of it: the width a character counts with -U

// The default output of one code: up to seven characters.
struct asciitext {
    unsigned char len;
    char text[7];
};
using asciicodes = std::array<asciitext, 256>;

// The default output of each code of TeX's text fonts and symbol fonts
// (codes not named stand for themselves; 128 or more prints "#"), of the
// encodings that have a table of their own, and of Unicode fonts' first
// 256 codes.
static asciicodes normtable, symtable, unicodetexts;
static std::array<asciicodes, NENCODINGS> enctexts;   // each made when a font of it is defined
static std::array<bool, NENCODINGS + 1> enctextsmade;  // the last: unicodetexts
static const asciicodes* asciifont = &normtable;   // the current font's

// With -U, each encoding's codes that are one code point (flagged ACCENT
// for an accent glyph); 0 for the others, which take the longer way.
using unicodecodes = std::array<char32_t, 256>;
static std::array<unicodecodes, NENCODINGS> unicodetables;
static const unicodecodes* unicodefont = &unicodetables[OT1];   // the current font's; none for
                                                                 // upTeX's and symbol fonts by name
// The same tables with only the codes that unicoderun stores itself, and
// the current font's, as unicodefont.
static std::array<unicodecodes, NENCODINGS> plaintables;
static const unicodecodes* plainfont = &plaintables[OT1];

// A code point of a font's table that outunicode places as one column,
// taking no accent: printable ASCII and Latin, most of any text.
static bool plainunicode(char32_t u)
{
    return u - 32 < 95 || u - 160 < 0x300 - 160;
}

static void makeenctexts(encoding e);
static void makeunicodetexts();

static void fontdef(int width)
{
    int32_t k = num(width);
    skip(4);   // checksum
    int32_t size = snum(4);
    skip(4);   // design size
    int area = num(1);
    int length = area + num(1);
    std::string name;
    for (int i = 0; i < length; ++i) name += char(needbyte());
    font_entry*& entry = fontindex[k];
    if (!entry) {
        entry = new font_entry{k, fonts, "", {}, 0};
        fonts = entry;
        if (uint32_t(k) < smallfonts.size()) smallfonts[size_t(k)] = entry;
    }
    entry->name = std::move(name);
    entry->kind = fontencoding(entry->name, size_t(area));
    entry->size = size;
    // The default output's table of the font's kind, made when first needed.
    if (entry->kind.unicode)
        makeunicodetexts();
    else if (asciitables[entry->kind.enc])
        makeenctexts(entry->kind.enc);
}

static void setfont(int32_t k)
{
    const font_entry* entry = nullptr;
    if (uint32_t(k) < smallfonts.size()) {
        entry = smallfonts[size_t(k)];
    } else if (auto found = fontindex.find(k); found != fontindex.end()) {
        entry = found->second;
    }
    currentfont = entry ? entry->kind : fontkind{OT1, false, false};
    fontsize = entry ? entry->size : 0;
    halfsize = fontsize / 2;
    symbolfont = currentfont.symbol;
    asciifont = currentfont.unicode ? &unicodetexts
              : symbolfont ? &symtable
              : asciitables[currentfont.enc] ? &enctexts[size_t(currentfont.enc)] : &normtable;
    bool bytable = !currentfont.unicode && (!symbolfont || currentfont.enc == OMS);
    unicodefont = bytable ? &unicodetables[size_t(currentfont.enc)] : nullptr;
    plainfont = bytable ? &plaintables[size_t(currentfont.enc)] : nullptr;
}

// ---- The text page buffer ------------------------------------------------

constexpr int MINCOL = -50;   // text left of the DVI origin
constexpr int MAXCOL = 152;   // the overflow column
constexpr int NOCOL = -51;

// A cell holds one character: a byte of the default output, or with -U a
// Unicode code point, or one of these marks above Unicode's range.
constexpr char32_t WIDEFILL = 0x110000;   // the right half of a two-column character
constexpr char32_t ACCENT = 0x20000000;   // flag on a code of the tables: an accent glyph
constexpr char32_t EXTRA = 0x40000000;    // flag: index into `extras`, a letter with its marks
constexpr char32_t LONEMARK = 0x10000000; // flag: a combining mark on a blank
constexpr char32_t CODEMASK = 0x0fffffff;

struct textline {
    int32_t vv;           // the v at which the line was made
    int32_t lastcolumn;   // rightmost column holding a character, NOCOL when none
    textline* prev;
    textline* next;
    char32_t text[MAXCOL - MINCOL + 1];   // columns MINCOL..MAXCOL
    char32_t& cell(int col) { return text[col - MINCOL]; }
};

static textline* firstline;
static textline* lastline;
static textline* currentline;
static int32_t firstcolumn;                   // leftmost column used on the page
// The page's lines by vv, for findline. Lines made below all others, and
// those made above all others, come in order: each kind goes into a vector.
// The few made between two lines go into a map, whose nodes come back to
// the pool at the end of a page for the next one.
static std::vector<textline*> lowerlines;   // vv ascending
static std::vector<textline*> upperlines;   // vv descending
static std::pmr::unsynchronized_pool_resource linenodes;
static std::pmr::map<int32_t, textline*> middlelines(&linenodes);
static int placedcolumn;                      // where outchar put its last character
static std::vector<std::u32string> extras;    // the page's cells of more than one code point
static textline* sparelines;                 // lines of earlier pages, blank again, by `next`
static textline blankline;                    // all cells blank (set up by maketables)

// A blank line: one of an earlier page when there is one, so that memory
// does not grow with the number of pages.
static textline* getline()
{
    textline* line;
    if (sparelines) {
        line = sparelines;
        sparelines = line->next;
    } else {
        line = new textline;
        std::memcpy(line->text, blankline.text, sizeof line->text);
    }
    line->lastcolumn = NOCOL;
    line->prev = line->next = nullptr;
    return line;
}

static textline* newline(textline* above, textline* below)
{
    textline* line = getline();
    line->vv = v;
    line->prev = above;
    line->next = below;
    if (above) above->next = line; else firstline = line;
    if (below) below->prev = line; else lastline = line;
    if (!below)
        lowerlines.push_back(line);
    else if (!above)
        upperlines.push_back(line);
    else
        middlelines.emplace(v, line);
    return line;
}

// At most this many lines on a page, and rows in a rule: as many as TeX's
// unit leaves room for (2^32 / 450000), so that a file in a much finer
// unit can make no more. Beyond them, characters go onto the nearest line.
constexpr size_t MAXLINES = 9545;

// The lowest line at or above v, for a v between the first line and the
// last: most often the line last used or one beside it, else the nearest
// of each kind of line.
static textline* lineabove()
{
    for (textline* l : {currentline, currentline->prev, currentline->next})
        if (l && l->vv <= v && l->next && v < l->next->vv) return l;
    textline* above = nullptr;
    auto take = [&](textline* l) {
        if (!above || l->vv > above->vv) above = l;
    };
    auto low = std::partition_point(lowerlines.begin(), lowerlines.end(), [](const textline* l) { return l->vv <= v; });
    if (low != lowerlines.begin()) take(low[-1]);
    auto upper = std::partition_point(upperlines.begin(), upperlines.end(), [](const textline* l) { return l->vv > v; });
    if (upper != upperlines.end()) take(*upper);
    auto mid = middlelines.upper_bound(v);
    if (mid != middlelines.begin()) take(std::prev(mid)->second);
    return above;
}

[[gnu::noinline]] static textline* findline()
{
    bool room = lowerlines.size() + upperlines.size() + middlelines.size() < MAXLINES;
    if (v <= firstline->vv)
        return int64_t(firstline->vv) - v > lineheight && room ? newline(nullptr, firstline) : firstline;
    if (v >= lastline->vv)
        return int64_t(v) - lastline->vv > lineheight && room ? newline(lastline, nullptr) : lastline;
    textline* above = lineabove();
    textline* below = above->next;
    int64_t up = int64_t(v) - above->vv, down = int64_t(below->vv) - v;
    if (up >= lineheight && down >= lineheight && room) return newline(above, below);
    return up < down ? above : below;
}

static int column(int32_t hh)
{
    int32_t col = hh / charwidth;
    return col > MAXCOL ? MAXCOL : col < MINCOL ? MINCOL : int(col);
}

// With -s, a letter a, A, o or O within two columns of a dieresis (shown as
// a double quote) or a ring accent (code 23) merges with it.
static char32_t nationalchar(char32_t ch, char32_t mark)
{
    static const char dieresis[] = "{[|\\", ring[] = "}]oO";
    int i = ch == 'a' ? 0 : ch == 'A' ? 1 : ch == 'o' ? 2 : 3;
    return char32_t(mark == '"' ? dieresis[i] : ring[i]);
}

// The accents of the encodings: the spacing form an accent glyph's cell
// holds, and the combining mark it stands for (set up by maketables).
static std::vector<std::pair<char32_t, char32_t>> accentmarks;

static char32_t combiningof(char32_t spacing)
{
    for (auto [s, mark] : accentmarks)
        if (s == spacing) return mark;
    return 0;
}

static char32_t extracell(std::u32string text)
{
    extras.push_back(std::move(text));
    return EXTRA | char32_t(extras.size() - 1);
}

// A letter that an accent set over it is put on: Latin, Greek (math's
// accents) or Cyrillic.
static bool isletter(char32_t c)
{
    return (c | 0x20) - 'a' < 26 || (c >= 0xc0 && c < 0x250 && c != 0xd7 && c != 0xf7) ||
           (c >= 0x386 && c < 0x3d0 && c != 0x387) || (c >= 0x400 && c < 0x530 && (c < 0x482 || c >= 0x48a));
}

// A cell with a combining mark added: the cell's text followed by the
// mark, or for an accent the precomposed letter where Unicode has one.
static char32_t withmark(char32_t cell, char32_t mark, bool accent)
{
    if (cell & EXTRA) {
        std::u32string& text = extras[cell & CODEMASK];
        if (text.size() < 8) text += mark;   // bounded: one cell cannot grow without end
        return cell;
    }
    if (cell & LONEMARK) return extracell({U' ', cell & CODEMASK, mark});
    if (!accent) return extracell({cell, mark});
    // TeX puts accents over a dotless i or j.
    char32_t base = mark < 0x323 && cell == 0x131 ? U'i' : mark < 0x323 && cell == 0x237 ? U'j' : cell;
    char32_t composed = compose(base, mark);
    return composed ? composed : extracell({base, mark});
}

// A combining mark joins the character before it, taking no column;
// false when there is none.
static bool putmark(textline* line, int col, char32_t mark)
{
    int at = col - 1;
    if (at > MINCOL && line->cell(at) == WIDEFILL) --at;
    if (at < MINCOL || at >= MAXCOL || line->cell(at) == U' ' || line->cell(at) < 32) return false;
    line->cell(at) = withmark(line->cell(at), mark, false);
    return true;
}

// Columns a character of the -U output takes; -1 for one that prints
// nothing (control characters).
static int cellsof(char32_t ch)
{
    if (ch & (ACCENT | EXTRA | LONEMARK)) ch &= CODEMASK;
    if (ch < 32 || (ch >= 127 && ch < 160)) return -1;
    return columnsof(ch);
}

static void usecolumns(textline* line, int first, int last)
{
    if (last > line->lastcolumn) line->lastcolumn = last;
    if (first < firstcolumn) firstcolumn = first;
}

// Stores ch, of width cells, at col on line, or at the next blank cell(s)
// to the right; returns the cells by which h moved.
[[gnu::always_inline]] static inline int storechar(textline* line, int col, char32_t ch, int width, bool merged,
                                                   bool printing)
{
    int moved = 0;
    if (!merged && (line->cell(col) != U' ' || (width == 2 && col < MAXCOL && line->cell(col + 1) != U' '))) [[unlikely]] {
        // Step right to the next blank cell (two for a wide character), or
        // to the overflow column.
        int newcol = col;
        if (width == 1) {
            // Rules across a table's text step over whole runs of cells.
            char32_t* from = &line->cell(col);
            newcol += int(std::find(from, &line->cell(MAXCOL), U' ') - from);
        }
        while (newcol < MAXCOL && (line->cell(newcol) != U' ' || (width == 2 && line->cell(newcol + 1) != U' ')))
            ++newcol;
        moved = newcol - col;
        h = plus(h, int64_t(moved) * charwidth);
        col = newcol;
    }
    if (!printing) [[unlikely]]
        return moved;
    if (col + width - 1 >= MAXCOL) [[unlikely]] {
        // Out of columns: a wide character at 151 does not fit either.
        col = MAXCOL;
        line->cell(col) = '@';
    } else {
        line->cell(col) = ch;
        if (width == 2) line->cell(col + 1) = WIDEFILL;
    }
    usecolumns(line, col, std::min(col + width - 1, MAXCOL));
    h = plus(h, int64_t(width) * charwidth);
    placedcolumn = col;
    return moved + width;
}

static textline* lineforv()
{
    if (std::abs(int64_t(v) - currentline->vv) > halfline) [[unlikely]]
        currentline = findline();
    return currentline;
}

// ---- Accents with -U -------------------------------------------------------

// An accent glyph is held, unplaced, until the next character comes. By
// their positions in the file's units it then goes with the letter it was
// set over: the one after it (TeX's accent: the glyph, a kern back, the
// letter), or the one before it (an accent boxed over a letter set first),
// or else it stands alone in the cell it would have taken.
struct heldaccent {
    char32_t glyph;     // the accent as a character of its own
    char32_t mark;      // the combining mark it stands for
    textline* line;
    int col;            // the cell it takes standing alone
    int cells;          // cells by which it moved h; 0 once a pop took them back
    int depth;          // sptr when it was set
    int32_t vpos;
    int32_t at;         // realh where it was set
    int32_t size;       // its font's size
};
constexpr int MAXHELD = 4;   // accents over accents, as in Vietnamese
static heldaccent held[MAXHELD];
static int nheld;
static char32_t pairedmarks[MAXHELD];   // the marks the next character takes
static int npaired;

// The last character placed, which carries an accent set after it if it
// is a letter; line null when it went into the overflow column.
static struct {
    textline* line;
    int col;
    int32_t vpos;
    int32_t at;
} lastplaced;

static int32_t charat;      // realh of the character being placed
static bool firstofchar;    // the code point at hand is the first of its character's text

// Whether a letter at (at, vpos) can carry the accent, and how far the
// accent is from its start. An accent centred over a letter starts up to
// half a letter's width to its right, or a little to its left when the
// accent is the wider; a character beside it is a whole width away, which
// counts as half the font's size. So a letter that comes after the accent
// may start from 3/8 of the size right of the accent to a whole size left
// of it (a wide letter under a math accent); one that came before, which
// TeX sets so only under an accent boxed with it, within 3/8 either way.
// Up or down, within the size.
static bool nearaccent(const heldaccent& a, int32_t at, int32_t vpos, bool after, int64_t& distance)
{
    int64_t offset = int64_t(a.at) - at;   // how far right of the letter's start the accent is
    distance = std::abs(offset);
    int64_t size = a.size;
    bool across = offset * 8 >= -3 * size && (after ? offset <= size : offset * 8 <= 3 * size);
    return across && std::abs(int64_t(vpos) - a.vpos) <= size;
}

// An accent set below its letter (plain TeX's bar under a letter is the
// macron, lowered) stands for its mark's form below.
static char32_t markfor(const heldaccent& a, int32_t letterv)
{
    static const std::pair<char32_t, char32_t> below[] = {
        {0x300, 0x316}, {0x301, 0x317}, {0x302, 0x32d}, {0x303, 0x330}, {0x304, 0x331},
        {0x306, 0x32e}, {0x307, 0x323}, {0x308, 0x324}, {0x30a, 0x325}, {0x30c, 0x32c}};
    if ((int64_t(a.vpos) - letterv) * 8 <= a.size) return a.mark;
    for (auto [above, under] : below)
        if (above == a.mark) return under;
    return a.mark;
}

// An accent that goes with a letter takes no cell: the move it made is
// taken back, if h still holds it.
static void releaseaccent(const heldaccent& a)
{
    h = plus(h, -int64_t(a.cells) * charwidth);
}

static void placeaccent(const heldaccent& a)
{
    // A glyph that is itself a combining mark joins the character before
    // it, as any mark does.
    if ((a.glyph & LONEMARK) && putmark(a.line, a.col, a.mark)) return;
    int col = a.col;
    while (col < MAXCOL && a.line->cell(col) != U' ') ++col;
    a.line->cell(col) = col < MAXCOL ? a.glyph : '@';
    usecolumns(a.line, col, col);
}

// Settles the accents held, before ch is placed on `line` at (charat, v);
// ch 0 at the end of the page. The marks ch takes go into pairedmarks.
// Returns the cell ch takes in place of its own: that of an accent whose
// move h still holds (TeX's accent and its letter stand where the accent
// began), or NOCOL.
static int settleaccents(char32_t ch, const textline* line)
{
    int anchor = NOCOL;
    npaired = 0;
    bool letter = ch && isletter(ch);
    char32_t last = lastplaced.line ? lastplaced.line->cell(lastplaced.col) : 0;
    if (last & EXTRA) last = extras[last & CODEMASK][0];
    bool lastletter = lastplaced.line && !(last & LONEMARK) && isletter(last);
    for (int i = 0; i < nheld; ++i) {
        const heldaccent& a = held[i];
        int64_t after = 0, before = 0;
        bool withnext = letter && nearaccent(a, charat, v, true, after);
        bool withlast = lastletter && nearaccent(a, lastplaced.at, lastplaced.vpos, false, before);
        if (withnext && (!withlast || after <= before)) {
            pairedmarks[npaired++] = markfor(a, v);
            if (anchor == NOCOL && a.cells > 0 && a.line == line) anchor = a.col;
            else releaseaccent(a);
        } else if (withlast) {
            char32_t& cell = lastplaced.line->cell(lastplaced.col);
            cell = withmark(cell, markfor(a, lastplaced.vpos), true);
            releaseaccent(a);
        } else {
            placeaccent(a);
        }
    }
    nheld = 0;
    return anchor;
}

// Holds an accent glyph; it moves h as a character would, unless it is
// itself a combining mark, which takes no column.
static int holdaccent(textline* line, char32_t glyph, char32_t mark)
{
    if (nheld == MAXHELD) settleaccents(0, nullptr);
    int col = column(h), cells = 0;
    if (!(glyph & LONEMARK)) {
        int stop = col;
        while (stop < MAXCOL && line->cell(stop) != U' ') ++stop;
        cells = stop - col + 1;
        col = stop;
        h = plus(h, int64_t(cells) * charwidth);
    }
    held[nheld++] = {glyph, mark, line, col, cells, sptr, v, charat, fontsize};
    return cells;
}

// A pop to below where an accent was set takes back the move it made.
static void popaccents()
{
    for (int i = 0; i < nheld; ++i)
        if (sptr < held[i].depth) held[i].cells = 0;
}

// Stores a character of the -U output, noting where, for an accent that
// may come after it.
[[gnu::always_inline]] static inline int placeunicode(textline* line, int col, char32_t ch, int width)
{
    int moved = storechar(line, col, ch, std::max(width, 1), false, width > 0);
    if (width > 0) lastplaced = {placedcolumn < MAXCOL ? line : nullptr, placedcolumn, v, charat};
    return moved;
}

// outunicode for an accent, a combining mark, or any character while
// accents are held.
[[gnu::noinline]] static int outaccented(char32_t ch, int width)
{
    char32_t mark = ch & ACCENT ? combiningof(ch & CODEMASK) : 0;
    ch &= ~ACCENT;
    // A TeX font's glyph that is a combining mark (math's vector arrow) is
    // an accent as well. An accent glyph that is itself a combining mark
    // (T5's dot below and hook above) stands alone on a blank.
    bool fontmark = width == 0 && firstofchar && !currentfont.unicode;
    firstofchar = false;
    if (fontmark) mark = ch;
    textline* line = lineforv();
    if (mark && fontsize > 0) return holdaccent(line, width == 0 ? ch | LONEMARK : ch, mark);
    int anchor = nheld ? settleaccents(ch, line) : NOCOL;
    int col = column(h);
    if (width == 0) {
        if (putmark(line, col, ch)) return 0;
        ch |= LONEMARK;   // a mark on nothing stands on a blank
        width = 1;
    }
    // The letter under an accent goes where the accent began, if that is
    // near where it falls itself.
    if (anchor != NOCOL && std::abs(int64_t(h) / charwidth - anchor) <= 8) {
        h = plus(h, int64_t(anchor - col) * charwidth);
        col = anchor;
    }
    int moved = placeunicode(line, col, ch, width);
    if (width > 0 && lastplaced.line)
        for (int i = 0; i < npaired; ++i)
            line->cell(placedcolumn) = withmark(line->cell(placedcolumn), pairedmarks[i], true);
    npaired = 0;
    return moved;
}

// outchar for -U: ch is a code point, perhaps flagged as an accent.
[[gnu::noinline]] static int outunicode(char32_t ch)
{
    // Most text is Latin, of one column each.
    int width = (ch >= 32 && ch < 127) || (ch >= 160 && ch < 0x300) ? 1 : cellsof(ch);
    if ((ch & ACCENT) || width == 0 || nheld) [[unlikely]]
        return outaccented(ch, width);
    firstofchar = false;
    return placeunicode(lineforv(), column(h), ch, width);
}

// Places one character at (h, v); returns the cells by which h moved.
static int outchar(char32_t ch)
{
    if (utf8out) [[unlikely]]
        return outunicode(ch);
    textline* line = lineforv();
    int col = column(h);
    bool merged = false;
    if (scascii && (ch == 'a' || ch == 'A' || ch == 'o' || ch == 'O')) [[unlikely]] {
        for (int c = std::min(col + 2, MAXCOL); c >= std::max(col - 2, MINCOL); --c) {
            char32_t mark = line->cell(c);
            if (mark == '"' || mark == 23) {
                col = c;
                ch = nationalchar(ch, mark);
                merged = true;
                break;
            }
        }
    }
    // Codes below 32 and 127 are not stored, but do step over full cells;
    // with -s the ring accent (23) is, for the letter that comes next.
    bool printing = (ch >= 32 && ch != 127) || (scascii && ch == 23);
    return storechar(line, col, ch, 1, merged, printing);
}

static asciitext textof(const char* s)
{
    asciitext t{};
    while (s[t.len] && t.len < sizeof t.text) t.text[t.len] = s[t.len], ++t.len;
    return t;
}

static asciitext asciiof(const asciichar* a)
{
    return !a ? textof("#") : a->ot1 >= 0 ? normtable[size_t(a->ot1)] : textof(a->text ? a->text : "#");
}

// With -s the Swedish and Finnish letters print as the national characters.
static void national(asciitext& t, char32_t c)
{
    static const char32_t swedish[] = U"\u00e5\u00e4\u00f6\u00c5\u00c4\u00d6";
    const char32_t* at = std::char_traits<char32_t>::find(swedish, 6, c);
    if (scascii && at) t = asciitext{1, {"}{|][\\"[at - swedish]}};
}

static void asciitable(asciicodes& table, const asciichar* chars, const encodingtable& enc)
{
    for (size_t c = 0; c < 256; ++c) {
        table[c] = asciiof(&chars[c]);
        const encchar& e = enc.chars[c];
        if (e.len == 1) national(table[c], encpool[e.at]);
    }
}

// The default output of the fonts of encoding e, which has a table of its own.
static void makeenctexts(encoding e)
{
    auto i = size_t(e);
    if (!enctextsmade[i]) asciitable(enctexts[i], asciitables[i], enctables[i]);
    enctextsmade[i] = true;
}

// The default output of Unicode fonts' first 256 codes: ASCII as it is,
// the rest folded.
static void makeunicodetexts()
{
    if (!enctextsmade[NENCODINGS]) {
        for (size_t c = 0; c < 256; ++c) {
            unicodetexts[c] = c < 128 ? asciitext{1, {char(c)}} : asciiof(unicodefold(char32_t(c)));
            national(unicodetexts[c], char32_t(c));
        }
    }
    enctextsmade[NENCODINGS] = true;
}

static void maketables()
{
    std::fill(std::begin(blankline.text), std::end(blankline.text), U' ');
    for (size_t c = 0; c < 256; ++c) normtable[c] = symtable[c] = asciitext{1, {c < 128 ? char(c) : '#'}};
    const std::pair<int, const char*> norm[] = {
        {11, "ff"}, {12, "fi"}, {13, "fl"}, {14, "ffi"}, {15, "ffl"}, {16, "i"}, {17, "j"},
        {25, "ss"}, {26, "ae"}, {27, "oe"}, {28, scascii ? "|" : "o"}, {29, "AE"}, {30, "OE"},
        {31, scascii ? "\\" : "O"}, {92, "\""}, {123, "-"}, {124, "_"}, {125, "\""},
        {126, "\""}, {127, "\""}};
    const std::pair<int, const char*> sym[] = {
        {0, "-"}, {1, "."}, {2, "x"}, {3, "*"}, {13, "O"}, {14, "O"}, {15, "o"}, {24, "~"},
        {102, "{"}, {103, "}"}, {104, "<"}, {105, ">"}, {106, "|"}, {110, "\\"}};
    for (auto [code, text] : norm) normtable[size_t(code)] = textof(text);
    for (auto [code, text] : sym) symtable[size_t(code)] = textof(text);
    for (size_t e = 0; e < NENCODINGS; ++e)
        for (size_t c = 0; c < 256; ++c) {
            const encchar& ch = enctables[e].chars[c];
            unicodetables[e][c] = ch.len == 1 ? encpool[ch.at] | (ch.accent ? ACCENT : 0) : 0;
            plaintables[e][c] = plainunicode(unicodetables[e][c]) ? unicodetables[e][c] : 0;
            if (ch.accent && ch.len == 1 && !combiningof(encpool[ch.at]))
                accentmarks.emplace_back(encpool[ch.at], ch.accent);
        }
}

static void outtext(const asciitext& t)
{
    if (t.len == 1) [[likely]] {
        outchar(static_cast<unsigned char>(t.text[0]));
        return;
    }
    for (int i = 0; i < t.len; ++i) outchar(static_cast<unsigned char>(t.text[i]));
}

// With -U: the Unicode text of a code in the current font.
static void unicodechar(uint32_t code)
{
    charat = realh;
    realh = plus(realh, halfsize);
    firstofchar = true;
    if (code < 256 && unicodefont) {
        if (char32_t u = (*unicodefont)[code]) {
            outunicode(u);
            return;
        }
    }
    if (currentfont.unicode) {
        // Private use has no meaning outside the font that gives it one.
        bool valid = code < 0x110000 && (code < 0xd800 || code > 0xdfff) && (code < 0xe000 || code > 0xf8ff) &&
                     code < 0xf0000;
        outchar(valid ? char32_t(code) : U'\ufffd');
        return;
    }
    if (code > 255) {
        // pTeX's fonts take JIS X 0208 codes; no other code has a value.
        char32_t u = jistounicode(code);
        outchar(u ? u : U'\ufffd');
        return;
    }
    if (symbolfont && currentfont.enc != OMS) {
        // A symbol font by the name alone: the default output's table.
        outtext(symtable[code]);
        return;
    }
    const encchar& e = enctables[currentfont.enc].chars[code];
    for (int i = 0; i < e.len; ++i) outchar(encpool[e.at + i] | (e.accent ? ACCENT : 0));
}

// A run of set_char commands in the default output, taken together: they
// all go on the line the first one finds, since v stays where it is.
// Characters of one printable byte into blank cells, one after another,
// are stored here while h is not negative (where the next cell is the
// next column); any other goes the general way, through outchar.
static void setrun(uint32_t code)
{
    constexpr uint32_t NOCODE = 256;   // the run has ended
    textline* line = lineforv();
    const asciicodes& table = *asciifont;
    const int32_t cw = charwidth;
    // h cannot wrap around within the columns; -s looks around for accents.
    const bool stretches = int64_t(cw) * (MAXCOL + 2) <= INT32_MAX && !scascii;
    const uint64_t end = uint64_t(buflen);
    uint64_t i = uint64_t(filepos - bufstart);   // the byte after the run's code
    for (;;) {
        if (stretches && h >= 0) {
            char32_t* const from = &line->cell(column(h));
            char32_t* const stop = &line->cell(MAXCOL);
            char32_t* cell = from;
            for (;;) {
                const asciitext& t = table[code];
                auto ch = static_cast<unsigned char>(t.text[0]);
                if (t.len != 1 || unsigned(ch - 32) >= 95 || cell == stop || *cell != U' ') break;
                *cell++ = ch;
                if (i >= end || inbuf[i] >= 128) {
                    code = NOCODE;
                    break;
                }
                code = inbuf[i++];
            }
            if (cell != from) {
                int first = int(from - line->text) + MINCOL, last = int(cell - line->text) + MINCOL - 1;
                usecolumns(line, first, last);
                h += int32_t(cell - from) * cw;
            }
            if (code == NOCODE) break;
        }
        outtext(table[code]);
        if (i >= end || inbuf[i] >= 128) break;
        code = inbuf[i++];
    }
    filepos = bufstart + int64_t(i);
}

// A run of set_char commands with -U, taken together as setrun does: while
// no accent is held, plain characters of the font's table into blank
// cells, one after another, are stored here; any other goes the general
// way, through unicodechar.
static void unicoderun(uint32_t code)
{
    constexpr uint32_t NOCODE = 256;   // the run has ended
    const int32_t cw = charwidth;
    const bool stretches = int64_t(cw) * (MAXCOL + 2) <= INT32_MAX;
    const uint64_t end = uint64_t(buflen);
    uint64_t i = uint64_t(filepos - bufstart);   // the byte after the run's code
    for (;;) {
        // The line is looked for only for a character that goes on it: one
        // with no text makes none.
        if (stretches && h >= 0 && !nheld && plainfont && (*plainfont)[code]) {
            const unicodecodes& table = *plainfont;
            textline* line = lineforv();
            char32_t* const from = &line->cell(column(h));
            char32_t* const stop = &line->cell(MAXCOL);
            char32_t* cell = from;
            for (;;) {
                char32_t u = table[code];
                if (!u || cell == stop || *cell != U' ') break;
                *cell++ = u;
                if (i >= end || inbuf[i] >= 128) {
                    code = NOCODE;
                    break;
                }
                code = inbuf[i++];
            }
            if (cell != from) {
                int first = int(from - line->text) + MINCOL, last = int(cell - line->text) + MINCOL - 1;
                usecolumns(line, first, last);
                h += int32_t(cell - from) * cw;
                // Each character counts halfsize of realh.
                charat = plus(realh, int64_t(cell - from - 1) * halfsize);
                realh = plus(charat, halfsize);
                placedcolumn = last;
                lastplaced = {line, last, v, charat};
                firstofchar = false;
            }
            if (code == NOCODE) break;
        }
        unicodechar(code);
        if (i >= end || inbuf[i] >= 128) break;
        code = inbuf[i++];
    }
    filepos = bufstart + int64_t(i);
}

// set1 to set4: "#", except where the font's encoding knows the code.
static void setchar(uint32_t code)
{
    if (utf8out)
        unicodechar(code);
    else if (code < 256 && asciifont != &normtable && asciifont != &symtable)
        outtext((*asciifont)[code]);
    else if (currentfont.unicode)
        outtext(asciiof(unicodefold(code)));
    else
        outchar('#');
}

static void putcharacter(uint32_t code)
{
    int32_t saveh = h;
    int32_t saverealh = realh;
    if (code > 127 || utf8out || (asciifont != &normtable && asciifont != &symtable))
        setchar(code);
    else
        outchar(code);
    h = saveh;
    realh = saverealh;
}

// ---- Page interpretation -------------------------------------------------

// Moves h by whole cells: a quarter cell or less is dropped, more moves at
// least one cell. Returns the distance moved.
[[gnu::always_inline]] static inline int32_t horizontalmove(int32_t d)
{
    int64_t cw = charwidth;
    realh = plus(realh, d);
    if (std::abs(int64_t(d)) <= cw / 4) return 0;
    int64_t t = 3 * cw / 4;
    int64_t reach = d > 0 ? d + t : d - t;
    // A 32-bit division where it suffices: it is several times faster.
    int64_t n = reach == int32_t(reach) ? int32_t(reach) / charwidth : reach / cw;
    h = plus(h, n * cw);
    return plus(0, n * cw);
}

// The rest of a rule row once a character of it landed in the overflow
// column: every later one lands there too, since the cells up to it are
// full, so only h moves on. Counted instead of placed, as a row may be
// millions of cells wide.
static void finishrow(int64_t remaining)
{
    int64_t cw = charwidth, hh = h;
    while (remaining > 0) {
        int64_t col = hh / cw;
        int64_t step;
        if (col >= MAXCOL) {
            step = (remaining + cw - 1) / cw * cw;
        } else if (col < MINCOL) {
            // Each character starts at the leftmost column and walks the whole row.
            int64_t per = (MAXCOL - MINCOL + 1) * cw;
            int64_t times = std::min((remaining + per - 1) / per, ((MINCOL - 1) * cw - hh) / per + 1);
            step = times * per;
        } else {
            step = (MAXCOL - col + 1) * cw;
        }
        hh += step;
        remaining -= step;
    }
    h = plus(0, hh);
}

static void rulerow(int32_t width, int ch)
{
    int64_t remaining = width;
    // The row stays on one line, as v does not change; in the default
    // output its characters, never letters, go straight into the cells.
    textline* line = utf8out ? nullptr : lineforv();
    while (remaining > 0) {
        int moved = line ? storechar(line, column(h), char32_t(ch), 1, false, true) : outchar(char32_t(ch));
        remaining -= int64_t(moved) * charwidth;
        if (placedcolumn == MAXCOL && remaining > 0) {
            finishrow(remaining);
            return;
        }
    }
}

// Draws the bottom row of a rule at v and, for a tall rule, the rows above
// it; leaves h at the end of the bottom row.
static void ruleaux(int32_t width, int32_t height, int ch)
{
    int32_t start = h;
    rulerow(width, ch);
    int32_t end = h;
    for (size_t rows = 1; (height -= lineheight) > lineheight && rows < MAXLINES; ++rows) {
        h = start;
        v = plus(v, -rulerise);
        rulerow(width, ch);
    }
    h = end;
}

static void rule(int moving, int32_t width, int32_t height)
{
    int32_t saveh = h;
    charat = realh;
    if (moving) realh = plus(realh, width);
    if (height <= 0 || width <= 0) {
        h = plus(h, width);
    } else {
        int32_t savev = v;
        int ch = height / width > 0 ? '|' : height > halfline ? '=' : '_';
        ruleaux(width, height, ch);
        v = savev;
    }
    if (!moving) h = saveh;
}

static void initpage()
{
    h = v = w = x = y = z = 0;
    sptr = 0;
    lowerlines.clear();
    upperlines.clear();
    middlelines.clear();
    realh = realw = realx = 0;
    nheld = 0;
    lastplaced.line = nullptr;
    currentline = newline(nullptr, nullptr);
    firstcolumn = MAXCOL;
    bool first = pageswitchon ? (sequenceon ? pagecounter : pagenr) == firstpage->page
                              : backpointer == -1;
    if (!first) std::fputs(noffd ? "^L\n" : "\f", output);
}

static void dopage()
{
    for (;;) {
        opcode = int32_t(needbyte());
        if (opcode < 128) {
            if (utf8out)
                unicoderun(uint32_t(opcode));
            else
                setrun(uint32_t(opcode));
            continue;
        }
        int width = dvicommands[size_t(opcode)].width;
        switch (dvicommands[size_t(opcode)].group) {
        case SET: setchar(uint32_t(num(width))); break;
        case PUT: putcharacter(uint32_t(num(width))); break;
        case SETRULE:
        case PUTRULE: {
            int32_t a = snum(4);
            int32_t b = snum(4);
            rule(opcode == 132, b, a);
            break;
        }
        case NOP: break;
        case EOP: return;
        case PUSH:
            if (sptr >= stackmax) errorexit(2);
            stack[size_t(sptr++)] = {h, v, w, x, y, z, realh, realw, realx};
            break;
        case POP: {
            if (sptr == 0) errorexit(3);
            const stackentry& s = stack[size_t(--sptr)];
            h = s.h, v = s.v, w = s.w, x = s.x, y = s.y, z = s.z;
            realh = s.realh, realw = s.realw, realx = s.realx;
            if (nheld) popaccents();
            break;
        }
        case RIGHT: horizontalmove(snum(width)); break;
        case W0: h = plus(h, w); realh = plus(realh, realw); break;
        case W: realw = snum(width); w = horizontalmove(realw); break;
        case X0: h = plus(h, x); realh = plus(realh, realx); break;
        case X: realx = snum(width); x = horizontalmove(realx); break;
        case DOWN: v = plus(v, snum(width)); break;
        case Y0: v = plus(v, y); break;
        case Y: y = snum(width); v = plus(v, y); break;
        case Z0: v = plus(v, z); break;
        case Z: z = snum(width); v = plus(v, z); break;
        case FNTNUM: setfont(opcode - 171); break;
        case FNT: setfont(num(width)); break;
        case XXX: skip(uint32_t(num(width))); break;
        case FNTDEF: fontdef(width); break;
        case DIR:
            if (!utf8out) badcommand();
            skip(1);
            break;
        default: badcommand();
        }
    }
}

// ---- Writing the page ----------------------------------------------------

// One page's text, written at once: pagetext[0..pagelength).
static std::vector<char> pagetext;
static size_t pagelength;

// Room for n more bytes of text.
static char* room(size_t n)
{
    if (pagelength + n > pagetext.size()) pagetext.resize(std::max(2 * pagetext.size(), pagelength + n));
    return pagetext.data() + pagelength;
}

static void puttext(const char* s, size_t n)
{
    std::memcpy(room(n), s, n);
    pagelength += n;
}

static char* pututf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
        return out;
    }
    if (c < 0x800) {
        *out++ = char(0xc0 | c >> 6);
        *out++ = char(0x80 | (c & 0x3f));
        return out;
    }
    if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) c = 0xfffd;   // never invalid UTF-8
    if (c < 0x10000) {
        *out++ = char(0xe0 | c >> 12);
        *out++ = char(0x80 | (c >> 6 & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    } else {
        *out++ = char(0xf0 | c >> 18);
        *out++ = char(0x80 | (c >> 12 & 0x3f));
        *out++ = char(0x80 | (c >> 6 & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    }
    return out;
}

// One cell of the -U output at out, as UTF-8; the right half of a wide
// character writes nothing. At most MAXCELLTEXT bytes.
constexpr size_t MAXCELLTEXT = 8 * 4;
static char* putcell(char* out, char32_t cell)
{
    if (cell - 32 < 96) [[likely]] {   // printable ASCII, most of any text
        *out = char(cell);
        return out + 1;
    }
    if (cell < LONEMARK) {
        if (cell != WIDEFILL && cell >= 32) out = pututf8(out, cell);
    } else if (cell & EXTRA) {
        for (char32_t c : extras[cell & CODEMASK]) out = pututf8(out, c);
    } else {
        *out++ = ' ';
        out = pututf8(out, cell & CODEMASK);
    }
    return out;
}

// Cells of the -U output: printable ASCII, most of any text, a byte each
// without a call.
static char* unicodecells(char* out, const char32_t* cells, int count)
{
    for (int i = 0; i < count; ++i) {
        char32_t cell = cells[i];
        if (cell - 32 < 96)
            *out++ = char(cell);
        else
            out = putcell(out, cell);
    }
    return out;
}

// Cells of the default output, one byte each; eight at a time, which the
// compiler turns into a few vector instructions.
static char* narrowcells(char* __restrict out, const char32_t* __restrict cells, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k) out[i + k] = char(cells[i + k]);
    for (; i < count; ++i) out[i] = char(cells[i]);
    return out + count;
}

// The cells of a line, count of them from `cells`, cut into pieces of the
// output's width with continuation marks. Columns are counted, not bytes:
// a two-column character whose left half would end a piece goes on to the
// next one, a blank standing in its place.
static void putcells(const char32_t* cells, int count)
{
    // Room for every cell and a continuation mark after each.
    char* out = room(size_t(count) * (MAXCELLTEXT + 5));
    if (!utf8out && !scascii) {
        // Only -s stores a code below 32 (its ring accent) in the default
        // output: every cell is written, and each piece is copied whole.
        // A piece ends in a mark when two or more columns follow it.
        int i = 0;
        for (int piece = ttywidth - 1; count - i > piece + 1; piece = ttywidth - 3) {
            out = narrowcells(out, cells + i, piece);
            out = std::copy_n("*\n *", 4, out);
            i += piece;
        }
        out = narrowcells(out, cells + i, count - i);
        pagelength = size_t(out - pagetext.data());
        return;
    }
    if (count <= ttywidth) {
        if (utf8out) {
            out = unicodecells(out, cells, count);
        } else {
            for (int i = 0; i < count; ++i) {
                *out = char(cells[i]);
                out += cells[i] >= 32;
            }
        }
        pagelength = size_t(out - pagetext.data());
        return;
    }
    int position = 1;
    for (int i = 0; i < count; ++i) {
        bool breakhere = position > ttywidth - 2 && count > i + 2;
        if (breakhere && i + 1 < count && cells[i + 1] == WIDEFILL) {
            out = std::copy_n(" *\n *", 5, out);
            position = 3;
            breakhere = false;
        }
        if (utf8out) {
            out = putcell(out, cells[i]);
        } else {
            *out = char(cells[i]);
            out += cells[i] >= 32;
        }
        // At the line's end, with two or more columns to come: go on in a
        // new output line.
        if (breakhere) {
            out = std::copy_n("*\n *", 4, out);
            position = 3;
        } else {
            ++position;
        }
    }
    pagelength = size_t(out - pagetext.data());
}

static void printpage()
{
    if (nheld) settleaccents(0, nullptr);
    if (sptr != 0) std::fputs("textpage: warning - stack not empty at eop.\n", stderr);
    pagelength = 0;
    for (textline* line = firstline; line; line = line->next) {
        if (line != firstline) {
            int64_t gap = std::clamp<int64_t>((int64_t(line->vv) - line->prev->vv) / lineheight - 1, 0, 3);
            puttext("\n\n\n", size_t(gap));
        }
        int count = line->lastcolumn - firstcolumn + 1;
        if (count > 0) putcells(&line->cell(firstcolumn), count);
        puttext("\n", 1);
    }
    std::fwrite(pagetext.data(), 1, pagelength, output);
    // The lines, blanked where the page wrote, wait for the next page.
    for (textline* line = firstline; line;) {
        textline* next = line->next;
        if (line->lastcolumn >= firstcolumn)
            std::memcpy(&line->cell(firstcolumn), &blankline.cell(firstcolumn),
                        size_t(line->lastcolumn - firstcolumn + 1) * sizeof(char32_t));
        line->next = sparelines;
        sparelines = line;
        line = next;
    }
    firstline = lastline = currentline = nullptr;
    lowerlines.clear();
    upperlines.clear();
    middlelines.clear();
    extras.clear();
}

// ---- The file's structure and the walk over its pages --------------------

// The byte at pos for a scan that runs backwards: the window is loaded to
// end at pos.
static int byteat(int64_t pos)
{
    if (pos < bufstart || pos >= bufstart + buflen) loadbuffer(std::max<int64_t>(0, pos - int64_t(WINDOW) + 1));
    if (pos < bufstart || pos >= bufstart + buflen) return EOF;
    return inbuf[pos - bufstart];
}

// The identification byte: 2, or with -U also pTeX's 3 (vertical typesetting).
static bool goodid(int32_t id) { return id == 2 || (utf8out && id == 3); }

// Converts TeX's lengths in the thresholds into the units of a file whose
// preamble gives num and den: length x (25400000 x den) / (473628672 x num),
// rounded. A unit that makes one fall outside 1 to 2^30 leaves them as
// they are.
static void scalethresholds(int32_t unitnum, int32_t unitden)
{
    if (unitnum <= 0 || unitden <= 0) return;
    int32_t* const thresholds[] = {&halfline, &lineheight, &rulerise};
    const int32_t tex[] = {225000, 450000, 495000};
    int32_t scaled[3];
    for (int i = 0; i < 3; ++i) {
        unsigned __int128 top = (unsigned __int128)tex[i] * 25400000u * uint32_t(unitden);
        unsigned __int128 bottom = (unsigned __int128)473628672u * uint32_t(unitnum);
        unsigned __int128 value = (2 * top + bottom) / (2 * bottom);
        if (value < 1 || value > (1u << 30)) return;
        scaled[i] = int32_t(value);
    }
    for (int i = 0; i < 3; ++i) *thresholds[i] = scaled[i];
}

static void postamble()
{
    struct stat st;
    dvisize = fstat(fileno(DVIfile), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    int64_t pos = dvisize - 1, count = 0;
    for (; pos >= 0; --pos, ++count) {
        opcode = byteat(pos);
        if (opcode != 223) break;
    }
    if (pos < 0 || opcode == EOF) errorexit(16);
    if (count < 4) {
        foo = int32_t(count);
        errorexit(8);
    }
    if (!goodid(opcode)) errorexit(6);
    if (pos < 4) errorexit(16);
    filepos = pos - 4;
    int32_t q = snum(4);
    filepos = q;
    if (q < 0 || readbyte() != 248) errorexit(16);
    skip(20);   // p, num, den, mag, l
    maxpagewidth = snum(4);
    charwidth = int32_t(maxpagewidth / (int64_t(ttywidth) + espace));
    stackmax = num(2);
    try {
        stack.resize(size_t(stackmax));
    } catch (const std::bad_alloc&) {
        errorexit(4);
    }
}

static int skipnops()
{
    int c;
    do c = readbyte(); while (c == 138);
    return c;
}

// num and den of the preamble: a unit of the file is num/den 10^-7 m.
static int32_t unitnum, unitden;

static void preamble()
{
    filepos = 0;
    opcode = skipnops();
    if (opcode != 247) errorexit(9);
    opcode = num(1);
    if (!goodid(opcode)) errorexit(6);
    unitnum = snum(4);
    unitden = snum(4);
    skip(4);   // mag: it scales positions and thresholds alike
    scalethresholds(unitnum, unitden);
    skip(num(1));
}

static bool atlistend() { return currentpage == lastpage; }

static void nextentry()
{
    currentpage = currentpage->next;
    currentnumber = currentpage->page;
}

// Whether page n is selected. The cursor only moves forward, following the
// numbers in the order the pages come: positive ones are passed while
// smaller than n, negative ones while greater.
static bool inlist(int32_t n)
{
    while (!atlistend() && currentnumber < 0 && currentnumber > n && !currentpage->openrange) {
        // Within a downward run the first number not above n is n itself.
        if (currentpage->last <= n)
            currentnumber = n;
        else
            nextentry();
    }
    // A range from a negative to a positive number covers page 0 too.
    if (!atlistend() && currentpage->openrange && n >= 0) nextentry();
    if (!atlistend() && currentpage->openrange && currentnumber > n) return true;
    if (!atlistend() && currentnumber == n) return true;
    if (n <= 0) return false;
    while (!atlistend() && currentnumber < n) {
        bool upward = currentpage->last > currentpage->page;
        if (upward && currentpage->last >= n)
            currentnumber = n;
        else
            nextentry();
    }
    return !atlistend() && currentnumber == n;
}

static void skippage()
{
    for (;;) {
        opcode = int32_t(needbyte());
        const dvicommand& c = dvicommands[size_t(opcode)];
        switch (c.group) {
        case SETCHAR: case NOP: case PUSH: case POP: case W0: case X0: case Y0: case Z0: case FNTNUM:
            break;
        case SET: case PUT: case RIGHT: case W: case X: case DOWN: case Y: case Z: case FNT:
            skip(c.width);
            break;
        case SETRULE: case PUTRULE: skip(8); break;
        case XXX: skip(uint32_t(num(c.width))); break;
        case FNTDEF: fontdef(c.width); break;
        case DIR:
            if (!utf8out) badcommand();
            skip(1);
            break;
        case EOP: return;
        default: badcommand();
        }
    }
}

static void walkpages()
{
    pagecounter = 0;
    for (;;) {
        opcode = skipnops();
        if (opcode == 248) return;
        if (opcode != 139) errorexit(10);
        ++pagecounter;
        pagenr = snum(4);
        skip(36);   // c1 to c9
        backpointer = snum(4);
        if (!pageswitchon || inlist(sequenceon ? pagecounter : pagenr)) {
            if (charwidth <= 0) errorexit(E_CELLWIDTH);
            initpage();
            dopage();
            printpage();
        } else {
            skippage();
        }
    }
}

// ---- The widest page, when the postamble does not tell it ----------------

// A length of TeX's (a number and a unit, as "597.50787pt" or "210 true mm")
// in the file's units; 0 when the text is none.
static int64_t dimension(const std::string& text)
{
    static const std::pair<const char*, double> units[] = {
        {"pt", 1.0}, {"bp", 72.27 / 72}, {"in", 72.27}, {"cm", 72.27 / 2.54}, {"mm", 72.27 / 25.4},
        {"pc", 12.0}, {"dd", 1238.0 / 1157}, {"cc", 12 * 1238.0 / 1157}, {"sp", 1.0 / 65536}};
    size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    blanks();
    size_t start = i;
    double value = 0, scale = 1;
    bool point = false;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point)); ++i) {
        if (text[i] == '.') {
            point = true;
        } else {
            if (point) scale /= 10;
            value = value * 10 + (text[i] - '0');
        }
    }
    if (i == start) return 0;
    blanks();
    if (text.compare(i, 4, "true") == 0) i += 4;
    blanks();
    // One TeX point in the file's units; TeX's own unit where the preamble's is none.
    double num = unitnum > 0 && unitden > 0 ? unitnum : 25400000.0;
    double den = unitnum > 0 && unitden > 0 ? unitden : 473628672.0;
    double point1 = 0.0254 / 72.27 * 1e7 * den / num;
    for (auto [name, points] : units)
        if (text.compare(i, 2, name) == 0) return int64_t(std::min(value * scale * points * point1, 2147483647.0));
    return 0;
}

// The width of a special "papersize=width,height" (dvips's), or 0.
static int64_t paperwidth(const std::string& special)
{
    const std::string key = "papersize=";
    if (special.compare(0, key.size(), key) != 0) return 0;
    return dimension(special.substr(key.size(), special.find(',') - key.size()));
}

// The widest page of the file, for a postamble that gives none: the widest
// paper that a papersize special names, else the furthest right that its
// pages reach. Characters count half their font's size, as no metrics are
// read. The pages are only read here; fonts and positions are the walk's
// own business afterwards.
static int32_t widestpage()
{
    int64_t savepos = filepos;
    int64_t paper = 0, reach = 0;
    std::unordered_map<int32_t, int32_t> sizes;   // font sizes by number
    std::vector<std::array<int64_t, 3>> saved;    // h, w and x of the pushes
    int32_t size = 0;
    for (;;) {
        opcode = skipnops();
        if (opcode != 139) break;   // post, or a fault the walk will report
        skip(44);
        int64_t hh = 0, ww = 0, xx = 0;
        saved.clear();
        for (bool page = true; page;) {
            opcode = int32_t(needbyte());
            const dvicommand& c = dvicommands[size_t(opcode)];
            switch (c.group) {
            case SETCHAR: hh += size / 2; break;
            case SET: skip(c.width); hh += size / 2; break;
            case PUT: skip(c.width); reach = std::max(reach, hh + size / 2); break;
            case SETRULE:
            case PUTRULE: {
                skip(4);
                int32_t width = snum(4);
                reach = std::max(reach, hh + std::max(width, 0));
                if (c.group == SETRULE) hh += width;
                break;
            }
            case PUSH:
                if (saved.size() < size_t(stackmax)) saved.push_back({hh, ww, xx});
                break;
            case POP:
                if (!saved.empty()) {
                    hh = saved.back()[0], ww = saved.back()[1], xx = saved.back()[2];
                    saved.pop_back();
                }
                break;
            case RIGHT: hh += snum(c.width); break;
            case W0: hh += ww; break;
            case W: ww = snum(c.width); hh += ww; break;
            case X0: hh += xx; break;
            case X: xx = snum(c.width); hh += xx; break;
            case DOWN: case Y: case Z: skip(c.width); break;
            case NOP: case Y0: case Z0: break;
            case FNTNUM:
            case FNT: {
                int32_t k = c.group == FNT ? num(c.width) : opcode - 171;
                auto found = sizes.find(k);
                size = found == sizes.end() ? 0 : found->second;
                break;
            }
            case XXX: {
                uint32_t length = uint32_t(num(c.width));
                if (length > 256) {
                    skip(length);
                    break;
                }
                std::string special;
                for (uint32_t i = 0; i < length; ++i) special += char(needbyte());
                paper = std::max(paper, paperwidth(special));
                break;
            }
            case FNTDEF: {
                int32_t k = num(c.width);
                skip(4);
                sizes[k] = snum(4);
                skip(4);
                int length = num(1);
                skip(length + num(1));
                break;
            }
            case DIR:
                if (!utf8out) badcommand();
                skip(1);
                break;
            case EOP: page = false; break;
            default: badcommand();
            }
            reach = std::max(reach, hh);
        }
    }
    filepos = savepos;
    return int32_t(std::min<int64_t>(paper > 0 ? paper : reach, INT32_MAX));
}

void dvimain()
{
    maketables();
    postamble();
    preamble();
    if (maxpagewidth <= 0) {
        maxpagewidth = widestpage();
        charwidth = int32_t(maxpagewidth / (int64_t(ttywidth) + espace));
    }
    walkpages();
}
