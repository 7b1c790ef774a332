// SPDX-License-Identifier: GPL-2.0-or-later
// opdump: lists every command of a DVI file, one or more lines per command,
// each line headed by the byte offset of what it shows.
//
// The input is read strictly forward in one pass, so it may be a pipe.
// Nothing is interpreted: the bytes are shown as commands and parameters.
//
// A listing is ten times the size of its input, so the text is built in one
// block buffer, by fixed-length copies and numbers made two digits at a
// time, and written out in large blocks; memory stays the same whatever the
// length of the file.

#include "progversion.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stdoutcheck.h"

struct font_entry {
    int32_t number;     // the font number exactly as read
    font_entry* next;
    char* name;         // area and name run together; owned, NUL-terminated
};

static const char* dvi_name;        // file being listed; null for standard input
static FILE* dvifp;                 // the DVI file, or standard input
static long pc = 0;                 // bytes consumed so far: the offset of the next byte
static font_entry* fonts = nullptr; // font table, newest definition first

// ---- Input: one forward pass through a block buffer ----

static unsigned char inbuf[1 << 16];
static size_t inpos = 0, inlen = 0;
static bool inend = false;   // set once: a terminal is never read again after its end
static int inerrno = 0;      // the system's error when reading failed, else 0

// Refills the empty input buffer; false at the end of the input.
static bool refill()
{
    if (inend) return false;
    inlen = std::fread(inbuf, 1, sizeof inbuf, dvifp);
    inpos = 0;
    if (inlen == 0) {
        if (std::ferror(dvifp)) inerrno = errno;
        inend = true;
        return false;
    }
    return true;
}

// The next input byte, or -1 at the end of the input.
static inline int getbyte()
{
    if (inpos == inlen && !refill()) return -1;
    return inbuf[inpos++];
}

// ---- Output: one block buffer over file descriptor 1 ----
//
// A line is made through a local pointer into the buffer: `line` reserves
// room for the longest line there is and `done` takes the pointer back.
// Between the two, the put functions write without checks, and nothing may
// call putbytes or flushout. Only texts read from the file (specials, font
// names, the job name) go through putbytes, which takes any length.

static char outbuf[1 << 16];
static size_t outlen = 0;

// Room enough for any one line but for texts read from the file: a prefix
// of up to 19 digits, a label, two numbers and a shortened font name.
constexpr size_t LINEROOM = 160;

static void flushout()
{
    // A reader that went away (opdump x.dvi | head) wants no more of the
    // listing: SIGPIPE, or the end-of-output handling, ends the run quietly.
    if (!writeall(1, outbuf, outlen)) stdoutfailed(errno);
    outlen = 0;
}

static inline char* line()
{
    if (sizeof outbuf - outlen < LINEROOM) flushout();
    return outbuf + outlen;
}

static inline void done(char* p)
{
    outlen = size_t(p - outbuf);
}

// Any number of bytes, in pieces of at most the buffer's size.
static void putbytes(const char* p, size_t n)
{
    while (n > sizeof outbuf - outlen) {
        size_t k = sizeof outbuf - outlen;
        std::memcpy(outbuf + outlen, p, k);
        outlen += k;
        p += k;
        n -= k;
        flushout();
    }
    std::memcpy(outbuf + outlen, p, n);
    outlen += n;
}

static void putch(int c)
{
    char* p = line();
    *p++ = char(c);
    done(p);
}

// A text whose length the compiler knows: one fixed-size copy.
template <size_t N>
static inline char* put(char* p, const char (&text)[N])
{
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// "00" "01" ... "99": numbers are written two digits at a time.
static constexpr std::array<char, 200> digitpairs = [] {
    std::array<char, 200> a{};
    for (int i = 0; i < 100; ++i) {
        a[size_t(2 * i)] = char('0' + i / 10);
        a[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return a;
}();

// The digits of u, like "%lu": the number of digits comes first, from the
// bit length (times log10 2), and the digits are written from the end.
static inline char* putdigits(char* p, unsigned long u)
{
    static constexpr std::array<unsigned long, 20> powers = [] {
        std::array<unsigned long, 20> a{};
        unsigned long x = 1;
        for (unsigned long& e : a) {
            e = x;
            x *= 10;
        }
        return a;
    }();
    unsigned long one = u | 1;   // 0 has one digit too
    int t = std::bit_width(one) * 1233 >> 12;
    char* end = p + t + (one >= powers[size_t(t)]);
    char* q = end;
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, &digitpairs[2 * (u % 100)], 2);
        u /= 100;
    }
    if (u >= 10)
        std::memcpy(q - 2, &digitpairs[2 * u], 2);
    else
        q[-1] = char('0' + u);
    return end;
}

// A decimal number, like "%ld".
static inline char* putnum(char* p, long v)
{
    if (v < 0) *p++ = '-';
    return putdigits(p, v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v));
}

