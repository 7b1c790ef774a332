// SPDX-License-Identifier: GPL-2.0-or-later
// The engine's own font reader against FreeType: for every font, the same
// AFM text and the same outcome, whether the reader reads the font or
// leaves it to FreeType.
#include "pfbwriter.h"
#include "run.h"
#include "t1engine.h"
#include "type1font.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Opens the font library once for the whole suite, without a font database or configuration file,
// and closes it after the last test.
class OwnReader : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(t1initlib(T1_NOFONTDB | T1_NOCONFIG), nullptr); }
    static void TearDownTestSuite() { t1closelib(); }
};

// Both ways alike; returns whether the reader read the font itself.
bool sameasfreetype(const std::string& path)
{
    // Reads the same file twice. With false, the reader may take the font itself. With true, it
    // must leave the font to FreeType, so ft.ownread has to be false. The load result, the AFM and
    // the text must then be equal.
    t1outcome own = t1afmtext(path.c_str(), false), ft = t1afmtext(path.c_str(), true);
    EXPECT_FALSE(ft.ownread) << path;
    EXPECT_EQ(own.load, ft.load) << path;
    EXPECT_EQ(own.afm, ft.afm) << path;
    EXPECT_EQ(own.text, ft.text) << path;
    // The caller compares this with the path it expects, so both a wrong path and a different
    // outcome fail the test.
    return own.ownread;
}

// Collects the .pfb and .t1 files of one folder. A folder that cannot be opened gives an empty
// list, which the caller reports as skipped. A name must be longer than four characters, so a bare
// ".pfb" is not taken.
std::vector<std::string> fontsin(const std::string& dir)
{
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && (name.ends_with(".pfb") || name.ends_with(".t1")))
            found.push_back(dir + "/" + name);
    }
    closedir(d);
    // readdir gives no set order, so sorting keeps runs and failure messages in the same order.
    std::sort(found.begin(), found.end());
    return found;
}

// The benchmark's fonts and the corpus's: the reader reads every one, to
// the byte as FreeType does.
TEST_F(OwnReader, RealFonts)
{
    std::vector<std::string> dirs = {"/usr/share/fonts/type1/urw-base35",
                                     "/usr/share/texmf/fonts/type1/public/lm",
                                     "/usr/share/texmf/fonts/type1/public/tex-gyre"};
    // The corpus folder is added only when corpusdir() names one.
    if (!corpusdir().empty()) dirs.push_back(corpusdir() + "/type1");
    size_t tried = 0;
    for (const std::string& dir : dirs) {
        std::vector<std::string> fonts = fontsin(dir);
        if (fonts.empty()) std::printf("no Type 1 fonts in %s: skipped\n", dir.c_str());
        for (const std::string& font : fonts) EXPECT_TRUE(sameasfreetype(font)) << font;
        tried += fonts.size();
    }
    // The test is skipped only when every folder was empty or missing. One folder with fonts is
    // enough to run.
    if (tried == 0) GTEST_SKIP() << "none of the font folders is there";
}

// A made font taken apart: the clear text up to "eexec" and its line end,
// the decrypted private part without its four random bytes, and the zeros
// after it.
struct fontparts {
    // clear ends with "eexec\n". plain has no leading bytes, so cipherof can encrypt it anew.
    // trailer starts at the first line of zeros.
    std::string clear, plain, trailer;
};

fontparts split(const std::string& pfa)
{
    // Six is the length of "eexec\n". The hex digits begin right after it.
    size_t start = pfa.find("eexec\n") + 6;
    // Finds the line end that comes before the first run of 64 zeros, which closes the hexadecimal
    // part.
    size_t zeros = pfa.find("\n" + std::string(64, '0'), start);
    std::string cipher;
    // Each step turns two hex digits into one byte. The loop's ++i and the one inside move two
    // places, and the line ends that t1font puts after every 32 bytes are skipped.
    for (size_t i = start; i + 1 < zeros; ++i) {
        if (pfa[i] == '\n') continue;
        cipher += char(std::stoi(pfa.substr(i, 2), nullptr, 16));
        ++i;
    }
    // t1decrypt keeps the four leading bytes, so substr(4) drops them. zeros + 1 leaves the line
    // end out of the trailer, because hexpfa writes it back.
    return {pfa.substr(0, start), t1decrypt(cipher, 55665).substr(4), pfa.substr(zeros + 1)};
}

