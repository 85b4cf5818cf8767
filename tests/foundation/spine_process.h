// spine_process.h - runs the real grimedit headless in a program folder of the test's own.
#pragma once

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace spine {

// Fills a program folder with the build's sample folder, and adds what start-up requires when
// the sample does not hold it yet (the settings file, the standard palette).
inline void prepareProgramFolder(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::exists(GRIM_TEST_SAMPLE))
        fs::copy(GRIM_TEST_SAMPLE, home, fs::copy_options::recursive |
                                             fs::copy_options::overwrite_existing, ignored);
    if (!fs::exists(home / "system" / "grimholt.ini")) {
        fs::create_directories(home / "system");
        std::ofstream(home / "system" / "grimholt.ini")
            << "[Graphics]\n[Sound]\n[Control]\n[Debug]\n[Editor]\n";
    }
    // The standard palette that the 2D layer requires: a grey ramp.
    if (!fs::exists(home / "art" / "vga.act")) {
        fs::create_directories(home / "art");
        std::ofstream palette(home / "art" / "vga.act", std::ios::binary);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) palette.put(char(i));
    }
}

// Starts grimedit with GRIM_HOME = home, headless, the input script (none when empty) and its
// original standard error written to errorFile. Returns the process id, or -1.
inline pid_t startGrimedit(const std::filesystem::path& home, const std::filesystem::path& script,
                           const std::filesystem::path& errorFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GRIM_", 5) == 0 || std::strncmp(*e, "SPINE_", 6) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("GRIM_HOME=" + home.string());
    env.push_back("GRIM_HEADLESS=1");
    if (!script.empty()) env.push_back("GRIM_INPUT=" + script.string());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    char program[] = GRIM_TEST_GRIMEDIT;
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process: its exit code, 128 + the signal that ended it, or -1 when it did not
// end within the time (it is then killed).
inline int waitGrimedit(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        }
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace spine
