// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a large, realistic DVI file for the benchmarks:
//   bench_bigdvi OUT PAGES
// Every page holds about forty lines of sixty characters, in a few fonts,
// with rules and specials here and there; the fonts are defined on first
// use and again in the postamble, and the file ends in a proper trailer.
#include "dviwriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

static const char* const fontnames[] = {"cmr10", "cmbx10", "cmti10", "cmtt10", "cmsy10"};
constexpr int nfonts = 5;
constexpr int fontbase = 60;   // numbers 60..64: both fnt_num and fnt1 forms occur

static std::string wordline(unsigned seed)
{
    static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over",
                                        "lazy", "dog", "typeset", "page", "device",
                                        "independent", "file", "with", "some", "text"};
    std::string s;
    while (s.size() < 60) {
        seed = seed * 1103515245u + 12345u;
        if (!s.empty()) s += ' ';
        s += words[(seed >> 16) % 16];
    }
    s.resize(60);
    return s;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s OUT PAGES\n", argv[0]);
        return 1;
    }
    long pages = std::strtol(argv[2], nullptr, 10);
    if (pages < 1) pages = 1;

    Dvi d;
    d.pre(2, " bench output");
    bool defined[nfonts] = {};
    for (long p = 1; p <= pages; ++p) {
        d.bop(int32_t(p));
        d.push();
        d.down(4 * SP_PT * 12, 4);
        if (p % 10 == 1) d.xxx("color push rgb 0 0 1");
        for (int line = 0; line < 40; ++line) {
            int f = int((p + line) % nfonts);
            if (!defined[f]) {
                d.fntdef(uint32_t(fontbase + f), fontnames[f]);
                defined[f] = true;
            }
            d.fnt(uint32_t(fontbase + f));
            d.push();
            std::string s = wordline(unsigned(p * 41 + line));
            // Split the line into words with explicit spacing, as TeX does.
            size_t start = 0;
            while (start < s.size()) {
                size_t end = s.find(' ', start);
                if (end == std::string::npos) end = s.size();
                d.text(s.substr(start, end - start));
                if (end < s.size()) d.w(int32_t(3.33 * SP_PT), line % 2 ? 0 : 3);
                start = end + 1;
            }
            if (line % 8 == 7) d.setc(0x0c);   // a ligature now and then
            d.pop();
            d.y(12 * SP_PT, line ? 0 : 3);
            if (line % 13 == 12) d.putrule(SP_PT / 2, 300 * SP_PT);
        }
        d.setrule(SP_PT, 200 * SP_PT);
        if (p % 10 == 1) d.xxx("color pop");
        d.pop();
        d.eop();
    }
    d.post(int32_t(469 * SP_PT), 3, int(pages > 65535 ? 65535 : pages), int32_t(700 * SP_PT));
    for (int f = 0; f < nfonts; ++f)
        if (defined[f]) d.fntdef(uint32_t(fontbase + f), fontnames[f]);
    // post_post is six bytes; four to seven 223s round the file to a multiple of four.
    d.postpost(2, 4 + (4 - int((d.b.size() + 6 + 4) % 4)) % 4);

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.b.data()), std::streamsize(d.b.size()));
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
