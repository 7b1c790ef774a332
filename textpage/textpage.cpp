// SPDX-License-Identifier: GPL-2.0-or-later
// textpage: writes the pages of a DVI file as plain text lines, for a
// terminal, a file or a pager. This module reads the options, opens the
// files and the pager, and ends the program on errors; dvistuff.cpp does
// the reading of the DVI file and the text output.
#include "textpage.h"
#include "progversion.h"

#include "outfile.h"
#include "stdoutcheck.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string progname;         // the name as invoked, at the head of messages
static int Argc;                     // command-line words not yet consumed
static char** Argv;                  // the word last consumed
static std::string DVIfilename;      // with ".dvi" appended when needed
FILE* DVIfile;
static unsigned char outputtofile;   // -o given
std::string OUTfilename;
FILE* output;
static outfile outf;                 // the -o file, put in place only when the run succeeds
static struct sigaction pipeatstart; // SIGPIPE as the caller left it
static unsigned char pager;          // pipe the text through `path`
static std::string path;             // the pager command
static char optch;                   // the option letter at hand, shown in option messages
int32_t ttywidth;
int32_t espace;
pagelistentry* firstpage;
pagelistentry* lastpage;
pagelistentry* currentpage;
int32_t currentnumber;
int32_t foo;

static const char optionletters[] = "wepPousqlfFU";
static const char argumentletters[] = "wepPoF";

static bool isoption(char c) { return c && std::strchr(optionletters, c); }
static bool takesargument(char c) { return c && std::strchr(argumentletters, c); }

// The usage text; "--help" shows it too.
#define USAGE \
    "Usage: %s [ options ] dvifile[.dvi]\n" \
    "Options are:\n" \
    " -ofile   Write output to file, else write to stdout.\n" \
    " -plist   Print pages whos TeX-page-number are in list.\n" \
    " -Plist   Print pages whos sequential number are in list.\n" \
    " -wn      Print the lines with width n characters, default 80.\n" \
    " -f       Try to pipe to a pager if output is a tty (default).\n" \
    " -q       Don't try to pipe to a pager.\n" \
    " -Fprog   Pipe output to pager prog.\n" \
    " -l       Write ''^L'' instead of formfeed between pages.\n" \
    " -u       National Swedish/Finnish characters printed as aaoAAO (default).\n" \
    " -s       National Swedish/Finnish characters printed as }{|][\\.\n"

[[noreturn]] static void usage(int code)
{
    static const char* const messages[] = {
        nullptr,
        "width arg out of range:16-132",
        nullptr,
        "numeric argument expected for option %c",
        "garbage in argument for option %c",
        "mal-formed list of pagenumbers",
        "only one infile argument allowed",
        "bad option %c",
        "only one pagelist allowed",
        "option argument expected for option %c",
    };
    if (code != 2) {
        std::fprintf(stderr, "%s: ", progname.c_str());
        if (code >= 1 && code <= 9)
            std::fprintf(stderr, messages[code], optch);
        else
            std::fputs("unknown usage error", stderr);
        std::fputc('\n', stderr);
    }
    std::fprintf(stderr, USAGE, progname.c_str());
    std::exit(code);
}

