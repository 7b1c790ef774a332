// SPDX-License-Identifier: GPL-2.0-or-later
// procdump: prints a readable listing of a compiled translation-process
// (OCP) file: its header, the entries of every table and the instructions
// of every state.
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kpathsea/kpathsea.h>

#include "progversion.h"
#include "stdoutcheck.h"

constexpr int maxtables = 99;   // more tables or states than this is a damaged file
constexpr int maxstates = 99;
constexpr int namewidth = 19;   // width of the instruction name column

// Instruction names by code; code 0 has none and shows as blanks.
const char* const opnames[] = {
    "",
    "OTP_RIGHT_OUTPUT", "OTP_RIGHT_NUM", "OTP_RIGHT_CHAR", "OTP_RIGHT_LCHAR",
    "OTP_RIGHT_SOME",
    "OTP_PBACK_OUTPUT", "OTP_PBACK_NUM", "OTP_PBACK_CHAR", "OTP_PBACK_LCHAR",
    "OTP_PBACK_SOME",
    "OTP_ADD", "OTP_SUB", "OTP_MULT", "OTP_DIV", "OTP_MOD",
    "OTP_LOOKUP",
    "OTP_PUSH_NUM", "OTP_PUSH_CHAR", "OTP_PUSH_LCHAR",
    "OTP_STATE_CHANGE", "OTP_STATE_PUSH", "OTP_STATE_POP",
    "OTP_LEFT_START", "OTP_LEFT_RETURN", "OTP_LEFT_BACKUP",
    "OTP_GOTO", "OTP_GOTO_NE", "OTP_GOTO_EQ", "OTP_GOTO_LT", "OTP_GOTO_LE",
    "OTP_GOTO_GT", "OTP_GOTO_GE", "OTP_GOTO_NO_ADVANCE", "OTP_GOTO_BEG",
    "OTP_GOTO_END",
    "OTP_STOP",
};
constexpr int nopnames = sizeof opnames / sizeof opnames[0];

// The name column for every code 0 to 127, padded to namewidth; codes past
// the table show as "<unknown code 0xNN>" (exactly namewidth characters).
char namecolumn[128][namewidth + 1];

uint32_t wordsread;             // words begun so far, header included (wraps, never overflows)
int32_t ctp_length;             // file length in words, as declared
int32_t ctp_no_tables;
int32_t ctp_no_states;
int32_t tablelength[maxtables];
int32_t statelength[maxstates];

// The listing is built here and written in large pieces; every line is far
// shorter than the slack kept at the end.
char outbuf[1 << 16];
size_t outlen;
constexpr size_t outslack = 256;

// A listing cut short by a full disk or a closed descriptor is not a
// success; a reader that went away ends the run quietly.
void flushout()
{
    if (!writeall(1, outbuf, outlen))
        stdoutfailed(errno);
    outlen = 0;
}

[[noreturn]] void fatal(const char* message)
{
    flushout();
    fputs(message, stderr);
    exit(1);
}

void putstr(const char* s)
{
    size_t n = strlen(s);
    memcpy(outbuf + outlen, s, n);
    outlen += n;
}

// Blanks before a number of n characters in a field of the given width.
void putpad(int n, int width)
{
    for (; n < width; n++)
        outbuf[outlen++] = ' ';
}

// Like "%<width>x" of the value taken as a 32-bit unsigned number.
void puthex(uint32_t v, int width)
{
    int n = v == 0 ? 1 : (std::bit_width(v) + 3) / 4;
    putpad(n, width);
    outlen += n;
    for (char* p = outbuf + outlen; n > 0; n--, v >>= 4)
        *--p = "0123456789abcdef"[v & 15];
}

int decdigits(uint32_t u)
{
    int n = 1;
    for (uint32_t limit = 10; n < 10 && u >= limit; limit *= 10)
        n++;
    return n;
}

// Like "%<width>d". Digits are made two at a time, the listing's hot spot.
void putdec(int32_t v, int width)
{
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    int n = decdigits(u) + (v < 0 ? 1 : 0);
    putpad(n, width);
    outlen += n;
    char* p = outbuf + outlen;
    for (; u >= 100; u /= 100) {
        p -= 2;
        memcpy(p, pairs + 2 * (u % 100), 2);
    }
    if (u >= 10) {
        p -= 2;
        memcpy(p, pairs + 2 * u, 2);
    } else {
        *--p = static_cast<char>('0' + u);
    }
    if (v < 0)
        *--p = '-';
}

// Like "%<hexwidth>x(%<decwidth>d" with the value twice; the caller closes
// the parenthesis.
void putboth(int32_t v, int hexwidth, int decwidth)
{
    puthex(static_cast<uint32_t>(v), hexwidth);
    outbuf[outlen++] = '(';
    putdec(v, decwidth);
}

