// SPDX-License-Identifier: GPL-2.0-or-later
// A bound of the glyph loader's work. Type 1 glyph programs have no jumps:
// a program runs each of its bytes once per call, and its calls go at most
// maxnesting subroutines deep. A call takes its subroutine's number from
// the number written right before it, from the hint replacement idiom
// "N 1 3 callothersubr pop callsubr" (N, or 3 where the pop gives back the
// other subroutine's number), or else from anywhere: then the costliest
// subroutine counts.
#include "loadercost.h"

#include <algorithm>
#include <string_view>

namespace {

// FreeType's loader refuses a glyph that nests subroutines deeper than 16;
// one more level keeps the bound on the safe side.
constexpr int maxnesting = 17;
constexpr int64_t ceiling = INT64_MAX / 4;   // sums saturate here

int64_t plus(int64_t a, int64_t b) { return std::min(ceiling, a + b); }

// One callsubr: the subroutines it may call, or none known (-1, -1).
struct callsite {
    int32_t first = -1, second = -1;
};

// One token of a program, as far as the calls need it.
struct token {
    bool number = false;
    bool known = false;   // a number written in one or two bytes: its value is exact
    int32_t value = 0;    // the number, or the operator (two-byte ones as 100 + the second byte)
};

// The calls of a program, and the codes of the two glyphs of its seac
// (the base, then the accent): -1 when not written right before it, 256
// for none, -2 without seac.
void scan(std::string_view code, std::vector<callsite>& sites, int (&seac)[2])
{
    token last[5];   // last[0] the latest
    seac[0] = seac[1] = -2;
    size_t i = 0, n = code.size();
    while (i < n) {
        unsigned v = (unsigned char)code[i++];
        token t;
        if (v >= 32) {
            t.number = true;
            if (v <= 246) {
                t.known = true;
                t.value = int32_t(v) - 139;
            } else if (v <= 254) {
                if (i == n) break;
                unsigned w = (unsigned char)code[i++];
                t.known = true;
                t.value = v <= 250 ? int32_t((v - 247) * 256 + w + 108)
                                   : -int32_t((v - 251) * 256 + w + 108);
            } else {
                i += std::min<size_t>(4, n - i);
            }
        } else {
            t.value = int32_t(v);
            if (v == 12) {
                if (i == n) break;
                t.value = 100 + (unsigned char)code[i++];
            }
            auto is = [&](int k, bool number, int32_t value) {
                return last[k].number == number && (!number || last[k].known) &&
                       last[k].value == value;
            };
            if (t.value == 10) {
                callsite c;
                if (last[0].number && last[0].known) {
                    c.first = last[0].value;
                } else if (is(0, false, 117) && is(1, false, 116) && is(2, true, 3) &&
                           is(3, true, 1) && last[4].number && last[4].known) {
                    c.first = last[4].value;
                    c.second = 3;
                }
                sites.push_back(c);
            }
            // A code out of range finds no glyph: 256 stands for it.
            if (t.value == 106)
                for (int k = 0; k < 2; ++k) {
                    const token& c = last[1 - k];
                    seac[k] = !c.number || !c.known         ? -1
                              : c.value < 0 || c.value > 255 ? 256
                                                             : c.value;
                }
        }
        std::copy_backward(last, last + 4, last + 5);
        last[0] = t;
    }
}

// The cost of a call from a program one level up, by the costs of the
// level below.
int64_t callcost(const callsite& c, const std::vector<int64_t>& below, int64_t anybelow)
{
    if (c.first < 0 && c.second < 0) return anybelow;
    int64_t cost = 0;
    for (int32_t s : {c.first, c.second})
        if (s >= 0 && size_t(s) < below.size()) cost = std::max(cost, below[size_t(s)]);
    return cost;
}

void workout(const t1programs& programs, loadercosts& costs)
{
    // Each subroutine's calls, one after another.
    size_t nsubrs = programs.subrs.size();
    std::vector<callsite> sites;
    std::vector<size_t> first(nsubrs + 1);
    int seac[2];
    for (size_t s = 0; s < nsubrs; ++s) {
        first[s] = sites.size();
        scan(programs.subrs[s], sites, seac);
    }
    first[nsubrs] = sites.size();
    // Level by level from the deepest, which runs nothing.
    std::vector<int64_t> below(nsubrs, 0), level(nsubrs);
    int64_t anybelow = 0;
    for (int depth = maxnesting; depth >= 1; --depth) {
        int64_t any = 0;
        for (size_t s = 0; s < nsubrs; ++s) {
            int64_t cost = int64_t(programs.subrs[s].size());
            for (size_t k = first[s]; k < first[s + 1]; ++k)
                cost = plus(cost, callcost(sites[k], below, anybelow));
            level[s] = cost;
            any = std::max(any, cost);
        }
        below.swap(level);
        anybelow = any;
    }
    costs.subr = std::move(below);
    costs.anysubr = anybelow;

    size_t nglyphs = programs.glyphs.size();
    costs.glyph.assign(nglyphs, 0);
    costs.seac.assign(2 * nglyphs, -2);
    costs.anyglyph = 0;
    for (size_t g = 0; g < nglyphs; ++g) {
        sites.clear();
        scan(programs.glyphs[g], sites, seac);
        costs.seac[2 * g] = seac[0];
        costs.seac[2 * g + 1] = seac[1];
        int64_t cost = int64_t(programs.glyphs[g].size());
        for (const callsite& c : sites) cost = plus(cost, callcost(c, costs.subr, costs.anysubr));
        costs.glyph[g] = cost;
        costs.anyglyph = std::max(costs.anyglyph, cost);
    }
    costs.ready = true;
}

}  // namespace

int64_t loadercost(const subrtable& subrs, size_t gid, loadercosts& costs)
{
    if (!costs.ready) workout(*subrs.programs, costs);
    if (gid >= costs.glyph.size()) return 0;
    int64_t cost = costs.glyph[gid];
    // seac runs two glyphs by their StandardEncoding codes, each without a
    // seac of its own.
    for (int code : {costs.seac[2 * gid], costs.seac[2 * gid + 1]}) {
        if (code == -2) break;
        int part = code >= 0 && code < 256 ? subrs.standardglyph[code] : -1;
        cost = plus(cost, code < 0 ? costs.anyglyph : part >= 0 ? costs.glyph[size_t(part)] : 0);
    }
    return cost;
}
