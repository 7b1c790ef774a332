// SPDX-License-Identifier: GPL-2.0-or-later
// Writes small Type 1 fonts (about 4 KB, 20 glyphs) whose glyph programs
// would keep a font tool busy: subroutines that call the next one three
// times over, run by metricgen's own interpreter or left to FreeType's
// glyph loader (a line before the first move), ending in nothing, in
// moves or in lines.
//   bench_busyfonts FOLDER
#include "../tests/metricgen/type1font.h"

#include <cstdio>
#include <fstream>

static std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

static void write(const std::string& path, int depth, bool loader, const std::string& last)
{
    t1fontspec spec;
    spec.subrs = {"return"};
    for (int k = 1; k < depth; ++k)
        spec.subrs.push_back(repeat(std::to_string(k + 1) + " callsubr ", 3) + "return");
    spec.subrs.push_back(last + " return");
    std::string start = loader ? "0 500 hsbw 0 50 rlineto 0 0 rmoveto" : "0 500 hsbw 0 0 rmoveto";
    for (int g = 0; g < 20; ++g)
        spec.glyphs.push_back(
            {std::string(1, char('A' + g)), start + " 1 callsubr endchar", {65 + g}});
    std::ofstream(path, std::ios::binary) << t1font(spec);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    std::string dir = argv[1];
    const std::string moves = repeat("0 0 rmoveto ", 50);
    const std::string lines = repeat("1 0 rlineto -1 0 rlineto ", 25);
    for (int depth : {10, 11, 12, 14, 16}) {
        write(dir + "/loader-calls-" + std::to_string(depth) + ".pfa", depth, true, "");
        write(dir + "/own-calls-" + std::to_string(depth) + ".pfa", depth, false, "");
    }
    for (int depth : {6, 7, 9}) {
        write(dir + "/loader-lines-" + std::to_string(depth) + ".pfa", depth, true, lines);
        write(dir + "/own-moves-" + std::to_string(depth) + ".pfa", depth, false, moves);
        write(dir + "/own-lines-" + std::to_string(depth) + ".pfa", depth, false, lines);
    }
    return 0;
}
