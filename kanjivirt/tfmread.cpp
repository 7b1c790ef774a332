// SPDX-License-Identifier: GPL-2.0-or-later
// Reads a JFM into program-wide tables and answers the width of a code.
#include "kanjivirt.h"

#include <cstdlib>
#include <sys/stat.h>

int32_t jfm_id;
int32_t nt;
std::vector<unsigned char> header;
std::vector<unsigned char> char_type;
std::vector<unsigned char> char_info;
std::vector<int32_t> width, height, depth, param;
int32_t unit;
int32_t zw;

static std::string jfmfile;            // the name the JFM was opened under, for messages
static struct stat jfmstat;            // the JFM's file, told apart from the outputs
static std::vector<uint16_t> codetype; // type of every 16-bit code, from char_type

[[noreturn]] void badjfm(const std::string& fault)
{
    fprintf(stderr, "%s is damaged: %s.\n", jfmfile.c_str(), fault.c_str());
    exit(failstatus);
}

static void readfixes(std::vector<int32_t>& table, uint32_t n, FILE* fp)
{
    table.resize(n);
    for (int32_t& v : table) v = fquad(fp);
}

// Skips the italic corrections and the glue/kern program. A stream that
// cannot seek (a pipe) is read over instead.
static void skipwords(uint32_t n, FILE* fp)
{
    long bytes = long(n) * 4;
    if (fseek(fp, bytes, SEEK_CUR) == 0) return;
    while (bytes-- > 0) getc(fp);
}

// Indexes the type table once, so that each code costs the same whatever
// the table's size; walking it backwards lets the first occurrence win.
// Every type and width index is checked here, so jfmread cannot leave its
// tables.
static void indextypes(uint32_t ec)
{
    char buf[160];
    for (uint32_t t = 0; t <= ec; ++t)
        if (char_info[4 * t] >= width.size()) {
            snprintf(buf, sizeof buf, "type %u has width index %u, but there are only %zu widths",
                     t, unsigned(char_info[4 * t]), width.size());
            badjfm(buf);
        }
    codetype.assign(65536, 0);
    for (int32_t i = nt - 1; i >= 0; --i) {
        uint32_t code = upair(&char_type[4 * i]);
        uint32_t type = upair(&char_type[4 * i + 2]);
        if (type > ec) {
            snprintf(buf, sizeof buf, "code 0x%04X has type %u, above the largest type %u",
                     code, type, ec);
            badjfm(buf);
        }
        codetype[code] = uint16_t(type);
    }
}

int tfmidx(FILE* fp)
{
    // Read apart from the other fields: a file too short to hold an
    // identification value is simply not a JFM.
    int hi = getc(fp), lo = getc(fp);
    jfm_id = hi == EOF || lo == EOF ? -1 : int16_t(hi << 8 | lo);
    if (jfm_id != 9 && jfm_id != 11) {
        fprintf(stderr, "This TFM is not for Japanese.\n");
        exit(failstatus);
    }
    nt = int32_t(ufpair(fp));
    fpair(fp);  // lf: the file's own length is not needed
    uint32_t lh = ufpair(fp);
    fpair(fp);  // bc: the type table always starts at type 0
    uint32_t ec = ufpair(fp);
    uint32_t nw = ufpair(fp), nh = ufpair(fp), nd = ufpair(fp);
    uint32_t ni = ufpair(fp), nl = ufpair(fp), nk = ufpair(fp), ng = ufpair(fp);
    uint32_t np = ufpair(fp);
    if (lh < 2) badjfm("it has fewer than two header words");
    if (np < 6) badjfm("it has fewer than six parameters");

    fgetbytes(header, size_t(lh) * 4, fp);
    fgetbytes(char_type, size_t(nt) * 4, fp);
    fgetbytes(char_info, (size_t(ec) + 1) * 4, fp);
    readfixes(width, nw, fp);
    readfixes(height, nh, fp);
    readfixes(depth, nd, fp);
    skipwords(ni + nl + nk + ng, fp);
    readfixes(param, np, fp);

    unit = mquad(&header[4]);
    zw = param[5];
    indextypes(ec);
    return 0;
}

// Opens a file for reading; a directory opens too, but is no JFM.
static FILE* openfile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return fopen(path.c_str(), "rb");
}

int tfmget(const std::string& name)
{
    jfmfile = name;
    FILE* fp = openfile(jfmfile);
    if (!fp) {
        jfmfile += ".tfm";
        fp = openfile(jfmfile);
    }
    if (!fp) {
        fprintf(stderr, "%s is not found.\n", name.c_str());
        exit(failstatus);
    }
    if (fstat(fileno(fp), &jfmstat) != 0) jfmstat = {};
    tfmidx(fp);
    fclose(fp);
    return 0;
}

bool isjfm(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 && jfmstat.st_ino != 0 && st.st_dev == jfmstat.st_dev &&
           st.st_ino == jfmstat.st_ino;
}

// Codes that the type table does not list have type 0.
int32_t jfmread(int32_t code)
{
    uint32_t type = code >= 0 && code <= 0xFFFF ? codetype[size_t(code)] : 0;
    return width[char_info[4 * type]];
}
