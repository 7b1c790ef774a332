// SPDX-License-Identifier: GPL-2.0-or-later
// Pages in one font, tables of their expected text, and UTF-8 for the
// expectations of -U.
#pragma once

#include "fixture.h"

#include <gtest/gtest.h>

#include <functional>

// A page in font `name` (number 1, in `area`) holding what `page` writes.
inline std::string infont(const std::string& name, std::function<void(Dvi&)> page, int32_t u = PAGEWIDTH,
                          const std::string& area = "")
{
    return onepage([&](Dvi& d) {
        d.fntdef(1, name, area).fnt(1);
        page(d);
    }, u);
}

// A page in font `name` two cells in size: accents go with letters by
// their positions, each character counting half its font's size, here one
// cell, so that a step back of a cell puts a letter under the accent.
inline std::string cellfont(const std::string& name, std::function<void(Dvi&)> page, int32_t u = PAGEWIDTH)
{
    return onepage([&](Dvi& d) {
        d.fntdef(1, name, "", 1, 200, 200).fnt(1);
        page(d);
    }, u);
}

inline std::function<void(Dvi&)> codes(std::vector<uint32_t> cs)
{
    return [cs](Dvi& d) {
        for (uint32_t c : cs) d.setc(c);
    };
}

struct Case {
    const char* name;
    std::string dvi;
    std::vector<std::string> args;
    std::string expected;
};

inline void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        RunResult r = render(c.dvi, c.args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
}

// A text and the code points it holds, as UTF-8.
inline std::string u8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += char(0xe0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xf0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3f));
            out += char(0x80 | (c >> 6 & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}
