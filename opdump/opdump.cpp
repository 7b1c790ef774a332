// opdump: lists every command of a DVI file, one or more lines per command,
// each line headed by the byte offset of what it shows.
//
// The input is read strictly forward in one pass, so it may be a pipe.
// Nothing is interpreted: the bytes are shown as commands and parameters.

#include "progversion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <unordered_map>

#include "stdoutcheck.h"

struct font_entry {
    int32_t number;     // the font number exactly as read
    font_entry* next;
    std::string name;   // area and name run together
};

static std::string dvi_name;        // file being listed; empty for standard input
static FILE* dvifp;                 // the DVI file, or standard input
static long pc = 0;                 // bytes consumed so far: the offset of the next byte
static font_entry* fonts = nullptr; // font table, newest definition first
// Lookup by number for the font table, so that a file with very many fonts
// is still listed in linear time.
static std::unordered_map<int32_t, font_entry*> fontindex;

// ---- Input: one forward pass through a block buffer ----

static unsigned char inbuf[1 << 16];
static size_t inpos = 0, inlen = 0;
static bool inend = false;   // set once: a terminal is never read again after its end
static int inerrno = 0;      // the system's error when reading failed, else 0

// The next input byte, or -1 at the end of the input.
static inline int getbyte()
{
    if (inpos == inlen) {
        if (inend) return -1;
        inlen = std::fread(inbuf, 1, sizeof inbuf, dvifp);
        inpos = 0;
        if (inlen == 0) {
            if (std::ferror(dvifp)) inerrno = errno;
            inend = true;
            return -1;
        }
    }
    return inbuf[inpos++];
}

// ---- Output: one block buffer over file descriptor 1 ----

static char outbuf[1 << 16];
static size_t outlen = 0;

static void flushout()
{
    // A reader that went away (opdump x.dvi | head) wants no more of the
    // listing: SIGPIPE, or the end-of-output handling, ends the run quietly.
    if (!writeall(1, outbuf, outlen)) stdoutfailed(errno);
    outlen = 0;
}

static inline void putch(int c)
{
    if (outlen == sizeof outbuf) flushout();
    outbuf[outlen++] = char(c);
}

static void putbyteslong(const char* p, size_t n)
{
    while (n > 0) {
        if (outlen == sizeof outbuf) flushout();
        size_t k = std::min(n, sizeof outbuf - outlen);
        std::memcpy(outbuf + outlen, p, k);
        outlen += k;
        p += k;
        n -= k;
    }
}

static inline void putbytes(const char* p, size_t n)
{
    if (n <= sizeof outbuf - outlen) {
        std::memcpy(outbuf + outlen, p, n);
        outlen += n;
    } else {
        putbyteslong(p, n);
    }
}

static inline void putstr(const char* s)
{
    putbytes(s, std::strlen(s));
}

