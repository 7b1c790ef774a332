// SPDX-License-Identifier: GPL-2.0-or-later
// kanjivirt: makes a virtual font for the 94 x 94 JIS X 0208 grid from a
// Japanese font metric file (JFM), and a companion metric file for the real
// font the virtual font draws from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The status of every failure (a missing or refused JFM, an output that
// cannot be made or written): exit(-1), which the shell sees as 255.
constexpr int failstatus = -1;

// tfmread: the JFM as read.
extern int32_t jfm_id;                  // 9 (vertical) or 11 (horizontal)
extern int32_t nt;                      // entries of the character-type table
extern std::vector<unsigned char> header;     // lh words
extern std::vector<unsigned char> char_type;  // nt words: code (2 bytes), type (2 bytes)
extern std::vector<unsigned char> char_info;  // ec + 1 words, first byte = width index
extern std::vector<int32_t> width, height, depth, param;
extern int32_t unit;                    // design size, fix_word
extern int32_t zw;                      // the quad: parameter 6, fix_word

int tfmget(const std::string& name);
int tfmidx(FILE* fp);
int32_t jfmread(int32_t code);
[[noreturn]] void badjfm(const std::string& fault);
// Whether the name leads to the JFM's own file (by any name, or a link):
// an output there would destroy the input.
bool isjfm(const std::string& name);

// write: the VF and the companion metric file.
FILE* vfopen(const std::string& name);
void writevf(int32_t code, FILE* fp);
void vfclose(FILE* fp);
void maketfm(const std::string& name);

// tool: big-endian readers and writers.
int32_t mquad(const unsigned char* p);
uint32_t upair(const unsigned char* p);
int32_t fquad(FILE* fp);
uint32_t ufpair(FILE* fp);
int32_t fpair(FILE* fp);
void fgetbytes(std::vector<unsigned char>& buf, size_t n, FILE* fp);
int fputnum(int32_t num, int n, FILE* fp);
int numcount(int32_t num);
int fputnum2(int32_t num, FILE* fp);
int fputstr(const std::string& str, int n, FILE* fp);

// main: the names of one run and the open VF.
extern std::string atfmname;   // the JFM as named on the command line
extern std::string vfname;     // the VF, in the current directory
extern std::string vtfmname;   // the companion font's name, without ".tfm"
extern FILE* vfp;
