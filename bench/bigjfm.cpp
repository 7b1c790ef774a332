// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a JFM with a character-type table of a chosen size, for timing
// kanjivirt against the size of that table:
//   bench_bigjfm OUT ENTRIES
// The entries list codes from 0x2121 upwards (then wrapping through the
// whole 16-bit range), spread over four types of different widths.
#include "jfmwriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s OUT ENTRIES\n", argv[0]);
        return 1;
    }
    long entries = std::strtol(argv[2], nullptr, 10);
    if (entries < 1 || entries > 65535) {
        std::fprintf(stderr, "ENTRIES must be 1 to 65535\n");
        return 1;
    }
    Jfm j;
    j.gluekern = 40;
    int half = j.addtype(FIX_ONE / 2);
    int third = j.addtype(FIX_ONE / 3);
    int wide = j.addtype(FIX_ONE * 5 / 4);
    const int types[] = {0, half, third, wide};
    j.types.clear();
    for (long i = 0; i < entries; ++i)
        j.types.emplace_back(uint16_t(0x2121 + i), uint16_t(types[i % 4]));
    std::vector<unsigned char> b = j.bytes();
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                    std::streamsize(b.size()));
    return 0;
}