// A decimal number right-aligned in `width` columns, like "%*ld" (fill ' ')
// or "%0*ld" (fill '0', the sign then counting as one of the columns).
static char* putnum(char* p, long v, int width, char fill)
{
    char digits[24];
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    int n = int(putdigits(digits, u) - digits);
    int pad = width - n - (v < 0);
    if (fill == '0' && v < 0) *p++ = '-';
    for (; pad > 0; --pad) *p++ = fill;   // widths are at most 6
    if (fill != '0' && v < 0) *p++ = '-';
    std::memcpy(p, digits, size_t(n));
    return p + n;
}

// The line prefix, like "%06ld: ". Its digits above the last four change
// only every 10,000 bytes: they are kept as text for the block of offsets
// they stand for, so that a prefix costs one division by 100.
static long prefixbase = -10000;    // the block's first offset, a multiple of 10,000
static char prefixhigh[24];         // the block's digits (at least two)
static size_t prefixhighlen = 0;

static void newprefixblock(long offset)
{
    long high = offset / 10000;
    prefixbase = high * 10000;
    char* p = prefixhigh;
    if (high < 10) *p++ = '0';   // six digits at least in all
    prefixhighlen = size_t(putdigits(p, static_cast<unsigned long>(high)) - prefixhigh);
}

static inline char* prefix(char* p, long offset)
{
    if (static_cast<unsigned long>(offset - prefixbase) >= 10000) newprefixblock(offset);
    uint32_t low = uint32_t(offset - prefixbase);
    std::memcpy(p, prefixhigh, 16);   // the digits, and whatever follows: overwritten
    p += prefixhighlen;
    std::memcpy(p, &digitpairs[2 * (low / 100)], 2);
    std::memcpy(p + 2, &digitpairs[2 * (low % 100)], 2);
    std::memcpy(p + 4, ": ", 2);
    return p + 6;
}

// Two upper-case hexadecimal digits, like "%02X" for a byte.
static char* puthex(char* p, int v)
{
    static const char hex[] = "0123456789ABCDEF";
    *p++ = hex[(v >> 4) & 15];
    *p++ = hex[v & 15];
    return p;
}

// ---- Readers ----
//
// Both count the field's width into pc before reading, so pc grows even
// for a field past the end of the input. A field cut off by the end of the
// input reads as -1, the value a one-byte field gives there: that is how
// the main loop finds the end.

// The slow way, byte by byte, for a field that reaches the end of the block.
static int32_t numbybyte(int n)
{
    uint32_t x = 0;
    for (int i = 0; i < n; ++i) {
        int b = getbyte();
        if (b < 0) return -1;
        x = x << 8 | uint32_t(b);
    }
    return int32_t(x);   // four bytes with the top bit set come out negative
}

