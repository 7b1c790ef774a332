// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, "TEXTPAGE", the DVI file's name, the output file and
// the pager.
#include "fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string usagetext =
    "Usage: textpage [ options ] dvifile[.dvi]\n"
    "Options are:\n"
    " -ofile   Write output to file, else write to stdout.\n"
    " -plist   Print pages whos TeX-page-number are in list.\n"
    " -Plist   Print pages whos sequential number are in list.\n"
    " -wn      Print the lines with width n characters, default 80.\n"
    " -f       Try to pipe to a pager if output is a tty (default).\n"
    " -q       Don't try to pipe to a pager.\n"
    " -Fprog   Pipe output to pager prog.\n"
    " -l       Write ''^L'' instead of formfeed between pages.\n"
    " -u       National Swedish/Finnish characters printed as aaoAAO (default).\n"
    " -s       National Swedish/Finnish characters printed as }{|][\\.\n";

RunResult textpage(const std::vector<std::string>& args, std::vector<std::string> env = {},
                   RunOptions opts = {})
{
    opts.env.insert(opts.env.begin(), env.begin(), env.end());
    return runtextpage(args, opts);
}

TEST(TextpageOptions, UsageErrors)
{
    TempDir dir;
    std::string doc = dir.file("doc.dvi");
    writefile(doc, numberedpages({1}));
    struct {
        std::vector<std::string> args;
        std::string env;   // value of TEXTPAGE, "" for none
        int status;
        std::string message;   // the line before the usage text, "" for none
    } cases[] = {
        {{}, "", 2, ""},
        {{""}, "", 2, ""},
        {{"-q"}, "", 2, ""},
        {{"-w", "200", doc}, "", 1, "width arg out of range:16-132"},
        {{"-w8", doc}, "", 1, "width arg out of range:16-132"},
        {{"-w80x", doc}, "", 4, "garbage in argument for option w"},
        {{"-wx", doc}, "", 3, "numeric argument expected for option w"},
        {{"-e", "1.5", doc}, "", 4, "garbage in argument for option e"},
        {{doc, "-w"}, "", 9, "option argument expected for option w"},
        {{doc, "-qw"}, "", 9, "option argument expected for option w"},
        {{"-z", doc}, "", 7, "bad option z"},
        {{"-", doc}, "", 7, std::string("bad option \0", 12)},
        {{"-p1:3", "-P5", doc}, "", 8, "only one pagelist allowed"},
        {{"-p3", doc}, "p2", 8, "only one pagelist allowed"},
        {{"-p3:1", doc}, "", 5, "mal-formed list of pagenumbers"},
        {{"-p-3:-1", doc}, "", 5, "mal-formed list of pagenumbers"},
        {{"-p-3:-3", doc}, "", 5, "mal-formed list of pagenumbers"},
        {{"-p-3:0", doc}, "", 5, "mal-formed list of pagenumbers"},
        {{"-p1;2", doc}, "", 4, "garbage in argument for option p"},
        {{"-p1, 2", doc}, "", 3, "numeric argument expected for option p"},
        {{"-P-", doc}, "", 3, "numeric argument expected for option P"},
        {{doc, doc}, "", 6, "only one infile argument allowed"},
        {{doc}, "q z", 7, "bad option z"},
        {{doc}, "q w ", 9, "option argument expected for option w"},
    };
    for (auto& c : cases) {
        RunResult r = textpage(c.args, c.env.empty() ? std::vector<std::string>{} : std::vector<std::string>{"TEXTPAGE=" + c.env});
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.err, (c.message.empty() ? "" : "textpage: " + c.message + "\n") + usagetext) << label;
        EXPECT_EQ(r.out, "") << label;
    }
}

TEST(TextpageOptions, OptionWordsAndTheEnvironment)
{
    TempDir dir;
    std::string doc = dir.file("doc.dvi");
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += char('0' + i % 10);
    Dvi d = startdvi();
    d.bop(1).text(hundred).eop().bop(2).text("b").eop();
    writefile(doc, enddvi(d));
    auto cut = [&](int width) { return hundred.substr(0, size_t(width - 1)) + "*\n"; };
    struct {
        std::vector<std::string> args;
        std::string env;
        std::string first;    // the output's first line
        std::string second;   // what comes between the pages
    } cases[] = {
        {{"-w50"}, "", cut(50), "\f"},
        {{"-w", "50"}, "", cut(50), "\f"},
        {{"-qw50"}, "", cut(50), "\f"},
        {{"-qw", "50"}, "", cut(50), "\f"},
        {{"-qlz"}, "", cut(80), "^L\n"},
        {{"-lqz", "-w", "60"}, "", cut(60), "^L\n"},
        {{"-ql", "-u"}, "", cut(80), "^L\n"},
        {{}, "ql w100 p1:3", hundred + "\n", "^L\n"},
        {{}, "qlw100", hundred + "\n", "^L\n"},
        {{"-f", "-w90"}, "w100 q", cut(90), "\f"},
        {{"-w", "60"}, " l  w 100 ", cut(60), "^L\n"},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(doc);
        RunResult r = textpage(args, {"TEXTPAGE=" + c.env});
        EXPECT_EQ(r.status, 0) << c.env << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.first) << c.env;
        EXPECT_NE(r.out.find("\n" + c.second + "b\n"), std::string::npos) << c.env << r.out;
    }
    // Grouped letters with arguments: -lofile is -l -ofile.
    RunResult r = textpage({"-lo" + dir.file("out.txt"), doc});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(readfile(dir.file("out.txt")).find("^L\nb\n"), std::string::npos);
}

