// SPDX-License-Identifier: GPL-2.0-or-later
// metricgen's engine both ways on the same font files: its own Type 1
// reader, then FreeType alone. The two must give the same outcome and the
// same AFM text; a difference aborts, which is what the fuzzer looks for.
//   fuzz_metricgendiff FONT...              each file as it is
//   fuzz_metricgendiff -m COUNT FONT...     COUNT damaged copies of each:
//       cut short, a byte changed in the clear text, in the encrypted part
//       as it stands, or in the encrypted part once decrypted (then
//       encrypted again), a digit changed there, or the private part
//       moved into the clear text; each copy that differs is kept in the
//       current folder
#include "t1engine.h"
#include "../tests/metricgen/type1font.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace {

long compared = 0, ownread = 0, loaded = 0, differences = 0;

// False, after saying so, when the two ways differ.
bool compare(const char* path)
{
    t1outcome own = t1afmtext(path, false), ft = t1afmtext(path, true);
    ++compared;
    ownread += own.ownread;
    loaded += ft.load == 0;
    if (own.load == ft.load && own.afm == ft.afm && own.text == ft.text) return true;
    std::fprintf(stderr, "%s: own reader: load %d, afm %d; FreeType: load %d, afm %d%s\n", path,
                 own.load, own.afm, ft.load, ft.afm, own.text != ft.text ? "; texts differ" : "");
    ++differences;
    return false;
}

std::string readall(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the encrypted part lies: a PFB file's first binary segment, or a
// PFA file's bytes after "eexec" and a line end (hexadecimal parts are
// left to the byte changes).
bool encrypted(const std::string& f, size_t& from, size_t& to)
{
    if (f.size() > 6 && (unsigned char)f[0] == 128 && f[1] == 1) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t((unsigned char)f[2 + i]) << (8 * i);
        from = 6 + size_t(n) + 6;
        if (from > f.size() || (unsigned char)f[from - 6] != 128 || f[from - 5] != 2) return false;
        n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t((unsigned char)f[from - 4 + i]) << (8 * i);
        to = std::min(f.size(), from + n);
        return true;
    }
    size_t e = f.find("eexec");
    if (e == std::string::npos || e + 7 > f.size()) return false;
    from = e + 6;
    to = f.size();
    return std::strchr("0123456789abcdefABCDEF", f[from]) == nullptr;
}

// The private part, decrypted, moved into the clear text before eexec,
// its programs still encrypted as they were; what is left encrypted only
// closes the file. FreeType reads such a font from either place.
std::string privateinclear(const std::string& f, size_t from, size_t to)
{
    bool pfb = (unsigned char)f[0] == 128;
    size_t start = pfb ? 6 : 0, end = pfb ? from - 6 : from;
    std::string clear = f.substr(start, end - start);
    size_t at = clear.rfind("currentfile eexec");
    if (at == std::string::npos) return f;
    std::string plain = t1decrypt(f.substr(from, to - from), 55665).substr(4);
    clear.insert(at, plain.substr(0, plain.find("mark currentfile closefile")));
    std::string cipher = t1encrypt("mark currentfile closefile\n", 55665);
    if (!pfb) return clear + cipher + f.substr(to);
    auto segment = [](int type, const std::string& data) {
        std::string head = {char(128), char(type)};
        for (int i = 0; i < 4; ++i) head += char((data.size() >> (8 * i)) & 0xff);
        return head + data;
    };
    return segment(1, clear) + segment(2, cipher) + f.substr(to);
}

std::string mutant(const std::string& font, std::mt19937& rng)
{
    std::string f = font;
    auto pick = [&](size_t from, size_t to) {
        return from + std::uniform_int_distribution<size_t>(0, to - from - 1)(rng);
    };
    size_t from = 0, to = 0;
    bool hasprivate = encrypted(f, from, to) && to > from + 4;
    switch (std::uniform_int_distribution<int>(0, hasprivate ? 5 : 1)(rng)) {
    case 0:
        f.resize(pick(0, f.size()));
        break;
    case 1: {
        size_t at = pick(0, hasprivate ? from : f.size());
        f[at] = char(rng());
        break;
    }
    case 2:
        f[pick(from, to)] = char(rng());
        break;
    case 3:
        f = privateinclear(f, from, to);
        break;
    default: {
        // In the decrypted text: any byte, or a digit made another digit,
        // which changes counts, lengths and codes.
        std::string plain = t1decrypt(f.substr(from, to - from), 55665).substr(4);
        size_t at = pick(0, plain.size());
        for (int tries = 0; tries < 200 && (plain[at] < '0' || plain[at] > '9'); ++tries)
            at = pick(0, plain.size());
        plain[at] = plain[at] >= '0' && plain[at] <= '9' ? char('0' + rng() % 10) : char(rng());
        f.replace(from, to - from, t1encrypt(plain, 55665));
        break;
    }
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!t1initlib(T1_NOFONTDB | T1_NOCONFIG)) return 1;
    int first = 1;
    long count = 0;
    if (argc > 2 && std::strcmp(argv[1], "-m") == 0) {
        count = std::atol(argv[2]);
        first = 3;
    }
    char dir[] = "/tmp/metricgendiff.XXXXXX";
    if (count > 0 && !mkdtemp(dir)) return 1;
    std::string path = std::string(dir) + "/font";
    for (int i = first; i < argc; ++i) {
        if (count == 0) {
            if (!compare(argv[i])) std::abort();
            continue;
        }
        std::string font = readall(argv[i]);
        std::mt19937 rng{unsigned(i)};
        for (long k = 0; k < count && !font.empty(); ++k) {
            std::string damaged = mutant(font, rng);
            std::ofstream(path, std::ios::binary) << damaged;
            if (!compare(path.c_str())) {
                // Kept in the current folder, to be looked into.
                std::string kept = "metricgendiff-" + std::to_string(differences) + ".font";
                std::ofstream(kept, std::ios::binary) << damaged;
                std::fprintf(stderr, "  kept as %s\n", kept.c_str());
            }
        }
    }
    if (count > 0) {
        unlink(path.c_str());
        rmdir(dir);
        std::printf("%ld fonts compared, %ld loaded by FreeType, %ld read by the engine's reader: "
                    "%ld differences\n",
                    compared, loaded, ownread, differences);
    }
    t1closelib();
    return differences > 0;
}
