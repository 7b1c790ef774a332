// SPDX-License-Identifier: GPL-2.0-or-later
#include "ocpwriter.h"

Ocp& Ocp::byte(int v)
{
    b.push_back(static_cast<unsigned char>(v));
    return *this;
}

// Big-endian: the first byte holds the top eight bits.
Ocp& Ocp::word(uint32_t w)
{
    for (int shift = 24; shift >= 0; shift -= 8) byte(int((w >> shift) & 0xff));
    return *this;
}

Ocp& Ocp::words(const std::vector<uint32_t>& ws)
{
    for (uint32_t w : ws) word(w);
    return *this;
}

// The file order is length, input, output, ntables, roomtables, nstates, roomstates, unlike the
// parameter order.
Ocp& Ocp::header(uint32_t length, uint32_t ntables, uint32_t nstates, uint32_t input,
                 uint32_t output, uint32_t roomtables, uint32_t roomstates)
{
    return word(length).word(input).word(output).word(ntables).word(roomtables)
        .word(nstates).word(roomstates);
}

// The length counts words: seven for the header, one size word for each table and state, and their
// contents. One table of three words and one state of two give 7 + 2 + 5 = 14. All table sizes
// come before any table's words, and the states follow the same pattern.
Ocp ocpfile(const std::vector<std::vector<uint32_t>>& tables,
            const std::vector<std::vector<uint32_t>>& states)
{
    size_t length = 7 + tables.size() + states.size();
    for (const auto& t : tables) length += t.size();
    for (const auto& s : states) length += s.size();

    Ocp o;
    o.header(uint32_t(length), uint32_t(tables.size()), uint32_t(states.size()));
    for (const auto& t : tables) o.word(uint32_t(t.size()));
    for (const auto& t : tables) o.words(t);
    for (const auto& s : states) o.word(uint32_t(s.size()));
    for (const auto& s : states) o.words(s);
    return o;
}