// The four bytes at inpos as one big-endian word; there must be four.
static inline uint32_t word()
{
    const unsigned char* b = inbuf + inpos;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

static inline int32_t num(int n)
{
    pc += n;
    if (inlen - inpos < 4) return numbybyte(n);
    uint32_t x = word() >> (32 - 8 * n);
    inpos += size_t(n);
    return int32_t(x);
}

// A two's-complement field: the first byte carries the sign. The
// end-of-input -1 stays -1.
static inline int32_t snum(int n)
{
    pc += n;
    if (inlen - inpos < 4) {
        uint32_t x = uint32_t(numbybyte(n));
        if (n < 4 && (x >> (8 * n - 1)) & 1) x |= ~0u << (8 * n);
        return int32_t(x);
    }
    int32_t x = int32_t(word()) >> (32 - 8 * n);   // an arithmetic shift
    inpos += size_t(n);
    return x;
}

// Copies up to k input bytes to the output as they are, stopping at the
// end of the input; counts them into pc.
static void copyraw(long k)
{
    while (k > 0) {
        if (inpos == inlen && !refill()) return;
        size_t n = inlen - inpos;
        if (long(n) > k) n = size_t(k);
        putbytes(reinterpret_cast<const char*>(inbuf) + inpos, n);
        inpos += n;
        pc += long(n);
        k -= long(n);
    }
}

[[noreturn]] static void nomemory(const char* what)
{
    flushout();
    errno = ENOMEM;
    std::perror(what);
    std::exit(1);
}

// ---- Font table ----
//
// Besides the list, an index by number: fonts numbered 0 to 255, all that
// TeX makes, are found in lowfonts; any other number in highfonts, an
// open-addressing table kept at most half full, so that a file with very
// many fonts is still listed in linear time.

static font_entry* lowfonts[256];
static font_entry** highfonts = nullptr;
static size_t highsize = 0;    // slots, a power of two
static size_t highcount = 0;   // entries

// The slot of font k in highfonts: its own, or the empty one where it goes.
static font_entry** highslot(int32_t k)
{
    size_t i = (uint32_t(k) * 2654435761u) & (highsize - 1);
    while (highfonts[i] && highfonts[i]->number != k) i = (i + 1) & (highsize - 1);
    return &highfonts[i];
}

static font_entry* findfont(int32_t k)
{
    if (k >= 0 && k < 256) return lowfonts[k];
    if (highcount == 0) return nullptr;
    return *highslot(k);
}

// Enters a new font into the index.
static void indexfont(font_entry* f)
{
    if (f->number >= 0 && f->number < 256) {
        lowfonts[f->number] = f;
        return;
    }
    if (2 * (highcount + 1) > highsize) {
        font_entry** old = highfonts;
        size_t oldsize = highsize;
        highsize = oldsize ? 2 * oldsize : 64;
        highfonts = static_cast<font_entry**>(std::calloc(highsize, sizeof *highfonts));
        if (!highfonts) nomemory("fontdef");
        for (size_t i = 0; i < oldsize; ++i)
            if (old[i]) *highslot(old[i]->number) = old[i];
        std::free(old);
    }
    *highslot(f->number) = f;
    ++highcount;
}

static const char* fontname(int32_t k)
{
    const font_entry* f = findfont(k);
    return f ? f->name : "unknown fontname";
}

// A font selection is one or a few bytes, but a stored name may be 510:
// names past this length are shortened on selection lines, so that the
// listing stays in proportion to its input. Real font names are far shorter.
constexpr size_t FONTNAME_SHOWN = 48;

static char* putfontname(char* p, int32_t k)
{
    const char* name = fontname(k);
    size_t n = strnlen(name, FONTNAME_SHOWN + 1);
    if (n <= FONTNAME_SHOWN) {
        std::memcpy(p, name, n);
        return p + n;
    }
    std::memcpy(p, name, FONTNAME_SHOWN - 3);
    return put(p + FONTNAME_SHOWN - 3, "...");
}

// ---- The commands with more than one field ----

static void bop()
{
    char* p = line();
    p = put(p, "BOP       page number      : ");
    p = putnum(p, snum(4));
    done(p);
    for (int i = 1; i <= 9; ++i) {
        p = line();
        if (i % 3 == 1) {
            *p++ = '\n';
            p = prefix(p, pc);
            p = put(p, "        ");
        }
        p = put(p, "  ");
        p = putnum(p, snum(4), 6, ' ');
        done(p);
    }
    p = line();
    *p++ = '\n';
    p = prefix(p, pc);
    p = put(p, "          prev page offset : ");
    p = putnum(p, snum(4), 6, '0');
    *p++ = '\n';
    done(p);
}

// A labelled field on a line of its own.
template <size_t N>
static void fieldline(const char (&label)[N], int width)
{
    char* p = line();
    p = prefix(p, pc);
    p = put(p, label);
    p = putnum(p, num(width));
    *p++ = '\n';
    done(p);
}

static void preamble()
{
    char* p = line();
    p = put(p, "PRE       version          : ");
    p = putnum(p, num(1));
    *p++ = '\n';
    done(p);
    fieldline("          numerator        : ", 4);
    fieldline("          denominator      : ", 4);
    fieldline("          magnification    : ", 4);
    p = line();
    p = prefix(p, pc);
    int32_t k = num(1);
    p = put(p, "          job name (");
    p = putnum(p, k, 3, ' ');
    p = put(p, ")   :");
    done(p);
    copyraw(k);   // a comment cut off by the end of the input stops there
    putch('\n');
}

static void postamble()
{
    char* p = line();
    p = put(p, "POST      last page offset : ");
    p = putnum(p, snum(4), 6, '0');
    *p++ = '\n';
    done(p);
    fieldline("          numerator        : ", 4);
    fieldline("          denominator      : ", 4);
    fieldline("          magnification    : ", 4);
    fieldline("          max page height  : ", 4);
    fieldline("          max page width   : ", 4);
    fieldline("          stack size needed: ", 2);
    fieldline("          number of pages  : ", 2);
}

// post_post and everything after it: the trailer bytes (223), then each
// other byte up to the end of the input as a bad file end.
static void postpostamble()
{
    char* p = line();
    p = put(p, "POSTPOST  postamble offset : ");
    p = putnum(p, num(4), 6, '0');
    *p++ = '\n';
    done(p);
    fieldline("          version          : ", 1);
    int b = num(1);
    for (; b == 223; b = num(1)) {
        p = line();
        p = prefix(p, pc - 1);
        p = put(p, "TRAILER\n");
        done(p);
    }
    for (; b >= 0; b = num(1)) {
        p = line();
        p = prefix(p, pc - 1);
        p = put(p, "BAD DVI FILE END: 0x");
        p = puthex(p, b);
        *p++ = '\n';
        done(p);
    }
}

static void special(int n)
{
    int32_t k = num(n);
    char* p = line();
    p = put(p, "XXX");
    p = putnum(p, n);
    p = put(p, ":     ");
    p = putnum(p, k);
    p = put(p, " bytes\n");
    p = prefix(p, pc);
    done(p);
    // Bounded by the input: a damaged length never writes more than exists.
    copyraw(k);
    putch('\n');
}

static void fontdef(int n)
{
    int32_t k = num(n);
    char* p = line();
    p = put(p, "FNT_DEF");
    p = putnum(p, n);
    p = put(p, ": ");
    p = putnum(p, k);
    *p++ = '\n';
    done(p);
    fieldline("          checksum         : ", 4);
    fieldline("          scale            : ", 4);
    fieldline("          design           : ", 4);
    p = line();
    p = prefix(p, pc);
    p = put(p, "          name             : ");
    done(p);
    int32_t a = num(1);
    int32_t l = num(1);
    int32_t length = a + l;   // each at most 255, or -1 at the end of the input

    font_entry* f = findfont(k);
    if (!f) {
        f = static_cast<font_entry*>(std::malloc(sizeof *f));
        if (!f) nomemory("fontdef");
        *f = font_entry{k, fonts, nullptr};
    }
    char* name = static_cast<char*>(std::malloc(size_t(length > 0 ? length : 0) + 1));
    if (!name) nomemory("fontdef");
    int32_t got = 0;
    for (; got < length; ++got) {
        int b = num(1);
        if (b < 0) break;   // the name is cut off by the end of the input
        name[got] = char(b);
    }
    name[got] = '\0';   // a NUL byte in the name ends it as well
    if (f->name) {
        std::free(f->name);
    } else {
        indexfont(f);
        fonts = f;
    }
    f->name = name;
    putbytes(name, std::strlen(name));
    putch('\n');
}

// ---- Characters ----

static bool printable(int c)
{
    return c >= 32 && c <= 126;
}

// The number of printable bytes (32 to 126) from inbuf[from] on, up to the
// end of the block. Most runs are words of a few letters, found eight bytes
// at a time: a byte under 32 borrows and one over 126 carries into its top
// bit, and the lowest byte so marked is the first that is not printable
// (a borrow or carry only runs upwards, into later bytes).
static size_t printablerun(size_t from)
{
    constexpr uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    size_t i = from;
    for (; inlen - i >= 8; i += 8) {
        const unsigned char* b = inbuf + i;   // b[0] goes lowest
        uint64_t w = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24
                     | uint64_t(b[4]) << 32 | uint64_t(b[5]) << 40 | uint64_t(b[6]) << 48 | uint64_t(b[7]) << 56;
        uint64_t marks = (((w - 32 * ones) & ~w) | (w + ones) | w) & tops;
        if (marks != 0) return i - from + size_t(std::countr_zero(marks) / 8);
    }
    while (i < inlen && printable(inbuf[i])) ++i;
    return i - from;
}

// Takes the printable characters that follow in the input buffer at once,
// counting them into pc: the fast path for runs of set_char commands.
// Gives the end of the line, which has room for a line's length more.
static char* copyprintables(char* p)
{
    size_t start = inpos;
    size_t n = printablerun(start);
    inpos += n;
    pc += long(n);
    if (n <= 16 && start + 16 <= sizeof inbuf) {
        // One fixed-size copy, of which only the run is kept.
        std::memcpy(p, inbuf + start, 16);
        return p + n;
    }
    done(p);
    putbytes(reinterpret_cast<const char*>(inbuf) + start, n);
    return line();
}

// Names of the non-printing characters of the text fonts, with the kind of
// character each is; the others are shown by their code alone.
struct nonprint {
    const char* glyph;
    const char* kind;
};
static const nonprint nonprints[32] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"ff", "ligature "}, {"fi", "ligature "}, {"fl", "ligature "},
    {"ffi", "ligature "}, {"ffl", "ligature "}, {"i", ""}, {"j", ""},
    {}, {}, {}, {}, {}, {}, {},
    {"ss", "german "}, {"ae", "scadinavian "}, {"oe", "scadinavian "},
    {"o", "scadinavian "}, {"AE", "scadinavian "}, {"OE", "scadinavian "},
    {"O", "scadinavian "},
};

