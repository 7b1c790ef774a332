// A Type 1 glyph program interpreter that only draws into a box. Points are
// rounded to whole font units as FreeType's loader rounds them, so both
// give the same box.
#include "charstring.h"

#include <cstdint>

#include FT_TYPE1_TABLES_H

namespace {

constexpr int maxstack = 48;          // the format allows 24 operands
constexpr int maxdepth = 16;          // subroutine nesting; the format allows 10
constexpr int maxsubr = 65535;        // highest subroutine number looked up
constexpr long maxsteps = 1000000;    // subroutines calling each other could run for ever

enum { GO_ON, ENDED, ASKFT, DAMAGED };

struct machine {
    FT_Face face;
    subrtable* subrs;
    // No div seen: every coordinate is a sum of whole numbers, so rounding
    // would leave it as it is.
    bool whole = true;
    double stack[maxstack];
    int sp = 0;
    bool havewidth = false;   // hsbw or sbw seen: drawing may start
    double width = 0;
    double x = 0, y = 0;      // current point, before rounding
    bool pathopen = false;    // the contour's first point is in the box
    realbox box;
    bool flexing = false;     // between the flex start and end calls
    int nflex = 0;
    double flexx[7], flexy[7], flexstartx = 0, flexstarty = 0;
    double results[2];        // what the next pops take from the last other-subroutine call
    int nresults = 0, nextresult = 0;
    long steps = 0;
};

// A coordinate rounded to whole font units.
double whole(const machine& m, double v) { return m.whole ? v : std::floor(v + 0.5); }

// Copies the bytes FreeType holds for a glyph program or subroutine into
// `code`, which only ever grows, and sets `length`; false when there are
// none.
bool fetch(FT_Face face, PS_Dict_Keys key, FT_UInt index, std::string& code, size_t& length)
{
    // FreeType copies nothing into a buffer too small, and tells the size
    // needed (the bytes and an ending zero byte).
    if (code.size() < 512) code.resize(512);
    FT_Long n = FT_Get_PS_Font_Value(face, key, index, code.data(), FT_Long(code.size()));
    if (n > FT_Long(code.size())) {
        code.resize(size_t(n));
        if (FT_Get_PS_Font_Value(face, key, index, code.data(), n) != n) return false;
    }
    if (n <= 0) return false;
    length = size_t(n) - 1;
    return true;
}

const std::string* subroutine(machine& m, double number)
{
    if (!(number >= 0 && number <= maxsubr)) return nullptr;
    size_t i = size_t(number);
    subrtable& t = *m.subrs;
    if (i >= t.slot.size()) t.slot.resize(i + 1, SUBR_UNKNOWN);
    int slot = t.slot[i];
    if (slot >= 0) return &t.code[size_t(slot)];
    if (slot == SUBR_MISSING) return nullptr;
    size_t length;
    if (!fetch(m.face, PS_DICT_SUBR, FT_UInt(i), t.scratch, length)) {
        t.slot[i] = SUBR_MISSING;
        return nullptr;
    }
    t.slot[i] = int(t.code.size());
    return &t.code.emplace_back(t.scratch, 0, length);
}

void startpath(machine& m)
{
    if (m.pathopen) return;
    addpoint(m.box, whole(m, m.x), whole(m, m.y));
    m.pathopen = true;
}

void lineto(machine& m, double dx, double dy)
{
    startpath(m);
    m.x += dx;
    m.y += dy;
    addpoint(m.box, whole(m, m.x), whole(m, m.y));
}

void curveto(machine& m, double x1, double y1, double x2, double y2, double x3, double y3)
{
    startpath(m);
    addcubic(m.box, whole(m, m.x), whole(m, m.y), whole(m, x1), whole(m, y1), whole(m, x2),
             whole(m, y2), whole(m, x3), whole(m, y3));
    m.x = x3;
    m.y = y3;
}

void rcurveto(machine& m, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    double x1 = m.x + dx1, y1 = m.y + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    curveto(m, x1, y1, x2, y2, x2 + dx3, y2 + dy3);
}

// The other subroutines every Type 1 font carries: 0 ends a flex (two
// curves drawn from the points gathered), 1 starts one, 2 gathers a point,
// 3 replaces hints (no matter for the outline).
int othersubr(machine& m, int number, int nargs)
{
    switch (number) {
    case 0:
        if (!m.flexing || m.nflex != 7 || nargs != 3) return ASKFT;
        m.flexing = false;
        m.x = m.flexstartx;
        m.y = m.flexstarty;
        curveto(m, m.flexx[1], m.flexy[1], m.flexx[2], m.flexy[2], m.flexx[3], m.flexy[3]);
        curveto(m, m.flexx[4], m.flexy[4], m.flexx[5], m.flexy[5], m.flexx[6], m.flexy[6]);
        m.results[0] = m.x;
        m.results[1] = m.y;
        m.nresults = 2;
        break;
    case 1:
        if (m.flexing || nargs != 0) return ASKFT;
        startpath(m);
        m.flexing = true;
        m.nflex = 0;
        m.flexstartx = m.x;
        m.flexstarty = m.y;
        m.nresults = 0;
        break;
    case 2:
        if (!m.flexing || nargs != 0 || m.nflex >= 7) return ASKFT;
        m.flexx[m.nflex] = m.x;
        m.flexy[m.nflex] = m.y;
        ++m.nflex;
        m.nresults = 0;
        break;
    case 3:
        if (nargs != 1) return ASKFT;
        m.results[0] = 3;  // calls subroutine 3, which only returns
        m.nresults = 1;
        break;
    default:
        return ASKFT;
    }
    m.nextresult = 0;
    return GO_ON;
}

// Runs one glyph program or subroutine; GO_ON when it returned.
int run(machine& m, const unsigned char* code, size_t n, int depth)
{
    if (depth > maxdepth) return ASKFT;
    const unsigned char* p = code;
    const unsigned char* end = code + n;
    // The stack depth and the step count live in locals while this program
    // runs, and in the machine across a subroutine call and after a return.
    int sp = m.sp;
    long stepsleft = maxsteps - m.steps;
    double* a = m.stack;
    auto need = [&](int k) { return sp >= k; };
    while (p < end) {
        if (--stepsleft < 0) return DAMAGED;
        int v = *p++;
        if (v >= 32) {
            double num;
            if (v <= 246) {
                if (sp >= maxstack) return ASKFT;
                a[sp++] = v - 139;
                continue;
            } else if (v <= 254) {
                if (p == end) return ASKFT;
                int w = *p++;
                num = v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108;
            } else {
                if (end - p < 4) return ASKFT;
                uint32_t u = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                             p[3];
                p += 4;
                num = double(int32_t(u));
            }
            if (sp >= maxstack) return ASKFT;
            a[sp++] = num;
            continue;
        }
        if (v == 12) {
            if (p == end) return ASKFT;
            v = 100 + *p++;  // two-byte operators as 100 + second byte
        }
        switch (v) {
        case 1: case 3: case 100: case 101: case 102:  // hints and dot sections
            sp = 0;
            break;
        case 13:  // hsbw: sbx wx
            if (!need(2)) return ASKFT;
            m.x = a[sp - 2];
            m.y = 0;
            m.width = a[sp - 1];
            m.havewidth = true;
            sp = 0;
            break;
        case 107:  // sbw: sbx sby wx wy
            if (!need(4)) return ASKFT;
            m.x = a[sp - 4];
            m.y = a[sp - 3];
            m.width = a[sp - 2];
            m.havewidth = true;
            sp = 0;
            break;
        // Drawing needs the side bearing first.
        case 21: case 22: case 4: {  // rmoveto, hmoveto, vmoveto
            int k = v == 21 ? 2 : 1;
            if (!m.havewidth || !need(k)) return ASKFT;
            double dx = v == 21 ? a[sp - 2] : v == 22 ? a[sp - 1] : 0;
            double dy = v == 21 ? a[sp - 1] : v == 4 ? a[sp - 1] : 0;
            m.x += dx;
            m.y += dy;
            // Inside a flex the moves only place its points.
            if (!m.flexing) m.pathopen = false;
            sp = 0;
            break;
        }
        case 5:  // rlineto
            if (!m.havewidth || !need(2)) return ASKFT;
            lineto(m, a[sp - 2], a[sp - 1]);
            sp = 0;
            break;
        case 6: case 7:  // hlineto, vlineto
            if (!m.havewidth || !need(1)) return ASKFT;
            lineto(m, v == 6 ? a[sp - 1] : 0, v == 7 ? a[sp - 1] : 0);
            sp = 0;
            break;
        case 8: {  // rrcurveto
            if (!m.havewidth || !need(6)) return ASKFT;
            double* q = a + sp - 6;
            rcurveto(m, q[0], q[1], q[2], q[3], q[4], q[5]);
            sp = 0;
            break;
        }
        case 30: {  // vhcurveto: dy1 dx2 dy2 dx3
            if (!m.havewidth || !need(4)) return ASKFT;
            double* q = a + sp - 4;
            rcurveto(m, 0, q[0], q[1], q[2], q[3], 0);
            sp = 0;
            break;
        }
        case 31: {  // hvcurveto: dx1 dx2 dy2 dy3
            if (!m.havewidth || !need(4)) return ASKFT;
            double* q = a + sp - 4;
            rcurveto(m, q[0], 0, q[1], q[2], 0, q[3]);
            sp = 0;
            break;
        }
        case 9:  // closepath: the current point stays where it is
            m.pathopen = false;
            sp = 0;
            break;
        case 10: {  // callsubr
            if (!need(1)) return ASKFT;
            const std::string* sub = subroutine(m, a[--sp]);
            if (!sub) return ASKFT;
            m.sp = sp;
            m.steps = maxsteps - stepsleft;
            int r = run(m, reinterpret_cast<const unsigned char*>(sub->data()), sub->size(),
                        depth + 1);
            if (r != GO_ON) return r;
            sp = m.sp;
            stepsleft = maxsteps - m.steps;
            break;
        }
        case 11:  // return
            m.sp = sp;
            m.steps = maxsteps - stepsleft;
            return GO_ON;
        case 14:  // endchar
            return m.havewidth && !m.flexing ? ENDED : ASKFT;
        case 112:  // div
            if (!need(2) || a[sp - 1] == 0) return ASKFT;
            a[sp - 2] /= a[sp - 1];
            --sp;
            m.whole = false;
            break;
        case 116: {  // callothersubr: args... nargs number
            if (!need(2)) return ASKFT;
            double number = a[sp - 1], nargs = a[sp - 2];
            if (!(nargs >= 0 && nargs <= sp - 2) || number != int(number)) return ASKFT;
            sp -= 2 + int(nargs);
            int r = othersubr(m, int(number), int(nargs));
            if (r != GO_ON) return r;
            break;
        }
        case 117:  // pop
            if (m.nextresult >= m.nresults || sp >= maxstack) return ASKFT;
            a[sp++] = m.results[m.nextresult++];
            break;
        case 133:  // setcurrentpoint
            if (!need(2)) return ASKFT;
            m.x = a[sp - 2];
            m.y = a[sp - 1];
            sp = 0;
            break;
        default:  // seac, blends and anything unknown
            return ASKFT;
        }
    }
    m.sp = sp;
    m.steps = maxsteps - stepsleft;
    return depth == 0 ? ASKFT : GO_ON;  // a glyph program must end with endchar
}

}  // namespace

csresult charstringmetrics(FT_Face face, FT_UInt gid, subrtable& subrs, double& width,
                           realbox& box)
{
    size_t length;
    if (!fetch(face, PS_DICT_CHAR_STRING, gid, subrs.program, length)) return CS_ASKFT;
    machine m;
    m.face = face;
    m.subrs = &subrs;
    int r = run(m, reinterpret_cast<const unsigned char*>(subrs.program.data()), length, 0);
    if (r == DAMAGED) return CS_DAMAGED;
    if (r != ENDED) return CS_ASKFT;
    width = m.width;
    box = m.box;
    return CS_DONE;
}
