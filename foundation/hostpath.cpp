// hostpath.cpp - the one mapping of program paths to host paths: components matched without
// regard to case against the host's folders, relative paths taken from a base folder. Part of the
// base library that the dismount tool links too, so it calls nothing but the C and C++ libraries,
// the host's file system and the string helpers.
#include "foundation/fileio.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "foundation/strutil.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The entry of folder that matches component without regard to case: the exact name when it
// exists, else the smallest case variant; the component itself when there is none.
std::string matchComponent(const std::string& folder, const std::string& component) {
    std::string candidate = folder == "/" ? "/" + component : folder + "/" + component;
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0) return component;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return component;
    std::string best;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (!equalFolded(entry->d_name, component.c_str())) continue;
        if (!found || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
        found = true;
    }
    closedir(dir);
    return found ? best : component;
}

void popComponent(std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return;
    host.erase(slash == 0 ? 1 : slash);
}

} // namespace

bool hostPathFrom(const char* baseFolder, const char* programPath, char* out, size_t size) {
    if (out && size) out[0] = 0;
    if (!out || !size || !programPath || !*programPath) return false;
    if (std::isalpha((unsigned char)programPath[0]) && programPath[1] == ':') return false;
    if (!isSeparator(programPath[0]) && (!baseFolder || !*baseFolder)) return false;

    std::string host = isSeparator(programPath[0]) ? std::string("/") : std::string(baseFolder);
    const char* p = programPath;
    while (*p) {
        while (isSeparator(*p)) ++p;
        const char* end = p;
        while (*end && !isSeparator(*end)) ++end;
        std::string component(p, end);
        p = end;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            popComponent(host);
            continue;
        }
        std::string match = matchComponent(host, component);
        if (host != "/") host += '/';
        host += match;
    }
    if (host.size() >= size) return false;
    std::memcpy(out, host.c_str(), host.size() + 1);
    return true;
}
