// SPDX-License-Identifier: GPL-2.0-or-later
// Builds small Type 1 fonts (PFA) for fixtures: glyph programs are written
// as text ("0 500 hsbw 0 0 rmoveto ... endchar") and encrypted as a
// Type 1 font holds them.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct t1glyph {
    std::string name;
    std::string program;      // charstring tokens: numbers and operator names
    std::vector<int> codes;   // where the encoding places it
};

struct t1fontspec {
    std::string fontname = "Test-Font";
    std::string notice = "Made for a test";        // as written between the parentheses
    std::string fontmatrix = "[0.001 0 0 0.001 0 0]";
    std::string fontbbox = "{0 -100 1000 900}";
    std::string extrafontinfo;   // more FontInfo entries, e.g. "/ItalicAngle -12 def"
    std::string extraprivate;    // more Private entries, e.g. "/StdHW [40] def"
    bool standardencoding = false;
    std::string namedencoding;   // e.g. "ISOLatin1Encoding", in place of either
    std::vector<t1glyph> glyphs;   // .notdef is added first
    std::vector<std::string> subrs = {"return"};   // subroutines 0, 1, ...
    // The private dictionary, its programs still encrypted, in the clear
    // text before eexec; the encrypted part then only closes the file.
    bool clearprivate = false;
};

// A token "#n" is the single byte n as it stands, for programs that break
// off or hold what no operator name gives.
inline std::string t1charstring(const std::string& program)
{
    static const std::map<std::string, std::vector<int>> ops = {
        {"hstem", {1}},           {"vstem", {3}},
        {"vmoveto", {4}},         {"rlineto", {5}},
        {"hlineto", {6}},         {"vlineto", {7}},
        {"rrcurveto", {8}},       {"closepath", {9}},
        {"callsubr", {10}},       {"return", {11}},
        {"hsbw", {13}},           {"endchar", {14}},
        {"rmoveto", {21}},        {"hmoveto", {22}},
        {"vhcurveto", {30}},      {"hvcurveto", {31}},
        {"dotsection", {12, 0}},  {"vstem3", {12, 1}},
        {"hstem3", {12, 2}},      {"seac", {12, 6}},
        {"sbw", {12, 7}},         {"div", {12, 12}},
        {"callothersubr", {12, 16}}, {"pop", {12, 17}},
        {"setcurrentpoint", {12, 33}}};
    std::string out;
    std::istringstream in(program);
    std::string tok;
    while (in >> tok) {
        auto op = ops.find(tok);
        if (op != ops.end()) {
            for (int b : op->second) out += char(b);
            continue;
        }
        if (tok[0] == '#') {
            out += char(std::stoi(tok.substr(1)));
            continue;
        }
        long v = std::stol(tok);
        if (v >= -107 && v <= 107) {
            out += char(v + 139);
        } else if (v >= 108 && v <= 1131) {
            out += char((v - 108) / 256 + 247);
            out += char((v - 108) % 256);
        } else if (v >= -1131 && v <= -108) {
            out += char((-v - 108) / 256 + 251);
            out += char((-v - 108) % 256);
        } else {
            out += char(255);
            for (int s = 24; s >= 0; s -= 8) out += char((uint32_t(v) >> s) & 0xff);
        }
    }
    return out;
}

// Type 1 encryption: r = 55665 for the eexec part, 4330 for charstrings,
// both after four leading bytes.
inline std::string t1encrypt(const std::string& plain, uint16_t r)
{
    std::string out;
    for (unsigned char p : std::string(4, '\0') + plain) {
        unsigned char c = p ^ (r >> 8);
        r = uint16_t((uint32_t(c) + r) * 52845u + 22719u);   // modulo 2^16, never a signed overflow
        out += char(c);
    }
    return out;
}

// Its undoing, the four leading bytes included.
inline std::string t1decrypt(const std::string& cipher, uint16_t r)
{
    std::string out;
    for (unsigned char c : cipher) {
        out += char(c ^ (r >> 8));
        r = uint16_t((uint32_t(c) + r) * 52845u + 22719u);   // modulo 2^16, never a signed overflow
    }
    return out;
}