static void printnonprint(char* p, int c)
{
    p = put(p, "Char:     ");
    const nonprint* np = c < 32 ? &nonprints[c] : nullptr;
    if (np && np->glyph) {
        size_t n = std::strlen(np->glyph);
        std::memcpy(p, np->glyph, n);
        std::memset(p + n, ' ', 11 - n);
        p = put(p + 11, "/* ");
        n = std::strlen(np->kind);
        std::memcpy(p, np->kind, n);
        p = put(p + n, "(non-printing) 0x");
        p = puthex(p, c);
        p = put(p, " */");
    } else {
        p = put(p, "0x");
        p = puthex(p, c);
    }
    *p++ = '\n';
    done(p);
}

// ---- The commands from 128 to 255 ----

// What follows the label of a command.
enum opkind : unsigned char {
    undefined,   // 250 to 255: nothing at all, not even a line end
    plain,       // the label is the whole line
    unsignednum, // one number read with num
    signednum,   // one number read with snum
    fontselect,  // fnt1 to fnt4: a font number and the font's name
    fontnumber,  // fnt_num_0 to fnt_num_63: the font's name
    rule,        // set_rule, put_rule
    bopcmd, specialcmd, fontdefcmd, precmd, postcmd, postpostcmd,
};

// One command's label, the text that every listing of it begins with,
// and how its parameters are read and shown.
struct opname {
    char label[24];
    unsigned char labellen;
    unsigned char width;   // bytes of the number a command of one number takes
    opkind kind;
};

