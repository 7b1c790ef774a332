// SPDX-License-Identifier: GPL-2.0-or-later
// Reads a Type 1 font file as FreeType's Type 1 loader reads it: the clear
// dictionary, then the eexec part decrypted once, its glyph programs and
// subroutines decrypted in place, each once, and handed on as views. What
// FreeType would read another way, or might refuse, is declined: every
// check below that declines stands for such a case.
#include "t1read.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint16_t eexeckey = 55665, charstringkey = 4330;

// Type 1 encryption's keys: each is the last one plus the cipher byte,
// times 52845, plus 22719, modulo 2^16.
constexpr uint32_t keya = 52845, keyb = 22719;
constexpr uint32_t keya2 = keya * keya, keya3 = keya2 * keya, keya4 = keya3 * keya;
constexpr uint32_t keyb2 = keyb * keya + keyb, keyb3 = keyb2 * keya + keyb,
                   keyb4 = keyb3 * keya + keyb;

// A byte times keya, keya^2 and keya^3.
constexpr struct keytable {
    uint16_t times[3][256] = {};
    constexpr keytable()
    {
        for (uint32_t c = 0; c < 256; ++c) {
            times[0][c] = uint16_t(c * keya);
            times[1][c] = uint16_t(c * keya2);
            times[2][c] = uint16_t(c * keya3);
        }
    }
} keys;

// The Type 1 decryption of `n` bytes from `in` to `out`, which may be the
// same; returns the key for the bytes that follow. The keys of four bytes
// are worked out from the first one at once, so that the multiplication
// from key to key, which bounds the speed, comes once every four bytes.
uint16_t decrypt(const unsigned char* in, unsigned char* out, size_t n, uint16_t r)
{
    const uint16_t(&t)[3][256] = keys.times;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t c0 = in[i], c1 = in[i + 1], c2 = in[i + 2], c3 = in[i + 3];
        uint32_t x = c0 + r;
        uint32_t r1 = x * keya + keyb;
        uint32_t r2 = x * keya2 + t[0][c1] + keyb2;
        uint32_t r3 = x * keya3 + t[1][c1] + t[0][c2] + keyb3;
        out[i] = uint8_t(c0 ^ (r >> 8));
        out[i + 1] = uint8_t(c1 ^ (uint16_t(r1) >> 8));
        out[i + 2] = uint8_t(c2 ^ (uint16_t(r2) >> 8));
        out[i + 3] = uint8_t(c3 ^ (uint16_t(r3) >> 8));
        r = uint16_t(x * keya4 + t[2][c1] + t[1][c2] + t[0][c3] + keyb4);
    }
    for (; i < n; ++i) {
        unsigned char c = in[i];
        out[i] = c ^ (r >> 8);
        r = uint16_t((c + r) * keya + keyb);
    }
    return r;
}

// What each byte is to PostScript's tokenizer.
enum : unsigned char { BLANK = 1, DELIM = 2 };

constexpr struct chartable {
    unsigned char kind[256] = {};
    constexpr chartable()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\0'}) kind[c] = BLANK | DELIM;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) kind[c] = DELIM;
    }
} chars;

bool blankchar(unsigned char c) { return chars.kind[c] & BLANK; }
bool delimchar(unsigned char c) { return chars.kind[c] & DELIM; }

bool digitchar(char c) { return c >= '0' && c <= '9'; }

bool startswith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// A place in a dictionary's text.
struct scanner {
    const char* p;
    const char* end;
};

enum tokenkind {
    TK_END,      // the text is used up
    TK_BAD,      // what FreeType's tokenizer might take another way, or refuse
    TK_WORD,     // a number or an executable name
    TK_NAME,     // a literal name: text without the slash
    TK_STRING,   // text without the parentheses, escapes as written
    TK_PROC,     // text without the braces
    TK_OPEN,     // [
    TK_CLOSE,    // ]
};

struct token {
    tokenkind kind;
    std::string_view text;
};

