// process.cpp - the program folder, the original standard error and the immediate exit.
#include "platform/backend.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {
namespace {

// Resolved on first use, which may happen during static initialisation of another module.
// Fixed buffers only: the debug allocator asks for its report paths through here.
struct SProcessState {
    char folder[PATH_MAX];
    char launch[PATH_MAX];       // the current folder when the process started
    std::FILE* originalErr = nullptr;

    SProcessState() {
        folder[0] = 0;
        if (!getcwd(launch, sizeof(launch))) launch[0] = 0;
        const char* home = std::getenv("GRIM_HOME");
        if (home && *home) {
            if (!realpath(home, folder)) copy(home);
        } else {
            char exe[PATH_MAX];
            ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
            if (n > 0) {
                exe[n] = 0;
                char* slash = std::strrchr(exe, '/');
                if (!slash) copy(".");
                else if (slash == exe) copy("/");
                else { *slash = 0; copy(exe); }
            } else {
                copy(".");
            }
        }
        size_t len = std::strlen(folder);
        while (len > 1 && folder[len - 1] == '/') folder[--len] = 0;
        int fd = fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (fd >= 0) originalErr = fdopen(fd, "w");
        if (originalErr) setvbuf(originalErr, nullptr, _IONBF, 0);
        else originalErr = stderr;
    }

    void copy(const char* text) {
        std::strncpy(folder, text, sizeof(folder) - 1);
        folder[sizeof(folder) - 1] = 0;
    }
};

SProcessState& state() {
    static SProcessState s;   // function-local: safe from any static initialiser
    return s;
}

// Make sure the duplicate of stderr is taken before main() can redirect it.
[[maybe_unused]] const bool gEarly = (state(), true);

} // namespace

const char* programFolder() { return state().folder; }

const char* programFile(const char* name) {
    thread_local char buffer[PATH_MAX + 256];
    const char* folder = state().folder;
    bool root = std::strcmp(folder, "/") == 0;
    // A path longer than the buffer is cut, as the contract says.
    if (std::snprintf(buffer, sizeof(buffer), "%s%s%s", folder, root ? "" : "/", name ? name : "") <
        0)
        buffer[0] = 0;
    return buffer;
}

void overrideProgramFolder(const char* path) {
    if (!path || !*path) return;
    SProcessState& s = state();
    if (!realpath(path, s.folder)) s.copy(path);
    size_t len = std::strlen(s.folder);
    while (len > 1 && s.folder[len - 1] == '/') s.folder[--len] = 0;
}

bool enterProgramFolder() { return chdir(state().folder) == 0; }

std::FILE* originalStderr() { return state().originalErr; }

std::FILE* userTerminal() {
    std::FILE* original = state().originalErr;
    if (!original) return nullptr;
    struct stat was, now;
    if (fstat(fileno(original), &was) != 0) return nullptr;
    if (!isatty(fileno(original)) && !S_ISFIFO(was.st_mode)) return nullptr;
    // Standard error was never redirected: what is written there already reaches the user.
    if (fstat(fileno(stderr), &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino)
        return nullptr;
    return original;
}

namespace detail {
const char* launchFolder() { return state().launch; }
} // namespace detail

void exitNow(int code) {
    std::fflush(nullptr);
    _exit(code);
}

// A middle child spawns the program and exits at once, so that the program is never left a
// zombie of ours; its exit code tells whether the spawn worked.
bool startProgram(const char* const* argv) {
    if (!argv || !argv[0]) return false;
    std::fflush(nullptr);
    const pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t child = 0;
        const int rc = posix_spawnp(&child, argv[0], nullptr, nullptr,
                                    const_cast<char* const*>(argv), environ);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace plat
