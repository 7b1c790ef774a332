// SPDX-License-Identifier: GPL-2.0-or-later
// The Type 1 engine: a font list, font loading and AFM writing, built on
// FreeType and a reader of its own. The program sees only the first ten
// calls.
#pragma once

#include <string>

// Bits of the initialisation flag word.
constexpr int T1_LOGFILE = 1;     // write the log file "t1lib.log" in the current directory
constexpr int T1_NOFONTDB = 2;    // accepted: there is no font database to read
constexpr int T1_NOCONFIG = 4;    // accepted: there is no configuration file to read

// Log levels: a log line is written when its level is at most the one set.
constexpr int T1_LOGERROR = 1;
constexpr int T1_LOGWARNING = 2;
constexpr int T1_LOGSTATISTIC = 3;
constexpr int T1_LOGDEBUG = 4;

// Codes of a refused font file (t1addfont).
constexpr int T1_NOFILE = -1;     // no such file
constexpr int T1_NOREAD = -2;     // not a regular file, or it cannot be read
constexpr int T1_NOTTYPE1 = -3;   // neither a PFA nor a PFB font

// Codes of t1writeafm besides 0.
constexpr int T1_NOTLOADED = 1;   // no such font number, or the font is not loaded
constexpr int T1_BADGLYPH = 2;    // a glyph program of the font cannot be read
constexpr int T1_SAMEFILE = 3;    // the AFM file would replace the font file itself
constexpr int T1_NOCREATE = 4;    // the AFM file cannot be created
constexpr int T1_NOWRITE = 5;     // the AFM file cannot be written completely
constexpr int T1_NOMEMORY = 6;    // the font's metrics do not fit in the memory there is

struct fontbase;

// Sets the log level (1 to 4); returns the level now in force.
int t1setloglevel(int level);
// Starts the engine with an empty font list; null when that fails.
fontbase* t1initlib(int flags);
// Registers a font file under the next font number (from 0) and returns
// that number, or a negative code when the file is refused.
int t1addfont(const char* filename);
// Number of registered fonts (removed ones included); -1 before t1initlib.
int t1fontcount();
// Sets the engine's flag word; returns the new flag word.
int t1setflags(int flags);
// File name of a font as it was registered; "" for an unknown number.
const char* t1filename(int id);
// Reads and parses the font; 0 when it is loaded (or already was), -1 for
// an unknown number, a t1addfont code when the file has changed since, or
// FreeType's error code (its out-of-memory code also when the engine's
// own reader runs out of memory).
int t1loadfont(int id);
// Writes the AFM file of a loaded font beside the font file; 0 when written.
int t1writeafm(int id);
// Frees a loaded font; it stays registered under its number. 0 when done.
int t1removefont(int id);
// Frees every font and ends the engine; 0, or T1_NOWRITE with errno set
// when the log file could not be written whole (a log file there before
// then stays as it was).
int t1closelib();

// What t1loadfont and t1writeafm make of a font file, without registering
// it or writing the AFM file: for tests, which compare the engine's reader
// with FreeType. Needs t1initlib.
struct t1outcome {
    int load = -1;          // as t1loadfont returns it
    int afm = -1;           // once loaded: 0, T1_BADGLYPH or T1_NOMEMORY
    std::string text;       // the AFM text when afm is 0
    bool ownread = false;   // the engine's reader read it; FreeType did not
};
// With `freetype` the file is left to FreeType whatever the reader would
// make of it.
t1outcome t1afmtext(const char* filename, bool freetype);