// Blanks and comments, as PostScript takes them.
void skipblanks(scanner& s)
{
    while (s.p < s.end) {
        if (blankchar((unsigned char)*s.p)) {
            ++s.p;
        } else if (*s.p == '%') {
            while (s.p < s.end && *s.p != '\r' && *s.p != '\n') ++s.p;
        } else {
            break;
        }
    }
}

token next(scanner& s)
{
    skipblanks(s);
    if (s.p == s.end) return {TK_END, {}};
    const char* start = s.p;
    char c = *s.p;
    if (c == '[' || c == ']') {
        ++s.p;
        return {c == '[' ? TK_OPEN : TK_CLOSE, {start, 1}};
    }
    if (c == '(') {
        // Nested parentheses count; a backslash takes the next character
        // with it when that is a parenthesis or a backslash. Other escapes
        // cannot end the string.
        int depth = 0;
        for (const char* q = s.p; q < s.end;) {
            char d = *q++;
            if (d == '\\') {
                if (q == s.end) break;
                if (*q == '(' || *q == ')' || *q == '\\') ++q;
            } else if (d == '(') {
                ++depth;
            } else if (d == ')' && --depth == 0) {
                s.p = q;
                return {TK_STRING, {start + 1, size_t(q - start - 2)}};
            }
        }
        return {TK_BAD, {}};
    }
    if (c == '{') {
        // Only procedures of plain words and brackets: strings, comments
        // and hexadecimal strings in them FreeType skips by rules of its own.
        int depth = 0;
        for (const char* q = s.p; q < s.end; ++q) {
            char d = *q;
            if (d == '(' || d == ')' || d == '<' || d == '>' || d == '%' || d == '\\')
                return {TK_BAD, {}};
            if (d == '{') ++depth;
            if (d == '}' && --depth == 0) {
                s.p = q + 1;
                return {TK_PROC, {start + 1, size_t(q - start - 1)}};
            }
        }
        return {TK_BAD, {}};
    }
    bool name = c == '/';
    if (name) ++s.p;
    const char* word = s.p;
    while (s.p < s.end && !delimchar((unsigned char)*s.p)) ++s.p;
    // An empty name or word: a stray delimiter, "//", hexadecimal strings
    // and dictionaries, none of which fonts need.
    if (s.p == word) return {TK_BAD, {}};
    return {name ? TK_NAME : TK_WORD, {word, size_t(s.p - word)}};
}

token peek(scanner s) { return next(s); }

// A whole number as written: an optional minus and at most nine digits.
bool integer(std::string_view w, long& v)
{
    bool minus = !w.empty() && w[0] == '-';
    if (minus) w.remove_prefix(1);
    if (w.empty() || w.size() > 9) return false;
    v = 0;
    for (char c : w) {
        if (!digitchar(c)) return false;
        v = v * 10 + (c - '0');
    }
    if (minus) v = -v;
    return true;
}

// The whole part of a number such as -9.5, which is what FreeType keeps of
// the numbers of the FontInfo dictionary.
bool wholepart(std::string_view w, long& v)
{
    size_t dot = w.find('.');
    if (dot != std::string_view::npos) {
        for (char c : w.substr(dot + 1))
            if (!digitchar(c)) return false;
        w = w.substr(0, dot);
    }
    return w != "-" && integer(w, v);
}

// A number with an optional sign and decimal point, as 0.001, .001 or -5.
bool decimal(std::string_view w, double& v)
{
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    if (w.size() > 24 || w.find_first_not_of("-.0123456789") != std::string_view::npos)
        return false;
    auto [rest, err] = std::from_chars(w.data(), w.data() + w.size(), v);
    return err == std::errc() && rest == w.data() + w.size();
}

