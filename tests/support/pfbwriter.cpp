// SPDX-License-Identifier: GPL-2.0-or-later
#include "pfbwriter.h"

Pfb& Pfb::byte(int v)
{
    b.push_back(static_cast<unsigned char>(v));
    return *this;
}

Pfb& Pfb::bytes(const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    return *this;
}

// Four bytes, least significant first, as PFB segment lengths are stored.
Pfb& Pfb::le(uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) byte(int((v >> shift) & 0xff));
    return *this;
}

Pfb& Pfb::segment(int type, const std::string& data)
{
    return head(type, uint32_t(data.size())).bytes(data);
}

// The marker is written first and can be any value, so a bad marker byte is easy to make.
Pfb& Pfb::head(int type, uint32_t length, int marker)
{
    return byte(marker).byte(type).le(length);
}

// Each segment must start with byte 128; type 3 ends the file with success, and types 1 and 2 need
// a four-byte little-endian length that fits in what is left. Running out of bytes before type 3
// returns false, as does an empty string. `segments` is cleared first, and after a failure it
// keeps the segments read so far.
bool readpfb(const std::string& file, std::vector<PfbSegment>& segments)
{
    segments.clear();
    size_t pos = 0;
    while (pos + 2 <= file.size()) {
        if ((unsigned char)file[pos] != 128) return false;
        int type = (unsigned char)file[pos + 1];
        pos += 2;
        if (type == 3) return true;
        if ((type != 1 && type != 2) || pos + 4 > file.size()) return false;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t((unsigned char)file[pos + i]) << (8 * i);
        pos += 4;
        // Comparing against the bytes left, instead of adding the length to pos, cannot overflow
        // for a length near 2^32.
        if (length > file.size() - pos) return false;
        segments.push_back({type, file.substr(pos, length)});
        pos += length;
    }
    return false;
}
