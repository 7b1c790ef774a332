// SPDX-License-Identifier: GPL-2.0-or-later
// Builds PFB files for fixtures, one segment at a time. Every field can be
// given any value, so damaged files are as easy to make as sound ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Pfb {
    std::vector<unsigned char> b;

    Pfb& byte(int v);
    Pfb& bytes(const std::string& s);
    Pfb& le(uint32_t v);                          // a length, least significant byte first

    // A segment whose declared length is that of its data.
    Pfb& text(const std::string& data) { return segment(1, data); }
    Pfb& binary(const std::string& data) { return segment(2, data); }
    Pfb& segment(int type, const std::string& data);
    // A segment head alone, declaring any length; the data is up to the caller.
    Pfb& head(int type, uint32_t length, int marker = 128);
    Pfb& eof() { return byte(128).byte(3); }

    std::string str() const { return std::string(b.begin(), b.end()); }
};

// Reads a PFB file back into its segments; false when it is not well formed.
struct PfbSegment {
    int type;
    std::string data;
};
bool readpfb(const std::string& file, std::vector<PfbSegment>& segments);
