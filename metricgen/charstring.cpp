// SPDX-License-Identifier: GPL-2.0-or-later
// A Type 1 glyph program interpreter that only draws into a box. It keeps
// numbers in fixed point with 16 bits of fraction, as FreeType's Type 1
// engine does, but in 64 bits: every whole number the format can hold (up
// to 32 bits) stays exact, and so do sums of them, where a 32-bit engine
// would wrap around. Quotients come rounded to 1/65536 as in FreeType, and
// points and widths are rounded as FreeType's loader does, so that for any
// glyph whose numbers fit in 32 bits both give the same box to the unit.
#include "charstring.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int maxstack = 48;          // the format allows 24 operands
constexpr int maxdepth = 16;          // subroutine nesting; the format allows 10
constexpr int maxsubr = 65535;        // highest subroutine number looked up
constexpr int maxresults = 3;         // what FreeType keeps of an unknown other subroutine's operands
constexpr long maxsteps = 1000000;    // subroutines calling each other could run for ever
// 2^31 units, the bound of every whole number of a glyph program, and of
// the quotients here. Sums of them wrap around as unsigned numbers do, and
// only past 2^16 of the largest: a program that goes that far gets a box
// of no meaning, never undefined arithmetic.
constexpr int64_t maxfixed = int64_t(1) << 47;

enum { GO_ON, ENDED, ASKFT, DAMAGED };

// The bounds of the points in the box, in 16.16. Rounding to whole units
// keeps order, so a point or a curve within them adds nothing to the box,
// and that is found without rounding it.
struct fixedbox {
    int64_t xmin = INT64_MAX, ymin = INT64_MAX, xmax = INT64_MIN, ymax = INT64_MIN;
};

bool inside(const fixedbox& h, int64_t x, int64_t y)
{
    return x >= h.xmin && x <= h.xmax && y >= h.ymin && y <= h.ymax;
}

// How a number on the stack came: from a division or an other subroutine,
// or written in the program as a whole number (the operand of callsubr,
// callothersubr and seac must be one).
enum : unsigned char { FIXED, WHOLE };

// One glyph program run, or one of the two glyphs an accented character
// is made of.
struct machine {
    subrtable* subrs;
    realbox* box;
    fixedbox* hull;
    long* steps;
    bool inseac = false;      // drawing a part of an accented character
    int64_t stack[maxstack];  // fixed point, 16 bits of fraction
    unsigned char kind[maxstack];   // how the number came: FIXED or WHOLE
    int sp = 0;
    int64_t originx = 0, originy = 0;   // where the glyph is placed
    bool havewidth = false;   // hsbw or sbw seen
    bool moved = false;       // a move since the start or the last closepath: drawing may start
    int64_t sbx = 0, width = 0;
    int64_t x = 0, y = 0;     // current point
    bool pathopen = false;    // the contour's first point is in the box
    bool flexing = false;     // between the flex start and its end
    int nflex = 0;
    int64_t flexx[7], flexy[7], flexstartx = 0, flexstarty = 0;
    int known = 0;            // pops to pass over: the other subroutine left its results in place
    int64_t results[maxresults];   // an unknown other subroutine's operands, for the pops
    int nresults = 0;
    bool pending = false;     // known or nresults may be set
};

int64_t add(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t sub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }

int64_t fixedof(const machine& m, int i) { return m.stack[i]; }

bool isint(const machine& m, int i) { return m.kind[i] == WHOLE; }

// A whole number as written.
int64_t intof(const machine& m, int i) { return m.stack[i] >> 16; }

// FreeType's FT_DivFix: the quotient to 1/65536, rounded half away from
// zero; the largest 32-bit value for a zero divisor.
int64_t divfix(int64_t a, int64_t b)
{
    // Bounded by 2^47, the dividend shifted by 16 still fits.
    uint64_t ua = std::min(a < 0 ? 0 - uint64_t(a) : uint64_t(a), uint64_t(maxfixed));
    uint64_t ub = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
    int64_t q = ub > 0 ? int64_t(std::min<uint64_t>(((ua << 16) + (ub >> 1)) / ub, maxfixed))
                       : 0x7FFFFFFF;
    return (a < 0) != (b < 0) ? -q : q;
}

