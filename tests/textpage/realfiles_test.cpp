// SPDX-License-Identifier: GPL-2.0-or-later
// DVI files that TeX engines and groff made: each runs through and shows
// the words its document holds.
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(TextpageRealFiles, Corpus)
{
    // Without the shared corpus directory the test skips rather than fails, so the rest assumes
    // corpusdir() names an existing tree.
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    struct {
        const char* file;
        int status;
        // Each word is a substring that must occur somewhere in the shown stream; the order and
        // the position are not checked.
        std::vector<std::string> words;   // in the text, or in the message
        // Only the multi-page cases give this field; the check below expects pages - 1 form feeds
        // because separators go between pages, e.g. lshort's 135 pages give 134.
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
    // Every case runs quietly (-q) on the file under the corpus's dvi subdirectory.
    for (auto& c : cases) {
        RunResult r = runtextpage({"-q", corpusdir() + "/dvi/" + c.file});
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        // A nonzero expected status means the words are looked for in standard error, as with the
        // two status-6 files whose id-byte message is matched there.
        const std::string& shown = c.status ? r.err : r.out;
        for (const std::string& w : c.words) EXPECT_NE(shown.find(w), std::string::npos) << c.file << ": " << w;
        // Only runs that should succeed are held to an empty standard error and an exact page
        // count.
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.file;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), c.pages - 1) << c.file;
        }
    }
}

// -P picks pages by their place in the file and -p by the number TeX gave them, which repeats in
// both documents used here.
TEST(TextpageRealFiles, CorpusPageSelection)
{
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    std::string dir = corpusdir() + "/dvi/";
    // texinfo-hello numbers its pages 1, 2, -1, 1, 2: the contents page is
    // the third in the file.
    RunResult r = runtextpage({"-q", "-P3", dir + "texinfo-hello.dvi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Table of Contents"), std::string::npos);
    // No form feed at all means exactly one page was printed.
    EXPECT_EQ(r.out.find('\f'), std::string::npos);
    // lshort numbers 1-14 and then 1-121; a page list follows the first run.
    r = runtextpage({"-q", "-p1:3", dir + "dvisvgm-lshort.dvi"});
    // With -p1:3 only pages 1 to 3 of the first numbering run are printed, so three pages give two
    // form feeds.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\f'), 2);
    EXPECT_NE(r.out.find("Introduction"), std::string::npos);
}

// The text of the documents in TeX's own text layout (OT1) is what it was
// before fonts were told apart by their encodings: a fingerprint of each
// output (64-bit FNV-1a) taken then.
uint64_t fingerprint(const std::string& s)
{
    // This is the 64-bit FNV offset basis; each byte is folded in by XOR and then multiplied by
    // the FNV prime, wrapping modulo 2^64 through unsigned overflow.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// A single changed byte anywhere in the output changes the fingerprint, so this catches any change
// but cannot say where it happened; the three identical values mean those three files give the
// same -u text.
TEST(TextpageRealFiles, TextLayoutDocumentsUnchanged)
{
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    struct {
        const char* file;
        const char* option;
        uint64_t fingerprint;
    } cases[] = {
        {"dvisvgm-frktest.dvi", "-u", 0x72d5af657008fbf6ull},
        {"dvisvgm-frktest.dvi", "-s", 0x2cb7bc0d764477b6ull},
        {"dvisvgm-sample.dvi", "-u", 0xb9eda7ab4feb5c1aull},
        {"dvisvgm-sample_v2.dvi", "-u", 0x57d0bf8cd644f902ull},
        {"latex-letterswitharrows-test.dvi", "-u", 0x4234689502d2823bull},
        {"latex-letterswitharrows-test.dvi", "-w40", 0xfe245fbfcb3ed2e3ull},
        {"ptex-thesis-skeleton-sample.dvi", "-u", 0x0cc10347183bb021ull},
        {"texinfo-hello.dvi", "-u", 0x517886d81a4512dcull},
        {"texinfo-hello.dvi", "-w40", 0xdbf2fa8d9b7f4cc0ull},
        {"uptex-jecon_jpa-sample.dvi", "-u", 0xae0bc2827853d9cbull},
        {"xdvir-test-dvitype.dvi", "-u", 0x24b9ef7f0a75aafbull},
        {"xdvir-test-luatex.dvi", "-u", 0xb06afbefb7236e7dull},
        {"xdvir-test-pdftex.dvi", "-u", 0xb06afbefb7236e7dull},
        {"xdvir-test-uptex.dvi", "-u", 0xb06afbefb7236e7dull},
    };
    for (auto& c : cases) {
        RunResult r = runtextpage({"-q", c.option, corpusdir() + "/dvi/" + c.file});
        EXPECT_EQ(r.status, 0) << c.file;
        // The option is printed with the file because the same file appears with several options.
        EXPECT_EQ(fingerprint(r.out), c.fingerprint) << c.file << " " << c.option;
    }
}

// Documents in T1 fonts: ligatures and accented letters read right, in
// the default output as ASCII, with -U as they are; so do the Japanese
// ones of pTeX and upTeX, the AMS symbols and LuaTeX's text with -U.
TEST(TextpageRealFiles, T1AndJapaneseDocuments)
{
    // Beyond finding the words, runs without -U must produce output in which no byte is NUL and,
    // where char is signed, none is 128 or above.
    if (corpusdir().empty()) GTEST_SKIP() << "no corpus beside the project (../shared/corpus)";
    struct {
        const char* file;
        const char* option;
        std::vector<std::string> words;
    } cases[] = {
        {"dvisvgm-lshort.dvi", "-u", {"you can find a version", "Universitat fur Bodenkultur", "Jorg Knappen",
                                      "to improve this paper", "Copyright (C)1995"}},
        {"dvisvgm-lshort.dvi", "-U", {"you can find a version", "Universität für Bodenkultur", "Jörg Knappen",
                                      "Copyright ©1995", "you’ll find"}},
        {"latex-preamble-example.dvi", "-u", {"Steffan C. S. Jorgensen", "Der findes mange forskellige", "Resume"}},
        {"latex-preamble-example.dvi", "-s", {"Steffan C. S. J|rgensen"}},
        {"latex-preamble-example.dvi", "-U", {"Steffan C. S. Jørgensen", "Resumé", "Træer", "på en linje"}},
        {"latex-fitee-sample.dvi", "-U", {"“manuscript preparation”", "Zi-yang ZHAI†‡1"}},
        {"ptex-thesis-skeleton-sample.dvi", "-U", {"ほげ大学 ほげ学部", "目次", "タイトル"}},
        {"uptex-jecon_jpa-sample.dvi", "-U", {"参考文献", "家族の感情心理学", "北大路書房"}},
        {"dvisvgm-sample_v3.dvi", "-U", {"vertical"}},
        {"dvisvgm-lshort.dvi", "-U", {"∈ ℝ", "⊠   \\boxtimes", "⌜  \\ulcorner", "∠   \\angle", "⇠    \\dashleftarrow",
                                      "⪅    \\lessapprox", "𝔸𝔹ℂ𝔻𝔼"}},
        {"xdvir-test-luatex.dvi", "-U", {"test"}},
    };
    for (auto& c : cases) {
        RunResult r = runtextpage({"-q", c.option, corpusdir() + "/dvi/" + c.file});
        EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        for (const std::string& w : c.words) EXPECT_NE(r.out.find(w), std::string::npos) << c.file << ": " << w;
        // Only -U may write multi-byte characters, so the byte check is limited to the other
        // options.
        if (std::string(c.option) != "-U") {
            EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(), [](char ch) { return ch > 0; })) << c.file;
        }
    }
}