// A font's clear text up to "eexec" and its line end, and its encrypted
// part.
struct t1fontbody {
    std::string clear, cipher;
};

inline t1fontbody t1body(const t1fontspec& spec)
{
    std::string f = "%!PS-AdobeFont-1.0: " + spec.fontname + " 001.000\n";
    f += "12 dict begin\n/FontInfo 9 dict dup begin\n/version (001.000) readonly def\n"
         "/Notice (" + spec.notice + ") readonly def\n/FullName (Test Font) readonly def\n"
         "/FamilyName (Test) readonly def\n/Weight (Medium) readonly def\n"
         "/ItalicAngle 0 def\n/isFixedPitch false def\n/UnderlinePosition -100 def\n"
         "/UnderlineThickness 50 def\n" +
         spec.extrafontinfo + "\nend readonly def\n";
    f += "/FontName /" + spec.fontname + " def\n/PaintType 0 def\n/FontType 1 def\n";
    f += "/FontMatrix " + spec.fontmatrix + " readonly def\n";
    if (!spec.namedencoding.empty()) {
        f += "/Encoding " + spec.namedencoding + " def\n";
    } else if (spec.standardencoding) {
        f += "/Encoding StandardEncoding def\n";
    } else {
        f += "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
        for (const t1glyph& g : spec.glyphs)
            for (int c : g.codes) f += "dup " + std::to_string(c) + " /" + g.name + " put\n";
        f += "readonly def\n";
    }
    f += "/FontBBox " + spec.fontbbox + " readonly def\n";

    std::vector<t1glyph> glyphs = {{".notdef", "0 500 hsbw endchar", {}}};
    glyphs.insert(glyphs.end(), spec.glyphs.begin(), spec.glyphs.end());
    std::string priv = "dup /Private 8 dict dup begin\n"
                       "/RD{string currentfile exch readstring pop}executeonly def\n"
                       "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
                       "/lenIV 4 def\n/password 5839 def\n/MinFeature {16 16} def\n" +
                       spec.extraprivate + "\n/Subrs " + std::to_string(spec.subrs.size()) +
                       " array\n";
    for (size_t i = 0; i < spec.subrs.size(); ++i) {
        std::string cs = t1encrypt(t1charstring(spec.subrs[i]), 4330);
        priv += "dup " + std::to_string(i) + " " + std::to_string(cs.size()) + " RD " + cs + " NP\n";
    }
    priv += "ND\n";
    priv += "2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (const t1glyph& g : glyphs) {
        std::string cs = t1encrypt(t1charstring(g.program), 4330);
        priv += "/" + g.name + " " + std::to_string(cs.size()) + " RD " + cs + " ND\n";
    }
    priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n";
    if (spec.clearprivate) {
        f += priv;
        priv.clear();
    }
    f += "currentdict end\ncurrentfile eexec\n";
    priv += "mark currentfile closefile\n";
    return {f, t1encrypt(priv, 55665)};
}

inline const std::string t1trailer = [] {
    std::string zeros;
    for (int i = 0; i < 8; ++i) zeros += std::string(64, '0') + "\n";
    return zeros + "cleartomark\n";
}();

// The font as a PFA file, its encrypted part in hexadecimal.
inline std::string t1font(const t1fontspec& spec)
{
    t1fontbody body = t1body(spec);
    std::string f = body.clear;
    const std::string& enc = body.cipher;
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < enc.size(); ++i) {
        f += hex[(unsigned char)enc[i] >> 4];
        f += hex[enc[i] & 15];
        if (i % 32 == 31) f += '\n';
    }
    return f + "\n" + t1trailer;
}

// The font as a PFB file: clear text, encrypted part and trailer in
// segments of their own.
inline std::string t1pfb(const t1fontspec& spec)
{
    t1fontbody body = t1body(spec);
    auto segment = [](int type, const std::string& data) {
        std::string head = {char(128), char(type)};
        for (int i = 0; i < 4; ++i) head += char((data.size() >> (8 * i)) & 0xff);
        return head + data;
    };
    return segment(1, body.clear) + segment(2, body.cipher) + segment(1, t1trailer) +
           std::string{char(128), char(3)};
}
