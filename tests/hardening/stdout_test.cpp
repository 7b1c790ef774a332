// SPDX-License-Identifier: GPL-2.0-or-later
// Every program's standard output: a write that fails (a full device, a
// file-size limit) ends the run with a message and a failure status, and
// leaves no file behind;
// a reader that has gone ends it quietly, by SIGPIPE as a filter ends, or
// with status 0 when the caller ignores SIGPIPE.
#include "../metricgen/type1font.h"
#include "dviwriter.h"
#include "ocpwriter.h"
#include "pfbwriter.h"
#include "run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

TEST(StandardOutput, FailuresAreToldAndReadersThatGoAreNot)
{
    TempDir dir;
    Dvi d;
    d.pre().bop(1).text("page").eop().post().postpost();
    writefile(dir.file("doc.dvi"), d.str());
    writefile(dir.file("t.ocp"), Ocp().header(7, 0, 0).str());
    writefile(dir.file("f.pfb"), Pfb().text("%!PS\r").eof().str());
    t1fontspec spec;
    spec.glyphs = {{"A", "0 500 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar", {65}}};
    writefile(dir.file("font.pfa"), t1font(spec));
    fs::create_symlink("doc.dvi", dir.file("link"));

    struct Program {
        const char* name;
        std::vector<std::string> args;
        std::string err;   // on a full device
        int status;
    } programs[] = {
        {"textpage", {"-q", "doc.dvi"}, "textpage: Cannot write output\n", 23},
        {"opdump", {"doc.dvi"}, "stdout: No space left on device\n", 1},
        {"procdump", {"./t.ocp"}, "procdump: error writing the listing\n", 1},
        {"hexfont", {"-v", "f.pfb", "f.pfa"}, "hexfont: standard output: No space left on device\n", 1},
        {"metricgen", {"font.pfa"}, "metricgen: standard output: No space left on device\n", 1},
        {"permcalc", {"u+x", "doc.dvi"}, "permcalc: standard output: No space left on device\n", 1},
        {"linkshow", {"link"}, "linkshow: standard output: No space left on device\n", 1},
        {"accesstest", {"--help"}, "accesstest: standard output: No space left on device\n", 1},
        {"newer", {"--version"}, "newer: standard output: No space left on device\n", 1},
    };
    std::set<std::string> before = filesunder(dir.path);
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        if (!fileexists(binpath(p.name))) continue;   // not part of this build
        RunOptions o;
        o.cwd = dir.path;
        // Messages name the program as invoked; kpathsea needs procdump's path.
        if (std::string(p.name) != "procdump") o.argv0 = p.name;
        if (fileexists("/dev/full")) {
            o.outpath = "/dev/full";
            RunResult r = runbin(p.name, p.args, o);
            EXPECT_EQ(r.status, p.status);
            EXPECT_EQ(r.err, p.err);
            EXPECT_EQ(filesunder(dir.path), before);
            o.outpath.clear();
        }
        // A file-size limit: the same failure, in the program's own words.
        TempDir outdir;
        o.outpath = outdir.file("out");
        o.filesizelimit = 1;
        RunResult limited = runbin(p.name, p.args, o);
        EXPECT_EQ(limited.status, p.status);
        std::string err = p.err;
        if (size_t at = err.find("No space left on device"); at != std::string::npos)
            err.replace(at, 23, "File too large");
        EXPECT_EQ(limited.err, err);
        EXPECT_EQ(filesunder(dir.path), before);
        o.outpath.clear();
        o.filesizelimit = 0;
        o.readergone = true;
        RunResult r = runbin(p.name, p.args, o);
        EXPECT_TRUE(r.signaled);
        EXPECT_EQ(r.status, 128 + SIGPIPE);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(filesunder(dir.path), before);

        o.ignorepipe = true;
        r = runbin(p.name, p.args, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(filesunder(dir.path), before);
    }
}

}  // namespace
