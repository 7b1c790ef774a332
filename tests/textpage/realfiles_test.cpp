// DVI files that TeX engines and groff made: each runs through and shows
// the words its document holds.
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

RunResult textpage(const std::vector<std::string>& args)
{
    return runbin("textpage", args, {.argv0 = "textpage", .env = {"TEXTPAGE"}});
}

TEST(TextpageRealFiles, Corpus)
{
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    struct {
        const char* file;
        int status;
        std::vector<std::string> words;   // in the text, or in the message
        int pages = 1;
    } cases[] = {
        {"dvisvgm-frktest.dvi", 0, {"Nonummy", "Accompagnement"}},
        {"dvisvgm-lshort.dvi", 0, {"Introduction", "Tobias Oetiker"}, 135},
        {"dvisvgm-sample.dvi", 0, {"Color test", "Small Caps"}},
        {"dvisvgm-sample_v2.dvi", 0, {"rotated", "boxed", "column"}},
        {"dvisvgm-sample_v3.dvi", 6, {"Id-byte is not correct: 3\n "}},
        {"latex-fitee-sample.dvi", 0, {"Frontiers of Information", "Zhejiang"}, 5},
        {"latex-letterswitharrows-test.dvi", 0, {"1"}},
        {"latex-preamble-example.dvi", 0, {"Lorem ipsum", "Subtitle"}, 8},
        {"ptex-thesis-skeleton-sample.dvi", 0, {"(2011)"}, 9},
        {"texinfo-hello.dvi", 0, {"Sample", "Table of Contents", "First Chapter"}, 5},
        {"uptex-jecon_jpa-sample.dvi", 0, {"Blechman", "Emotions and family"}},
        {"xdvir-test-dvitype.dvi", 0, {"test"}},
        {"xdvir-test-luatex.dvi", 0, {"test"}},
        {"xdvir-test-pdftex.dvi", 0, {"test"}},
        {"xdvir-test-uptex.dvi", 0, {"test"}},
        {"xdvir-test-xetex.xdv", 6, {"Id-byte is not correct: 7\n "}},
    };
    for (auto& c : cases) {
        RunResult r = textpage({"-q", corpusdir() + "/dvi/" + c.file});
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        const std::string& shown = c.status ? r.err : r.out;
        for (const std::string& w : c.words) EXPECT_NE(shown.find(w), std::string::npos) << c.file << ": " << w;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.file;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), c.pages - 1) << c.file;
        }
    }
}

TEST(TextpageRealFiles, CorpusPageSelection)
{
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    std::string dir = corpusdir() + "/dvi/";
    // texinfo-hello numbers its pages 1, 2, -1, 1, 2: the contents page is
    // the third in the file.
    RunResult r = textpage({"-q", "-P3", dir + "texinfo-hello.dvi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Table of Contents"), std::string::npos);
    EXPECT_EQ(r.out.find('\f'), std::string::npos);
    // lshort numbers 1-14 and then 1-121; a page list follows the first run.
    r = textpage({"-q", "-p1:3", dir + "dvisvgm-lshort.dvi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), 2);
    EXPECT_NE(r.out.find("Introduction"), std::string::npos);
}

TEST(TextpageRealFiles, GroffManualPages)
{
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    TempDir dir;
    int made = 0;
    // The system's manual pages where it keeps them, and always our own.
    const std::string system = "/usr/share/man/man1/", ours = std::string(TEST_SOURCE_DIR) + "/docs/man/";
    for (const char* page : {"ls", "cp", "sh", "grep", "tar", "textpage", "opdump", "kanjivirt"}) {
        std::string man = system + page + ".1.gz";
        if (!fileexists(man)) man = ours + page + ".1";
        if (!fileexists(man)) continue;
        std::string dvi = dir.file(std::string(page) + ".dvi");
        std::string cmd = "zcat -f '" + man + "' | groff -man -Tdvi > '" + dvi + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) continue;
        ++made;
        RunResult r = textpage({"-q", dvi});
        EXPECT_EQ(r.status, 0) << page << ": " << r.err;
        EXPECT_EQ(r.err, "") << page;
        std::string upper = page;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_NE(r.out.find(upper + "(1)"), std::string::npos) << page;
    }
    if (made == 0) GTEST_SKIP() << "no manual page could be typeset";
}

}  // namespace