// A coordinate in whole font units as FreeType's loader leaves it: made
// 1/64 units, rounding half away from zero, then cut to whole units toward
// minus infinity.
[[gnu::always_inline]] inline double unit(int64_t v)
{
    if ((v & 0xffff) == 0) return double(v >> 16);
    uint64_t a = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    int64_t t = int64_t((a * 1024 + 0x8000) >> 16);   // exact below 2^54
    return double((v < 0 ? -t : t) >> 10);
}

// Hint replacement calls a subroutine of hints for every change of them,
// which, called with an empty stack, can only leave it empty: seen once, it
// need not be run again. Each hint must have the operands that the run
// would ask of it.
subrkind kindof(std::string_view code)
{
    size_t i = 0, n = code.size();
    int count = 0;
    bool hints = false;   // the last operator was a hint
    while (i < n) {
        unsigned v = (unsigned char)code[i++];
        if (v >= 32) {
            size_t more = v <= 246 ? 0 : v <= 254 ? 1 : 4;
            if (n - i < more || ++count > maxstack) return SUBR_DRAWS;
            i += more;
            hints = false;
        } else if (v == 1 || v == 3 || (v == 12 && i < n && (unsigned char)code[i] <= 2)) {
            // hstem and vstem take 2, dotsection none, vstem3 and hstem3 6.
            int wants = v != 12 ? 2 : code[i++] == 0 ? 0 : 6;
            if (count != wants) return SUBR_DRAWS;
            count = 0;
            hints = true;
        } else if (v == 11) {
            return i == 1 ? SUBR_NOTHING : hints ? SUBR_HINTS : SUBR_DRAWS;
        } else {
            return SUBR_DRAWS;
        }
    }
    return SUBR_DRAWS;
}

// A subroutine's program and what it does; false when the font has none
// of that number.
bool subroutine(machine& m, int64_t number, std::string_view& code, subrkind& kind)
{
    subrtable& t = *m.subrs;
    const std::vector<std::string_view>& subrs = t.programs->subrs;
    if (number < 0 || number > maxsubr || size_t(number) >= subrs.size()) return false;
    code = subrs[size_t(number)];
    if (!code.data()) return false;
    if (t.kind.size() < subrs.size()) t.kind.resize(subrs.size(), SUBR_UNSEEN);
    subrkind& k = t.kind[size_t(number)];
    if (k == SUBR_UNSEEN) k = kindof(code);
    kind = k;
    return true;
}

void addfixed(machine& m, int64_t x, int64_t y)
{
    fixedbox& h = *m.hull;
    if (inside(h, x, y)) return;
    h.xmin = std::min(h.xmin, x);
    h.xmax = std::max(h.xmax, x);
    h.ymin = std::min(h.ymin, y);
    h.ymax = std::max(h.ymax, y);
    addpoint(*m.box, unit(x), unit(y));
}

void startpath(machine& m)
{
    if (m.pathopen) return;
    addfixed(m, m.x, m.y);
    m.pathopen = true;
}

void lineto(machine& m, int64_t dx, int64_t dy)
{
    startpath(m);
    m.x = add(m.x, dx);
    m.y = add(m.y, dy);
    addfixed(m, m.x, m.y);
}

bool between(int64_t v, int64_t a, int64_t b) { return a <= b ? v >= a && v <= b : v >= b && v <= a; }

// A curve whose control points lie between its ends, both ways, keeps
// within the box of its ends, as outlines with points at their extremes
// mostly do: its end point is all it adds. Any other curve that reaches
// past the box so far has its turns worked out.
void curveto(machine& m, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3)
{
    startpath(m);
    int64_t x0 = m.x, y0 = m.y;
    const fixedbox& h = *m.hull;
    if (!(between(x1, x0, x3) && between(x2, x0, x3) && between(y1, y0, y3) &&
          between(y2, y0, y3)) &&
        (!inside(h, x3, y3) || !inside(h, x1, y1) || !inside(h, x2, y2)))
        addcurve(*m.box, unit(x0), unit(y0), unit(x1), unit(y1), unit(x2), unit(y2), unit(x3),
                 unit(y3));
    addfixed(m, x3, y3);
    m.x = x3;
    m.y = y3;
}

