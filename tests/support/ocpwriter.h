// SPDX-License-Identifier: GPL-2.0-or-later
// Builds OCP files for fixtures, one 32-bit big-endian word at a time. Any
// value can be written, damaged ones included; `ocpfile` makes a valid
// file from its tables and states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Ocp {
    std::vector<unsigned char> b;

    Ocp& byte(int v);
    Ocp& word(uint32_t w);                         // first byte may be 128 or more
    Ocp& words(const std::vector<uint32_t>& ws);

    // The seven header words; the two "room" values are printed, never used.
    Ocp& header(uint32_t length, uint32_t ntables, uint32_t nstates,
                uint32_t input = 1, uint32_t output = 1,
                uint32_t roomtables = 0, uint32_t roomstates = 0);

    std::string str() const { return std::string(b.begin(), b.end()); }
};

// An instruction word: the code in the first byte, the argument below it.
constexpr uint32_t instr(uint32_t code, uint32_t arg) { return code << 24 | (arg & 0xffffff); }

// A whole file whose header declares its true length and counts.
Ocp ocpfile(const std::vector<std::vector<uint32_t>>& tables,
            const std::vector<std::vector<uint32_t>>& states);
