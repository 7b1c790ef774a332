// SPDX-License-Identifier: GPL-2.0-or-later
#include "vfread.h"

// Reads n bytes as an unsigned big-endian number, so the bytes 0x01 0x02 give 258; std::string::at
// throws std::out_of_range past the end.
static uint32_t be(const std::string& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | (unsigned char)b.at(at + i);
    return v;
}

static int32_t sbe(const std::string& b, size_t at, int n)
{
    uint32_t v = be(b, at, n);
    // Sign-extends values shorter than 4 bytes from their top bit: n=1 and byte 0xFF give 255, bit
    // 7 is set, so the upper 24 bits fill and the result is -1.
    if (n < 4 && (v >> (8 * n - 1))) v |= ~0u << (8 * n);
    return int32_t(v);
}

// Returns the Vf with the fields parsed so far, plus the fault text.
static Vf fail(Vf vf, const std::string& why, size_t at)
{
    vf.fault = why + " at offset " + std::to_string(at);
    return vf;
}

Vf readvf(const std::string& b)
{
    Vf vf;
    // 27 bytes reach through the two name-length bytes of the font definition, so the fixed checks
    // below stay in range.
    if (b.size() < 27) return fail(vf, "file too short", 0);
    if (be(b, 0, 1) != 247 || be(b, 1, 1) != 202 || be(b, 2, 1) != 0 || be(b, 3, 4) != 0 ||
        be(b, 7, 4) != 0xA00000)
        return fail(vf, "wrong preamble", 0);
    if (be(b, 11, 1) != 243 || be(b, 12, 1) != 1 || be(b, 13, 4) != 0 || be(b, 21, 4) != 0xA00000)
        return fail(vf, "wrong font definition", 11);
    vf.scaled = sbe(b, 17, 4);
    // The area length and name length are added, since the area and name are stored back to back.
    size_t namelen = be(b, 25, 1) + be(b, 26, 1);
    if (27 + namelen > b.size()) return fail(vf, "font name past the end", 25);
    vf.font = b.substr(27, namelen);
    size_t at = vf.firstpacket = 27 + namelen;
    // Packets are read while the next byte is 242, each with a 13-byte header: the opcode, then
    // pl, code and width at 4 bytes each.
    while (at < b.size() && (unsigned char)b[at] == 242) {
        if (at + 13 > b.size()) return fail(vf, "packet header past the end", at);
        VfPacket p;
        p.pl = sbe(b, at + 1, 4);
        p.code = be(b, at + 5, 4);
        p.width = sbe(b, at + 9, 4);
        at += 13;
        // A negative pl is rejected before it is cast to size_t.
        if (p.pl < 0 || at + size_t(p.pl) > b.size()) return fail(vf, "packet past the end", at);
        p.dvi = b.substr(at, size_t(p.pl));
        size_t k = 0;
        unsigned op = (unsigned char)p.dvi.at(0);
        // The opcodes 143 to 146 move right by 1 to 4 bytes, so op - 142 gives that count.
        if (op >= 143 && op <= 146) {
            p.rightbytes = int(op - 142);
            if (p.dvi.size() < size_t(1 + p.rightbytes)) return fail(vf, "short right", at);
            p.shift = sbe(p.dvi, 1, p.rightbytes);
            k = 1 + size_t(p.rightbytes);
        }
        // The rest must be exactly byte 129 followed by the packet's own code in 2 bytes.
        if (p.dvi.size() != k + 3 || (unsigned char)p.dvi[k] != 129 || be(p.dvi, k + 1, 2) != p.code)
            return fail(vf, "packet is not [right] set2 of its code", at);
        at += size_t(p.pl);
        vf.packets.push_back(p);
    }
    // Everything after the packets must be the byte 248, even none of it.
    for (size_t i = at; i < b.size(); ++i)
        if ((unsigned char)b[i] != 248) return fail(vf, "not a post byte", i);
    vf.postbytes = b.size() - at;
    return vf;
}

// Offsets of the tables, from the counts at the start of the file.
static size_t tablestart(const std::string& jfm, int table)
{
    uint32_t lh = be(jfm, 6, 2), nt = be(jfm, 2, 2), ec = be(jfm, 10, 2), nw = be(jfm, 12, 2);
    uint32_t nh = be(jfm, 14, 2), nd = be(jfm, 16, 2);
    uint32_t ni = be(jfm, 18, 2), nl = be(jfm, 20, 2), nk = be(jfm, 22, 2), ng = be(jfm, 24, 2);
    // The table sizes are counted in 4-byte words, after the 28 bytes of 2-byte counts; table 2
    // starts at 28 + 4*lh + 4*nt.
    uint32_t sizes[] = {lh, nt, ec + 1, nw, nh + nd + ni + nl + nk + ng};
    size_t at = 28;
    for (int i = 0; i < table; ++i) at += 4 * size_t(sizes[i]);
    return at;
}

int32_t jfmwidth(const std::string& jfm, uint32_t code)
{
    uint32_t type = 0;
    size_t types = tablestart(jfm, 1);
    for (uint32_t i = 0; i < be(jfm, 2, 2); ++i)
        if (be(jfm, types + 4 * i, 2) == code) {
            type = be(jfm, types + 4 * i + 2, 2);
            break;
        }
    // The first byte of the type's entry in table 2 indexes the width table.
    uint32_t widx = be(jfm, tablestart(jfm, 2) + 4 * type, 1);
    return sbe(jfm, tablestart(jfm, 3) + 4 * widx, 4);
}

int32_t jfmquad(const std::string& jfm)
{
    // Word 5, counted from 0, of the table after the five sized ones.
    return sbe(jfm, tablestart(jfm, 5) + 4 * 5, 4);
}