TEST(TextpageRealFiles, GroffManualPages)
{
    // The test needs groff on the PATH; "command -v" reports it through the shell's exit status.
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    TempDir dir;
    // The number of pages that groff managed to typeset, so the test can skip when none could be.
    int made = 0;
    // The system's manual pages where it keeps them, and always our own.
    const std::string system = "/usr/share/man/man1/", ours = std::string(TEST_SOURCE_DIR) + "/docs/man/";
    for (const char* page : {"ls", "cp", "sh", "grep", "tar", "textpage", "opdump", "kanjivirt"}) {
        std::string man = system + page + ".1.gz";
        // When the system has no compressed page, the project's own uncompressed source is used
        // instead.
        if (!fileexists(man)) man = ours + page + ".1";
        // A name found in neither place is passed over, not failed.
        if (!fileexists(man)) continue;
        std::string dvi = dir.file(std::string(page) + ".dvi");
        // zcat -f passes uncompressed input through unchanged, so one pipeline serves both
        // sources; the quotes keep paths with spaces whole, and groff's messages are discarded.
        std::string cmd = "zcat -f '" + man + "' | groff -man -Tdvi > '" + dvi + "' 2>/dev/null";
        // The shell returns the pipeline's last status, so only a groff failure skips the page
        // here.
        if (std::system(cmd.c_str()) != 0) continue;
        ++made;
        RunResult r = runtextpage({"-q", dvi});
        EXPECT_EQ(r.status, 0) << page << ": " << r.err;
        EXPECT_EQ(r.err, "") << page;
        std::string upper = page;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // The manual header carries the name in capitals, e.g. "LS(1)" for ls.
        EXPECT_NE(r.out.find(upper + "(1)"), std::string::npos) << page;
        // groff's unit is not TeX's: the NAME line reads as one line.
        size_t name = r.out.find("NAME\n");
        ASSERT_NE(name, std::string::npos) << page;
        // The 5 skips "NAME\n"; the length runs to the next newline, and if there is none substr
        // stops at the end of the output.
        std::string line = r.out.substr(name + 5, r.out.find('\n', name + 5) - name - 5);
        line.erase(0, line.find_first_not_of(' '));
        EXPECT_NE(line.find(page), std::string::npos) << page << ": " << line;
        // At least two spaces, as in "ls - list ...", show that the words of the NAME line were
        // set apart and not run together.
        EXPECT_GE(std::count(line.begin(), line.end(), ' '), 2) << page << ": " << line;
    }
    // Reached only when not one manual page could be typeset.
    if (made == 0) GTEST_SKIP() << "no manual page could be typeset";
}

}  // namespace