// The em of a FontMatrix that scales alike across and up, [s 0 0 s 0 0]:
// 1/s in whole units, as FreeType works it out from s times 1000 in 16.16
// fixed point. 0 when it is not such a matrix, or when FreeType's work
// might come out otherwise, whichever way it rounds the fixed-point value.
long plainem(const double (&m)[6])
{
    double s = m[3];
    if (m[0] != s || m[1] != 0 || m[2] != 0 || m[4] != 0 || m[5] != 0 || !(s > 0)) return 0;
    double em = std::round(1 / s);
    if (em < 16 || em > 16384) return 0;
    double fixed = s * 1000 * 65536;
    for (double f : {std::floor(fixed), std::ceil(fixed)}) {
        // FT_DivFix(1000, f); 1000 for the usual scale, which it keeps.
        double ftem = f == 65536 ? 1000 : std::floor((65536000 + std::floor(f / 2)) / f);
        if (ftem != em) return 0;
    }
    return long(em);
}

// A count or length: digits alone.
bool count(const token& t, long& v)
{
    return t.kind == TK_WORD && digitchar(t.text[0]) && integer(t.text, v);
}

// The keywords the reader knows. Those it uses are taken in the dictionary
// where FreeType takes them, the font's (before /Private) or the private
// one; the others it passes over as FreeType does (the last few are
// names that the usual procedures of OtherSubrs put on the stack), and
// any other literal name makes it decline.
enum keyid {
    K_FONTNAME, K_FULLNAME, K_FAMILYNAME, K_WEIGHT, K_VERSION, K_NOTICE, K_ITALICANGLE,
    K_FIXEDPITCH, K_UNDERLINEPOSITION, K_UNDERLINETHICKNESS, K_FONTBBOX, K_FONTMATRIX,
    K_ENCODING, K_PRIVATE, K_FONTTYPE, K_LENIV, K_STDHW, K_STDVW, K_SUBRS, K_CHARSTRINGS,
    K_FTVALUE,   // one FreeType reads, but no AFM line needs: a plain value
    K_OTHER,     // one FreeType does not know: what follows is read as any text
};

struct keyword {
    const char* name;
    keyid id;
};

const keyword keywords[] = {
    {"FontName", K_FONTNAME}, {"FullName", K_FULLNAME}, {"FamilyName", K_FAMILYNAME},
    {"Weight", K_WEIGHT}, {"version", K_VERSION}, {"Notice", K_NOTICE},
    {"ItalicAngle", K_ITALICANGLE}, {"isFixedPitch", K_FIXEDPITCH},
    {"UnderlinePosition", K_UNDERLINEPOSITION}, {"UnderlineThickness", K_UNDERLINETHICKNESS},
    {"FontBBox", K_FONTBBOX}, {"FontMatrix", K_FONTMATRIX}, {"Encoding", K_ENCODING},
    {"Private", K_PRIVATE}, {"FontType", K_FONTTYPE}, {"lenIV", K_LENIV}, {"StdHW", K_STDHW},
    {"StdVW", K_STDVW}, {"Subrs", K_SUBRS}, {"CharStrings", K_CHARSTRINGS},
    {"PaintType", K_FTVALUE}, {"UniqueID", K_FTVALUE}, {"XUID", K_FTVALUE},
    {"StrokeWidth", K_FTVALUE}, {"FSType", K_FTVALUE}, {"MinFeature", K_FTVALUE},
    {"password", K_FTVALUE}, {"BlueValues", K_FTVALUE}, {"OtherBlues", K_FTVALUE},
    {"FamilyBlues", K_FTVALUE}, {"FamilyOtherBlues", K_FTVALUE}, {"BlueScale", K_FTVALUE},
    {"BlueShift", K_FTVALUE}, {"BlueFuzz", K_FTVALUE}, {"StemSnapH", K_FTVALUE},
    {"StemSnapV", K_FTVALUE}, {"ForceBold", K_FTVALUE}, {"LanguageGroup", K_FTVALUE},
    {"RndStemUp", K_FTVALUE}, {"ExpansionFactor", K_FTVALUE}, {"ascent", K_FTVALUE},
    {"FontInfo", K_OTHER}, {"Copyright", K_OTHER}, {"RD", K_OTHER}, {"ND", K_OTHER},
    {"NP", K_OTHER}, {"-|", K_OTHER}, {"|-", K_OTHER}, {"|", K_OTHER}, {"OtherSubrs", K_OTHER},
    {"internaldict", K_OTHER}, {"currentpacking", K_OTHER}, {"end", K_OTHER},
    {"exec", K_OTHER},
};

