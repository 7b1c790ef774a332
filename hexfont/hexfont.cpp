// SPDX-License-Identifier: GPL-2.0-or-later
// hexfont: converts a Type 1 font from its binary segmented form (PFB) to
// its all-text form (PFA). Text segments are copied with carriage returns
// turned into line feeds; binary segments become lines of hex digits.
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <kpathsea/kpathsea.h>

#include "outfile.h"
#include "progversion.h"
#include "stdoutcheck.h"

const char* const progname = "hexfont";   // messages use this, not argv[0]
const char* const usage = "Usage: %s [-v] pfbfile [pfafile]\n";
constexpr int marker = 128;               // first byte of every segment
constexpr uint32_t hexperline = 30;       // binary bytes per line of hex digits

bool verbose;                 // trace each segment on standard output
const char* pfbname;
const char* pfaname;
FILE* pfb;
FILE* pfa;
outfile pfaout;               // the PFA under way, put in place at the end segment
int segtype;                  // 1 text, 2 binary, 3 end; -1 at end of file
uint32_t seglength;           // data bytes the segment declares
uint32_t segcount;            // data bytes of the segment handled so far

// The input is taken in pieces of inbuf, never past the segment's end.
// A binary piece grows to two digits a byte plus a line end every
// hexperline bytes and one at the end of the segment.
unsigned char inbuf[1 << 15];
char outbuf[2 * sizeof inbuf + sizeof inbuf / hexperline + 2];

[[noreturn]] void die(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    exit(1);
}

// Where the suffix of the name's last component begins: at its first dot,
// or at the end of the name when it has none.
size_t findsuffix(const char* name)
{
    size_t last = 0;
    for (size_t i = 0; name[i] != '\0'; i++)
        if (name[i] == '/' || name[i] == '\\')
            last = i + 1;
    const char* dot = strchr(name + last, '.');
    return dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
}

int samestring(const char* a, const char* b)
{
    return strcmp(a, b) == 0 ? 1 : 0;
}

const char* newsuffix(const char* name, const char* suffix)
{
    size_t stem = findsuffix(name);
    if (samestring(name + stem, suffix))
        return name;
    size_t n = strlen(suffix);
    char* result = static_cast<char*>(malloc(stem + n + 1));
    if (result == nullptr)
        die("Out of memory\n");
    memcpy(result, name, stem);
    memcpy(result + stem, suffix, n + 1);
    return result;
}

// Writing the output over the input would destroy the font before it is
// read, whether the two names are equal or merely lead to the same file.
void refuseoverwrite()
{
    struct stat in, out;
    if (samestring(pfbname, pfaname)
        || (fstat(fileno(pfb), &in) == 0 && stat(pfaname, &out) == 0
            && in.st_dev == out.st_dev && in.st_ino == out.st_ino))
        die("%s: output would overwrite the input file\n", pfaname);
}

// The input ended inside a segment: a partial PFA would pass for a font,
// so the output is given up (as on every failure, when the run ends).
[[noreturn]] void cutshort()
{
    die("%s: segment cut short by end of file\n", pfbname);
}

uint32_t readlength()
{
    uint32_t n = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int c = getc(pfb);
        if (c == EOF)
            cutshort();
        n |= static_cast<uint32_t>(c) << shift;
    }
    return n;
}

// Reads the next piece of the segment's data into inbuf; gives its size.
size_t readpiece()
{
    uint32_t left = seglength - segcount;
    size_t want = left < sizeof inbuf ? left : sizeof inbuf;
    return fread(inbuf, 1, want, pfb);
}

void copytext()
{
    while (segcount < seglength) {
        size_t got = readpiece();
        for (size_t i = 0; i < got; i++)
            if (inbuf[i] == '\r')
                inbuf[i] = '\n';
        fwrite(inbuf, 1, got, pfa);
        segcount += static_cast<uint32_t>(got);
        if (got == 0)
            cutshort();
    }
}

// "00" "01" ... "ff": the two lower-case hex digits of every byte value.
constexpr std::array<char, 512> hexpairs = [] {
    std::array<char, 512> a{};
    const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 256; i++) {
        a[static_cast<size_t>(2 * i)] = digits[i >> 4];
        a[static_cast<size_t>(2 * i + 1)] = digits[i & 15];
    }
    return a;
}();

void copybinary()
{
    while (segcount < seglength) {
        size_t got = readpiece();
        char* out = outbuf;
        const unsigned char* in = inbuf;
        const unsigned char* end = inbuf + got;
        while (in < end) {
            // As much of the piece as the current line takes.
            size_t n = hexperline - segcount % hexperline;
            if (n > static_cast<size_t>(end - in))
                n = static_cast<size_t>(end - in);
            for (size_t i = 0; i < n; i++)
                memcpy(out + 2 * i, &hexpairs[2 * in[i]], 2);
            out += 2 * n;
            in += n;
            segcount += static_cast<uint32_t>(n);
            if (segcount % hexperline == 0)
                *out++ = '\n';
        }
        // The segment's closing line end ends a partial one as well.
        if (segcount == seglength || got == 0)
            *out++ = '\n';
        fwrite(outbuf, 1, static_cast<size_t>(out - outbuf), pfa);
        if (got == 0)
            cutshort();
    }
    if (seglength == 0)
        putc('\n', pfa);
}

static const char HELP[] =
    "Usage: %s [-v] pfbfile [pfafile]\n"
    "  Convert the binary Type 1 font pfbfile to its text form; the output\n"
    "  name is pfbfile's with .pfa by default.  -v traces the segments.\n\n"
    HELP_OPTION_LINES "\n";

int main(int argc, char* argv[])
{
    watchstdout(progname, ": standard output", 1);
    helpversion(argc, argv, progname, HELP);
    if (argc < 2)
        die(usage, progname);
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++)
        for (const char* p = argv[i] + 1; *p != '\0'; p++) {
            if (*p != 'v')
                die("%s: %c illegal option\n", progname, *p);
            verbose = true;
        }
    if (i >= argc)
        die(usage, progname);
    pfbname = argv[i++];
    if (argc - i == 1)
        pfaname = argv[i];
    else if (argc - i == 0)
        pfaname = newsuffix(pfbname, ".pfa");
    else
        die(usage, progname);

    pfb = kpse_fopen_trace(pfbname, "rb");
    if (pfb == nullptr)
        die("Can't open %s\n", pfbname);
    refuseoverwrite();
    pfa = outopen(pfaout, pfaname);
    if (pfa == nullptr)
        die("Can't open %s\n", pfaname);

    for (;;) {
        if (getc(pfb) != marker)
            die("%s: not a pfb file.\n", pfbname);
        segtype = getc(pfb);
        if (verbose)
            printf("Type: %d, ", segtype);
        segcount = 0;
        switch (segtype) {
        case 1:
            seglength = readlength();
            if (verbose)
                printf(" plain text, length %d\n", static_cast<int32_t>(seglength));
            copytext();
            break;
        case 2:
            seglength = readlength();
            if (verbose)
                printf(" binary data, length %d\n", static_cast<int32_t>(seglength));
            copybinary();
            break;
        case 3:
            if (verbose)
                printf("End of file\n");
            // A trace that cannot be written fails the run before the font
            // is put in place; a full disk must not pass for a finished font.
            flushstdout();
            if (!outcommit(pfaout))
                die("Can't write %s\n", pfaname);
            return 0;
        default:
            die("Unknown field type: %d\n", segtype);
        }
    }
}
