// platform_support.cpp - fixtures of the host-layer tests. Every test program of this folder
// runs the headless backend unless a helper process is told otherwise.
#include "tests/platform/platform_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs a test program again as its own helper and collects what it prints, with temporary folders
// and whole-file reads and writes beside it. A CHelper spawns the running executable with a
// changed environment, and the child learns its part from GRIM_TEST_HELPER through helperName.
// Both output pipes are drained by pump, which waitForOutput and finish call in a loop; finish
// then reaps the child and fills in the exit code.
extern char** environ;

namespace {
// Set during static initialisation, before main. The third argument 0 keeps a value already in the
// environment, so a helper started with GRIM_HEADLESS=0 is not overruled.
[[maybe_unused]] const bool gHeadless = (setenv("GRIM_HEADLESS", "1", 0), true);   // a helper may say 0
}

namespace test {

CTempFolder::CTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grimplat-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp needs a terminated, writable string, because it replaces the X letters in place.
    buf.push_back(0);
    if (mkdtemp(buf.data())) mPath = buf.data();
}

CTempFolder::~CTempFolder() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

const char* helperName() {
    const char* n = std::getenv("GRIM_TEST_HELPER");
    return n ? n : "";
}

CHelper::CHelper(const std::string& name, const Env& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // Inherited entries that are about to be set again are dropped, so no variable appears
        // twice in the child's environment.
        bool replaced = v.rfind("GRIM_TEST_HELPER=", 0) == 0;
        for (const auto& kv : env)
            if (v.rfind(kv.first + "=", 0) == 0) replaced = true;
        if (!replaced) vars.push_back(v);
    }
    vars.push_back("GRIM_TEST_HELPER=" + name);
    for (const auto& kv : env) vars.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    // The pointers lead into the strings of vars, so vars must be complete by now and outlive the
    // spawn.
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Close-on-exec leaves the child only the copies that dup2 makes at descriptors 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end itself, the pipe would never report its end and pump would
    // never return false.
    close(outPipe[1]);
    close(errPipe[1]);
    mFds[0] = outPipe[0];
    mFds[1] = errPipe[0];
    if (rc == 0) mPid = pid;
}

CHelper::~CHelper() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    for (int& fd : mFds)
        if (fd >= 0) close(fd);
}

// Reads what is there within timeoutMs; false when both streams have ended.
bool CHelper::pump(int timeoutMs) {
    pollfd fds[2] = {{mFds[0], POLLIN, 0}, {mFds[1], POLLIN, 0}};
    if (mFds[0] < 0 && mFds[1] < 0) return false;
    // After an interrupted poll the revents fields are still 0, so the loop reads nothing and the
    // caller simply tries again.
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return false;
    std::string* sinks[2] = {&mRun.out, &mRun.err};
    for (int i = 0; i < 2; ++i) {
        if (mFds[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t n = read(mFds[i], buf, sizeof(buf));
        if (n > 0) {
            sinks[i]->append(buf, size_t(n));
        } else {
            // A closed stream becomes -1, which poll ignores and the destructor skips.
            close(mFds[i]);
            mFds[i] = -1;
        }
    }
    return true;
}

namespace {
long nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}
} // namespace

bool CHelper::waitForOutput(const std::string& text, int timeoutMs) {
    long end = nowMs() + timeoutMs;
    // The whole output so far is searched, so a text split over two reads is still found.
    while (mRun.out.find(text) == std::string::npos) {
        if (nowMs() > end || !pump(50)) return false;
    }
    return true;
}

SHelperRun CHelper::finish(int timeoutMs) {
    if (mPid <= 0) return mRun;
    long end = nowMs() + timeoutMs;
    // Draining comes before waitpid: a child blocked on a full pipe would never exit.
    while (pump(50)) {
        if (nowMs() > end) {
            kill(mPid, SIGKILL);
            break;
        }
    }
    int status = 0;
    waitpid(mPid, &status, 0);
    // Keeps the destructor from signalling a pid that is already reaped, and lets a second finish
    // return the stored run.
    mPid = -1;
    // A helper killed by SIGKILL (9), as after the time-out, reports 128 + 9 = 137.
    mRun.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return mRun;
}

SHelperRun runHelper(const std::string& name, const Env& env, int timeoutMs) {
    CHelper h(name, env);
    return h.finish(timeoutMs);
}

} // namespace test