// "00" "01" ... "99": numbers are written two digits at a time, since the
// offset prefix of every line makes this the busiest code of the program.
static constexpr std::array<char, 200> digitpairs = [] {
    std::array<char, 200> a{};
    for (int i = 0; i < 100; ++i) {
        a[size_t(2 * i)] = char('0' + i / 10);
        a[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return a;
}();

// A decimal number right-aligned in `width` columns, like "%*ld" (fill ' ')
// or "%0*ld" (fill '0', the sign then counting as one of the columns).
static void putnum(long v, int width = 0, char fill = ' ')
{
    char text[48];
    char* end = text + sizeof text;
    char* p = end;
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    while (u >= 100) {
        p -= 2;
        std::memcpy(p, &digitpairs[2 * (u % 100)], 2);
        u /= 100;
    }
    if (u >= 10) {
        p -= 2;
        std::memcpy(p, &digitpairs[2 * u], 2);
    } else {
        *--p = char('0' + u);
    }
    int pad = width - int(end - p) - (v < 0);
    if (fill != '0' && v < 0) *--p = '-';
    while (pad-- > 0) *--p = fill;   // widths are at most 6
    if (fill == '0' && v < 0) *--p = '-';
    putbytes(p, size_t(end - p));
}

// Two upper-case hexadecimal digits, like "%02X" for a byte.
static void puthex(int v)
{
    static const char hex[] = "0123456789ABCDEF";
    putch(hex[(v >> 4) & 15]);
    putch(hex[v & 15]);
}

static void prefix(long offset)
{
    putnum(offset, 6, '0');
    putbytes(": ", 2);
}

// ---- Readers ----
//
// Both count the field's width into pc before reading, so pc grows even
// for a field past the end of the input. A field cut off by the end of the
// input reads as -1, the value a one-byte field gives there: that is how
// the main loop finds the end.

static int32_t num(int n)
{
    pc += n;
    uint32_t x = 0;
    for (int i = 0; i < n; ++i) {
        int b = getbyte();
        if (b < 0) return -1;
        x = x << 8 | uint32_t(b);
    }
    return int32_t(x);   // four bytes with the top bit set come out negative
}

// num's bytes, sign-extended from the field's top bit (the end-of-input
// -1 is all ones and stays -1).
static int32_t snum(int n)
{
    uint32_t x = uint32_t(num(n));
    if (n < 4 && (x >> (8 * n - 1)) & 1) x |= ~0u << (8 * n);
    return int32_t(x);
}

// ---- Font table ----

static const char* fontname(int32_t k)
{
    auto it = fontindex.find(k);
    return it == fontindex.end() ? "unknown fontname" : it->second->name.c_str();
}

// A font selection is one or a few bytes, but a stored name may be 510:
// names past this length are shortened on selection lines, so that the
// listing stays in proportion to its input. Real font names are far shorter.
constexpr size_t FONTNAME_SHOWN = 48;

static void putfontname(int32_t k)
{
    const char* name = fontname(k);
    size_t n = std::strlen(name);
    if (n <= FONTNAME_SHOWN) {
        putbytes(name, n);
    } else {
        putbytes(name, FONTNAME_SHOWN - 3);
        putstr("...");
    }
}

static void nomemory(const char* what)
{
    flushout();
    errno = ENOMEM;
    std::perror(what);
    std::exit(1);
}

// ---- The commands with more than one field ----

static void bop()
{
    putstr("BOP       page number      : ");
    putnum(snum(4));
    for (int i = 1; i <= 9; ++i) {
        if (i % 3 == 1) {
            putch('\n');
            putnum(pc, 6, '0');
            putstr(":         ");
        }
        putstr("  ");
        putnum(snum(4), 6);
    }
    putch('\n');
    prefix(pc);
    putstr("          prev page offset : ");
    putnum(snum(4), 6, '0');
    putch('\n');
}

// A labelled field on a line of its own.
static void fieldline(const char* label, int width)
{
    prefix(pc);
    putstr(label);
    putnum(num(width));
    putch('\n');
}

static void preamble()
{
    putstr("PRE       version          : ");
    putnum(num(1));
    putch('\n');
    fieldline("          numerator        : ", 4);
    fieldline("          denominator      : ", 4);
    fieldline("          magnification    : ", 4);
    prefix(pc);
    int32_t k = num(1);
    putstr("          job name (");
    putnum(k, 3);
    putstr(")   :");
    for (int32_t i = 0; i < k; ++i) {
        int b = num(1);
        if (b < 0) break;   // the comment is cut off by the end of the input
        putch(b);
    }
    putch('\n');
}

static void postamble()
{
    putstr("POST      last page offset : ");
    putnum(snum(4), 6, '0');
    putch('\n');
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
    putstr("POSTPOST  postamble offset : ");
    putnum(num(4), 6, '0');
    putch('\n');
    fieldline("          version          : ", 1);
    int b = num(1);
    for (; b == 223; b = num(1)) {
        prefix(pc - 1);
        putstr("TRAILER\n");
    }
    for (; b >= 0; b = num(1)) {
        prefix(pc - 1);
        putstr("BAD DVI FILE END: 0x");
        puthex(b);
        putch('\n');
    }
}

static void special(int n)
{
    int32_t k = num(n);
    putstr("XXX");
    putnum(n);
    putstr(":     ");
    putnum(k);
    putstr(" bytes\n");
    prefix(pc);
    // Bounded by the input: a damaged length never writes more than exists.
    for (int32_t i = 0; i < k; ++i) {
        int b = num(1);
        if (b < 0) break;
        putch(b);
    }
    putch('\n');
}

static void fontdef(int n)
{
    int32_t k = num(n);
    putstr("FNT_DEF");
    putnum(n);
    putstr(": ");
    putnum(k);
    putch('\n');
    fieldline("          checksum         : ", 4);
    fieldline("          scale            : ", 4);
    fieldline("          design           : ", 4);
    prefix(pc);
    putstr("          name             : ");
    int32_t a = num(1);
    int32_t l = num(1);
    int32_t length = a + l;   // each at most 255, or -1 at the end of the input

    try {
        auto it = fontindex.find(k);
        font_entry* f = it == fontindex.end() ? nullptr : it->second;
        std::string name;
        for (int32_t i = 0; i < length; ++i) {
            int b = num(1);
            if (b < 0) break;   // the name is cut off by the end of the input
            name += char(b);
        }
        // The name is a C string: a NUL byte in it ends it.
        name.resize(std::strlen(name.c_str()));
        if (f) {
            f->name = std::move(name);
        } else {
            f = new font_entry{k, fonts, std::move(name)};
            fontindex.emplace(k, f);
            fonts = f;
        }
        putstr(f->name.c_str());
    } catch (const std::bad_alloc&) {
        nomemory("fontdef");
    }
    putch('\n');
}

// ---- Characters ----

static bool printable(int c)
{
    return c >= 32 && c <= 126;
}

// Takes the printable characters that follow in the input buffer at once,
// counting them into pc: the fast path for runs of set_char commands.
static void copyprintables()
{
    size_t start = inpos;
    while (inpos < inlen && printable(inbuf[inpos])) ++inpos;
    putbytes(reinterpret_cast<const char*>(inbuf) + start, inpos - start);
    pc += long(inpos - start);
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

static void printnonprint(int c)
{
    putstr("Char:     ");
    const nonprint* p = c < 32 ? &nonprints[c] : nullptr;
    if (p && p->glyph) {
        putstr(p->glyph);
        for (size_t i = std::strlen(p->glyph); i < 11; ++i) putch(' ');
        putstr("/* ");
        putstr(p->kind);
        putstr("(non-printing) 0x");
        puthex(c);
        putstr(" */");
    } else {
        putstr("0x");
        puthex(c);
    }
    putch('\n');
}

// ---- Commands with a single number ----

// The groups of four commands that take one number of 1 to 4 bytes: the
// opcode of the one-byte form, the label's word, the columns the label
// fills, and whether the number is signed.
struct numcommand {
    int first;
    const char* word;
    int labelwidth;
    bool issigned;
};
static const numcommand numcommands[] = {
    {128, "SET", 9, false},    {133, "PUT", 10, false}, {143, "RIGHT", 10, true},
    {148, "W", 10, true},      {153, "X", 10, true},    {157, "DOWN", 10, true},
    {162, "Y", 10, true},      {167, "Z", 10, true},    {235, "FNT", 10, false},
};

static void numberline(const numcommand& g, int n)
{
    int32_t v = g.issigned ? snum(n) : num(n);
    putstr(g.word);
    putnum(n);
    putch(':');
    putbytes("       ", size_t(g.labelwidth) - std::strlen(g.word) - 2);   // at most 7 blanks
    putnum(v);
    if (g.first == 235) {
        putstr("    /* ");
        putfontname(v);
        putstr(" */");
    }
    putch('\n');
}

static void ruleline(const char* label)
{
    putstr(label);
    putstr(" height: ");
    putnum(snum(4));
    putch('\n');
    prefix(pc);
    putstr("          length: ");
    putnum(snum(4));
    putch('\n');
}

// Lists one command from 128 to 255 whose opcode has just been read.
static void command(int c)
{
    if (c >= 171 && c <= 234) {
        putstr("FONT_");
        putnum(c - 171, 2, '0');
        putstr("              /* ");
        putfontname(c - 171);
        putstr(" */\n");
        return;
    }
    switch (c) {
    case 132: ruleline("SET_RULE:"); return;
    case 137: ruleline("PUT_RULE:"); return;
    case 138: putstr("NOP\n"); return;
    case 139: bop(); return;
    case 140: putstr("EOP\n"); return;
    case 141: putstr("PUSH\n"); return;
    case 142: putstr("POP\n"); return;
    case 147: putstr("W0\n"); return;
    case 152: putstr("X0\n"); return;
    case 161: putstr("Y0\n"); return;
    case 166: putstr("Z0\n"); return;
    case 239: case 240: case 241: case 242: special(c - 238); return;
    case 243: case 244: case 245: case 246: fontdef(c - 242); return;
    case 247: preamble(); return;
    case 248: postamble(); return;
    case 249: postpostamble(); return;
    }
    for (const numcommand& g : numcommands)
        if (c >= g.first && c < g.first + 4) {
            numberline(g, c - g.first + 1);
            return;
        }
    // 250 to 255 are undefined: only the prefix shows them, and the next
    // command follows on the same line.
}

static void listing()
{
    int c = num(1);
    while (c >= 0) {
        prefix(pc - 1);
        if (printable(c)) {
            // A run of printable set_char commands shares one line.
            putstr("Char:     ");
            do {
                putch(c);
                copyprintables();
                c = num(1);
            } while (printable(c));
            putch('\n');
            continue;   // c is the opcode that ended the run, not yet listed
        }
        if (c < 128)
            printnonprint(c);
        else
            command(c);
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
        try {
            dvi_name = arg;
            size_t n = dvi_name.size();
            if (n <= 4 || dvi_name.compare(n - 4, 4, ".dvi") != 0) dvi_name += ".dvi";
        } catch (const std::bad_alloc&) {
            nomemory(arg);
        }
        dvifp = std::fopen(dvi_name.c_str(), "rb");
        if (!dvifp) {
            std::perror(dvi_name.c_str());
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
        std::perror(dvi_name.empty() ? "stdin" : dvi_name.c_str());
        return 3;
    }
    return 0;
}