// Built once from the command groups: the label of a command with one
// number is its word, the width digit, a colon and blanks up to ten columns
// (nine for set1 to set4).
static constexpr std::array<opname, 128> opnames = [] {
    std::array<opname, 128> t{};
    auto set = [&t](int op, const char* text, opkind kind, int width = 0) {
        opname& o = t[size_t(op - 128)];
        int n = 0;
        while (text[n] != '\0') {
            o.label[n] = text[n];
            ++n;
        }
        o.labellen = static_cast<unsigned char>(n);
        o.kind = kind;
        o.width = static_cast<unsigned char>(width);
    };
    struct group {
        int first;
        const char* word;
        int labelwidth;
        opkind kind;
    };
    const group groups[] = {
        {128, "SET", 9, unsignednum}, {133, "PUT", 10, unsignednum},
        {143, "RIGHT", 10, signednum}, {148, "W", 10, signednum},
        {153, "X", 10, signednum},     {157, "DOWN", 10, signednum},
        {162, "Y", 10, signednum},     {167, "Z", 10, signednum},
        {235, "FNT", 10, fontselect},
    };
    for (const group& g : groups)
        for (int n = 1; n <= 4; ++n) {
            char text[16]{};
            int len = 0;
            for (const char* w = g.word; *w != '\0'; ++w) text[len++] = *w;
            text[len++] = char('0' + n);
            text[len++] = ':';
            while (len < g.labelwidth) text[len++] = ' ';
            set(g.first + n - 1, text, g.kind, n);
        }
    for (int k = 0; k < 64; ++k) {
        char text[] = "FONT_00              /* ";
        text[5] = char('0' + k / 10);
        text[6] = char('0' + k % 10);
        set(171 + k, text, fontnumber);
    }
    set(132, "SET_RULE: height: ", rule);
    set(137, "PUT_RULE: height: ", rule);
    set(138, "NOP\n", plain);
    set(139, "", bopcmd);
    set(140, "EOP\n", plain);
    set(141, "PUSH\n", plain);
    set(142, "POP\n", plain);
    set(147, "W0\n", plain);
    set(152, "X0\n", plain);
    set(161, "Y0\n", plain);
    set(166, "Z0\n", plain);
    for (int n = 1; n <= 4; ++n) {
        set(238 + n, "", specialcmd, n);
        set(242 + n, "", fontdefcmd, n);
    }
    set(247, "", precmd);
    set(248, "", postcmd);
    set(249, "", postpostcmd);
    return t;
}();

