// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a large OCP file for timing procdump:
//   bench_bigocp OUT [STATES [INSTRUCTIONS]]
// (default 99 states of 10,000 instructions each, after two small tables).
// The instructions cycle through every named code with arguments of all
// sizes, a third of them printable characters.
#include "ocpwriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "Usage: %s OUT [STATES [INSTRUCTIONS]]\n", argv[0]);
        return 1;
    }
    int nstates = argc > 2 ? std::atoi(argv[2]) : 99;
    int ninstr = argc > 3 ? std::atoi(argv[3]) : 10000;

    std::vector<std::vector<uint32_t>> tables(2), states(nstates);
    for (uint32_t j = 0; j < 256; ++j) {
        tables[0].push_back(j * 7);
        tables[1].push_back(0x10000 + j);
    }
    uint32_t seed = 1;
    for (auto& s : states)
        for (int j = 0; j < ninstr; ++j) {
            seed = seed * 1103515245u + 12345u;
            uint32_t arg = j % 3 == 0 ? 32 + (seed >> 16) % 95 : (seed >> 8) & 0xffffff;
            s.push_back(instr(1 + j % 36, arg));
        }

    Ocp o = ocpfile(tables, states);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(o.b.data()), std::streamsize(o.b.size()));
    return out ? 0 : 1;
}