// The keywords of the private dictionary; the others belong to the font's.
bool isprivate(keyid id)
{
    return id == K_LENIV || id == K_STDHW || id == K_STDVW || id == K_SUBRS ||
           id == K_CHARSTRINGS;
}

struct reader {
    t1font& font;
    bool inprivate = false;      // /Private seen: the private dictionary's keywords count
    long leniv = 4;              // random bytes before each glyph program
    unsigned seen = 0;           // keywords taken, one bit each
    const char* why = nullptr;   // why the reader declines
};

bool decline(reader& r, const char* why)
{
    if (!r.why) r.why = why;
    return false;
}

// A value FreeType reads for a keyword of its own: one word, or a
// procedure or array of plain words.
bool plainvalue(scanner s)
{
    token t = next(s);
    if (t.kind == TK_WORD) return true;
    if (t.kind == TK_PROC) return t.text.find_first_of("{}[]") == std::string_view::npos;
    if (t.kind != TK_OPEN) return false;
    for (;;) {
        t = next(s);
        if (t.kind == TK_CLOSE) return true;
        if (t.kind != TK_WORD) return false;
    }
}

// The numbers of an array ([...]) or procedure ({...}), as words.
bool numbers(scanner& s, std::vector<std::string_view>& words)
{
    words.clear();
    token t = next(s);
    if (t.kind == TK_PROC) {
        scanner inner{t.text.data(), t.text.data() + t.text.size()};
        for (token u = next(inner); u.kind != TK_END; u = next(inner)) {
            if (u.kind != TK_WORD) return false;
            words.push_back(u.text);
        }
        return true;
    }
    if (t.kind != TK_OPEN) return false;
    for (token u = next(s); u.kind != TK_CLOSE; u = next(s)) {
        if (u.kind != TK_WORD) return false;
        words.push_back(u.text);
    }
    return true;
}

// /Encoding: StandardEncoding, "256 array" with "dup code /name put"
// entries after any other text, or "[ /name ... ]".
bool readencoding(reader& r, scanner& s)
{
    t1font& f = r.font;
    token t = next(s);
    if (t.kind == TK_WORD && t.text == "StandardEncoding") {
        f.encoding = ENC_STANDARD;
        return true;
    }
    f.codes.assign(256, ".notdef");
    f.encoding = ENC_ARRAY;
    int entries = 0;
    if (t.kind == TK_OPEN) {
        for (t = next(s); t.kind != TK_CLOSE; t = next(s)) {
            if (t.kind != TK_NAME || entries == 256)
                return decline(r, "an encoding array of other than names");
            f.codes[size_t(entries++)] = t.text;
        }
        return true;
    }
    long n;
    if (!count(t, n) || n != 256) return decline(r, "an encoding of another name or size");
    for (;;) {
        t = next(s);
        if (t.kind == TK_END || t.kind == TK_BAD) return decline(r, "an encoding without its end");
        if ((t.kind == TK_WORD && t.text == "def") || t.kind == TK_CLOSE) return true;
        if (t.kind != TK_WORD || !digitchar(t.text[0])) continue;
        // A code is a number followed by a name; any other number (as in
        // "0 1 255 {...} for") is passed over.
        long code;
        if (!integer(t.text, code)) return decline(r, "an encoding code that is not a whole number");
        token u = peek(s);
        if (u.kind != TK_NAME) continue;
        next(s);
        if (code > 255 || entries == 256) return decline(r, "an encoding entry out of range");
        f.codes[size_t(code)] = u.text;
        ++entries;
    }
}

