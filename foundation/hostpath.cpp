// hostpath.cpp - the one mapping of program paths to host paths: components matched without
// regard to case against the host's folders, relative paths taken from a base folder; and the
// host side of every save through a temporary file. Part of the
// base library that the dismount tool links too, so it calls nothing but the C and C++ libraries,
// the host's file system and the string helpers.
#include "foundation/fileio.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// Calls visit with each component of a program path, leaving out empty ones and ".".
template <typename Visit>
void eachComponent(const char* path, Visit&& visit) {
    while (*path) {
        while (isSeparator(*path)) ++path;
        const char* end = path;
        while (*end && !isSeparator(*end)) ++end;
        const std::string component(path, end);
        path = end;
        if (!component.empty() && component != ".") visit(component);
    }
}

void popComponent(std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return;
    host.erase(slash == 0 ? 1 : slash);
}

} // namespace

namespace {

// Where a mapping starts: "/" for an absolute program path, else baseFolder; empty when the path
// cannot be mapped (null, empty, a drive letter, relative without a base folder).
std::string mappingStart(const char* baseFolder, const char* programPath) {
    if (!programPath || !*programPath) return std::string();
    if (std::isalpha((unsigned char)programPath[0]) && programPath[1] == ':') return std::string();
    if (isSeparator(programPath[0])) return std::string("/");
    if (!baseFolder || !*baseFolder) return std::string();
    return std::string(baseFolder);
}

// The path as it stands, its components joined to start with '/'; parent: it has a "..".
std::string standingPath(const std::string& start, const char* programPath, bool& parent) {
    std::string host = start;
    parent = false;
    eachComponent(programPath, [&](const std::string& component) {
        parent = parent || component == "..";
        if (host != "/") host += '/';
        host += component;
    });
    return host;
}

} // namespace

bool hostPathFrom(const char* baseFolder, const char* programPath, char* out, size_t size,
                  struct stat* standing) {
    if (out && size) out[0] = 0;
    if (standing) standing->st_mode = 0;
    if (!out || !size) return false;
    const std::string start = mappingStart(baseFolder, programPath);
    if (start.empty()) return false;
    // The path as it stands: when it names an entry and has no "..", every folder on the way
    // exists, so matching component by component would keep every component as it is; one
    // look-up then answers for all of them.
    bool parent = false;
    std::string host = standingPath(start, programPath, parent);
    struct stat st;
    if (parent || lstat(host.c_str(), &st) != 0) {
        host = start;
        eachComponent(programPath, [&](const std::string& component) {
            if (component == "..") {
                popComponent(host);
                return;
            }
            std::string match = matchComponent(host, component);
            if (host != "/") host += '/';
            host += match;
        });
    } else if (standing) {
        *standing = st;
    }
    if (host.size() >= size) {
        out[0] = 0;
        if (standing) standing->st_mode = 0;
        return false;
    }
    std::memcpy(out, host.c_str(), host.size() + 1);
    return true;
}

bool hostPathFrom(const char* baseFolder, const char* programPath, char* out, size_t size) {
    return hostPathFrom(baseFolder, programPath, out, size, nullptr);
}

std::FILE* openStandingHostFile(const char* baseFolder, const char* programPath, const char* mode,
                                size_t size, std::string* opened, struct stat* standing) {
    const std::string start = mappingStart(baseFolder, programPath);
    if (start.empty()) return nullptr;
    bool parent = false;
    std::string host = standingPath(start, programPath, parent);
    if (parent || host.size() >= size) return nullptr;
    // Opened without waiting (a pipe's open would wait for a writer), then taken only when it
    // is a regular file, whose reads never wait anyway.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    std::FILE* stream = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, mode) : nullptr;
    if (!stream) {
        close(fd);
        return nullptr;
    }
    if (opened) *opened = std::move(host);
    if (standing) *standing = st;
    return stream;
}

// ---------------------------------------------------------------------------------------------
// Saving through a temporary file
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int SAVE_TEMP_ATTEMPTS = 1000;

const char* baseNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

bool hostFileReadOnly(const char* hostFile) {
    struct stat st;
    return hostFile && stat(hostFile, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

int createSaveTemp(const char* hostTarget, std::string* hostTemp) {
    if (!hostTarget || !*hostTarget || !hostTemp) {
        errno = EINVAL;
        return -1;
    }
    if (hostFileReadOnly(hostTarget)) {
        errno = EACCES;
        return -1;
    }
    const std::string target = hostTarget;
    for (int attempt = 0; attempt < SAVE_TEMP_ATTEMPTS; ++attempt) {
        const std::string name =
            attempt == 0 ? target + ".tmp" : target + "." + std::to_string(attempt) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *hostTemp = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

std::FILE* openHostSaveTemp(const char* hostTarget, const char* mode, std::string* hostTemp) {
    if (!mode || !hostTemp) return nullptr;
    std::string temp;
    const int fd = createSaveTemp(hostTarget, &temp);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        errno = error;
        return nullptr;
    }
    *hostTemp = temp;
    return stream;
}

bool replaceWithSaveTemp(const char* hostTemp, const char* hostTarget) {
    if (!hostTemp || !hostTarget) return false;
    struct stat st;
    if (stat(hostTarget, &st) == 0 && S_ISREG(st.st_mode)) {
        if (!(st.st_mode & S_IWUSR)) {
            errno = EACCES;
            return false;
        }
        // The replaced file keeps its permission bits, and its owner where the host lets us.
        if (chmod(hostTemp, st.st_mode & 07777) != 0) return false;
        struct stat made;
        if (stat(hostTemp, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
            chown(hostTemp, st.st_uid, st.st_gid) != 0) {
            // Only a privileged user may give a file away; the new file stays the saver's.
        }
    }
    return rename(hostTemp, hostTarget) == 0;
}

std::string saveTempSibling(const char* programTarget, const char* hostTemp) {
    std::string program = programTarget ? programTarget : "";
    const size_t separator = program.find_last_of("\\/");
    program.erase(separator == std::string::npos ? 0 : separator + 1);
    return program + baseNameOf(hostTemp ? hostTemp : "");
}
