// SPDX-License-Identifier: GPL-2.0-or-later
// Builds JFM files (Japanese font metrics) for fixtures. The defaults make
// a valid horizontal JFM with one type, full width (quad 1.0); every table
// and count can be changed, wrong values included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

constexpr int32_t FIX_ONE = 1 << 20;   // 1.0 as a fix_word

struct Jfm {
    int id = 11;                        // 11 horizontal, 9 vertical
    int bc = 0;
    std::vector<int32_t> header = {0, 10 * FIX_ONE};          // checksum, design size
    std::vector<std::pair<uint16_t, uint16_t>> types = {{0, 0}}; // (code, type) in file order
    std::vector<uint32_t> info = {0x01110000};                 // one word per type 0..ec
    std::vector<int32_t> widths = {0, FIX_ONE};
    std::vector<int32_t> heights = {0, 9 * FIX_ONE / 10};
    std::vector<int32_t> depths = {0, FIX_ONE / 10};
    std::vector<int32_t> italics = {0};
    int gluekern = 0;                   // zero words standing for nl + nk + ng
    std::vector<int32_t> params = {0, 0, 0, 0, FIX_ONE, FIX_ONE, 0, 0, 0};

    // Counts written in place of the true ones, for damaged files.
    std::optional<int> ec, nw, np, lh, nt;

    // Adds a type whose width is `w` (a new width entry) and returns its
    // number; `codes` are listed with it in the type table.
    int addtype(int32_t w, const std::vector<uint16_t>& codes = {});
    Jfm& quad(int32_t zw) { params.at(5) = zw; return *this; }

    std::vector<unsigned char> bytes() const;
    std::string str() const;
};