// "length RD " and the bytes of a glyph program or subroutine, decrypted in
// place; `program` is left viewing them.
bool readprogram(reader& r, scanner& s, std::string_view& program)
{
    long length;
    if (!count(next(s), length)) return decline(r, "a program length that is not a number");
    if (next(s).kind != TK_WORD) return decline(r, "a program without RD");
    // One blank after RD, then the bytes, and the text goes on after them.
    if (length >= s.end - s.p - 1) return decline(r, "a program past the end");
    const char* start = s.p + 1;
    s.p = start + length;
    if (r.leniv < 0) {
        program = {start, size_t(length)};
        return true;
    }
    if (length <= r.leniv) return decline(r, "a program shorter than lenIV");
    // The bytes are the reader's own copy of the private part.
    auto bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(start));
    decrypt(bytes, bytes, size_t(length), charstringkey);
    program = {start + r.leniv, size_t(length - r.leniv)};
    return true;
}

// /Subrs n array, then "dup i length RD bytes NP" for i = 0 ... n-1 in order.
bool readsubrs(reader& r, scanner& s)
{
    long n;
    if (!count(next(s), n) || n > (s.end - s.p) / 8)
        return decline(r, "a subroutine count that is not a number or too large");
    token t = next(s);
    if (t.kind != TK_WORD || t.text != "array") return decline(r, "Subrs without array");
    std::vector<std::string_view>& subrs = r.font.programs.subrs;
    subrs.resize(size_t(n));
    for (long i = 0; i < n; ++i) {
        long index;
        t = next(s);
        if (t.kind != TK_WORD || t.text != "dup") return decline(r, "fewer subroutines than told");
        if (!count(next(s), index) || index != i)
            return decline(r, "subroutines out of order");
        if (!readprogram(r, s, subrs[size_t(i)])) return false;
        if (next(s).kind != TK_WORD) return decline(r, "a subroutine without NP");
        t = peek(s);
        if (t.kind == TK_WORD && startswith(t.text, "put")) {
            if (t.text != "put") return decline(r, "a subroutine followed by an odd word");
            next(s);
        }
    }
    t = peek(s);
    if (t.kind == TK_WORD && startswith(t.text, "dup")) return decline(r, "more subroutines than told");
    return true;
}

// /CharStrings n dict dup begin, then "/name length RD bytes ND" n times,
// then end.
bool readcharstrings(reader& r, scanner& s)
{
    t1font& f = r.font;
    long n;
    if (!count(next(s), n) || n == 0 || n > (s.end - s.p) / 8)
        return decline(r, "a glyph count that is not a number, none, or too large");
    f.names.reserve(size_t(n));
    f.programs.glyphs.reserve(size_t(n));
    int notdef = -1;
    while (long(f.names.size()) < n) {
        token t = next(s);
        if (t.kind == TK_END || t.kind == TK_BAD || (t.kind == TK_WORD && t.text == "end") ||
            (t.kind == TK_WORD && t.text == "def" && !f.names.empty()))
            return decline(r, "fewer glyphs than told");
        if (t.kind != TK_NAME) continue;
        if (t.text.size() > 255) return decline(r, "a glyph name too long");
        if (t.text == ".notdef") {
            if (notdef >= 0) return decline(r, "two .notdef glyphs");
            notdef = int(f.names.size());
        }
        f.names.push_back(t.text);
        if (!readprogram(r, s, f.programs.glyphs.emplace_back())) return false;
    }
    // FreeType reads on to the dictionary's end, taking any more glyphs.
    for (;;) {
        token t = next(s);
        if (t.kind == TK_WORD && (t.text == "end" || t.text == "def")) break;
        if (t.kind == TK_NAME || t.kind == TK_END || t.kind == TK_BAD)
            return decline(r, "more glyphs than told");
    }
    // FreeType's glyph 0 is .notdef: it trades places with the glyph there.
    if (notdef < 0) return decline(r, "no .notdef glyph");
    std::swap(f.names[0], f.names[size_t(notdef)]);
    std::swap(f.programs.glyphs[0], f.programs.glyphs[size_t(notdef)]);
    return true;
}

const keyword* findkeyword(std::string_view name)
{
    for (const keyword& k : keywords)
        if (name == k.name) return &k;
    return nullptr;
}