// t1encrypt puts four zero bytes in front, so any change to plain is encrypted as a whole new
// private part.
std::string cipherof(const fontparts& f) { return t1encrypt(f.plain, 55665); }

// Writes the same layout as t1font: hex digits in lines of 32 bytes, then a line end before the
// trailer.
std::string hexpfa(const fontparts& f)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = f.clear, cipher = cipherof(f);
    for (size_t i = 0; i < cipher.size(); ++i) {
        out += hex[(unsigned char)cipher[i] >> 4];
        out += hex[cipher[i] & 15];
        if (i % 32 == 31) out += '\n';
    }
    return out + "\n" + f.trailer;
}

std::string binarypfa(const fontparts& f)
{
    std::string clear = f.clear;
    // clear always ends in the '\n' of "eexec\n". It becomes '\r', and the binary cipher follows
    // straight after.
    clear.back() = '\r';   // as the URW fonts have it
    return clear + cipherof(f) + f.trailer;
}

// The encrypted part in `pieces` binary segments.
std::string pfb(const fontparts& f, int pieces = 1)
{
    std::string cipher = cipherof(f);
    Pfb p;
    p.text(f.clear);
    // The + 1 keeps the count at or below pieces. For example, 100 bytes in 3 pieces gives a step
    // of 34 and segments of 34, 34 and 32 bytes.
    size_t step = cipher.size() / size_t(pieces) + 1;
    for (size_t at = 0; at < cipher.size(); at += step) p.binary(cipher.substr(at, step));
    return p.text(f.trailer).eof().str();
}