TEST(TextpageOptions, TheFileNameGetsDvi)
{
    TempDir dir;
    writefile(dir.file("paper.dvi"), numberedpages({1}));
    RunResult r = textpage({"-q", dir.file("paper")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "p1\n");

    mkdir(dir.file("report").c_str(), 0755);
    writefile(dir.file("report.dvi"), numberedpages({2}));
    EXPECT_EQ(textpage({"-q", dir.file("report")}).out, "p2\n");

    r = textpage({"-q", dir.file("missing.dvi")});
    EXPECT_EQ(r.status, 18);
    EXPECT_EQ(r.err, "textpage: Cannot open dvifile\n");

    // A name much longer than a hundred characters.
    std::string longname = dir.file(std::string(200, 'n'));
    writefile(longname + ".dvi", numberedpages({3}));
    EXPECT_EQ(textpage({"-q", longname}).out, "p3\n");
}

TEST(TextpageOptions, OutputFile)
{
    TempDir dir;
    std::string good = dir.file("good.dvi"), bad = dir.file("bad.dvi"), out = dir.file("out.txt");
    writefile(good, numberedpages({1, 2}));
    Dvi d = startdvi();
    d.bop(1).text("a").eop().bop(2).byte(250).eop();
    writefile(bad, enddvi(d));

    RunResult r = textpage({"-o", out, good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readfile(out), "p1\n\fp2\n");

    // A failed run leaves no new file, and a file that was there as it was.
    r = textpage({"-o" + out, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readfile(out), "p1\n\fp2\n");
    std::remove(out.c_str());
    r = textpage({"-o" + out, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fileexists(out));

    writefile(out, "keep");
    r = textpage({"-o", out, dir.file("missing.dvi")});
    EXPECT_EQ(r.status, 18);
    EXPECT_EQ(readfile(out), "keep");

    // Never over the DVI file itself.
    std::string before = readfile(good);
    r = textpage({"-o", good, good});
    EXPECT_EQ(r.status, 19);
    EXPECT_EQ(readfile(good), before);

    r = textpage({"-o", dir.file("no/such/dir/out.txt"), good});
    EXPECT_EQ(r.status, 19);
    EXPECT_EQ(r.err, "textpage: Cannot create outfile\n");

    // A device that refuses the text: the run fails, and the device stays.
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        r = textpage({"-o", "/dev/full", good});
        EXPECT_EQ(r.status, 23);
        EXPECT_EQ(r.err, "textpage: Cannot write output\n");
        EXPECT_TRUE(fileexists("/dev/full"));
    }
}

// The pager tests: standard output is a terminal, and PAGER records what
// it is given.
TEST(TextpageOptions, PagerOnATerminal)
{
    TempDir dir;
    std::string doc = dir.file("doc.dvi"), got = dir.file("got");
    writefile(doc, numberedpages({1, 2}));
    RunOptions tty{.pty = true};

    // The pager is waited for: it reads everything slowly and only then
    // marks the text complete, with none of the terminal's or the runner's
    // streams left open that would keep the run going after textpage ends.
    tty.env = {"PAGER=exec >/dev/null 2>&1; sleep 1; cat > '" + got + ".part'; mv '" + got +
               ".part' '" + got + "'"};
    RunResult r = textpage({doc}, {}, tty);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(got), "p1\n\fp2\n");
    EXPECT_EQ(r.out.find("p1"), std::string::npos);

    // -q writes straight to the terminal.
    std::remove(got.c_str());
    r = textpage({"-q", doc}, {}, tty);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("p1"), std::string::npos);
    EXPECT_FALSE(fileexists(got));

    // -F names the pager, over PAGER and over -q given before.
    std::string other = dir.file("other");
    r = textpage({"-q", "-Fcat > '" + other + "'", doc}, {}, tty);
    EXPECT_EQ(readfile(other), "p1\n\fp2\n");
    EXPECT_FALSE(fileexists(got));

    // No PAGER: "more" it is, found through the shell's search.
    TempDir bin;
    writefile(bin.file("more"), "#!/bin/sh\ncat > '" + got + "'\n");
    chmod(bin.file("more").c_str(), 0755);
    RunOptions nopager = tty;
    nopager.env = {"PAGER", "PATH=" + bin.path + ":/usr/bin:/bin"};
    r = textpage({doc}, {}, nopager);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readfile(got), "p1\n\fp2\n");

    // An error: the pages before it reach the pager, which is waited for.
    std::remove(got.c_str());
    Dvi d = startdvi();
    d.bop(1).text("a").eop().bop(2).byte(250).eop();
    writefile(doc, enddvi(d));
    r = textpage({doc}, {}, tty);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readfile(got), "a\n\f");
}

TEST(TextpageOptions, RedirectedOutputNeverStartsAPager)
{
    TempDir dir;
    std::string doc = dir.file("doc.dvi"), got = dir.file("got");
    writefile(doc, numberedpages({1}));
    RunResult r = textpage({"-f", doc}, {"PAGER=cat > '" + got + "'"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "p1\n");
    EXPECT_FALSE(fileexists(got));
}

}  // namespace
