// filechooser.cpp - the toolkit's two file choosers: a flat list of the files matching a pattern
// and a folder browser that keeps its folder as an absolute program path.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/picklist.h"

namespace {

constexpr int NEW_PATH_SIZE = 260;
constexpr const char* CHANGE_PATH = "(Change Path)";

// The first item from `first` on whose file name equals name (case ignored), or -1.
int findFileItem(const CStrList& list, const char* name, int first, int end) {
    for (int i = first; i < end; ++i) {
        char fileName[MAX_PATH_SIZE];
        entryFileName(list, i, fileName);
        if (equalFolded(fileName, name)) return i;
    }
    return -1;
}

// The folder that `path` names as seen from the folder `from` (both absolute program paths):
// '/' counts as '\', a relative path continues from `from`, "." and ".." are resolved. False
// when it has a drive, is too long or names no existing folder.
bool changeFolder(const std::string& from, const char* path, std::string& out) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.size() >= 2 && p[1] == ':') return false;
    const std::string joined = !p.empty() && p[0] == '\\' ? p : from + "\\" + p;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('\\', start);
        if (end == std::string::npos) end = joined.size();
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string folder;
    for (const std::string& part : parts) folder += "\\" + part;
    if (folder.empty()) folder.push_back('\\');
    if (folder.size() >= size_t(MAX_PATH_SIZE)) return false;
    if (folder != "\\") {
        const int32_t attributes = getFileAttributes(nullptr, folder.c_str());
        if (attributes < 0 || !(attributes & eAttrFolder)) return false;
    }
    out = folder;
    return true;
}

// folder joined with a name or pattern.
std::string inFolder(const std::string& folder, const char* name) {
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The browser's list of one folder: the files matching the pattern (sorted), then the folders
// (".." first, the others sorted), then "(Change Path)". Returns the number of file items.
int listFolder(CPickList& list, const std::string& folder, const char* pattern) {
    CFileFinder finder;
    const std::string files = inFolder(folder, pattern);
    for (int found = finder.findFirst(files.c_str()); found; found = finder.open()) {
        if (finder.attributes & eAttrFolder) continue;
        list.add(fileEntryColumns(finder.name, finder.size, finder.time).c_str());
    }
    list.sortAll();
    const int fileItems = list.getCount();

    const std::string all = inFolder(folder, "*.*");
    for (int found = finder.findFirst(all.c_str()); found; found = finder.open()) {
        if (!(finder.attributes & eAttrFolder) || std::string(finder.name) == ".") continue;
        if (std::string(finder.name) == "..") {
            list.add("..\t\t(DIR)");
            continue;
        }
        char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
        splitPath(finder.name, nullptr, nullptr, name, extension);
        std::string item = std::string(name) + '\t' +
                           (extension[0] == '.' ? extension + 1 : extension) + "\t(DIR)";
        upperAsciiInPlace(item.data());
        list.add(item.c_str());
    }
    list.sort(fileItems, list.getCount() - 1);
    list.add(CHANGE_PATH);
    return fileItems;
}

} // namespace

int CEditorTools::chooseFile(const char* title, const char* folder, const char* pattern, char* path,
                             int flags) {
    CPickList list;
    addFileEntries(&list, folder, pattern);
    if (list.getCount() == 0) {
        error("%s", translate("No files found"));
        return 0;
    }
    list.sortAll();
    const int initial = (flags & 1) ? findFileItem(list, path, 0, list.getCount()) : -1;
    const int chosen = list.run(title, initial, 0);
    if (chosen < 0) return 0;
    entryFileName(list, chosen, path);
    return 1;
}

int CEditorTools::browseForFile(const char* title, const char* pattern, char* path, int flags) {
    char start[MAX_PATH_SIZE];
    if (!getFullPath(start, ".")) {
        error("Error getting current directory.");
        return 0;
    }
    std::string folder = start;
    char preselect[MAX_PATH_SIZE] = "";
    if (flags & 1) {
        char drive[MAX_PATH_SIZE], pathFolder[MAX_PATH_SIZE], name[MAX_PATH_SIZE],
            extension[MAX_PATH_SIZE];
        splitPath(path, drive, pathFolder, name, extension);
        std::string moved;
        if (!drive[0] && pathFolder[0] && changeFolder(folder, pathFolder, moved)) folder = moved;
        makePath(preselect, nullptr, nullptr, name, extension);
        if (preselect[0] && changeFolder(folder, preselect, moved)) folder = moved;
    }
    if (!pattern) pattern = "*.*";

    char answer[NEW_PATH_SIZE] = "";
    for (;;) {
        char heading[2 * MAX_PATH_SIZE + 2];
        std::snprintf(heading, sizeof heading, "%s\n%s", title ? title : "", folder.c_str());
        CPickList list;
        const int fileItems = listFolder(list, folder, pattern);
        const int initial = preselect[0] ? findFileItem(list, preselect, 0, fileItems) : -1;
        preselect[0] = 0;

        const int chosen = list.run(heading, initial, 0);
        if (chosen < 0) return 0;
        if (chosen < fileItems) {
            char name[MAX_PATH_SIZE];
            entryFileName(list, chosen, name);
            // A path that does not fit would be cut to another name: refused, the browser
            // stays open.
            const std::string chosenPath = inFolder(folder, name);
            if (chosenPath.size() >= size_t(MAX_PATH_SIZE)) {
                error("%s is too long (at most %d characters).", chosenPath.c_str(),
                      MAX_PATH_SIZE - 1);
                continue;
            }
            copyString(path, MAX_PATH_SIZE, chosenPath.c_str());
            return 1;
        }
        if (chosen < list.getCount() - 1) {
            char name[MAX_PATH_SIZE];
            entryFileName(list, chosen, name);
            std::string moved;
            if (changeFolder(folder, name, moved)) folder = moved;
            continue;
        }
        while (inputString("Enter new path", answer, sizeof answer, 1)) {
            std::string moved;
            if (changeFolder(folder, answer, moved)) {
                folder = moved;
                break;
            }
            error("Can't change to %s", answer);
        }
    }
}
