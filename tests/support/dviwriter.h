// SPDX-License-Identifier: GPL-2.0-or-later
// Builds DVI files for fixtures, one command at a time. Every field can be
// given any value, wrong ones included; the defaults make a valid file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Dvi {
    std::vector<unsigned char> b;
    int32_t lastbop = -1;   // offset of the last bop, for the next back pointer
    int32_t postpos = -1;   // offset of post, for post_post
    int pages = 0;

    Dvi& byte(int v);
    Dvi& bytes(const std::string& s);
    Dvi& be(int64_t v, int width);              // big-endian, 1 to 4 bytes
    Dvi& op(int opcode, int64_t v, int width);  // opcode then a field

    Dvi& pre(int id = 2, const std::string& comment = " test", int32_t mag = 1000,
             int32_t num = 25400000, int32_t den = 473628672);
    Dvi& bop(int32_t c0, int32_t others = 0);   // c1..c9 all `others`
    Dvi& eop() { return byte(140); }
    Dvi& nop() { return byte(138); }
    Dvi& push() { return byte(141); }
    Dvi& pop() { return byte(142); }

    Dvi& setc(uint32_t c);                 // set_char_c or the shortest setN
    Dvi& text(const std::string& s);       // setc for every byte
    Dvi& setn(int n, uint32_t c) { return op(127 + n, c, n); }
    Dvi& putn(int n, uint32_t c) { return op(132 + n, c, n); }
    Dvi& setrule(int32_t a, int32_t b) { return byte(132).be(a, 4).be(b, 4); }
    Dvi& putrule(int32_t a, int32_t b) { return byte(137).be(a, 4).be(b, 4); }

    // Movements; width 0 gives the register form (w0, x0, y0, z0).
    Dvi& right(int32_t v, int width = 4) { return op(142 + width, v, width); }
    Dvi& w(int32_t v, int width = 4) { return width ? op(147 + width, v, width) : byte(147); }
    Dvi& x(int32_t v, int width = 4) { return width ? op(152 + width, v, width) : byte(152); }
    Dvi& down(int32_t v, int width = 4) { return op(156 + width, v, width); }
    Dvi& y(int32_t v, int width = 4) { return width ? op(161 + width, v, width) : byte(161); }
    Dvi& z(int32_t v, int width = 4) { return width ? op(166 + width, v, width) : byte(166); }

    Dvi& fnt(uint32_t k);                  // fnt_num_k or fnt1..4
    Dvi& fntdef(uint32_t k, const std::string& name, const std::string& area = "",
                int width = 1, int32_t scale = 655360, int32_t design = 655360,
                int32_t checksum = 0);
    Dvi& xxx(const std::string& s, int width = 1);

    // The postamble: u is the widest page, s the stack depth; t defaults to
    // the number of bops written.
    Dvi& post(int32_t u = 30000000, int s = 10, int t = -1, int32_t l = 40000000);
    Dvi& postpost(int id = 2, int trailer = 4);

    std::string str() const { return std::string(b.begin(), b.end()); }
};

// Commonly used sizes, in DVI units (TeX's scaled points).
constexpr int32_t SP_PT = 65536;
