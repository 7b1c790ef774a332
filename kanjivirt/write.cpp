// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the virtual font and the companion metric file.
#include "kanjivirt.h"

#include "outfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

constexpr int32_t designsize = 0x00A00000;  // 10.0 as a fix_word
constexpr int32_t fixone = 0x00100000;      // 1.0 as a fix_word

// Row-1 characters whose glyph sits at the left edge of its box: the
// ideographic space, commas and full stops, sound marks, closing brackets
// and quotation marks, degree, minute and second.
static const int32_t leftcodes[] = {
    0x2121, 0x2122, 0x2123, 0x2124, 0x2125, 0x212B, 0x212C, 0x2147, 0x2149, 0x214B,
    0x214D, 0x214F, 0x2151, 0x2153, 0x2155, 0x2157, 0x2159, 0x215B, 0x216B, 0x216C, 0x216D};

// Opening brackets and quotation marks: the glyph meets the right edge.
static const int32_t rightcodes[] = {
    0x2146, 0x2148, 0x214A, 0x214C, 0x214E, 0x2150, 0x2152, 0x2154, 0x2156, 0x2158, 0x215A};

// The two files are written beside their names and put in place together
// once both are complete: both or neither. Ending the run before that
// removes what was written. A name that leads to the JFM itself is one
// that cannot be created.
static outfile tfmout, vfout;
static long vflength;   // bytes of the VF so far; the postamble pads to whole words

// Ends the run over a file whose writing failed; neither file is put in place.
[[noreturn]] static void writefail(const std::string& name)
{
    fprintf(stderr, "%s: %s\n", name.c_str(), strerror(errno));
    exit(failstatus);
}

static void flushout(FILE* fp, const std::string& name)
{
    if (fflush(fp) != 0 || ferror(fp)) writefail(name);
}

// How far the glyph moves inside a box of width w; negative is leftwards.
// Worked out in 64 bits: a wild width must not overflow, and what cannot
// be held in 32 bits wraps as a 32-bit machine would wrap it.
static int32_t shiftof(int32_t code, int32_t w)
{
    int64_t d = int64_t(w) - zw;
    if (std::find(std::begin(leftcodes), std::end(leftcodes), code) != std::end(leftcodes))
        return 0;
    if (std::find(std::begin(rightcodes), std::end(rightcodes), code) != std::end(rightcodes))
        return int32_t(d);
    return int32_t(d / 2);  // truncated toward zero
}

FILE* vfopen(const std::string& name)
{
    FILE* fp = isjfm(name) ? nullptr : outopen(vfout, name);
    if (!fp) {
        fprintf(stderr, "I cannot create VF file, %s.", name.c_str());
        exit(failstatus);
    }
    putc(247, fp);  // pre
    putc(202, fp);  // VF identification
    putc(0, fp);    // no comment
    fputnum(0, 4, fp);
    fputnum(designsize, 4, fp);

    putc(243, fp);  // fnt_def1, font 1: every packet starts in it
    putc(1, fp);
    fputnum(0, 4, fp);
    fputnum(zw, 4, fp);
    fputnum(designsize, 4, fp);
    putc(0, fp);    // no area: a directory stays part of the name
    putc(int(vtfmname.size()), fp);
    fputstr(vtfmname, int(vtfmname.size()), fp);
    vflength = 27 + long(vtfmname.size());
    return fp;
}

// One long_char packet: an optional right move, then set2 of the same
// code from font 1.
void writevf(int32_t code, FILE* fp)
{
    int32_t w = jfmread(code);
    int32_t shift = shiftof(code, w);
    int n = numcount(shift);
    putc(242, fp);
    fputnum(shift == 0 ? 3 : 4 + n, 4, fp);
    fputnum(code, 4, fp);
    fputnum(w, 4, fp);
    if (shift != 0) {
        putc(142 + n, fp);  // right1 .. right4
        fputnum2(shift, fp);
    }
    putc(129, fp);
    fputnum(code, 2, fp);
    vflength += 16 + (shift != 0 ? 1 + n : 0);
}

// The postamble pads the file to a whole number of words with post bytes.
void vfclose(FILE* fp)
{
    for (long i = 0; i < 4 - vflength % 4; ++i) putc(248, fp);
    if (!outcommit(tfmout, vfout)) writefail(vfname);
}

// A one-character font in JFM layout: every character is a full-width
// square, 0.9 high and 0.1 deep when horizontal, 0.5 and 0.5 when vertical.
void maketfm(const std::string& name)
{
    static const int counts[14] = {0, 1, 27, 2, 0, 0, 2, 2, 2, 1, 0, 0, 0, 9};
    std::string file = name + ".tfm";
    FILE* fp = isjfm(file) ? nullptr : outopen(tfmout, file);
    if (!fp) {
        fprintf(stderr, "I cannot create TFM file, %s.", name.c_str());
        exit(failstatus);
    }
    fputnum(jfm_id, 2, fp);
    for (int i = 1; i < 14; ++i) fputnum(counts[i], 2, fp);
    bool horizontal = jfm_id == 11;
    const int32_t words[] = {
        0, designsize,                              // header: checksum, design size
        0,                                          // code 0 has type 0
        0x01110000,                                 // type 0: width, height, depth index 1
        0, fixone,                                  // widths
        0, horizontal ? 0x000E6666 : 0x00080000,    // heights
        0, horizontal ? 0x0001999A : 0x00080000,    // depths
        0,                                          // italic correction
        0, 0, 0, 0, fixone, fixone, 0, 0, 0};       // parameters: x-height and quad 1.0
    for (int32_t w : words) fputnum(w, 4, fp);
    flushout(fp, file);
}
