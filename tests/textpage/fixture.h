// SPDX-License-Identifier: GPL-2.0-or-later
// Small DVI documents for the textpage tests, and a way to render them.
#pragma once

#include "dviwriter.h"
#include "run.h"

#include <string>
#include <vector>

// The widest page of the fixtures: at the default 80 columns a cell is
// 100 units wide.
constexpr int32_t PAGEWIDTH = 8000;
// Vertical distances that decide lines: more than LINEGAP makes a new line.
constexpr int32_t LINEGAP = 450000;

inline Dvi startdvi()
{
    Dvi d;
    d.pre();
    return d;
}

// Ends the file with a postamble of the given widest page and stack depth.
inline std::string enddvi(Dvi& d, int32_t u = PAGEWIDTH, int stack = 10)
{
    d.post(u, stack);
    d.postpost();
    return d.str();
}

// A document of one page holding the commands that `page` writes.
template <class F>
std::string onepage(F page, int32_t u = PAGEWIDTH, int stack = 10)
{
    Dvi d = startdvi();
    d.bop(1);
    page(d);
    d.eop();
    return enddvi(d, u, stack);
}

// Pages with these TeX page numbers, each showing "p" and its number.
inline std::string numberedpages(const std::vector<int32_t>& numbers)
{
    Dvi d = startdvi();
    for (int32_t n : numbers) d.bop(n).text(std::string("p") + std::to_string(n)).eop();
    return enddvi(d);
}

// Runs textpage with `args`, under its own name and without the TEXTPAGE
// options of the test's own environment (the options' own changes to the
// environment still apply).
inline RunResult runtextpage(const std::vector<std::string>& args, RunOptions opts = {})
{
    opts.argv0 = "textpage";
    opts.env.insert(opts.env.begin(), "TEXTPAGE");
    return runbin("textpage", args, opts);
}

// Runs textpage on `dvi` (written to a file "doc.dvi") with -q and `args`.
inline RunResult render(const std::string& dvi, std::vector<std::string> args = {},
                        RunOptions opts = {})
{
    TempDir dir;
    writefile(dir.file("doc.dvi"), dvi);
    args.insert(args.begin(), "-q");
    args.push_back(dir.file("doc.dvi"));
    return runtextpage(args, opts);
}
