// fileio_testhome.h - a temporary program folder for the file-layer and archive tests, and small
// host-file helpers. Include in exactly one test file per program.
//
// The program folder is fixed when the process starts, so a constructor that runs before every
// ordinary static initialiser makes a fresh folder and exports it as GRIM_HOME. A death-test
// child started by re-execution inherits the variables and reuses the folder; only the process
// that made the folder removes it at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/platform.h"

namespace testhome {

inline pid_t& ownerPid() {
    static pid_t pid = 0;
    return pid;
}

inline void removeHome() {
    if (ownerPid() != getpid()) return;
    const char* home = std::getenv("GRIM_FILES_TEST_HOME");
    if (home) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

__attribute__((constructor(101))) inline void makeHome() {
    if (std::getenv("GRIM_FILES_TEST_HOME")) return;   // inherited from the parent test
    char pattern[] = "/tmp/grim-files-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("GRIM_FILES_TEST_HOME", pattern, 1);
    setenv("GRIM_HOME", pattern, 1);
    ownerPid() = getpid();
    std::atexit(removeHome);
}

// Host path of a path relative to the program folder ("art/door.raw").
inline std::string hostFile(const std::string& relative) {
    return std::string(plat::programFolder()) + "/" + relative;
}

inline void writeFile(const std::string& relative, const std::string& bytes) {
    std::filesystem::path p = hostFile(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& relative) {
    std::ifstream in(hostFile(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string& relative) {
    return std::filesystem::exists(hostFile(relative));
}

// Empties the program folder (each test starts from nothing when a program runs all of them).
inline void clearHome() {
    for (const auto& entry : std::filesystem::directory_iterator(plat::programFolder())) {
        std::error_code ignored;
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace testhome
