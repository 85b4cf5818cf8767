// process.cpp - the program folder, the original standard error and the immediate exit.
#include "platform/platform.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace plat {
namespace {

// Resolved on first use, which may happen during static initialisation of another module.
struct SProcessState {
    std::string folder;
    std::FILE* originalErr = nullptr;

    SProcessState() {
        const char* home = std::getenv("GRIM_HOME");
        if (home && *home) {
            char resolved[PATH_MAX];
            folder = realpath(home, resolved) ? resolved : home;
        } else {
            char exe[PATH_MAX];
            ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
            if (n > 0) {
                exe[n] = 0;
                folder = exe;
                size_t slash = folder.rfind('/');
                folder = slash == std::string::npos ? "." : folder.substr(0, slash);
                if (folder.empty()) folder = "/";
            } else {
                folder = ".";
            }
        }
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        int fd = fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (fd >= 0) originalErr = fdopen(fd, "w");
        if (originalErr) setvbuf(originalErr, nullptr, _IONBF, 0);
        else originalErr = stderr;
    }
};

SProcessState& state() {
    static SProcessState s;   // function-local: safe from any static initialiser
    return s;
}

// Make sure the duplicate of stderr is taken before main() can redirect it.
[[maybe_unused]] const bool gEarly = (state(), true);

} // namespace

const char* programFolder() { return state().folder.c_str(); }

const char* programFile(const char* name) {
    thread_local std::string buffer;
    buffer = state().folder;
    if (buffer != "/") buffer += '/';
    buffer += name;
    return buffer.c_str();
}

bool enterProgramFolder() { return chdir(state().folder.c_str()) == 0; }

std::FILE* originalStderr() { return state().originalErr; }

void exitNow(int code) {
    std::fflush(nullptr);
    _exit(code);
}

} // namespace plat