// One keyword's value; false when the reader declines.
bool readkeyword(reader& r, scanner& s, std::string_view name)
{
    const keyword* k = findkeyword(name);
    if (!k) return decline(r, "a keyword the reader does not know");
    if (k->id == K_OTHER) return true;
    if (k->id == K_FTVALUE) return plainvalue(s) || decline(r, "an odd value of a keyword");
    // FreeType passes over the font's keywords in the private dictionary,
    // as in "dup /FontName get".
    if (r.inprivate != isprivate(k->id)) {
        if (k->id == K_FONTNAME && r.inprivate) return true;
        return decline(r, "a keyword in another dictionary");
    }
    unsigned bit = 1u << k->id;
    if (r.seen & bit) return decline(r, "a keyword given twice");
    r.seen |= bit;
    t1font& f = r.font;
    token t{TK_END, {}};
    long v;
    std::vector<std::string_view> words;
    switch (k->id) {
    case K_FONTNAME:
        t = next(s);
        if (t.kind != TK_NAME) return decline(r, "a FontName that is not a name");
        f.fontname = t.text;
        return true;
    case K_FULLNAME: case K_FAMILYNAME: case K_WEIGHT: case K_VERSION: case K_NOTICE: {
        t = next(s);
        if (t.kind != TK_STRING) return decline(r, "a FontInfo entry that is not a string");
        // FreeType keeps it as a C string: a zero byte ends it.
        std::string_view text = t.text.substr(0, t.text.find('\0'));
        std::string_view* to[] = {&f.fullname, &f.familyname, &f.weight, &f.version, &f.notice};
        *to[k->id - K_FULLNAME] = text;
        return true;
    }
    case K_ITALICANGLE: case K_UNDERLINEPOSITION: case K_UNDERLINETHICKNESS:
        t = next(s);
        if (t.kind != TK_WORD || !wholepart(t.text, v)) return decline(r, "an odd FontInfo number");
        // FreeType keeps the underline as a short and an unsigned short.
        if (k->id == K_ITALICANGLE) f.italicangle = v;
        else if (k->id == K_UNDERLINEPOSITION && v >= -32768 && v <= 32767) f.underlineposition = v;
        else if (k->id == K_UNDERLINETHICKNESS && v >= 0 && v <= 65535) f.underlinethickness = v;
        else return decline(r, "an underline out of range");
        return true;
    case K_FIXEDPITCH:
        t = next(s);
        if (t.kind != TK_WORD || (t.text != "true" && t.text != "false"))
            return decline(r, "an isFixedPitch neither true nor false");
        f.fixedpitch = t.text == "true";
        return true;
    case K_FONTBBOX:
        if (!numbers(s, words) || words.size() != 4) return decline(r, "an odd FontBBox");
        for (size_t i = 0; i < 4; ++i)
            if (!integer(words[i], f.bbox[i]) || f.bbox[i] < -32767 || f.bbox[i] > 32767)
                return decline(r, "a FontBBox of other than whole numbers");
        return true;
    case K_FONTMATRIX: {
        // One that scales alike across and up, by a whole em: FreeType
        // turns any other into a transformation of its own.
        if (!numbers(s, words) || words.size() != 6) return decline(r, "an odd FontMatrix");
        double m[6];
        for (size_t i = 0; i < 6; ++i)
            if (!decimal(words[i], m[i])) return decline(r, "a FontMatrix of other than numbers");
        long em = plainem(m);
        if (em == 0) return decline(r, "a FontMatrix that is no plain scaling to a whole em");
        f.xscale = f.yscale = 1000.0 / double(em);
        return true;
    }
    case K_ENCODING:
        return readencoding(r, s);
    case K_PRIVATE:
        r.inprivate = true;
        return true;
    case K_FONTTYPE:
        t = next(s);
        if (t.kind != TK_WORD || t.text != "1") return decline(r, "a FontType other than 1");
        return true;
    case K_LENIV:
        t = next(s);
        if (t.kind != TK_WORD || !integer(t.text, v) || v < -1 || v > 64)
            return decline(r, "an odd lenIV");
        if (r.seen & (1u << K_SUBRS | 1u << K_CHARSTRINGS))
            return decline(r, "lenIV after the programs");
        r.leniv = v;
        return true;
    case K_STDHW: case K_STDVW:
        if (!numbers(s, words) || words.size() != 1 || !count({TK_WORD, words[0]}, v) ||
            v > 32767)
            return decline(r, "an odd StdHW or StdVW");
        (k->id == K_STDHW ? f.stdhw : f.stdvw) = unsigned(v);
        return true;
    case K_SUBRS:
        return readsubrs(r, s);
    case K_CHARSTRINGS:
        return readcharstrings(r, s);
    default:
        return decline(r, "unreachable");
    }
}

