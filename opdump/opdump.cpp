// opdump: lists every command of a DVI file, one or more lines per command,
// each line headed by the byte offset of what it shows.
//
// The input is read strictly forward in one pass, so it may be a pipe.
// Nothing is interpreted: the bytes are shown as commands and parameters.
//
// A listing is ten times the size of its input, so the text is built in one
// block buffer with fixed-length copies and std::to_chars, and written out
// in large blocks; memory stays the same whatever the length of the file.

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <unordered_map>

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
// The text is kept by its length, not by a pointer to its end: a pointer
// would have to be read again from memory after every byte stored, since
// a char store may change any object.

static char outbuf[1 << 16];
static size_t outlen = 0;

static void flushout()
{
    size_t done = 0;
    while (done < outlen) {
        ssize_t w = write(1, outbuf + done, outlen - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            // The reader went away (opdump x.dvi | head): the listing is
            // simply no longer wanted.
            if (errno == EPIPE) std::_Exit(0);
            std::perror("stdout");
            std::_Exit(1);
        }
        done += size_t(w);
    }
    outlen = 0;
}

// Room for n more bytes; n is never more than the buffer holds.
static inline void room(size_t n)
{
    if (sizeof outbuf - outlen < n) flushout();
}

static inline void putch(int c)
{
    room(1);
    outbuf[outlen++] = char(c);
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

// A text whose length the compiler knows: one fixed-size copy.
template <size_t N>
static inline void put(const char (&text)[N])
{
    room(N - 1);
    std::memcpy(outbuf + outlen, text, N - 1);
    outlen += N - 1;
}

// A decimal number, like "%ld".
static inline void putnum(long v)
{
    room(24);
    outlen = size_t(std::to_chars(outbuf + outlen, outbuf + outlen + 24, v).ptr - outbuf);
}

// A decimal number right-aligned in `width` columns, like "%*ld" (fill ' ')
// or "%0*ld" (fill '0', the sign then counting as one of the columns).
static void putnum(long v, int width, char fill)
{
    char digits[24];
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    int n = int(std::to_chars(digits, digits + sizeof digits, u).ptr - digits);
    int pad = width - n - (v < 0);
    room(size_t(n + 2 + (pad > 0 ? pad : 0)));
    if (fill == '0' && v < 0) outbuf[outlen++] = '-';
    for (; pad > 0; --pad) outbuf[outlen++] = fill;   // widths are at most 6
    if (fill != '0' && v < 0) outbuf[outlen++] = '-';
    std::memcpy(outbuf + outlen, digits, size_t(n));
    outlen += size_t(n);
}

// "00" "01" ... "99": the offset prefix heads every line, which makes it
// the busiest code of the program.
static constexpr std::array<char, 200> digitpairs = [] {
    std::array<char, 200> a{};
    for (int i = 0; i < 100; ++i) {
        a[size_t(2 * i)] = char('0' + i / 10);
        a[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return a;
}();

// The line prefix, like "%06ld: ". Offsets up to eight digits, all that a
// file of less than 100 MB has, are made from digit pairs.
static inline void prefix(long offset)
{
    if (offset < 0 || offset > 99999999) {
        putnum(offset, 6, '0');
        put(": ");
        return;
    }
    uint32_t high = uint32_t(offset) / 10000, low = uint32_t(offset) % 10000;
    room(10);
    if (offset > 999999) {
        const char* pair = &digitpairs[2 * (high / 100)];
        if (offset > 9999999) outbuf[outlen++] = pair[0];
        outbuf[outlen++] = pair[1];
    }
    char* p = outbuf + outlen;
    std::memcpy(p, &digitpairs[2 * (high % 100)], 2);
    std::memcpy(p + 2, &digitpairs[2 * (low / 100)], 2);
    std::memcpy(p + 4, &digitpairs[2 * (low % 100)], 2);
    std::memcpy(p + 6, ": ", 2);
    outlen += 8;
}

// Two upper-case hexadecimal digits, like "%02X" for a byte.
static void puthex(int v)
{
    static const char hex[] = "0123456789ABCDEF";
    room(2);
    outbuf[outlen++] = hex[(v >> 4) & 15];
    outbuf[outlen++] = hex[v & 15];
}

// ---- Readers ----
//
// Both count the field's width into pc before reading, so pc grows even
// for a field past the end of the input. A field cut off by the end of the
// input reads as -1, the value a one-byte field gives there: that is how
// the main loop finds the end.

static inline int32_t num(int n)
{
    pc += n;
    uint32_t x = 0;
    if (inlen - inpos >= size_t(n)) {
        for (int i = 0; i < n; ++i) x = x << 8 | inbuf[inpos++];
        return int32_t(x);   // four bytes with the top bit set come out negative
    }
    for (int i = 0; i < n; ++i) {
        int b = getbyte();
        if (b < 0) return -1;
        x = x << 8 | uint32_t(b);
    }
    return int32_t(x);
}

// num's bytes, sign-extended from the field's top bit (the end-of-input
// -1 is all ones and stays -1).
static inline int32_t snum(int n)
{
    uint32_t x = uint32_t(num(n));
    if (n < 4 && (x >> (8 * n - 1)) & 1) x |= ~0u << (8 * n);
    return int32_t(x);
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

// ---- Font table ----

static const std::string unknownfont = "unknown fontname";

static const std::string& fontname(int32_t k)
{
    auto it = fontindex.find(k);
    return it == fontindex.end() ? unknownfont : it->second->name;
}

// A font selection is one or a few bytes, but a stored name may be 510:
// names past this length are shortened on selection lines, so that the
// listing stays in proportion to its input. Real font names are far shorter.
constexpr size_t FONTNAME_SHOWN = 48;

static void putfontname(int32_t k)
{
    const std::string& name = fontname(k);
    room(FONTNAME_SHOWN);
    if (name.size() <= FONTNAME_SHOWN) {
        std::memcpy(outbuf + outlen, name.data(), name.size());
        outlen += name.size();
    } else {
        std::memcpy(outbuf + outlen, name.data(), FONTNAME_SHOWN - 3);
        std::memcpy(outbuf + outlen + FONTNAME_SHOWN - 3, "...", 3);
        outlen += FONTNAME_SHOWN;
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
    put("BOP       page number      : ");
    putnum(snum(4));
    for (int i = 1; i <= 9; ++i) {
        if (i % 3 == 1) {
            putch('\n');
            putnum(pc, 6, '0');
            put(":         ");
        }
        put("  ");
        putnum(snum(4), 6, ' ');
    }
    putch('\n');
    prefix(pc);
    put("          prev page offset : ");
    putnum(snum(4), 6, '0');
    putch('\n');
}

// A labelled field on a line of its own.
template <size_t N>
static void fieldline(const char (&label)[N], int width)
{
    prefix(pc);
    put(label);
    putnum(num(width));
    putch('\n');
}

static void preamble()
{
    put("PRE       version          : ");
    putnum(num(1));
    putch('\n');
    fieldline("          numerator        : ", 4);
    fieldline("          denominator      : ", 4);
    fieldline("          magnification    : ", 4);
    prefix(pc);
    int32_t k = num(1);
    put("          job name (");
    putnum(k, 3, ' ');
    put(")   :");
    copyraw(k);   // a comment cut off by the end of the input stops there
    putch('\n');
}

static void postamble()
{
    put("POST      last page offset : ");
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
    put("POSTPOST  postamble offset : ");
    putnum(num(4), 6, '0');
    putch('\n');
    fieldline("          version          : ", 1);
    int b = num(1);
    for (; b == 223; b = num(1)) {
        prefix(pc - 1);
        put("TRAILER\n");
    }
    for (; b >= 0; b = num(1)) {
        prefix(pc - 1);
        put("BAD DVI FILE END: 0x");
        puthex(b);
        putch('\n');
    }
}

static void special(int n)
{
    int32_t k = num(n);
    put("XXX");
    putnum(n);
    put(":     ");
    putnum(k);
    put(" bytes\n");
    prefix(pc);
    // Bounded by the input: a damaged length never writes more than exists.
    copyraw(k);
    putch('\n');
}

static void fontdef(int n)
{
    int32_t k = num(n);
    put("FNT_DEF");
    putnum(n);
    put(": ");
    putnum(k);
    putch('\n');
    fieldline("          checksum         : ", 4);
    fieldline("          scale            : ", 4);
    fieldline("          design           : ", 4);
    prefix(pc);
    put("          name             : ");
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
        putbytes(f->name.data(), f->name.size());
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
    put("Char:     ");
    const nonprint* p = c < 32 ? &nonprints[c] : nullptr;
    if (p && p->glyph) {
        size_t n = std::strlen(p->glyph);
        putbytes(p->glyph, n);
        putbytes("           ", 11 - n);
        put("/* ");
        putbytes(p->kind, std::strlen(p->kind));
        put("(non-printing) 0x");
        puthex(c);
        put(" */");
    } else {
        put("0x");
        puthex(c);
    }
    putch('\n');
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

// Lists one command from 128 to 255 whose opcode has just been read.
static void command(int c)
{
    const opname& o = opnames[size_t(c - 128)];
    room(sizeof o.label);
    std::memcpy(outbuf + outlen, o.label, sizeof o.label);   // the label, and zeros past it
    outlen += o.labellen;
    switch (o.kind) {
    case undefined:
    case plain:
        return;
    case unsignednum:
        putnum(num(o.width));
        break;
    case signednum:
        putnum(snum(o.width));
        break;
    case fontselect: {
        int32_t k = num(o.width);
        putnum(k);
        put("    /* ");
        putfontname(k);
        put(" */");
        break;
    }
    case fontnumber:
        putfontname(c - 171);
        put(" */");
        break;
    case rule:
        putnum(snum(4));
        putch('\n');
        prefix(pc);
        put("          length: ");
        putnum(snum(4));
        break;
    case bopcmd: bop(); return;
    case specialcmd: special(o.width); return;
    case fontdefcmd: fontdef(o.width); return;
    case precmd: preamble(); return;
    case postcmd: postamble(); return;
    case postpostcmd: postpostamble(); return;
    }
    putch('\n');
}

static void listing()
{
    int c = num(1);
    while (c >= 0) {
        prefix(pc - 1);
        if (printable(c)) {
            // A run of printable set_char commands shares one line.
            put("Char:     ");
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

static void usage(const char* progname, const char* problem, int status)
{
    std::fprintf(stderr, "%s\nUsage: %s [dvi-file]\n", problem, progname);
    std::exit(status);
}

int main(int argc, char** argv)
{
    const char* progname = argc > 0 ? argv[0] : "opdump";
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