void rcurveto(machine& m, int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2, int64_t dx3,
              int64_t dy3)
{
    int64_t x1 = add(m.x, dx1), y1 = add(m.y, dy1), x2 = add(x1, dx2), y2 = add(y1, dy2);
    curveto(m, x1, y1, x2, y2, add(x2, dx3), add(y2, dy3));
}

// The other subroutines every Type 1 font carries: 1 starts a flex, 2
// gathers one of its seven points, 0 ends it (two curves from the points
// gathered, the first being only a reference), 3 replaces hints. The
// first three are left their operands in place, as FreeType does, and so
// is 3, whose pop then gives back the hint subroutine's number. Those
// FreeType knows more of (12 to 28: counters, blends, arithmetic) are its
// own; any other just hands back up to three operands, the last first.
int othersubr(machine& m, int64_t number, int64_t nargs)
{
    switch (number) {
    case 0:
        if (nargs != 3 || !m.flexing || m.nflex != 7 || m.sp + 2 > maxstack) return ASKFT;
        m.x = m.flexstartx;
        m.y = m.flexstarty;
        curveto(m, m.flexx[1], m.flexy[1], m.flexx[2], m.flexy[2], m.flexx[3], m.flexy[3]);
        curveto(m, m.flexx[4], m.flexy[4], m.flexx[5], m.flexy[5], m.flexx[6], m.flexy[6]);
        m.stack[m.sp] = m.x;
        m.kind[m.sp++] = FIXED;
        m.stack[m.sp] = m.y;
        m.kind[m.sp++] = FIXED;
        m.known = 2;
        m.pending = true;
        return GO_ON;
    case 1:
        if (nargs != 0 || m.flexing || !m.moved) return ASKFT;
        m.flexing = true;
        m.nflex = 0;
        m.flexstartx = m.x;
        m.flexstarty = m.y;
        return GO_ON;
    case 2:
        if (nargs != 0 || !m.flexing) return ASKFT;
        if (m.nflex < 7) {
            m.flexx[m.nflex] = m.x;
            m.flexy[m.nflex] = m.y;
        }
        ++m.nflex;
        return GO_ON;
    case 3:
        if (nargs != 1) return ASKFT;
        m.known = 1;
        m.pending = true;
        return GO_ON;
    }
    if (number < 0 || (number >= 12 && number <= 28) || nargs > maxresults) return ASKFT;
    for (int i = 0; i < nargs; ++i) m.results[i] = fixedof(m, m.sp - nargs + i);
    m.nresults = nargs;
    m.pending = true;
    m.sp -= nargs;
    return GO_ON;
}

int run(machine& m, const unsigned char* code, size_t n, int depth);

// Draws one of the two glyphs of an accented character, placed at (x, y).
int component(machine& m, int64_t code, int64_t x, int64_t y)
{
    if (code < 0 || code > 255 || m.subrs->standardglyph[code] < 0) return ASKFT;
    std::string_view program = m.subrs->programs->glyphs[size_t(m.subrs->standardglyph[code])];
    if (!program.data()) return ASKFT;
    machine part;
    part.subrs = m.subrs;
    part.box = m.box;
    part.hull = m.hull;
    part.steps = m.steps;
    part.inseac = true;
    part.originx = x;
    part.originy = y;
    return run(part, reinterpret_cast<const unsigned char*>(program.data()), program.size(), 0);
}

// seac: asb adx ady bchar achar. The base glyph goes where it would stand
// alone; the accent is moved by adx less asb, from the accented
// character's own side bearing, and by ady. The width is the accented
// character's own.
int seac(machine& m)
{
    int sp = m.sp;
    if (m.inseac || !m.havewidth || m.flexing || sp != 5 || !isint(m, sp - 1) || !isint(m, sp - 2))
        return ASKFT;
    int64_t asb = fixedof(m, sp - 5), adx = fixedof(m, sp - 4), ady = fixedof(m, sp - 3);
    int r = component(m, intof(m, sp - 2), 0, 0);
    if (r != ENDED) return r;
    return component(m, intof(m, sp - 1), add(m.sbx, sub(adx, asb)), ady);
}

