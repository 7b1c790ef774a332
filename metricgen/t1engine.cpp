// SPDX-License-Identifier: GPL-2.0-or-later
// The Type 1 engine: the font list, loading and freeing fonts, writing
// their AFM files, and the log file. A font is read by the engine's own
// reader where it can, by FreeType where that declines.
#include "t1engine.h"

#include "afmtext.h"
#include "outfile.h"
#include "stdoutcheck.h"
#include "t1read.h"

#include FT_FONT_FORMATS_H
#include FT_MODULE_H

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A file's bytes, or the first of them. Not cleared when allocated: the
// reads fill them.
struct filebytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

struct fontrec {
    std::string filename;             // as registered
    filebytes data;                   // the whole file while loaded; the font is read from it
    std::unique_ptr<t1font> own;      // the font as the engine's reader read it, or null
    FT_Face face = nullptr;           // the font as FreeType read it, or null
};

static bool loaded(const fontrec& f) { return f.own || f.face; }

struct fontbase {
    FT_Library ftlib = nullptr;       // without the glyph name module: see t1initlib
    FT_Library fullib = nullptr;      // with it, opened for the first font that needs it
    outfile log;                      // "t1lib.log", put in place when the engine ends
    FILE* logfile = nullptr;          // its stream; null without T1_LOGFILE
    int flagword = 0;                 // set by t1setflags; no bit changes what the engine does
    std::vector<fontrec> fonts;       // indexed by font number
};

static int loglevel = T1_LOGDEBUG;    // lines above this level are not logged
static fontbase* base = nullptr;      // null outside t1initlib ... t1closelib

// One line of the log file, headed by its level.
static void logline(int level, const char* format, ...)
{
    if (!base || !base->logfile || level > loglevel) return;
    static const char levelmark[] = "?EWSD";
    std::fprintf(base->logfile, "(%c) ", levelmark[level]);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(base->logfile, format, ap);
    va_end(ap);
    std::fputc('\n', base->logfile);
}

static const char* fterrortext(FT_Error err)
{
    if (err == FT_Err_Out_Of_Memory) return "out of memory";
    const char* s = FT_Error_String(err);
    return s ? s : "FreeType error";
}

int t1setloglevel(int level)
{
    if (level >= T1_LOGERROR && level <= T1_LOGDEBUG) loglevel = level;
    logline(T1_LOGDEBUG, "t1setloglevel %d: %d", level, loglevel);
    return loglevel;
}

fontbase* t1initlib(int flags)
{
    if (base) return base;
#ifdef __GLIBC__
    // Every font takes and frees the same few large blocks (the file, the
    // parsed font). Kept in the heap instead of going back to the system
    // after each font, they need not be faulted in afresh for the next.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    fontbase* b = new fontbase;
    if (FT_Init_FreeType(&b->ftlib) != 0) {
        delete b;
        return nullptr;
    }
    // The glyph name module has FreeType build a Unicode map of every font
    // as it loads it, which no AFM file needs, at a tenth of the cost of
    // loading. Without it FreeType's glyph loader and character maps are
    // gone too; the few fonts that need them are opened a second time in a
    // library that has it.
    FT_Remove_Module(b->ftlib, FT_Get_Module(b->ftlib, "psnames"));
    // A log that was asked for and cannot be written is a failed start,
    // not a silent run without it.
    if ((flags & T1_LOGFILE) && !(b->logfile = outopen(b->log, "t1lib.log"))) {
        FT_Done_FreeType(b->ftlib);
        delete b;
        return nullptr;
    }
    base = b;
    logline(T1_LOGDEBUG, "t1initlib flags %d, log level %d: ok", flags, loglevel);
    return base;
}

// Opens a font file for reading: a file descriptor, or T1_NOFILE or
// T1_NOREAD. Only regular files are accepted, so that a directory or a
// pipe cannot block or feed endless bytes.
static int openfont(const std::string& name)
{
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? T1_NOFILE : T1_NOREAD;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return T1_NOREAD;
    }
    return fd;
}

