// SPDX-License-Identifier: GPL-2.0-or-later
// A strict reader of the virtual fonts kanjivirt writes, and a plain
// reading of a JFM's widths, to check the program's output against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VfPacket {
    uint32_t code = 0;
    int32_t width = 0;
    int32_t pl = 0;
    int32_t shift = 0;        // the right move, 0 when there is none
    int rightbytes = 0;       // 1 to 4 for right1..right4, 0 for none
    std::string dvi;          // the packet's DVI bytes
};

struct Vf {
    std::string fault;        // empty when the whole file was understood
    int32_t scaled = 0;       // scaled size in the font definition
    std::string font;         // area and name run together
    size_t firstpacket = 0;   // offset of the first packet
    std::vector<VfPacket> packets;
    size_t postbytes = 0;     // number of post bytes at the end
};

Vf readvf(const std::string& b);

// Width of a code by walking the JFM's type table (first match wins,
// unlisted codes have type 0), and the JFM's quad. Assumes a sound file.
int32_t jfmwidth(const std::string& jfm, uint32_t code);
int32_t jfmquad(const std::string& jfm);
