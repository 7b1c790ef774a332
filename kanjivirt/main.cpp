// SPDX-License-Identifier: GPL-2.0-or-later
// kanjivirt TFMfile PSfontTFM: reads the JFM, writes PSfontTFM.tfm and,
// in the current directory, TFMfile.vf.
#include "kanjivirt.h"
#include "progversion.h"

#include "stdoutcheck.h"

#include <cstdlib>

std::string atfmname;
std::string vfname;
std::string vtfmname;
FILE* vfp;

constexpr size_t maxfontname = 255;  // the VF's font definition holds the length in one byte

static std::string droptfm(const std::string& name)
{
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tfm") == 0)
        return name.substr(0, name.size() - 4);
    return name;
}

static const char HELP[] =
    "Usage: kanjivirt <TFMfile> <PSfontTFM>\n"
    "  Write a virtual font covering the JIS X 0208 grid from the Japanese\n"
    "  font metric file TFMfile, and a companion metric file for the real\n"
    "  font PSfontTFM that it draws from.\n\n"
    HELP_OPTION_LINES "\n";

int main(int argc, char* argv[])
{
    // Nothing of a run goes to standard output; anything that does must arrive.
    watchstdout("kanjivirt", ": standard output", failstatus);
    helpversion(argc, argv, "kanjivirt", HELP);
    if (argc != 3) {
        fprintf(stderr, "KANJIVIRT ver.1.0 -- make Japanese VF file.\n");
        fprintf(stderr, "%% kanjivirt <TFMfile> <PSfontTFM>\n");
        return 0;
    }
    atfmname = argv[1];
    vfname = droptfm(atfmname.substr(atfmname.rfind('/') + 1)) + ".vf";
    vtfmname = droptfm(argv[2]);
    if (vtfmname.size() > maxfontname) {
        fprintf(stderr, "The font name %s is too long: a VF holds at most %zu bytes.\n",
                vtfmname.c_str(), maxfontname);
        return failstatus;
    }

    tfmget(atfmname);
    maketfm(vtfmname);
    vfp = vfopen(vfname);
    for (int32_t row = 0; row < 94; ++row)
        for (int32_t col = 0; col < 94; ++col) writevf(0x2121 + 256 * row + col, vfp);
    vfclose(vfp);
    return 0;
}