// Runs one glyph program or subroutine; GO_ON when it returned.
int run(machine& m, const unsigned char* code, size_t n, int depth)
{
    if (depth > maxdepth) return ASKFT;
    const unsigned char* p = code;
    const unsigned char* end = code + n;
    int64_t* a = m.stack;
    // The stack depth and the operators left to run live in locals while
    // this program runs, and in the machine across a call and after a
    // return. Counting operators alone bounds the work: between two, the
    // stack holds at most maxstack numbers.
    int sp = m.sp;
    long stepsleft = *m.steps;
    // A glyph program that simply stops has ended as with endchar, which is
    // how FreeType takes it, even inside a number.
    // Operands left over, FreeType would refuse.
    auto stops = [&]() {
        return depth == 0 && m.havewidth && !m.flexing && sp == 0 ? ENDED : ASKFT;
    };
    while (p < end) {
        int v = *p++;
        if (v >= 32) {
            if (sp >= maxstack) return ASKFT;
            int64_t n;
            if (v <= 246) {
                n = v - 139;
            } else if (v <= 254) {
                if (p == end) return stops();
                int w = *p++;
                n = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
            } else {
                if (end - p < 4) return stops();
                n = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
                p += 4;
            }
            a[sp] = n * 65536;
            m.kind[sp++] = WHOLE;
            continue;
        }
        if (--stepsleft < 0) return DAMAGED;
        if (v == 12) {
            if (p == end) return ASKFT;
            v = 100 + *p++;  // two-byte operators as 100 + second byte
        }
        // Only pops, and the calls and returns between them, take the
        // results of an other subroutine.
        if (m.pending && v != 117 && v != 10 && v != 11) {
            m.known = m.nresults = 0;
            m.pending = false;
        }
        switch (v) {
        // Hints take exactly their operands, dot sections none, or FreeType
        // would refuse them.
        case 1: case 3:  // hstem, vstem
            if (sp != 2) return ASKFT;
            sp = 0;
            break;
        case 101: case 102:  // vstem3, hstem3
            if (sp != 6) return ASKFT;
            sp = 0;
            break;
        case 100:  // dotsection
            if (sp != 0) return ASKFT;
            break;
        case 13:  // hsbw: sbx wx
            if (sp != 2 || m.havewidth) return ASKFT;
            m.sbx = fixedof(m, 0);
            m.x = add(m.originx, m.sbx);
            m.y = m.originy;
            m.width = fixedof(m, 1);
            m.havewidth = true;
            sp = 0;
            break;
        case 107:  // sbw: sbx sby wx wy
            if (sp != 4 || m.havewidth) return ASKFT;
            m.sbx = fixedof(m, 0);
            m.x = add(m.originx, m.sbx);
            m.y = add(m.originy, fixedof(m, 1));
            m.width = fixedof(m, 2);
            m.havewidth = true;
            sp = 0;
            break;
        // Drawing needs the side bearing first. A move takes its operands
        // from the top of the stack; inside a flex it only places a point.
        case 21: case 22: case 4: {  // rmoveto, hmoveto, vmoveto
            int k = v == 21 ? 2 : 1;
            if (!m.havewidth || sp < k) return ASKFT;
            int64_t dx = v == 21 ? fixedof(m, sp - 2) : v == 22 ? fixedof(m, sp - 1) : 0;
            int64_t dy = v != 22 ? fixedof(m, sp - 1) : 0;
            m.x = add(m.x, dx);
            m.y = add(m.y, dy);
            if (!m.flexing) m.pathopen = false;
            m.moved = true;
            sp = 0;
            break;
        }
        // Lines and curves take exactly their operands; FreeType would
        // read more as a series of them. Before any move, FreeType's first
        // point is not the side bearing.
        case 5:  // rlineto
            if (!m.moved || m.flexing || sp != 2) return ASKFT;
            lineto(m, fixedof(m, 0), fixedof(m, 1));
            sp = 0;
            break;
        case 6: case 7:  // hlineto, vlineto
            if (!m.moved || m.flexing || sp != 1) return ASKFT;
            lineto(m, v == 6 ? fixedof(m, 0) : 0, v == 7 ? fixedof(m, 0) : 0);
            sp = 0;
            break;
        case 8:  // rrcurveto
            if (!m.moved || m.flexing || sp != 6) return ASKFT;
            rcurveto(m, fixedof(m, 0), fixedof(m, 1), fixedof(m, 2), fixedof(m, 3),
                     fixedof(m, 4), fixedof(m, 5));
            sp = 0;
            break;
        case 30:  // vhcurveto: dy1 dx2 dy2 dx3
            if (!m.moved || m.flexing || sp != 4) return ASKFT;
            rcurveto(m, 0, fixedof(m, 0), fixedof(m, 1), fixedof(m, 2), fixedof(m, 3), 0);
            sp = 0;
            break;
        case 31:  // hvcurveto: dx1 dx2 dy2 dy3
            if (!m.moved || m.flexing || sp != 4) return ASKFT;
            rcurveto(m, fixedof(m, 0), 0, fixedof(m, 1), fixedof(m, 2), 0, fixedof(m, 3));
            sp = 0;
            break;
        case 9:  // closepath: the current point stays where it is
            m.pathopen = false;
            m.moved = false;
            sp = 0;
            break;
        case 10: {  // callsubr
            if (sp < 1 || !isint(m, sp - 1)) return ASKFT;
            std::string_view code;
            subrkind kind;
            if (!subroutine(m, intof(m, sp - 1), code, kind)) return ASKFT;
            --sp;
            if (kind == SUBR_NOTHING) break;
            if (kind == SUBR_HINTS && sp == 0) {   // as its hints would leave things
                m.known = m.nresults = 0;
                m.pending = false;
                break;
            }
            m.sp = sp;
            *m.steps = stepsleft;
            int r = run(m, reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                        depth + 1);
            if (r != GO_ON) return r;
            sp = m.sp;
            stepsleft = *m.steps;
            break;
        }
        case 11:  // return
            if (depth == 0) return ASKFT;
            m.sp = sp;
            *m.steps = stepsleft;
            return GO_ON;
        case 14:  // endchar
            return m.havewidth && !m.flexing && sp == 0 ? ENDED : ASKFT;
        case 106:  // seac
            m.sp = sp;
            *m.steps = stepsleft;
            return seac(m);
        case 112: {  // div
            if (sp < 2) return ASKFT;
            --sp;
            a[sp - 1] = divfix(fixedof(m, sp - 1), fixedof(m, sp));
            m.kind[sp - 1] = FIXED;
            break;
        }
        case 116: {  // callothersubr: args... nargs number
            if (sp < 2 || !isint(m, sp - 1) || !isint(m, sp - 2)) return ASKFT;
            int64_t number = intof(m, sp - 1), nargs = intof(m, sp - 2);
            if (nargs < 0 || nargs > sp - 2) return ASKFT;
            m.sp = sp - 2;
            int r = othersubr(m, number, nargs);
            if (r != GO_ON) return r;
            sp = m.sp;
            break;
        }
        case 117:  // pop
            if (m.known > 0) {
                --m.known;
            } else {
                if (m.nresults == 0 || sp >= maxstack) return ASKFT;
                a[sp] = m.results[--m.nresults];
                m.kind[sp++] = FIXED;
            }
            break;
        case 133:  // setcurrentpoint
            if (sp < 2) return ASKFT;
            m.x = fixedof(m, sp - 2);
            m.y = fixedof(m, sp - 1);
            m.flexing = false;
            sp = 0;
            break;
        default:  // blends and anything unknown
            return ASKFT;
        }
    }
    m.sp = sp;
    *m.steps = stepsleft;
    return depth > 0 ? GO_ON : stops();
}

}  // namespace

csresult charstringmetrics(size_t gid, subrtable& subrs, double& width, realbox& box)
{
    std::string_view program = subrs.programs->glyphs[gid];
    if (!program.data()) return CS_ASKFT;
    realbox drawn;
    fixedbox hull;
    long steps = maxsteps;
    machine m;
    m.subrs = &subrs;
    m.box = &drawn;
    m.hull = &hull;
    m.steps = &steps;
    int r = run(m, reinterpret_cast<const unsigned char*>(program.data()), program.size(), 0);
    if (r == DAMAGED) return CS_DAMAGED;
    if (r != ENDED) return CS_ASKFT;
    width = double(m.width) / 65536;   // exact: at most 47 bits
    box = drawn;
    return CS_DONE;
}