// Reads one dictionary up to "eexec" or "closefile", which end FreeType's
// reading of it too; `stop` is left where that word starts.
bool readdict(reader& r, scanner s, const char*& stop)
{
    bool number = false;   // the last word was a number
    int depth = 0;         // arrays open
    for (;;) {
        token t = next(s);
        if (t.kind == TK_END) return decline(r, "a dictionary without its end");
        if (t.kind == TK_BAD) return decline(r, "text the reader does not take");
        if (t.kind == TK_OPEN) ++depth;
        if (t.kind == TK_CLOSE && --depth < 0) return decline(r, "an array closed twice");
        if (t.kind == TK_WORD) {
            if (t.text == "eexec" || t.text == "closefile") {
                if (depth != 0) return decline(r, "an array left open");
                stop = t.text.data();
                return true;
            }
            // A font commonly asks whether it is loaded already, as in
            // "FontDirectory /name known {...} {...} ifelse", where the name
            // is no keyword. Past /Private, FontDirectory starts another
            // font's dictionary (a synthetic font); binary data outside
            // Subrs and CharStrings FreeType reads by rules of its own.
            if (t.text == "FontDirectory" && !r.inprivate) {
                token u = peek(s);
                if (u.kind == TK_NAME && !findkeyword(u.text)) next(s);
                number = false;
                continue;
            }
            if (startswith(t.text, "eexec") || startswith(t.text, "closefile") ||
                startswith(t.text, "FontDirectory") ||
                (number && (startswith(t.text, "RD") || startswith(t.text, "-|"))))
                return decline(r, "a word FreeType treats apart");
            number = digitchar(t.text[0]);
            continue;
        }
        number = false;
        if (t.kind == TK_NAME && !readkeyword(r, s, t.text)) return false;
    }
}

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int hexvalue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The encrypted part of a PFB file, decrypted: its binary segments one
// after another, up to the first segment of another kind. False when
// FreeType would find the segments damaged.
bool pfbprivate(reader& r, std::string_view file, std::string_view& clear)
{
    auto data = reinterpret_cast<const unsigned char*>(file.data());
    size_t size = file.size();
    if (size < 6 || le32(data + 2) > size - 6) return decline(r, "a first segment past the end");
    clear = file.substr(6, le32(data + 2));
    size_t total = 0;
    size_t at = 6 + clear.size();
    for (;;) {
        // FreeType reads the next segment's head, whatever it is.
        if (size - at < 2) return decline(r, "no segment after the binary part");
        unsigned tag = unsigned(data[at]) << 8 | data[at + 1];
        if ((tag == 0x8001 || tag == 0x8002) && size - at < 6) return decline(r, "a cut segment head");
        if (tag != 0x8002) break;
        uint32_t n = le32(data + at + 2);
        if (n > size - at - 6) return decline(r, "a binary segment past the end");
        total += n;
        at += 6 + n;
    }
    // Decrypted on the way in, in one pass.
    std::string& priv = r.font.bytes;
    priv.resize(total);
    auto out = reinterpret_cast<unsigned char*>(priv.data());
    uint16_t key = eexeckey;
    at = 6 + clear.size();
    for (size_t done = 0; done < total; at += 6 + le32(data + at + 2)) {
        size_t n = le32(data + at + 2);
        key = decrypt(data + at + 6, out + done, n, key);
        done += n;
    }
    return true;
}

