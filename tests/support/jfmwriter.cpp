// SPDX-License-Identifier: GPL-2.0-or-later
#include "jfmwriter.h"

// The new type number is the size of info before the push; its info word puts the new width's
// index in the top byte, with the same low bits as the default word. With the defaults this
// returns 1, adds width index 2 and writes info 0x02110000.
int Jfm::addtype(int32_t w, const std::vector<uint16_t>& codes)
{
    int t = int(info.size());
    widths.push_back(w);
    info.push_back(uint32_t(widths.size() - 1) << 24 | 0x110000);
    for (uint16_t c : codes) types.emplace_back(c, uint16_t(t));
    return t;
}

// Big-endian writer shared by the header and every table below.
static void be(std::vector<unsigned char>& b, int64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i) b.push_back((uint64_t(v) >> (8 * i)) & 0xff);
}

// The length in words comes from the true table sizes even when a count is overridden; with the
// defaults it is 7 + 2 + 1 + 1 + 2 + 2 + 2 + 1 + 9 = 27. The seven header words hold the fourteen
// halfwords written first, where an override replaces the true count.
std::vector<unsigned char> Jfm::bytes() const
{
    int words = 7 + int(header.size() + types.size() + info.size() + widths.size() +
                        heights.size() + depths.size() + italics.size() + params.size()) +
                gluekern;
    std::vector<unsigned char> b;
    be(b, id, 2);
    be(b, nt.value_or(int(types.size())), 2);
    be(b, words, 2);
    be(b, lh.value_or(int(header.size())), 2);
    be(b, bc, 2);
    be(b, ec.value_or(int(info.size()) - 1), 2);
    be(b, nw.value_or(int(widths.size())), 2);
    be(b, int(heights.size()), 2);
    be(b, int(depths.size()), 2);
    be(b, int(italics.size()), 2);
    be(b, gluekern, 2);
    be(b, 0, 2);
    be(b, 0, 2);
    be(b, np.value_or(int(params.size())), 2);
    for (int32_t v : header) be(b, v, 4);
    for (auto [code, type] : types) {
        be(b, code, 2);
        be(b, type, 2);
    }
    for (uint32_t v : info) be(b, v, 4);
    for (const auto* table : {&widths, &heights, &depths, &italics})
        for (int32_t v : *table) be(b, v, 4);
    // The glue, kern and glue-kern space is only zero words.
    for (int i = 0; i < gluekern; ++i) be(b, 0, 4);
    for (int32_t v : params) be(b, v, 4);
    return b;
}

std::string Jfm::str() const
{
    std::vector<unsigned char> b = bytes();
    return std::string(b.begin(), b.end());
}
