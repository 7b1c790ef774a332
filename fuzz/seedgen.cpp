// SPDX-License-Identifier: GPL-2.0-or-later
// Writes small, valid fixture files of every binary format into the seed
// folders the fuzzing harnesses start from: dvi/, jfm/, ocp/, pfb/, font/.
#include "dviwriter.h"
#include "jfmwriter.h"
#include "ocpwriter.h"
#include "pfbwriter.h"
#include "run.h"
#include "../tests/metricgen/type1font.h"

#include <cstdio>
#include <filesystem>

static std::string out;

static void put(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(out + "/" + folder);
    writefile(out + "/" + folder + "/" + name, bytes);
}

static void dviseeds()
{
    Dvi d;
    d.pre().bop(1).fntdef(0, "cmr10").fnt(0).text("Hello, world.").down(12 * SP_PT);
    d.push().right(-20 * SP_PT).setc(0x7b).pop().text("fi").setrule(SP_PT, 100 * SP_PT);
    d.eop().bop(-2).fntdef(5, "cmsy10").fnt(5).setc(0x0f).xxx("color push").eop();
    d.post().fntdef(0, "cmr10").fntdef(5, "cmsy10").postpost();
    put("dvi", "two-pages.dvi", d.str());

    Dvi e;
    e.pre().bop(1).fntdef(300, "cmr10", "", 2).fnt(300).setn(2, 0x2121).putn(1, 200);
    e.w(SP_PT, 2).w(0, 0).x(-3, 1).x(0, 0).y(5, 3).y(0, 0).z(7, 4).z(0, 0).putrule(SP_PT, SP_PT);
    e.xxx(std::string(300, 's'), 4).eop().post(0, 2).postpost(2, 7);
    put("dvi", "every-command.dvi", e.str());

    // A font of each family that the names tell apart, and of LuaTeX.
    Dvi f;
    f.pre().bop(1);
    uint32_t k = 0;
    for (const char* name : {"larm1000", "rxrm1000", "vnr10", "csr10", "plr10", "aer10", "ptmr8y", "msbm10",
                             "[lmroman10-regular]:+tlig;"}) {
        f.fntdef(k, name).fnt(k);
        f.text("ae").setc(0x05).setc(0x0c).setc(0xc0).setc(0xff).setn(3, 0xfb01);
        ++k;
    }
    f.eop().post().postpost();
    put("dvi", "font-families.dvi", f.str());
}

static void jfmseeds()
{
    Jfm h;
    h.addtype(FIX_ONE / 2, {0x2121, 0x2122});
    put("jfm", "horizontal.tfm", h.str());
    Jfm v;
    v.id = 9;
    put("jfm", "vertical.tfm", v.str());
}

static void ocpseeds()
{
    Ocp o = ocpfile({{1, 2, 3}}, {{instr(1, 65), instr(2, 0), instr(36, 0)}, {instr(14, 3)}});
    put("ocp", "small.ocp", o.str());
}

static void pfbseeds()
{
    Pfb p;
    p.text("%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\ncurrentfile eexec\n");
    p.binary(std::string("\x01\x02\xfe\xff binary", 11)).text(std::string(64, '0') + "\ncleartomark\n").eof();
    put("pfb", "small.pfb", p.str());
}

// Type 1 fonts in the shapes metricgen's engine reads itself and in those
// it leaves to FreeType: an em of other than 1000, numbers past 32767,
// FontInfo strings with escapes, a slanted FontMatrix, a glyph name given
// twice.
static void fontseeds()
{
    t1fontspec spec;
    spec.fontmatrix = "[0.00129032 0 0 0.00129032 0 0]";
    spec.notice = "\\050c\\051 \\\\ \\(x\\)";
    spec.glyphs = {{"A", "20 40000 hsbw 0 0 rmoveto 100000 2 div 0 rlineto 0 50000 rlineto "
                         "2 -600 0 50022 0 -49921 rrcurveto closepath endchar", {65}},
                   {"B", "0 500 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar", {66}},
                   {"A", "0 600 hsbw endchar", {}}};
    put("font", "em775.pfa", t1font(spec));
    spec.fontmatrix = "[.001 0 0 .001 0 0]";
    put("font", "em1000.pfa", t1font(spec));
    spec.fontmatrix = "[0.0005 0 0.0002 0.002 0 0]";
    put("font", "slanted.pfa", t1font(spec));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: seedgen FOLDER\n");
        return 2;
    }
    out = argv[1];
    dviseeds();
    jfmseeds();
    ocpseeds();
    pfbseeds();
    fontseeds();
    return 0;
}
