// SPDX-License-Identifier: GPL-2.0-or-later
#include "dviwriter.h"

// Every other writer ends here; the cast keeps only the low eight bits, so 256 is written as 0 and
// -1 as 255.
Dvi& Dvi::byte(int v)
{
    b.push_back(static_cast<unsigned char>(v));
    return *this;
}

Dvi& Dvi::bytes(const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    return *this;
}

// Writes `width` bytes, most significant first; going through uint64_t gives negative values their
// two's-complement bytes, so be(-2, 2) writes 0xff 0xfe, and bits above `width` bytes are dropped.
Dvi& Dvi::be(int64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i) byte(int((uint64_t(v) >> (8 * i)) & 0xff));
    return *this;
}

Dvi& Dvi::op(int opcode, int64_t v, int width)
{
    return byte(opcode).be(v, width);
}

// The file order is num, den, mag, unlike the parameter order; the comment's length takes one
// byte, so a comment longer than 255 characters gets a wrapped length.
Dvi& Dvi::pre(int id, const std::string& comment, int32_t mag, int32_t num, int32_t den)
{
    byte(247).byte(id).be(num, 4).be(den, 4).be(mag, 4).byte(int(comment.size()));
    return bytes(comment);
}

// The offset is taken before anything is written, because the next bop and post point back to
// where this one starts; the first bop writes -1 as its back pointer.
Dvi& Dvi::bop(int32_t c0, int32_t others)
{
    int32_t here = int32_t(b.size());
    byte(139).be(c0, 4);
    for (int i = 1; i < 10; ++i) be(others, 4);
    be(lastbop, 4);
    lastbop = here;
    ++pages;
    return *this;
}

// Codes below 128 are their own set_char opcode; larger ones take the fewest bytes that hold them,
// e.g. 300 becomes set2 (129) with two bytes.
Dvi& Dvi::setc(uint32_t c)
{
    if (c < 128) return byte(int(c));
    int n = c < 0x100 ? 1 : c < 0x10000 ? 2 : c < 0x1000000 ? 3 : 4;
    return setn(n, c);
}

Dvi& Dvi::text(const std::string& s)
{
    for (unsigned char c : s) setc(c);
    return *this;
}

// Numbers below 64 are the one-byte fnt_num forms 171 to 234; 64 becomes fnt1 (235) followed by
// one byte.
Dvi& Dvi::fnt(uint32_t k)
{
    if (k < 64) return byte(int(171 + k));
    int n = k < 0x100 ? 1 : k < 0x10000 ? 2 : k < 0x1000000 ? 3 : 4;
    return op(234 + n, k, n);
}

Dvi& Dvi::fntdef(uint32_t k, const std::string& name, const std::string& area, int width,
                 int32_t scale, int32_t design, int32_t checksum)
{
    op(242 + width, k, width).be(checksum, 4).be(scale, 4).be(design, 4);
    byte(int(area.size())).byte(int(name.size()));
    return bytes(area).bytes(name);
}

Dvi& Dvi::xxx(const std::string& s, int width)
{
    return op(238 + width, int64_t(s.size()), width).bytes(s);
}

// The offset is kept for post_post; num, den and mag are always the defaults of pre, whatever pre
// was given.
Dvi& Dvi::post(int32_t u, int s, int t, int32_t l)
{
    postpos = int32_t(b.size());
    byte(248).be(lastbop, 4).be(25400000, 4).be(473628672, 4).be(1000, 4);
    be(l, 4).be(u, 4).be(s, 2).be(t < 0 ? pages : t, 2);
    return *this;
}

// Writes exactly `trailer` bytes of 223; the file length is not padded beyond what the caller asks
// for.
Dvi& Dvi::postpost(int id, int trailer)
{
    byte(249).be(postpos, 4).byte(id);
    for (int i = 0; i < trailer; ++i) byte(223);
    return *this;
}