void endline()
{
    outbuf[outlen++] = '\n';
    if (outlen > sizeof outbuf - outslack)
        flushout();
}

int readbyte(FILE* f)
{
    int c = getc_unlocked(f);
    if (c == EOF)
        fatal("Unexpected end of file\n");
    return c;
}

int32_t readword(FILE* f)
{
    wordsread++;
    int32_t w = readbyte(f);
    if (w > 127)
        fatal("first octet > 127");
    w = w << 8 | readbyte(f);
    w = w << 8 | readbyte(f);
    return w << 8 | readbyte(f);
}

// One header line: the label, then the value in both bases.
int32_t headerline(const char* label, int32_t v)
{
    putstr(label);
    putboth(v, 3, 3);
    putstr(")");
    endline();
    return v;
}

void makenames()
{
    for (int code = 0; code < 128; code++) {
        char* col = namecolumn[code];
        if (code < nopnames)
            snprintf(col, namewidth + 1, "%-*s", namewidth, opnames[code]);
        else
            snprintf(col, namewidth + 1, "<unknown code 0x%02x>", code);
    }
}

void dumptables(FILE* f)
{
    for (int i = 0; i < ctp_no_tables; i++) {
        tablelength[i] = readword(f);
        putstr("Table ");
        putboth(i, 2, 2);
        putstr("): ");
        putboth(tablelength[i], 3, 3);
        putstr(")entries");
        endline();
    }
    endline();
    for (int i = 0; i < ctp_no_tables; i++) {
        for (int32_t j = 0; j < tablelength[i]; j++) {
            int32_t w = readword(f);
            putstr("Table ");
            putboth(i, 2, 2);
            putstr("), entry ");
            putboth(j, 3, 3);
            putstr("): ");
            putboth(w, 2, 3);
            putstr(")");
            endline();
        }
    }
    endline();
}

void dumpstates(FILE* f)
{
    for (int i = 0; i < ctp_no_states; i++) {
        statelength[i] = readword(f);
        putstr("State ");
        putboth(i, 2, 2);
        putstr("): ");
        putboth(statelength[i], 3, 3);
        putstr(") entries");
        endline();
    }
    endline();
    for (int i = 0; i < ctp_no_states; i++) {
        for (int32_t j = 0; j < statelength[i]; j++) {
            int32_t w = readword(f);
            int code = w >> 24;
            int32_t arg = w & 0xffffff;
            putstr("State ");
            putboth(i, 2, 2);
            putstr("), entry ");
            putboth(j, 3, 3);
            putstr("): ");
            memcpy(outbuf + outlen, namecolumn[code], namewidth);
            outlen += namewidth;
            putstr(" ");
            putboth(arg, 2, 3);
            // A printable argument is shown as a character too, whatever
            // the instruction makes of it.
            if (arg >= 32 && arg <= 126) {
                putstr(",`");
                outbuf[outlen++] = static_cast<char>(arg);
                putstr("'");
            }
            putstr(")");
            endline();
        }
    }
}

void dumpocp(FILE* f)
{
    makenames();
    ctp_length = headerline("ctp_length     : ", readword(f));
    headerline("real_ctp_length: ", ctp_length - 7);
    headerline("ctp_input      : ", readword(f));
    headerline("ctp_output     : ", readword(f));
    ctp_no_tables = headerline("ctp_no_tables  : ", readword(f));
    headerline("ctp_room_tables: ", readword(f));
    ctp_no_states = headerline("ctp_no_states  : ", readword(f));
    headerline("ctp_room_states: ", readword(f));
    endline();
    if (ctp_no_tables > maxtables)
        fatal("Too many tables\n");
    if (ctp_no_states > maxstates)
        fatal("Too many states\n");
    if (ctp_no_tables != 0)
        dumptables(f);
    if (ctp_no_states != 0)
        dumpstates(f);
    endline();
    headerline("file length should be: ", ctp_length);
    headerline("number words read    : ", static_cast<int32_t>(wordsread));
}

static const char HELP[] =
    "Usage: procdump FILE\n"
    "  List the header, tables and states of the compiled OCP file FILE,\n"
    "  found through kpathsea.\n\n"
    HELP_OPTION_LINES "\n";

int main(int argc, char* argv[])
{
    watchstdout("procdump", ": error writing the listing\n", 1);
    helpversion(argc, argv, "procdump", HELP);
    kpse_set_program_name(argv[0], nullptr);
    if (argc < 2)
        fatal("procdump: No file given\n");
    if (argc > 2)
        fatal("procdump: Too many arguments\n");
    char* path = kpse_find_file(argv[1], kpse_ocp_format, 1);
    if (path == nullptr) {
        fprintf(stderr, "procdump: %s not found\n", argv[1]);
        return 1;
    }
    // xfopen reports a file it cannot open and ends the run itself.
    FILE* f = xfopen(path, "rb");
    dumpocp(f);
    flushout();
    return 0;
}