// Reads up to `size` bytes (all of them when the file is shorter) straight
// into `buf`; false on a read error. Only a first, bounded share of the
// size is taken on trust: a file claiming to be huge grows the buffer as
// its bytes actually arrive.
static bool readupto(int fd, filebytes& buf, size_t size)
{
    constexpr size_t trusted = size_t(64) << 20;
    size_t room = std::min(size, trusted);
    buf.data = std::make_unique_for_overwrite<unsigned char[]>(room);
    buf.size = 0;
    while (buf.size < size) {
        if (buf.size == room) {
            room += std::min(size - room, room);
            auto bigger = std::make_unique_for_overwrite<unsigned char[]>(room);
            std::memcpy(bigger.get(), buf.data.get(), buf.size);
            buf.data = std::move(bigger);
        }
        ssize_t n = read(fd, buf.data.get() + buf.size, room - buf.size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        buf.size += size_t(n);
    }
    return true;
}

static std::string_view bytes(const fontrec& f)
{
    return {reinterpret_cast<const char*>(f.data.data.get()), f.data.size};
}

static bool startswith(const filebytes& b, size_t at, const char* s)
{
    size_t n = std::strlen(s);
    return b.size >= at + n && std::memcmp(b.data.get() + at, s, n) == 0;
}

// A PFA file starts with the Type 1 header comment; a PFB file with the
// marker 128, segment type 1 and a four-byte length, then that comment.
static bool istype1(const filebytes& head)
{
    size_t at = head.size >= 2 && head.data[0] == 128 && head.data[1] == 1 ? 6 : 0;
    return startswith(head, at, "%!PS-AdobeFont") || startswith(head, at, "%!FontType");
}

// Why a font file is refused: T1_NOFILE, T1_NOREAD or T1_NOTTYPE1.
static const char* refusal(int code)
{
    static const char* const why[] = {"no such file", "not a readable regular file",
                                      "not a Type 1 font"};
    return why[-code - 1];
}

int t1addfont(const char* filename)
{
    if (!base) return T1_NOREAD;
    int fd = openfont(filename);
    int result = fd;
    if (fd >= 0) {
        filebytes head;
        bool ok = readupto(fd, head, 32);
        close(fd);
        if (!ok) result = T1_NOREAD;
        else if (!istype1(head)) result = T1_NOTTYPE1;
        else {
            base->fonts.push_back(fontrec{filename, {}, nullptr, nullptr});
            result = int(base->fonts.size()) - 1;
        }
    }
    if (result < 0)
        logline(T1_LOGERROR, "t1addfont \"%s\": %d (%s)", filename, result, refusal(result));
    else
        logline(T1_LOGDEBUG, "t1addfont \"%s\": font %d", filename, result);
    return result;
}

int t1fontcount()
{
    int count = base ? int(base->fonts.size()) : -1;
    logline(T1_LOGDEBUG, "t1fontcount: %d", count);
    return count;
}

int t1setflags(int flags)
{
    if (!base) return 0;
    base->flagword |= flags;
    logline(T1_LOGDEBUG, "t1setflags %d: %d", flags, base->flagword);
    return base->flagword;
}

static fontrec* font(int id)
{
    if (!base || id < 0 || id >= int(base->fonts.size())) return nullptr;
    return &base->fonts[id];
}

const char* t1filename(int id)
{
    fontrec* f = font(id);
    logline(f ? T1_LOGDEBUG : T1_LOGERROR, "t1filename font %d: \"%s\"", id,
            f ? f->filename.c_str() : "");
    return f ? f->filename.c_str() : "";
}

// Reads the font's file and parses it, with the engine's reader unless
// `freetype` or the reader declines, else with FreeType: 0, a negative
// code of the file test, or FreeType's error code.
static int parsefont(fontrec& f, bool freetype)
{
    int fd = openfont(f.filename);
    if (fd < 0) return fd;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && readupto(fd, f.data, size_t(st.st_size));
    close(fd);
    if (!ok) return T1_NOREAD;
    if (!istype1(f.data)) return T1_NOTTYPE1;
    if (!freetype) {
        f.own = std::make_unique<t1font>();
        const char* why = t1read(bytes(f), *f.own);
        if (!why) return 0;
        f.own.reset();
        logline(T1_LOGDEBUG, "\"%s\" is left to FreeType: %s", f.filename.c_str(), why);
    }
    FT_Error err = FT_New_Memory_Face(base->ftlib, f.data.data.get(), FT_Long(f.data.size), 0,
                                      &f.face);
    if (err) {
        f.face = nullptr;
        return err;
    }
    // FreeType would as gladly open other formats named like a font file.
    const char* format = FT_Get_Font_Format(f.face);
    if (!format || std::strcmp(format, "Type 1") != 0) {
        FT_Done_Face(f.face);
        f.face = nullptr;
        return T1_NOTTYPE1;
    }
    return 0;
}

// parsefont, where running out of memory is this font's failure alone.
static int readfont(fontrec& f, bool freetype)
{
    try {
        return parsefont(f, freetype);
    } catch (const std::bad_alloc&) {
        // Every allocation comes before FreeType's face is made: there is
        // no face to free.
        f.own.reset();
        f.data = {};
        return FT_Err_Out_Of_Memory;
    }
}

int t1loadfont(int id)
{
    fontrec* f = font(id);
    int result = -1;
    if (f && loaded(*f)) result = 0;
    else if (f) {
        result = readfont(*f, false);
        if (result != 0) f->data = {};
    }
    if (result == 0)
        logline(T1_LOGDEBUG, "t1loadfont font %d \"%s\": 0", id, f->filename.c_str());
    else if (result > 0)
        logline(T1_LOGERROR, "t1loadfont font %d \"%s\": %d (%s)", id, f->filename.c_str(), result,
                fterrortext(result));
    else if (f)
        logline(T1_LOGERROR, "t1loadfont font %d \"%s\": %d (%s)", id, f->filename.c_str(), result,
                refusal(result));
    else
        logline(T1_LOGERROR, "t1loadfont font %d: %d (no such font)", id, result);
    return result;
}

// The AFM file's name: the font file's with its suffix replaced by ".afm"
// (added when the base name has none).
static std::string afmname(const std::string& fontname)
{
    size_t slash = fontname.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = fontname.rfind('.');
    // A leading dot names a hidden file; it is not a suffix.
    if (dot == std::string::npos || dot <= start) return fontname + ".afm";
    return fontname.substr(0, dot) + ".afm";
}

static bool samefile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return a == b || (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
                      sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
}

// Writes the AFM file; 0, or T1_NOCREATE or T1_NOWRITE with the system's
// error number in `err`. The text goes to a new file beside the AFM that
// replaces it only when complete: a damaged font or a full disk leaves an
// AFM file that was there as it was, and a link named like the AFM is
// replaced, never written through.
static int writefile(const std::string& name, const std::string& text, int& err)
{
    outfile out;
    FILE* fp = outopen(out, name);
    if (!fp) {
        err = errno;
        return T1_NOCREATE;
    }
    std::fflush(fp);   // the text goes out in one write, past the stream's buffer
    if (!writeall(fileno(fp), text.data(), text.size())) {
        err = errno;
        outdiscard(out);
        return T1_NOWRITE;
    }
    if (!outcommit(out)) {
        err = errno;
        return T1_NOWRITE;
    }
    err = 0;
    return 0;
}

// The font opened again in a FreeType library that has every module; null
// when that fails.
static FT_Face fullface(const fontrec& f)
{
    if (!base->fullib && FT_Init_FreeType(&base->fullib) != 0) {
        base->fullib = nullptr;
        return nullptr;
    }
    FT_Face face;
    if (FT_New_Memory_Face(base->fullib, f.data.data.get(), FT_Long(f.data.size), 0, &face) != 0)
        return nullptr;
    return face;
}

// The AFM text of a loaded font from a face opened with every FreeType
// module.
static int fullafm(const fontrec& f, workbudget& work, std::string& text)
{
    FT_Face full = fullface(f);
    if (!full) return T1_BADGLYPH;
    t1font font;
    int result = facefont(full, font);
    if (result == 0) result = afmtext(font, full, true, bytes(f), work, text);
    FT_Done_Face(full);
    return result;
}

// The AFM text of a loaded font: 0, T1_BADGLYPH, T1_NOMEMORY (FreeType's
// glyph loader out of memory) or AFM_TOOLONG. The work
// done before a font turns out to need a full face counts there too.
static int makeafm(const fontrec& f, std::string& text)
{
    workbudget work = workfor(f.data.size);
    int result;
    if (f.own) {
        result = afmtext(*f.own, nullptr, false, bytes(f), work, text);
    } else {
        t1font font;
        result = facefont(f.face, font);
        if (result == 0) result = afmtext(font, f.face, false, bytes(f), work, text);
    }
    return result == AFM_NEEDFULLFACE ? fullafm(f, work, text) : result;
}

int t1writeafm(int id)
{
    fontrec* f = font(id);
    if (!f || !loaded(*f)) {
        logline(T1_LOGERROR, "t1writeafm font %d: %d (font not loaded)", id, T1_NOTLOADED);
        return T1_NOTLOADED;
    }
    std::string name, text;
    int err = 0, result;
    try {
        name = afmname(f->filename);
        result = samefile(name, f->filename) ? T1_SAMEFILE : makeafm(*f, text);
        if (result == 0) result = writefile(name, text, err);
    } catch (const std::bad_alloc&) {
        result = T1_NOMEMORY;
    }
    // Glyph programs that would run too long count as damaged ones.
    bool toolong = result == AFM_TOOLONG;
    if (toolong) result = T1_BADGLYPH;
    static const char* const why[] = {"written", "font not loaded", "damaged glyph program",
                                      "would replace the font file", "cannot be created",
                                      "cannot be written", "out of memory"};
    logline(result ? T1_LOGERROR : T1_LOGDEBUG, "t1writeafm font %d \"%s\": %d (%s %s%s%s)", id,
            f->filename.c_str(), result, name.c_str(),
            toolong ? "glyph programs that would run too long" : why[result],
            err ? ": " : "", err ? std::strerror(err) : "");
    return result;
}

// Frees what a loaded font holds; it stays registered.
static void unload(fontrec& f)
{
    if (f.face) FT_Done_Face(f.face);
    f.face = nullptr;
    f.own.reset();
    f.data = {};
}

int t1removefont(int id)
{
    fontrec* f = font(id);
    int result = f && loaded(*f) ? 0 : -1;
    if (result == 0) unload(*f);
    logline(result ? T1_LOGERROR : T1_LOGDEBUG, "t1removefont font %d: %d", id, result);
    return result;
}

int t1closelib()
{
    if (!base) return 0;
    logline(T1_LOGDEBUG, "t1closelib: 0");
    for (fontrec& f : base->fonts) unload(f);
    FT_Done_FreeType(base->ftlib);
    if (base->fullib) FT_Done_FreeType(base->fullib);
    int result = 0;
    if (base->logfile && !outcommit(base->log)) result = T1_NOWRITE;
    int err = errno;
    delete base;
    base = nullptr;
    errno = err;
    return result;
}

t1outcome t1afmtext(const char* filename, bool freetype)
{
    t1outcome out;
    if (!base) return out;
    fontrec f{filename, {}, nullptr, nullptr};
    out.load = readfont(f, freetype);
    out.ownread = f.own != nullptr;
    if (out.load == 0) {
        try {
            out.afm = makeafm(f, out.text);
            if (out.afm == AFM_TOOLONG) out.afm = T1_BADGLYPH;
        } catch (const std::bad_alloc&) {
            out.afm = T1_NOMEMORY;
        }
    }
    unload(f);
    return out;
}
