// SPDX-License-Identifier: GPL-2.0-or-later
// Every program that reads a binary file keeps its memory and its output in
// proportion to the input, whatever the input holds: for N bytes in, at most
// about 10 N + 16 MiB of memory and 100 N + 64 KiB of output.
#include "dviwriter.h"
#include "jfmwriter.h"
#include "ocpwriter.h"
#include "pfbwriter.h"
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Program {
    const char* name;
    const char* input;              // the name the input is given
    std::vector<std::string> args;  // "IN" stands for the input
    long fixedoutput;               // output that does not grow with the input
};

// kanjivirt always writes the whole 94 x 94 grid: its output is one size
// whatever the JFM, so it is held to that size instead.
const Program programs[] = {
    {"textpage", "in.dvi", {"-q", "IN"}, 0},
    {"opdump", "in.dvi", {"IN"}, 0},
    {"kanjivirt", "in.tfm", {"IN", "out"}, 256 * 1024},
    {"procdump", "in.ocp", {"./IN"}, 0},
    {"hexfont", "in.pfb", {"IN", "out.pfa"}, 0},
    {"metricgen", "in.pfb", {"IN"}, 0},
};

// Inputs whose fields claim far more than the file holds, or loop back.
std::vector<std::pair<std::string, std::string>> damaged()
{
    std::vector<std::pair<std::string, std::string>> inputs;
    Dvi d;
    d.pre().bop(1).xxx("x", 4);
    d.b.resize(d.b.size() - 2);   // a special whose length says 2^31 - 1 bytes
    d.b[d.b.size() - 4] = 0x7f;
    inputs.push_back({"dvi special of 2^31 bytes", d.str()});
    Dvi tall;
    tall.pre().bop(1).fntdef(0, "cmr10").fnt(0).text("a").down(0x7fffffff).text("b");
    tall.down(0x7fffffff).right(0x7fffffff).text("c").setrule(0x7fffffff, 0x7fffffff).eop();
    tall.post(1, 65535, 1).postpost();
    inputs.push_back({"dvi page of extreme movements", tall.str()});
    Dvi narrow;
    narrow.pre().bop(1).right(0x7fffffff).text("x").eop().post(0x7fffffff, 1).postpost();
    inputs.push_back({"dvi of the widest page", narrow.str()});
    Dvi fonts;
    fonts.pre().bop(1).fntdef(0, std::string(255, 'n'), std::string(255, 'a'));
    for (int i = 0; i < 20000; ++i) fonts.fnt(0);
    inputs.push_back({"dvi selecting a font of a 510-byte name", fonts.str()});
    Jfm j;
    j.nt = 0xffff;
    j.lh = 0xffff;
    inputs.push_back({"jfm with huge counts", j.str()});
    Ocp o;
    o.header(0x7fffffff, 0x7fffffff, 0x7fffffff);
    inputs.push_back({"ocp with huge counts", o.str()});
    Pfb p;
    p.head(2, 0xffffffff).bytes("abc");
    inputs.push_back({"pfb segment of 4 GiB", p.str()});
    return inputs;
}

std::vector<std::pair<std::string, std::string>> inputs()
{
    std::vector<std::pair<std::string, std::string>> all = damaged();
    for (size_t n : {0, 1, 100, 4096, 100000})
        all.push_back({"random " + std::to_string(n), randombytes(n, unsigned(n))});
    std::string corpus = corpusdir();
    if (!corpus.empty()) {
        // Real files cut short, and the largest real DVI file whole.
        std::string big = readfile(corpus + "/dvi/dvisvgm-lshort.dvi");
        all.push_back({"lshort.dvi", big});
        all.push_back({"lshort.dvi cut", big.substr(0, big.size() / 2)});
        all.push_back({"lmr10.pfb cut", readfile(corpus + "/type1/lmr10.pfb").substr(0, 50000)});
        all.push_back({"zu-min10.tfm cut", readfile(corpus + "/jfm/zu-min10.tfm").substr(0, 700)});
    }
    return all;
}

long filebytes(const std::string& dir)
{
    long total = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) total += long(e.file_size());
    return total;
}

TEST(ResourceBounds, MemoryAndOutputStayInProportionToTheInput)
{
    for (const Program& p : programs) {
        ASSERT_TRUE(fileexists(binpath(p.name))) << p.name << " is not built";
        for (const auto& [what, bytes] : inputs()) {
            SCOPED_TRACE(std::string(p.name) + " on " + what);
            TempDir dir;
            writefile(dir.file(p.input), bytes);
            long before = filebytes(dir.path);
            std::vector<std::string> args;
            for (std::string a : p.args) {
                if (a.find("IN") != std::string::npos) a.replace(a.find("IN"), 2, p.input);
                args.push_back(a);
            }
            RunResult r = runbin(p.name, args, {.cwd = dir.path, .timeout = 30});
            long n = long(bytes.size());
            long output = long(r.out.size() + r.err.size()) + filebytes(dir.path) - before;
            EXPECT_FALSE(r.signaled);
            EXPECT_LE(output, std::max(100 * n + 64 * 1024, p.fixedoutput));
#ifndef TEST_SANITIZED
            // Sanitizer builds reserve shadow memory; only plain builds are measured.
            EXPECT_LE(r.maxrss, 10 * n + 16 * 1024 * 1024);
#endif
        }
    }
}

} // namespace