// A shell that cannot start the pager command ends with 126 or 127.
static bool pagerfailed(int status)
{
    return status != -1 && WIFEXITED(status) &&
           (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
}

// Ends the output after an error: the pages written so far reach the pager,
// which is waited for (a pager left running after the program ended would
// fight the shell for the terminal); an -o file is given up, so that a file
// there before stays as it was.
static void closeoutput()
{
    if (!output) return;
    FILE* f = output;
    output = nullptr;
    if (pager)
        pclose(f);
    else if (outputtofile)
        outdiscard(outf);
    else
        std::fflush(f);
}

void errorexit(int code)
{
    static const char* const messages[] = {
        nullptr,
        "Illegal op-code found: %d\n",
        "Stack overflow\n",
        "Stack underflow\n",
        "Cannot create dvi stack\n",
        "Cannot allocate memory\n",
        "Id-byte is not correct: %d\n ",
        "Bad signature: %d (not 223)\n",
        "%d signature bytes (min. 4)\n",
        "Missing preamble\n",
        "Missing beginning-of-page command\n",
        "Missing post-post command\n",
        "Preamble occured inside a page\n",
        "BOP-command occured inside a page\n",
        "Postamble occured before end-of-page\n",
        "Postpost occured before post-command\n",
        "Missing postamble\n",
        "Character code out of range, 0..127\n",
        "Cannot open dvifile\n",
        "Cannot create outfile\n",
        "Cannot create pipe to pager\n",
        "Unexpected end of dvifile\n",
        "Width of a character cell is not positive\n",
        "Cannot write output\n",
    };
    std::fprintf(stderr, "%s: ", progname.c_str());
    if (code >= 1 && code <= E_WRITE) {
        int value = code == 7 || code == 8 ? foo : opcode;
        std::fprintf(stderr, messages[code], value);
    } else {
        std::fputs("Unkown error code\n", stderr);
    }
    closeoutput();
    std::exit(code);
}

// Reads an optionally signed decimal number at text[index]; 1 when there is
// no digit. The sign is consumed even then. Overflow wraps, unchecked.
static int getinteger(int32_t& dest, size_t& index, const std::string& text)
{
    bool negative = false;
    if (index < text.size() && text[index] == '-') {
        negative = true;
        ++index;
    }
    if (index >= text.size() || text[index] < '0' || text[index] > '9') return 1;
    uint32_t value = 0;
    while (index < text.size() && text[index] >= '0' && text[index] <= '9')
        value = value * 10 + uint32_t(text[index++] - '0');
    dest = int32_t(negative ? 0u - value : value);
    return 0;
}

// Appends the numbers from `from` to `to` (one step at a time towards `to`)
// as one entry, writing into the blank entry at the end of the list.
static void plcrun(int32_t from, int32_t to)
{
    lastpage->page = from;
    lastpage->last = to;
    currentpage = lastpage;
    lastpage->next = new pagelistentry;
    lastpage = lastpage->next;
}

static void plcnxt(int32_t number) { plcrun(number, number); }

static void getpages(size_t index, const std::string& text)
{
    pageswitchon = 1;
    firstpage = lastpage = currentpage = new pagelistentry;
    int32_t number = 0;
    if (getinteger(number, index, text)) usage(3);
    plcnxt(number);
    while (index < text.size() && (text[index] == ',' || text[index] == ':')) {
        char separator = text[index++];
        if (getinteger(number, index, text)) usage(3);
        if (separator == ',') {
            plcnxt(number);
            continue;
        }
        int32_t start = currentpage->last;
        if (start >= 0) {
            if (number < start) usage(5);
            if (number > start) plcrun(start + 1, number);
        } else if (number > 0) {
            // The start alone is marked; split it off a run that ends in it.
            if (currentpage->page != start) {
                currentpage->last = start + 1;
                plcnxt(start);
            }
            currentpage->openrange = 1;
            plcrun(0, number);
        } else {
            if (number >= start) usage(5);
            plcrun(start - 1, number);
        }
    }
    if (index < text.size() && text[index] != ' ') usage(4);
    currentpage = firstpage;
    currentnumber = firstpage->page;
}

// The next command-line word as the argument of the letter in optch.
static std::string nextword()
{
    if (Argc <= 1) usage(9);
    --Argc;
    ++Argv;
    return *Argv;
}

static void setwidth(int32_t& dest, size_t& index, const std::string& text)
{
    if (getinteger(dest, index, text)) usage(3);
    if (index < text.size()) usage(4);
}

// Carries out the letter in optch and the letters that follow it in text.
// A letter that takes an argument takes the rest of text, or the next
// word when nothing of text is left.
static void setoption(const std::string& text)
{
    size_t index = 0;
    std::string word;
    while (isoption(optch)) {
        const std::string* arg = &text;
        if (takesargument(optch) && index == text.size() && index > 0) {
            word = nextword();
            arg = &word;
        }
        size_t at = arg == &text ? index : 0;
        switch (optch) {
        case 'w': {
            int32_t width = 0;
            setwidth(width, at, *arg);
            if (width < 16 || width > 132) usage(1);
            ttywidth = width;
            break;
        }
        case 'e':
            setwidth(espace, at, *arg);
            break;
        case 'P':
        case 'p':
            if (pageswitchon) usage(8);
            if (optch == 'P') sequenceon = 1;
            getpages(at, *arg);
            break;   // the list's first character ends the word
        case 'o':
            OUTfilename = arg->substr(at);
            outputtofile = 1;
            at = arg->size();
            break;
        case 'F':
            path = arg->substr(at);
            pager = 1;
            at = arg->size();
            break;
        case 'f': pager = 1; break;
        case 'q': pager = 0; break;
        case 'l': noffd = 1; break;
        case 's': scascii = 1; break;
        case 'u': scascii = 0; break;
        case 'U': utf8out = 1; break;
        }
        if (arg != &text) return;
        index = at;
        if (index >= text.size()) return;
        optch = text[index++];
    }
}

static void getenvoptions(const char* value)
{
    std::string text = value;
    size_t i = 0;
    auto skipblanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    skipblanks();
    while (i < text.size()) {
        optch = text[i++];
        if (!isoption(optch)) usage(7);
        if (takesargument(optch)) {
            skipblanks();
            if (i >= text.size()) usage(9);
            size_t end = text.find(' ', i);
            if (end == std::string::npos) end = text.size();
            setoption(text.substr(i, end - i));
            i = end;
        } else {
            setoption("");
        }
        skipblanks();
    }
}

static bool readable_file(const std::string& name)
{
    struct stat st;
    return access(name.c_str(), R_OK) == 0 && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

static void getfname(const std::string& name)
{
    if (name.empty()) usage(2);
    DVIfilename = name;
    if (!readable_file(DVIfilename)) DVIfilename += ".dvi";
}

static void getargs()
{
    if (Argc <= 1) usage(2);
    pageswitchon = sequenceon = outputtofile = noffd = scascii = utf8out = 0;
    pager = 1;
    ttywidth = 80;
    espace = 0;
    // An empty PAGER is as none (POSIX): the shell would run nothing.
    const char* pagerenv = std::getenv("PAGER");
    path = pagerenv && *pagerenv ? pagerenv : "more";
    if (const char* options = std::getenv("TEXTPAGE")) getenvoptions(options);

    bool havename = false;
    while (Argc > 1) {
        --Argc;
        ++Argv;
        std::string word = *Argv;
        if (word[0] != '-') {
            if (havename) usage(6);
            getfname(word);
            havename = true;
            continue;
        }
        optch = word.size() > 1 ? word[1] : '\0';
        if (!isoption(optch)) usage(7);
        std::string rest = word.substr(word.size() > 1 ? 2 : 1);
        if (takesargument(optch) && rest.empty()) rest = nextword();
        setoption(rest);
    }
    if (!havename) usage(2);
}

static std::string pagerfailmessage;  // error 20's message, ready for the signal handler

// The pager ended before the text was all written: the user quit it. That
// is the end of the run, quietly, once the pager is waited for; unless the
// shell could not start the pager at all.
extern "C" void pagerquit(int)
{
    int status = 0;
    while (waitpid(-1, &status, 0) < 0 && errno == EINTR) {
    }
    if (pagerfailed(status)) {
        if (write(2, pagerfailmessage.data(), pagerfailmessage.size()) < 0) {
        }
        _exit(20);
    }
    _exit(0);
}

static void openoutput()
{
    if (!outputtofile) {
        output = stdout;
        if (isatty(fileno(stdout)) && pager) {
            std::fflush(stdout);
            output = popen(path.c_str(), "w");
            if (!output) errorexit(20);
            pagerfailmessage = progname + ": Cannot create pipe to pager\n";
            struct sigaction sa {};
            sa.sa_handler = pagerquit;
            sigfillset(&sa.sa_mask);
            sigaction(SIGPIPE, &sa, nullptr);
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
        } else {
            pager = 0;
        }
        return;
    }
    // A named file that fails is error 23 whatever became of SIGPIPE for
    // standard output's sake.
    sigaction(SIGPIPE, &pipeatstart, nullptr);
    pager = 0;
    // Writing over the DVI file itself would destroy it before it is read.
    struct stat in, out;
    if (stat(OUTfilename.c_str(), &out) == 0 && fstat(fileno(DVIfile), &in) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        errorexit(19);
    output = outopen(outf, OUTfilename);
    if (!output) errorexit(19);
}

int main(int argc, char** argv)
{
    progname = argc > 0 && argv[0] ? argv[0] : "textpage";
    sigaction(SIGPIPE, nullptr, &pipeatstart);
    watchstdout(progname.c_str(), ": Cannot write output\n", E_WRITE);
    helpversion(argc, argv, "textpage", USAGE "\n" HELP_OPTION_LINES "\n", progname.c_str());
    Argc = argc;
    Argv = argv;
    try {
        getargs();
        if (int64_t(ttywidth) + espace <= 0) errorexit(E_CELLWIDTH);
        DVIfile = std::fopen(DVIfilename.c_str(), "rb");
        if (!DVIfile) errorexit(18);
        openoutput();
        dvimain();
    } catch (const std::bad_alloc&) {
        errorexit(5);
    }
    if (std::fflush(output) != 0 || std::ferror(output)) {
        if (output == stdout) stdoutfailed(errno);   // told once, not again as the process ends
        errorexit(E_WRITE);
    }
    FILE* f = output;
    output = nullptr;
    if (pager) {
        if (pagerfailed(pclose(f))) errorexit(20);
    } else if (outputtofile && !outcommit(outf)) {
        errorexit(E_WRITE);
    }
    return 0;   // standard output is checked once more as the process ends
}