// The encrypted part of a PFA file, decrypted: after "eexec" and blanks,
// in hexadecimal digits or in binary to the end of the file.
bool pfaprivate(reader& r, std::string_view file, std::string_view& clear)
{
    size_t k = file.find("eexec");
    // FreeType looks for the first "eexec" with nine bytes after it, and
    // the blanks after it must be read alike either way it takes a CR.
    if (k == std::string_view::npos || file.size() - k <= 9) return decline(r, "no eexec");
    size_t at = k + 5;
    size_t lf = file.find('\n', at), cr = file.find('\r', at);
    bool crblank = lf == std::string_view::npos || (cr != std::string_view::npos && lf > cr);
    size_t first = file.find_first_not_of(" \t\r\n", at);
    if (at == first) return decline(r, "eexec not followed by a blank");
    if (first == std::string_view::npos || file.size() - first < 4)
        return decline(r, "an encrypted part too short");
    if (!crblank && file.substr(at, first - at).find('\r') != std::string_view::npos)
        return decline(r, "blanks after eexec read in two ways");
    clear = file.substr(0, at);
    auto p = reinterpret_cast<const unsigned char*>(file.data()) + first;
    size_t n = file.size() - first;
    std::string& priv = r.font.bytes;
    if (hexvalue(p[0]) >= 0 && hexvalue(p[1]) >= 0 && hexvalue(p[2]) >= 0 && hexvalue(p[3]) >= 0) {
        // Pairs of digits, blanks between them passed over, up to the first
        // other character; a last digit alone is a byte's high half.
        priv.resize(n / 2 + 1);
        size_t w = 0;
        unsigned pad = 1;
        for (size_t i = 0; i < n; ++i) {
            if (blankchar(p[i])) continue;
            int v = hexvalue(p[i]);
            if (v < 0) break;
            pad = pad << 4 | unsigned(v);
            if (pad & 0x100) {
                priv[w++] = char(pad);
                pad = 1;
            }
        }
        if (pad != 1) priv[w++] = char(pad << 4);
        priv.resize(w);
        auto bytes = reinterpret_cast<unsigned char*>(priv.data());
        decrypt(bytes, bytes, w, eexeckey);
    } else {
        priv.resize(n);
        decrypt(p, reinterpret_cast<unsigned char*>(priv.data()), n, eexeckey);
    }
    return true;
}

}  // namespace

const char* t1read(std::string_view file, t1font& font)
{
    font = t1font();
    reader r{font};
    std::string_view clear;
    bool pfb = file.size() >= 2 && (unsigned char)file[0] == 0x80 && file[1] == 1;
    if (pfb ? !pfbprivate(r, file, clear) : !pfaprivate(r, file, clear)) return r.why;
    if (clear.size() <= 16 || !(startswith(clear, "%!PS-AdobeFont") || startswith(clear, "%!FontType")))
        return "not a Type 1 font";
    std::string& priv = font.bytes;
    if (priv.size() < 4) return "an encrypted part too short";
    // Its first four bytes are random; FreeType reads them as blanks.
    priv.replace(0, 4, 4, ' ');

    const char* stop;
    if (!readdict(r, {clear.data(), clear.data() + (pfb ? clear.size() : file.size())}, stop))
        return r.why;
    // A PFA file's encrypted part starts after the first "eexec", which
    // must be where the clear text ends.
    if (!pfb && stop != clear.data() + clear.size() - 5) return "eexec not where the text ends";
    if (r.inprivate) return "a private dictionary in the clear text";
    if (!readdict(r, {priv.data(), priv.data() + priv.size()}, stop)) return r.why;
    const unsigned needed = 1u << K_FONTNAME | 1u << K_FONTBBOX | 1u << K_FONTMATRIX |
                            1u << K_ENCODING | 1u << K_PRIVATE | 1u << K_FONTTYPE |
                            1u << K_CHARSTRINGS;
    if ((r.seen & needed) != needed) return "a keyword missing";
    return nullptr;
}
