// SPDX-License-Identifier: GPL-2.0-or-later
// What the driver (textpage.cpp) and the DVI interpreter (dvistuff.cpp)
// share: the settings read from the options, the page list, the streams,
// and the two ways the program ends on an error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// One number of the page list, or a run of consecutive numbers: a range is
// kept as one entry from `page` to `last` (upwards for numbers from 0 on,
// downwards for negative ones) instead of one entry per page.
struct pagelistentry {
    int32_t page = 0;
    unsigned char openrange = 0;   // a negative start of a range towards a positive end
    pagelistentry* next = nullptr;
    int32_t last = 0;              // the run's last number; equals `page` for a single one
};

// Settings of the driver.
extern std::string OUTfilename;
extern FILE* output;                // where all page text goes
extern int32_t ttywidth;            // output line width in characters, 16 to 132
extern int32_t espace;              // columns added to ttywidth for the cell width
extern pagelistentry* firstpage;
extern pagelistentry* lastpage;     // the blank entry that ends the list
extern pagelistentry* currentpage;  // the list's cursor
extern int32_t currentnumber;       // the number the cursor stands on, within its entry's run
extern int32_t foo;                 // scratch; carries the trailer count into error 8

// Flags set by the options and held by the DVI interpreter.
extern unsigned char pageswitchon;  // a page list was given
extern unsigned char sequenceon;    // the list holds sequential page numbers (-P)
extern unsigned char noffd;         // "^L" lines instead of form feeds (-l)
extern unsigned char scascii;       // Swedish/Finnish letters as 7-bit national characters (-s)
extern unsigned char utf8out;       // UTF-8 text through the fonts' encodings (-U)

extern FILE* DVIfile;
extern int32_t opcode;              // last opcode or id byte read; shown by errors 1 and 6

// Exit statuses of errors beyond the fixed table's first twenty.
constexpr int E_EOF = 21;           // the file ends inside a page or a field
constexpr int E_CELLWIDTH = 22;     // the character cell would not be positive wide
constexpr int E_WRITE = 23;         // the text could not be written

[[noreturn]] void errorexit(int code);
void dvimain();
