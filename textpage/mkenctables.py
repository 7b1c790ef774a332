#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes textpage/enctables.cpp: the characters of the font encodings that
textpage knows, read from the encoding files (.enc) that Debian's lmodern
and tex-gyre packages install, each glyph name mapped to Unicode through
the Adobe Glyph List of python3-fonttools (fontTools.agl). Also the tables
of Unicode itself that the UTF-8 output needs: wide characters, combining
marks and the compositions of Latin letters with accents.

    /usr/bin/python3 textpage/mkenctables.py > textpage/enctables.cpp

Glyph names the list lacks are taken from the small table below and
reported on standard error, as are names left without any value."""
import os
import re
import sys
import unicodedata

from fontTools import agl

ENCDIRS = ["/usr/share/texmf/fonts/enc/dvips/lm", "/usr/share/texmf/fonts/enc/dvips/tex-gyre"]

# Encoding name in textpage, then the files that may hold it (the first found).
ENCODINGS = [
    ("OT1", ["lm-rm.enc", "q-rm.enc"]),
    ("OT1TT", ["lm-rmtt.enc"]),
    ("T1", ["lm-ec.enc", "q-ec.enc"]),
    ("TS1", ["lm-ts1.enc", "q-ts1.enc"]),
    ("OML", ["lm-mathit.enc"]),
    ("OMS", ["lm-mathsy.enc"]),
    ("OMX", ["lm-mathex.enc"]),
    ("QX", ["lm-qx.enc", "q-qx.enc"]),
    ("CS", ["lm-cs.enc", "q-cs.enc"]),
    ("L7X", ["lm-l7x.enc", "q-l7x.enc"]),
    ("T5", ["lm-t5.enc", "q-t5.enc"]),
    ("TEXNANSI", ["lm-texnansi.enc", "q-texnansi.enc"]),
]

# Ligatures print their letters, not the presentation forms of Unicode.
LIGATURES = {"ff": "ff", "fi": "fi", "fl": "fl", "ffi": "ffi", "ffl": "ffl", "IJ": "IJ", "ij": "ij"}

# Names the glyph list lacks, or maps into the private use area. An empty
# text prints nothing (marks of zero width).
OWN = {
    "Germandbls": "SS", "Ifractur": "\u2111", "Orogate": "\u2127", "Rfractur": "\u211c",
    "angbracketleft": "\u27e8", "angbracketright": "\u27e9", "anglearc": "\u2322",
    "arrowbothv": "\u2195", "arrowbt": "\u2193", "arrowdblbothv": "\u21d5", "arrowdblbt": "\u21d3",
    "arrowdbltp": "\u21d1", "arrowhookleft": "\u21a9", "arrowhookright": "\u21aa",
    "arrowleftbothalf": "\u21bd", "arrowlefttophalf": "\u21bc", "arrownortheast": "\u2197",
    "arrownorthwest": "\u2196", "arrowrightbothalf": "\u21c1", "arrowrighttophalf": "\u21c0",
    "arrowsoutheast": "\u2198", "arrowsouthwest": "\u2199", "arrowtp": "\u2191",
    "arrowvertex": "\u23d0", "arrowvertexdbl": "\u2016", "baht": "\u0e3f", "bardbl": "\u2016",
    "bigcircle": "\u25ef", "blanksymbol": "\u2422", "born": "\u2605", "braceex": "\u23aa",
    "bracehtipdownleft": "\u23de", "bracehtipdownright": "\u23de", "bracehtipupleft": "\u23df",
    "bracehtipupright": "\u23df", "bracketleftex": "\u23a2", "bracketrightex": "\u23a5",
    "ceilingleft": "\u2308", "ceilingright": "\u2309", "circlecopyrt": "\u25ef",
    "circledivide": "\u2298", "circledot": "\u2299", "circleminus": "\u2296",
    "contintegral": "\u222e", "coproduct": "\u2210", "copyleft": "\U0001f12f", "cwm": "",
    "cwmascender": "", "cwmcapital": "", "dblbracketleft": "\u27e6", "dblbracketright": "\u27e7",
    "dblgrave": "\u02f5", "diameter": "\u2300", "diamondmath": "\u22c4", "died": "\u271d",
    "discount": "\u2052", "divorced": "\u26ae", "dotbelow": "\u0323", "dotlessj": "\u0237",
    "epsilon1": "\u03f5", "equivasymptotic": "\u224d", "flat": "\u266d", "floorleft": "\u230a",
    "floorright": "\u230b", "follows": "\u227b", "followsequal": "\u2ab0", "gnaborretni": "\u2e18",
    "greatermuch": "\u226b", "greaterorequalslant": "\u2a7e", "guarani": "\u20b2", "hat": "\u0302",
    "hatwide": "\u0302", "hookabove": "\u0309", "hyphendbl": "\u2e40", "interrobang": "\u203d",
    "intersectionsq": "\u2293", "latticetop": "\u22a4", "leaf": "\u2766", "lessmuch": "\u226a",
    "lessorequalslant": "\u2a7d", "lscript": "\u2113", "mapsto": "\u21a6", "married": "\u26ad",
    "mho": "\u2127", "naira": "\u20a6", "natural": "\u266e", "negationslash": "\u0338",
    "ohm": "\u2126", "orogate": "\u2127", "owner": "\u220b", "parenleftex": "\u239c",
    "parenrightex": "\u239f", "permyriad": "\u2031", "perthousandzero": "0", "peso": "\u20b1",
    "pi1": "\u03d6", "precedesequal": "\u2aaf", "prime": "\u2032", "published": "\u2117",
    "quillbracketleft": "\u2045", "quillbracketright": "\u2046", "radicalbt": "\u23b7",
    "radicaltp": "\u23b7", "radicalvertex": "\u23b7", "recipe": "\u211e", "rho1": "\u03f1",
    "servicemark": "\u2120", "sharp": "\u266f", "similarequal": "\u2243", "slurabove": "\u2322",
    "slurbelow": "\u2323", "star": "\u22c6", "subsetsqequal": "\u2291", "supersetsqequal": "\u2292",
    "suppress": "", "threequartersemdash": "\u2014", "tie": "\u2040", "tieaccentcapital": "\u0361",
    "tieaccentlowercase": "\u0361", "tildelow": "\u02f7", "tildewide": "\u0303",
    "triangle": "\u25b3", "triangleinv": "\u25bd", "triangleleft": "\u25c3",
    "triangleright": "\u25b9", "turnstileleft": "\u22a2", "turnstileright": "\u22a3",
    "twelveudash": "\u2013", "unionmulti": "\u228e", "unionsq": "\u2294", "vector": "\u20d7",
    "vextenddouble": "\u2225", "vextendsingle": "\u2223", "wreathproduct": "\u2240",
}

# Suffixes of the sizes and pieces of the math extension font, and of
# variants of a glyph, passed over to find the glyph's own name.
SIZESUFFIX = re.compile(r"(?:bigg|Bigg|big|Big|text|display|tp|bt|mid|ex|wider|widest|wide)$")

# The accents that TeX builds over letters, as combining marks.
ACCENTS = {
    "grave": 0x300, "acute": 0x301, "circumflex": 0x302, "tilde": 0x303, "macron": 0x304,
    "breve": 0x306, "dotaccent": 0x307, "dieresis": 0x308, "ring": 0x30A,
    "hungarumlaut": 0x30B, "caron": 0x30C, "cedilla": 0x327, "ogonek": 0x328,
    "dotbelow": 0x323, "hookabove": 0x309,
}

# Default (ASCII) output of letters and signs with no ASCII form of their
# own and none in TeX's text layout.
ASCII = {
    "\u0142": "l", "\u0141": "L", "\u00fe": "th", "\u00de": "Th", "\u00f0": "d", "\u00d0": "D",
    "\u0111": "d", "\u0110": "D", "\u014b": "n", "\u014a": "N", "\u00ab": "<<", "\u00bb": ">>",
    "\u2039": "<", "\u203a": ">", "\u201e": "\"", "\u201a": ",", "\u00df": "ss", "\u00e6": "ae",
    "\u00c6": "AE", "\u0153": "oe", "\u0152": "OE", "\u00f8": "o", "\u00d8": "O", "\u0131": "i",
    "\u0237": "j", "\u2013": "-", "\u2014": "_", "\u201c": "\"", "\u201d": "\"", "\u2018": "`",
    "\u2019": "'", "\u2423": " ", "\u00a1": "!", "\u00bf": "?",
    "\u2044": "/", "\u2212": "-", "\u00b1": "+-", "\u00a9": "(C)", "\u00ae": "(R)", "\u2022": "o",
    "\u00b7": ".", "\u00d7": "x", "\u2217": "*", "\u2329": "<", "\u232a": ">", "\u20ac": "EUR",
}

reported = set()
used = set()


def report(message):
    if message not in reported:
        reported.add(message)
        print("mkenctables: " + message, file=sys.stderr)


def readenc(files):
    for d in ENCDIRS:
        for f in files:
            path = os.path.join(d, f)
            if os.path.exists(path):
                text = re.sub(r"%[^\n]*", "", open(path, encoding="latin-1").read())
                body = text[text.index("[") + 1:text.index("]")]
                names = [n[1:] for n in body.split()]
                if len(names) != 256:
                    sys.exit(f"mkenctables: {path} holds {len(names)} names, not 256")
                return path, names
    sys.exit("mkenctables: none of " + ", ".join(files) + " found (install lmodern and tex-gyre)")


def private(s):
    return any(0xE000 <= ord(c) <= 0xF8FF for c in s)


def unicodeof(name):
    """The text of a glyph name, or None when it has none."""
    if name == ".notdef":
        return None
    base = name.split(".")[0]
    if base in LIGATURES:
        return LIGATURES[base]
    if base.endswith("oldstyle"):
        base = base[:-len("oldstyle")]
    for candidate in (base, SIZESUFFIX.sub("", base)):
        s = agl.toUnicode(candidate)
        if s and not private(s):
            return unicodedata.normalize("NFC", s)   # the Ohm sign is Omega
        if candidate in OWN:
            report(f"own value for {candidate}")
            used.add(candidate)
            return OWN[candidate]
    report(f"no value for {name}")
    return None


def asciiof(s):
    """The default output of a text, or None when it has none."""
    out = ""
    for c in s:
        if c in ASCII:
            out += ASCII[c]
        elif 32 <= ord(c) < 127:
            out += c
        else:
            base = "".join(d for d in unicodedata.normalize("NFKD", c) if not unicodedata.combining(d))
            if base.strip() == "" and base != c:
                continue   # a spacing accent, which TeX's text layout prints as nothing
            if not base or not all(32 <= ord(d) < 127 for d in base):
                return None
            out += base
    return out


def ranges(test):
    """The code point ranges for which test holds, as (first, last) pairs."""
    out, start = [], None
    for cp in range(0x110000 + 1):
        ok = cp < 0x110000 and test(chr(cp))
        if ok and start is None:
            start = cp
        elif not ok and start is not None:
            out.append((start, cp - 1))
            start = None
    return out


def cstring(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    pool, poolindex = [], {}

    def intern(s):
        key = tuple(ord(c) for c in s)
        if key not in poolindex:
            poolindex[key] = len(pool)
            pool.extend(key)
        return poolindex[key]

    out = []
    w = out.append
    w("// SPDX-License-Identifier: GPL-2.0-or-later")
    w("// Generated by textpage/mkenctables.py from the encoding files of Debian's")
    w("// lmodern and tex-gyre packages and the glyph list of python3-fonttools.")
    w("// Do not edit; regenerate with")
    w("//   /usr/bin/python3 textpage/mkenctables.py > textpage/enctables.cpp")
    w(f"// Unicode data: Python's unicodedata {unicodedata.unidata_version}.")
    w('#include "encodings.h"')
    w("")
    tables, names = [], {}
    for enc, files in ENCODINGS:
        path, glyphs = readenc(files)
        names[enc] = glyphs
        entries = []
        for code, g in enumerate(glyphs):
            # TeX's text layout has 128 codes; Latin Modern's fill the rest
            # with glyphs that other fonts of the layout do not have.
            s = unicodeof(g) if code < 128 or not enc.startswith("OT1") else None
            accent = ACCENTS.get(g.split(".")[0], 0)
            if s is None:
                entries.append((intern("\ufffd"), 1, 0))
            else:
                entries.append((intern(s), len(s), accent))
        tables.append((enc, os.path.basename(path), entries))
    ot1 = names["OT1"]
    w("const char32_t encpool[] = {")
    for i in range(0, len(pool), 12):
        w("    " + ", ".join(f"0x{c:x}" for c in pool[i:i + 12]) + ",")
    w("};")
    w("")
    w("const encodingtable enctables[NENCODINGS] = {")
    for enc, fname, entries in tables:
        w(f'    {{"{enc}", "{fname}", {{')
        for i in range(0, 256, 8):
            w("        " + " ".join(f"{{{a}, {n}, 0x{acc:x}}}," for a, n, acc in entries[i:i + 8]))
        w("    }},")
    w("};")
    w("")
    # Default output of the encodings that change it: a glyph that TeX's
    # text layout has prints as that layout's code prints; any other as
    # the ASCII form of its Unicode text.
    for enc in ("T1", "TS1"):
        w(f"const asciichar ascii{enc}[256] = {{")
        for code, g in enumerate(names[enc]):
            base = g.split(".")[0]
            if base in ot1[:128] and base not in ("suppress", "exclamdown", "questiondown"):
                w(f"    {{{ot1[:128].index(base)}, nullptr}},")
                continue
            s = unicodeof(g)
            a = asciiof(s) if s is not None else None
            if a is not None and len(a) > 7:
                sys.exit(f"mkenctables: {g} prints as {a!r}, longer than textpage keeps (7)")
            w(f"    {{-1, {cstring(a) if a is not None else 'nullptr'}}},")
        w("};")
        w("")
    # Compositions of Latin letters with the accents above.
    pairs = []
    for base in [chr(c) for c in range(0x41, 0x5b)] + [chr(c) for c in range(0x61, 0x7b)] + \
            [chr(c) for c in range(0xc0, 0x250) if unicodedata.category(chr(c)).startswith("L")]:
        for mark in sorted(ACCENTS.values()):
            nfc = unicodedata.normalize("NFC", base + chr(mark))
            if len(nfc) == 1:
                pairs.append((ord(base), mark, ord(nfc)))
    pairs.sort()
    w("const composition compositions[] = {")
    for i in range(0, len(pairs), 4):
        w("    " + " ".join(f"{{0x{b:x}, 0x{m:x}, 0x{c:x}}}," for b, m, c in pairs[i:i + 4]))
    w("};")
    w(f"const size_t ncompositions = {len(pairs)};")
    w("")
    wide = ranges(lambda c: unicodedata.east_asian_width(c) in "WF")
    comb = ranges(lambda c: unicodedata.category(c) in ("Mn", "Me"))
    for name, rs in (("wideranges", wide), ("combiningranges", comb)):
        w(f"const coderange {name}[] = {{")
        for i in range(0, len(rs), 4):
            w("    " + " ".join(f"{{0x{a:x}, 0x{b:x}}}," for a, b in rs[i:i + 4]))
        w("};")
        w(f"const size_t n{name} = {len(rs)};")
        w("")
    sys.stdout.write("\n".join(out))
    for name in sorted(set(OWN) - used):
        report(f"own table entry {name} not needed")


main()
