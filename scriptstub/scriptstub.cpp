// scriptstub: installed under a script's name plus an extension, it runs
// that script through the interpreter named on its "#!" line (or /bin/sh)
// and ends with the interpreter's exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Only this much of the first line is looked at.
constexpr int LINE_SIZE = 1000;

// The launcher's own path: argument 0 when it names a directory, else the
// running program file as the system knows it.
static std::string ownpath(const char* argv0)
{
    if (argv0 && std::strpbrk(argv0, "/\\")) return argv0;
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return argv0 ? argv0 : "";
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Drops the last extension of the last path component, then turns
// backslashes into slashes.
static std::string scriptpath(std::string path)
{
    size_t cut = path.find_last_of("./\\");
    if (cut != std::string::npos && path[cut] == '.') path.erase(cut);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The interpreter's words from a "#!" first line; empty when there is none.
static std::vector<std::string> interpreter(const std::string& script)
{
    std::vector<std::string> words;
    FILE* f = std::fopen(script.c_str(), "r");
    if (!f) return words;
    char line[LINE_SIZE];
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!got || line[0] != '#' || line[1] != '!') return words;
    std::string rest = line + 2;
    // A text line's carriage return before the line feed is not part of it.
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "\r\n") == 0)
        rest.erase(rest.size() - 2, 1);
    size_t start = 0;
    while ((start = rest.find_first_not_of(" \n", start)) != std::string::npos) {
        size_t end = rest.find_first_of(" \n", start);
        words.push_back(rest.substr(start, end - start));
        start = end;
    }
    return words;
}

int main(int argc, char** argv)
{
    std::string script = scriptpath(ownpath(argv[0]));
    std::vector<std::string> words = interpreter(script);
    if (words.empty()) words.push_back("/bin/sh");

    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(script.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);

    // An interpreter named without a directory is looked for along PATH.
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 255;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 255;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
