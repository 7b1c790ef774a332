#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes textpage/enctables.cpp: the characters of the font encodings that
textpage knows. Most are read from the encoding files (.enc) that Debian's
lmodern and tex-gyre packages install, each glyph name mapped to Unicode
through the Adobe Glyph List of python3-fonttools (fontTools.agl). The
Cyrillic ones come from LaTeX's own sources in ../shared/encodings: the
slot of each text command (cyoutenc.dtx) with the Unicode character of the
command (utf8ienc.dtx); the AMS symbol fonts from amssymb.sty with
unicode-math-table.tex. Also the tables of Unicode itself that the UTF-8
output needs: wide characters, combining marks, the compositions of Latin
letters with accents, and the default output of Unicode fonts.

    /usr/bin/python3 textpage/mkenctables.py > textpage/enctables.cpp

Glyph names the list lacks are taken from the small table below and
reported on standard error, as are names left without any value."""
import os
import re
import sys
import unicodedata

from fontTools import agl

ENCDIRS = ["/usr/share/texmf/fonts/enc/dvips/lm", "/usr/share/texmf/fonts/enc/dvips/tex-gyre"]
# LaTeX's sources, beside the project's folder.
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "encodings")

# Encoding name in textpage, then the files that may hold it (the first found),
# or where else its slots come from: ("latex", ENCODING) for LaTeX's Cyrillic
# encodings, ("ams", FONT) for the AMS symbol fonts.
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
    ("X2", ("latex", "X2")),
    ("T2A", ("latex", "T2A")),
    ("T2B", ("latex", "T2B")),
    ("T2C", ("latex", "T2C")),
    ("CSCM", ["lm-rep-csrm.enc"]),
    ("CSTT", ["lm-rep-cstt.enc"]),
    ("OT4", ["lm-rep-plrm.enc"]),
    ("OT4TT", ["lm-rep-pltt.enc"]),
    ("MSAM", ("ams", "AMSa")),
    ("MSBM", ("ams", "AMSb")),
]

# Encodings whose default output is TeX's text layout (or its symbol-font
# table) as it stands; every other gets a table of its own.
LAYOUTASIS = ("OT1", "OT1TT", "OML", "OMS", "OMX", "MSAM", "MSBM")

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


def guardholds(expr, options):
    """Whether a docstrip guard (names joined by | or , for or, & for and,
    ! for not, parentheses) holds when just `options` are set."""
    tokens = re.findall(r"[A-Za-z0-9]+|[|,&!()]", expr)
    py = {"|": " or ", ",": " or ", "&": " and ", "!": " not ", "(": "(", ")": ")"}
    return eval("".join(py.get(t, str(t in options)) for t in tokens))


def docstrip(path, options):
    """The code lines of a .dtx file that docstrip writes for `options`."""
    keep, out = [], []
    for line in open(os.path.join(SOURCES, path), encoding="utf-8"):
        line = line.rstrip("\n")
        m = re.match(r"%<([*/])([^>]*)>", line)
        if m and m.group(1) == "*":
            keep.append(guardholds(m.group(2), options))
        elif m:
            keep.pop()
        elif line.startswith("%<"):
            m = re.match(r"%<([^>]*)>(.*)", line)
            if all(keep) and guardholds(m.group(1), options):
                out.append(m.group(2))
        elif not line.startswith("%") and all(keep):
            out.append(line)
    return out


# LaTeX's accent commands: the glyph list's name of the accent's spacing
# form (or its text), and the combining mark it stands for.
LATEXACCENTS = {
    "`": ("grave", 0x300), "'": ("acute", 0x301), "^": ("circumflex", 0x302),
    "~": ("tilde", 0x303), '"': ("dieresis", 0x308), "H": ("hungarumlaut", 0x30B),
    "r": ("ring", 0x30A), "v": ("caron", 0x30C), "u": ("breve", 0x306), "=": ("macron", 0x304),
    ".": ("dotaccent", 0x307), "c": ("cedilla", 0x327), "k": ("ogonek", 0x328),
    "f": ("\u0311", 0x311),   # Cyrillic flex: an inverted breve
    "C": ("dblgrave", 0x30F),  # the `Cyrillic umlaut'
    "U": ("breve", 0x306),     # the Cyrillic breve
}

# Slots that LaTeX's sources leave out: in X2, 25 to 27 hold modifiers
# that build letters and have no text of their own.
NOTEXT = {"X2": (25, 26, 27)}


def latexunicode():
    """The Unicode text of each LaTeX command, per encoding (lower-case
    names of utf8ienc.dtx's guards; "all" for its general table)."""
    table = {}
    block = []
    for line in open(os.path.join(SOURCES, "utf8ienc.dtx"), encoding="utf-8"):
        line = line.rstrip("\n")
        m = re.match(r"%<([*/])([^>]*)>", line)
        if m:
            if m.group(1) == "*":
                block.append(m.group(2))
            else:
                block.pop()
            continue
        guard = block[-1] if block else None
        m = re.match(r"%<([^>]*)>(.*)", line)
        if m:
            guard, line = m.group(1), m.group(2)
        elif line.startswith("%"):
            continue
        d = re.match(r"\\DeclareUnicodeCharacter\{([0-9A-Fa-f]+)\}\{(.*)\}\s*(%.*)?$", line)
        if not d or guard is None:
            continue
        value = d.group(2).replace("\\@tabacckludge", "\\").replace(" ", "")
        for enc in re.split(r"[,|]", guard):
            table.setdefault(enc.strip(), {}).setdefault(value, chr(int(d.group(1), 16)))
    return table


def latexslots(enc, unicode):
    """The glyphs of LaTeX's Cyrillic encoding `enc`: 256 texts (None: no
    value) and the accent marks of accent slots."""
    lines = docstrip("cyoutenc.dtx", {enc})
    own, general = unicode.get(enc.lower(), {}), unicode.get("all", {})
    texts, accents = [None] * 256, [0] * 256

    def textof(command):
        for t in (own, general):
            if command in t:
                return t[command]
        return None

    names = [None] * 256   # the commands of each slot, for the report
    for line in lines:
        for kind, args in re.findall(r"\\DeclareText(Symbol|Accent|Composite)((?:\{[^{}]*\})+)", line):
            a = re.findall(r"\{([^{}]*)\}", args)
            slot = a[-1]
            if not slot.isdigit():
                continue   # a composite that names another slot (`\i)
            slot = int(slot)
            # T2A, T2B and T2C keep the Latin letters where X2 has Cyrillic ones.
            if enc != "X2" and slot < 128 and chr(slot).isalpha():
                continue
            if kind == "Accent":
                name, mark = LATEXACCENTS[a[0][1:]]
                texts[slot] = unicodeof(name) if len(name) > 1 else name
                accents[slot] = mark
            elif texts[slot] is None and kind == "Symbol":
                texts[slot] = textof(a[0])
            elif texts[slot] is None:
                base = textof(a[2])
                texts[slot] = textof(a[0] + a[2]) or (base and unicodedata.normalize(
                    "NFC", base + chr(LATEXACCENTS[a[0][1:]][1])))
            names[slot] = names[slot] or (a[0] if kind != "Composite" else a[0] + a[2])
    # Below 128 the slots LaTeX's sources leave out hold what T1 holds
    # there: ASCII, the ligatures, the marks of compound words. So do the
    # ASCII signs they name (utf8ienc.dtx gives ASCII no Unicode value).
    _, t1 = readenc(dict(ENCODINGS)["T1"])
    for slot in range(256):
        t1text = unicodeof(t1[slot]) if slot < 128 else None
        if slot in NOTEXT.get(enc, ()):
            texts[slot] = ""
        elif texts[slot] is not None:
            pass
        elif slot < 128 and (not names[slot] or (len(t1text) == 1 and t1text.isascii() and not t1text.isalpha())):
            texts[slot] = t1text
            accents[slot] = ACCENTS.get(t1[slot].split(".")[0], 0)
        elif names[slot]:
            report(f"{enc} {slot}: no Unicode character for {names[slot]}")
    return texts, accents


# AMS symbols that unicode-math names otherwise, and their characters.
AMSOWN = {
    "square": "\u25a1", "blacksquare": "\u25a0", "lozenge": "\u25ca", "blacklozenge": "\u29eb",
    "circlearrowright": "\u21bb", "circlearrowleft": "\u21ba", "centerdot": "\u22c5",
    "doteqdot": "\u2251", "varpropto": "\u221d", "smallsmile": "\u2323", "smallfrown": "\u2322",
    "circledS": "\u24c8", "eth": "\u00f0", "digamma": "\u03dd", "varkappa": "\u03f0",
    "backepsilon": "\u03f6", "smallsetminus": "\u2216", "thicksim": "\u223c",
    "thickapprox": "\u2248", "shortmid": "\u2223", "shortparallel": "\u2225",
    "nshortmid": "\u2224", "nshortparallel": "\u2226", "ntriangleleft": "\u22ea",
    "ntriangleright": "\u22eb", "varsubsetneq": "\u228a", "varsupsetneq": "\u228b",
    "varsubsetneqq": "\u2acb", "varsupsetneqq": "\u2acc", "lvertneqq": "\u2268",
    "gvertneqq": "\u2269", "npreceq": "\u22e0", "nsucceq": "\u22e1", "hbar": "\u210f",
}

# amsfonts.sty, which amssymb.sty loads, declares a few symbols more; their
# slots, as a LaTeX document that prints each symbol beside its name shows.
# Its dashed arrows are a dash (an empty text: it prints nothing) set twice
# and an arrowhead, the dashed arrow of Unicode.
AMSFONTS = {
    "AMSa": {0x0A: "\\rightleftharpoons", 0x5C: "\\angle", 0x70: "\\ulcorner", 0x71: "\\urcorner",
             0x78: "\\llcorner", 0x79: "\\lrcorner", 0x39: "", 0x4B: "\\rightdasharrow",
             0x4C: "\\leftdasharrow"},
    "AMSb": {0x7E: "\\hbar"},
}


def amsslots(font):
    """The glyphs of an AMS symbol font ("AMSa" or "AMSb"), as latexslots."""
    math = {}
    for line in open(os.path.join(SOURCES, "unicode-math-table.tex"), encoding="utf-8"):
        m = re.match(r'\\UnicodeMathSymbol\{"([0-9A-Fa-f]+)\}\{(\\[A-Za-z]+)\s*\}', line)
        if m:
            math.setdefault(m.group(2), chr(int(m.group(1), 16)))
    texts = [None] * 256
    declared = []
    for line in open(os.path.join(SOURCES, "amssymb.sty"), encoding="utf-8"):
        m = re.match(r'\\DeclareMathSymbol\{(\\[A-Za-z]+)\}\s*\{[^}]*\}\{(AMS[ab])\}\{"([0-9A-Fa-f]+)\}', line)
        if m and m.group(2) == font:
            declared.append((int(m.group(3), 16), m.group(1)))
    for slot, command in declared + sorted(AMSFONTS[font].items()):
        if command == "":
            texts[slot] = ""
        elif command in math:
            texts[slot] = texts[slot] or math[command]
        elif command[1:] in AMSOWN:
            report(f"own value for {command}")
            texts[slot] = texts[slot] or AMSOWN[command[1:]]
        else:
            report(f"{font} {slot}: no Unicode character for {command}")
    if font == "AMSb":
        # \mathbb's double-struck capitals, those of letterlike symbols apart.
        letterlike = {"C": 0x2102, "H": 0x210D, "N": 0x2115, "P": 0x2119, "Q": 0x211A, "R": 0x211D, "Z": 0x2124}
        for i in range(26):
            letter = chr(0x41 + i)
            texts[0x41 + i] = chr(letterlike.get(letter, 0x1D538 + i))
    return texts, [0] * 256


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


# The code points of Unicode fonts whose default output is other than "#".
UNICODEFOLDS = [(0xA0, 0x24F), (0x1E00, 0x1EFF), (0x2000, 0x206F), (0x20AC, 0x20AC), (0xFB00, 0xFB06)]


def defaultof(t, ot1, where):
    """The default output of a glyph's text, as an asciichar's two fields:
    the code of TeX's text layout that has the glyph, else its ASCII form."""
    if t in ot1:
        return ot1[t], "nullptr"
    a = asciiof(t) if t is not None else None
    if a is not None and len(a) > 7:
        sys.exit(f"mkenctables: {where} prints as {a!r}, longer than textpage keeps (7)")
    return -1, cstring(a) if a is not None else "nullptr"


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
    w("// lmodern and tex-gyre packages, the glyph list of python3-fonttools, and")
    w("// LaTeX's cyoutenc.dtx, utf8ienc.dtx, amssymb.sty, unicode-math-table.tex.")
    w("// Do not edit; regenerate with")
    w("//   /usr/bin/python3 textpage/mkenctables.py > textpage/enctables.cpp")
    w(f"// Unicode data: Python's unicodedata {unicodedata.unidata_version}.")
    w('#include "encodings.h"')
    w("")
    tables, texts = [], {}
    if not os.path.isdir(SOURCES):
        sys.exit(f"mkenctables: LaTeX's encoding sources are not in {os.path.normpath(SOURCES)}")
    latex = latexunicode()
    for enc, source in ENCODINGS:
        if isinstance(source, tuple):
            kind, which = source
            glyphtexts, accents = latexslots(which, latex) if kind == "latex" else amsslots(which)
            fname = "cyoutenc.dtx" if kind == "latex" else "amssymb.sty"
        else:
            path, glyphs = readenc(source)
            fname = os.path.basename(path)
            # TeX's text layout has 128 codes; Latin Modern's fill the rest
            # with glyphs that other fonts of the layout do not have.
            glyphtexts = [unicodeof(g) if code < 128 or not enc.startswith("OT1") else None
                          for code, g in enumerate(glyphs)]
            accents = [ACCENTS.get(g.split(".")[0], 0) for g in glyphs]
        entries = []
        for code, t in enumerate(glyphtexts):
            if t is not None and len(t) == 1 and unicodedata.category(t) == "Cf":
                t = ""   # a format character, such as the mark between the parts of a word
            if t is None:
                entries.append((intern("\ufffd"), 1, 0))
            else:
                entries.append((intern(t), len(t), accents[code]))
        texts[enc] = glyphtexts
        tables.append((enc, fname, entries))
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
    ot1 = {}
    for code, t in enumerate(texts["OT1"][:128]):
        if t and t not in ("\u00a1", "\u00bf"):   # ¡ and ¿ stand at < and > there
            ot1.setdefault(t, code)
    for enc, _ in ENCODINGS:
        if enc in LAYOUTASIS:
            continue
        w(f"static const asciichar ascii{enc}[256] = {{")
        items = [defaultof(t, ot1, f"{enc} {code}") for code, t in enumerate(texts[enc])]
        for i in range(0, 256, 8):
            w("    " + " ".join(f"{{{o}, {a}}}," for o, a in items[i:i + 8]))
        w("};")
        w("")
    w("const asciichar* const asciitables[NENCODINGS] = {")
    w("    " + ", ".join("nullptr" if enc in LAYOUTASIS else f"ascii{enc}" for enc, _ in ENCODINGS) + ",")
    w("};")
    w("")
    # The default output of the characters of Unicode fonts beyond ASCII:
    # Latin letters, punctuation, the ligatures of U+FB00 on.
    folds = []
    for first, last in UNICODEFOLDS:
        for cp in range(first, last + 1):
            o, a = defaultof(chr(cp), ot1, f"U+{cp:04X}")
            if o != -1 or a != "nullptr":
                folds.append((cp, o, a))
    w("const unicodeascii unicodefolds[] = {")
    for i in range(0, len(folds), 6):
        w("    " + " ".join(f"{{0x{c:x}, {{{o}, {a}}}}}," for c, o, a in folds[i:i + 6]))
    w("};")
    w(f"const size_t nunicodefolds = {len(folds)};")
    w("")
    # Compositions of Latin and Cyrillic letters with the accents above.
    pairs = []
    for base in [chr(c) for c in range(0x41, 0x5b)] + [chr(c) for c in range(0x61, 0x7b)] + \
            [chr(c) for c in list(range(0xc0, 0x250)) + list(range(0x400, 0x530))
             if unicodedata.category(chr(c)).startswith("L")]:
        for mark in sorted(set(ACCENTS.values()) | {m for _, m in LATEXACCENTS.values()}):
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
