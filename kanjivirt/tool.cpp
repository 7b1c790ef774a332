// SPDX-License-Identifier: GPL-2.0-or-later
// Big-endian number readers (over memory and over the JFM stream) and the
// number writers of the VF and companion files.
#include "kanjivirt.h"

#include <algorithm>

int32_t mquad(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

uint32_t upair(const unsigned char* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

// Every stream read ends here: a file that stops short of what its counts
// promise is refused rather than read on with made-up bytes.
static unsigned fbyte(FILE* fp)
{
    int c = getc(fp);
    if (c == EOF) badjfm("it ends before its tables do");
    return unsigned(c);
}

int32_t fquad(FILE* fp)
{
    uint32_t v = fbyte(fp);
    for (int i = 1; i < 4; ++i) v = v << 8 | fbyte(fp);
    return int32_t(v);
}

uint32_t ufpair(FILE* fp)
{
    uint32_t hi = fbyte(fp);
    return hi << 8 | fbyte(fp);
}

int32_t fpair(FILE* fp)
{
    int32_t v = int32_t(ufpair(fp));
    return v > 32767 ? v - 65536 : v;
}

void fgetbytes(std::vector<unsigned char>& buf, size_t n, FILE* fp)
{
    buf.resize(n);
    if (n > 0 && fread(buf.data(), 1, n, fp) != n) badjfm("it ends before its tables do");
}

// Write errors are not checked byte by byte: the stream's error flag is
// looked at when the file is closed.
int fputnum(int32_t num, int n, FILE* fp)
{
    for (int i = n - 1; i >= 0; --i) putc(int((uint32_t(num) >> (8 * i)) & 0xff), fp);
    return 0;
}

// The three-byte range stops at seven digits, short of what three bytes
// could hold; shifts beyond it take four bytes, which is just as valid.
int numcount(int32_t num)
{
    if (num >= -128 && num <= 127) return 1;
    if (num >= -32768 && num <= 32767) return 2;
    if (num >= -1677216 && num <= 1677215) return 3;
    return 4;
}

int fputnum2(int32_t num, FILE* fp)
{
    return fputnum(num, numcount(num), fp);
}

int fputstr(const std::string& str, int n, FILE* fp)
{
    fwrite(str.data(), 1, std::min(size_t(n), str.size()), fp);
    return 0;
}