void replace(std::string& s, const std::string& from, const std::string& to)
{
    // When from is missing, ASSERT_NE fails the test and returns from replace only, and s is left
    // as it was.
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

t1fontspec testspec()
{
    t1fontspec spec;
    // Four glyphs plus the .notdef that t1body adds make the "/CharStrings 5" that later cases
    // edit. B calls subroutine 1.
    spec.glyphs = {
        {"A", "20 500 hsbw 0 0 rmoveto 400 0 rlineto 0 600 rlineto -400 0 rlineto closepath endchar",
         {65}},
        {"B", "10 600 hsbw 0 -20 rmoveto 1 callsubr 0 300 100 10 0 -300 rrcurveto closepath endchar",
         {66, 98}},
        {"space", "0 250 hsbw endchar", {32}},
        // Drawn by FreeType's glyph loader alone.
        {"C", "0 500 hsbw 0 0 rmoveto 10 20 30 40 rlineto endchar", {67}},
    };
    // Two subroutines, hence the "/Subrs 2" that a case below raises to 3.
    spec.subrs = {"return", "50 0 rlineto return"};
    return spec;
}

struct fontcase {
    const char* what;
    bool ownread;   // the reader reads it; else it leaves it to FreeType
    std::function<std::string()> file;
};

// The shapes the reader reads, and those it must leave to FreeType, which
// may read or refuse them: either way the outcome is FreeType's.
TEST_F(OwnReader, MadeFonts)
{
    // Builds the PFA with t1font, splits it, and applies the optional change to the parts before a
    // writer puts them back together.
    auto parts = [](std::function<void(fontparts&)> change = {}, t1fontspec spec = testspec()) {
        fontparts f = split(t1font(spec));
        if (change) change(f);
        return f;
    };
    // Only the clear text's FontMatrix changes. Glyphs and encoding stay the default.
    auto matrix = [&](const char* m) {
        return pfb(parts([m](fontparts& f) { replace(f.clear, "[0.001 0 0 0.001 0 0]", m); }));
    };
    auto named = [](const char* encoding) {
        t1fontspec spec = testspec();
        spec.namedencoding = encoding;
        return spec;
    };
    const fontcase cases[] = {
        {"a PFA file", true, [&] { return hexpfa(parts()); }},
        {"a PFB file", true, [&] { return pfb(parts()); }},
        {"a PFB file in three binary segments", true, [&] { return pfb(parts(), 3); }},
        {"a PFA file with a binary part", true, [&] { return binarypfa(parts()); }},
        {"StandardEncoding", true, [&] { return pfb(parts({}, named("StandardEncoding"))); }},
        {"an encoding as [ /name ... ]", true,
         [&] {
             return pfb(parts([](fontparts& f) {
                 // Everything from /Encoding up to /FontBBox, the built 256-entry array included,
                 // gives way to a short literal array.
                 size_t from = f.clear.find("/Encoding"), to = f.clear.find("/FontBBox");
                 f.clear.replace(from, to - from, "/Encoding [/space /A /B] readonly def\n");
             }));
         }},
        {".notdef elsewhere than first", true,
         [&] {
             return pfb(parts([](fontparts& f) {
                 // .notdef is written first, up to "/A ". It is cut out and put back before
                 // "/space ", so the order becomes A, B, .notdef, space, C.
                 size_t from = f.plain.find("/.notdef"), to = f.plain.find("/A ");
                 std::string notdef = f.plain.substr(from, to - from);
                 f.plain.erase(from, to - from);
                 replace(f.plain, "/space ", notdef + "/space ");
             }));
         }},
        {"a FontMatrix written .001", true, [&] { return matrix("[.001 0 0 .001 0 0]"); }},
        {"an em of 500", true, [&] { return matrix("[0.002 0 0 0.002 0 0]"); }},
        {"an em of 775", true, [&] { return matrix("[0.00129032 0 0 0.00129032 0 0]"); }},
        {"an em of 2048", true, [&] { return matrix("[0.00048828125 0 0 0.00048828125 0 0]"); }},
        {"FontInfo strings with escapes", true,
         [&] {
             return pfb(parts([](fontparts& f) {
                 replace(f.clear, "(Made for a test)", "(\\050c\\051 \\\\ \\(x\\) \\\n)");
             }));
         }},
        {"lenIV -1", true,
         [&] {
             return pfb(parts(
                 [](fontparts& f) {
                     // The glyph programs and subroutines as they are, unencrypted.
                     replace(f.plain, "/lenIV 4", "/lenIV -1");
                     // Each glyph and subroutine is decrypted with 4330 and loses its four leading
                     // bytes. Its length is rewritten to match: an entry of 10 encrypted bytes
                     // becomes "6 RD" followed by six plain bytes.
                     for (std::string head : {"/.notdef ", "/A ", "/B ", "/space ", "/C ", "dup 0 ",
                                              "dup 1 "}) {
                         size_t at = f.plain.find(head) + head.size();
                         size_t rd = f.plain.find(" RD ", at);
                         int n = std::stoi(f.plain.substr(at, rd - at));
                         // rd + 4 skips " RD " and lands on the first encrypted byte.
                         std::string plain = t1decrypt(f.plain.substr(rd + 4, size_t(n)), 4330);
                         f.plain.replace(at, rd + 4 + size_t(n) - at,
                                         std::to_string(n - 4) + " RD " + plain.substr(4));
                     }
                 }));
         }},
        // Declined.
        {"ExpertEncoding", false, [&] { return pfb(parts({}, named("ExpertEncoding"))); }},
        {"ISOLatin1Encoding", false, [&] { return pfb(parts({}, named("ISOLatin1Encoding"))); }},
        {"a multiple-master key", false,
         [&] {
             return pfb(parts([](fontparts& f) {
                 replace(f.clear, "/FontName", "/WeightVector [0.5 0.5] def\n/FontName");
             }));
         }},
        {"a slanted FontMatrix", false, [&] { return matrix("[0.001 0 0.0002 0.001 0 0]"); }},
        {"a FontMatrix scaling across otherwise than up", false,
         [&] { return matrix("[0.0005 0 0 0.001 0 0]"); }},
        {"a FontMatrix that moves", false, [&] { return matrix("[0.001 0 0 0.001 10 0]"); }},
        {"a mirroring FontMatrix", false, [&] { return matrix("[0.001 0 0 -0.001 0 0]"); }},
        // 1/s is 1499.5: FreeType's em may be 1499 or 1500.
        {"an em between two whole ones", false,
         [&] { return matrix("[0.000666889 0 0 0.000666889 0 0]"); }},
        {"a FontMatrix of other than numbers", false, [&] { return matrix("[1e-3 0 0 1e-3 0 0]"); }},
        {"a synthetic font", false,
         [&] {
             return pfb(parts([](fontparts& f) {
                 replace(f.plain, "/Subrs", "FontDirectory /Other known pop\n/Subrs");
             }));
         }},
        {"fewer subroutines than told", false,
         [&] { return pfb(parts([](fontparts& f) { replace(f.plain, "/Subrs 2", "/Subrs 3"); })); }},
        {"fewer glyphs than told", false,
         [&] {
             return pfb(parts([](fontparts& f) { replace(f.plain, "/CharStrings 5", "/CharStrings 6"); }));
         }},
        {"a glyph program's length past the end", false,
         [&] {
             return pfb(parts([](fontparts& f) {
                 // Seven is the length of "/space ", so this replaces the length digits of space's
                 // glyph program with 9999.
                 size_t at = f.plain.find("/space ") + 7;
                 f.plain.replace(at, f.plain.find(' ', at) - at, "9999");
             }));
         }},
        {"more glyphs than told", false,
         [&] {
             return pfb(parts([](fontparts& f) { replace(f.plain, "/CharStrings 5", "/CharStrings 4"); }));
         }},
        {"the last glyph program running into the dictionary's end", false,
         [&] {
             return pfb(parts([](fontparts& f) {
                 // C is the last glyph. Nine more bytes than it holds carry its program into the
                 // "ND" and "end" that follow.
                 size_t at = f.plain.find("/C ") + 3, end = f.plain.find(' ', at);
                 int n = std::stoi(f.plain.substr(at, end - at));
                 f.plain.replace(at, end - at, std::to_string(n + 9));
             }));
         }},
        {"no .notdef", false,
         [&] { return pfb(parts([](fontparts& f) { replace(f.plain, "/.notdef", "/notdef"); })); }},
        {"no CharStrings", false,
         [&] { return pfb(parts([](fontparts& f) { replace(f.plain, "/CharStrings", "/Glyphs"); })); }},
        {"a FontInfo string unclosed", false,
         [&] { return pfb(parts([](fontparts& f) { replace(f.clear, "(Test Font)", "(Test Font"); })); }},
        {"a cut-off binary segment", false,
         [&] {
             std::string file = pfb(parts());
             // Half the file ends inside the binary segment that holds the encrypted part.
             return file.substr(0, file.size() / 2);
         }},
        {"a cut-off hexadecimal part", false,
         [&] {
             std::string file = hexpfa(parts());
             // Keeps only 40 characters from "eexec" on, which cuts the hexadecimal part short.
             return file.substr(0, file.find("eexec") + 40);
         }},
        {"no segment after the binary one", false,
         [&] {
             fontparts f = parts();
             // The encrypted segment is followed by neither a trailer segment nor the end marker.
             return Pfb().text(f.clear).binary(cipherof(f)).str();
         }},
    };
    for (const fontcase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder. The name font.pfb is used even when the contents are PFA
        // text.
        TempDir dir;
        std::string path = dir.file("font.pfb");
        writefile(path, c.file());
        // sameasfreetype also checks that both ways give equal outcomes. SCOPED_TRACE names the
        // case on any failure.
        EXPECT_EQ(sameasfreetype(path), c.ownread);
    }
}

}  // namespace
