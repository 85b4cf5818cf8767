// filepath.cpp - path strings of the file layer: join, split, make, normalise, extension change,
// and the containment checks for names that come from content. Pure string work, no host calls.
#include "foundation/fileio.h"

#include <cstring>
#include <string>

#include "foundation/strutil.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Copies src into out (MAX_PATH_SIZE bytes), truncated to 255 characters.
void copyPath(char* out, const std::string& src) {
    copyStringN(out, MAX_PATH_SIZE, src.data(), src.size());
}

} // namespace

// The joined text is complete before out is written, so out may be the same buffer as folder or
// name.
void joinPath(char* out, const char* folder, const char* name) {
    std::string joined = (folder && *folder) ? std::string(folder) + "\\" : std::string();
    if (name) joined += name;
    copyPath(out, joined);
}

SPathParts splitPathParts(const char* path) {
    if (!path) path = "";
    SPathParts parts;
    const char* rest = path;
    // One character followed by a colon counts as the drive, whatever that character is; testing
    // path[0] first keeps path[1] inside an empty string.
    if (path[0] && path[1] == ':') rest = path + 2;
    parts.drive = std::string(path, rest);

    const char* fileName = rest;
    for (const char* p = rest; *p; ++p)
        if (isSeparator(*p)) fileName = p + 1;
    parts.folder = std::string(rest, fileName);

    const char* end = fileName + std::strlen(fileName);
    // The search starts at the file name, so a dot in a folder is not taken for an extension:
    // "v1.2\map" has none, "a.b.c" splits into "a.b" and ".c". The four parts put end to end give
    // the path back.
    const char* dot = std::strrchr(fileName, '.');
    if (!dot) dot = end;
    parts.name = std::string(fileName, dot);
    parts.extension = std::string(dot, end);
    return parts;
}

void splitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
    const SPathParts parts = splitPathParts(path);
    if (drive) copyPath(drive, parts.drive);
    if (folder) copyPath(folder, parts.folder);
    if (name) copyPath(name, parts.name);
    if (extension) copyPath(extension, parts.extension);
}

std::string makePathString(const char* drive, const char* folder, const char* name,
                           const char* extension) {
    std::string path;
    if (drive && *drive) {
        // Just the first character is used, so "C" and "C:" both give "C:".
        path += drive[0];
        path += ':';
    }
    if (folder && *folder) {
        path += folder;
        if (!isSeparator(path.back())) path += '\\';
    }
    if (name) path += name;
    if (extension && *extension) {
        if (extension[0] != '.') path += '.';
        path += extension;
    }
    return path;
}

void makePath(char* out, const char* drive, const char* folder, const char* name,
              const char* extension) {
    copyPath(out, makePathString(drive, folder, name, extension));
}

void normalizePath(const char* path, char* driveOut, char* folderOut) {
    char folder[MAX_PATH_SIZE], name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(path, driveOut, folder, name, extension);
    // The last component is folded back in, since here the whole path names a folder:
    // "C:\art\maps" gives "C:" and "\art\maps\".
    std::string rest = std::string(folder) + name + extension;
    if (!rest.empty() && !isSeparator(rest.back())) rest += '\\';
    if (folderOut) copyPath(folderOut, rest);
}

void changeExtension(char* path, const char* extension) {
    if (!path) return;
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], name[MAX_PATH_SIZE];
    // The old extension is dropped by not asking for it. The parts are local copies, so path can
    // be rewritten in place; it must have room for MAX_PATH_SIZE bytes, not just for its present
    // text.
    splitPath(path, drive, folder, name, nullptr);
    // makePath adds ":" itself; give it the drive letter only.
    makePath(path, drive, folder, name, extension);
}

void removeExtension(char* path) { changeExtension(path, nullptr); }

// ---------------------------------------------------------------------------------------------
// Content names
// ---------------------------------------------------------------------------------------------

bool isPlainName(const char* name) {
    if (!name || !*name) return false;
    if (std::strlen(name) >= size_t(MAX_PATH_SIZE)) return false;
    if (std::strpbrk(name, "\\/:")) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool staysInsideFolder(const char* name) {
    if (!name || !*name || isSeparator(name[0])) return false;
    if (std::strchr(name, ':')) return false;   // a drive, or a stream name on other hosts
    const char* p = name;
    while (*p) {
        const char* end = p;
        while (*end && !isSeparator(*end)) ++end;
        // A ".." is refused wherever it stands, even in "a\..\b", which would end up inside. The
        // length test lets a name such as "..x" pass.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

bool contentPath(char* out, const char* folder, const char* name) {
    // Emptied before name is read, so out must not share its buffer with name or folder.
    out[0] = 0;
    if (!isPlainName(name)) return false;
    // The extra 1 is the separator. With a folder of 250 characters a name of 4 makes 255 and
    // fits; one of 5 is refused here, where joinPath would cut it and name a different file.
    size_t need = std::strlen(name) + ((folder && *folder) ? std::strlen(folder) + 1 : 0);
    if (need >= size_t(MAX_PATH_SIZE)) return false;
    joinPath(out, folder, name);
    return true;
}