// Lists one command from 128 to 255 whose opcode has just been read; p
// stands behind the line's prefix.
static void command(char* p, int c)
{
    const opname& o = opnames[size_t(c - 128)];
    std::memcpy(p, o.label, sizeof o.label);   // the label, and zeros past it
    p += o.labellen;
    switch (o.kind) {
    case undefined:
    case plain:
        done(p);
        return;
    case unsignednum:
        p = putnum(p, num(o.width));
        break;
    case signednum:
        p = putnum(p, snum(o.width));
        break;
    case fontselect: {
        int32_t k = num(o.width);
        p = putnum(p, k);
        p = put(p, "    /* ");
        p = putfontname(p, k);
        p = put(p, " */");
        break;
    }
    case fontnumber:
        p = putfontname(p, c - 171);
        p = put(p, " */");
        break;
    case rule:
        p = putnum(p, snum(4));
        *p++ = '\n';
        p = prefix(p, pc);
        p = put(p, "          length: ");
        p = putnum(p, snum(4));
        break;
    // The commands with more than one field write their own lines.
    case bopcmd: done(p); bop(); return;
    case specialcmd: done(p); special(o.width); return;
    case fontdefcmd: done(p); fontdef(o.width); return;
    case precmd: done(p); preamble(); return;
    case postcmd: done(p); postamble(); return;
    case postpostcmd: done(p); postpostamble(); return;
    }
    *p++ = '\n';
    done(p);
}

static void listing()
{
    int c = num(1);
    while (c >= 0) {
        char* p = prefix(line(), pc - 1);
        if (c >= 128) {
            command(p, c);
        } else if (!printable(c)) {
            printnonprint(p, c);
        } else {
            // A run of printable set_char commands shares one line.
            p = put(p, "Char:     ");
            *p++ = char(c);
            for (;;) {
                p = copyprintables(p);
                c = num(1);
                if (!printable(c)) break;
                // The run goes on in the next block of the input.
                *p++ = char(c);
                done(p);
                p = line();
            }
            *p++ = '\n';
            done(p);
            continue;   // c is the opcode that ended the run, not yet listed
        }
        c = num(1);
    }
}

static const char HELP[] =
    "Usage: %s [dvi-file]\n"
    "  List every command of a DVI file, or of standard input, headed by its\n"
    "  byte offset.  A file name without .dvi gets it appended.\n\n"
    HELP_OPTION_LINES "\n";

static void usage(const char* progname, const char* problem, int status)
{
    std::fprintf(stderr, "%s\nUsage: %s [dvi-file]\n", problem, progname);
    std::exit(status);
}

int main(int argc, char** argv)
{
    const char* progname = argc > 0 ? argv[0] : "opdump";
    watchstdout("stdout", "", 1);
    helpversion(argc, argv, "opdump", HELP, progname);
    if (argc > 2) usage(progname, "To many arguments", 1);

    if (argc == 2) {
        const char* arg = argv[1];
        if (*arg == '\0') usage(progname, "Illegal empty filename", 2);
        size_t n = std::strlen(arg);
        if (n > 4 && std::strcmp(arg + n - 4, ".dvi") == 0) {
            dvi_name = arg;
        } else {
            char* name = static_cast<char*>(std::malloc(n + 5));
            if (!name) nomemory(arg);
            std::memcpy(name, arg, n);
            std::memcpy(name + n, ".dvi", 5);
            dvi_name = name;
        }
        dvifp = std::fopen(dvi_name, "rb");
        if (!dvifp) {
            std::perror(dvi_name);
            return 3;
        }
    } else {
        dvifp = stdin;
    }

    listing();
    flushout();
    // A read error (a directory given as the file, a failing device) is not
    // an end of input, and must not pass for a complete listing.
    if (inerrno) {
        errno = inerrno;
        std::perror(dvi_name ? dvi_name : "stdin");
        return 3;
    }
    return 0;
}
