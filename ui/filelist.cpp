// filelist.cpp - the file-list builders: file entries from the mounted archives and the disk,
// file names, and matching paths.
#include "ui/filelist.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/strutil.h"
#include "ui/strlist.h"

namespace {

// The pattern path of the builders.
void patternPath(char* out, const char* folder, const char* pattern) {
    // A null pattern is turned into an empty string here, so joinPath may get a null folder but
    // never a null pattern.
    joinPath(out, folder && *folder ? folder : nullptr, pattern ? pattern : "");
}

// Name and extension of a path joined ("BOX.MDL"), without its folder.
void fileNameOf(char* out, const char* path) {
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, extension);
    makePath(out, nullptr, nullptr, name, extension);
}

// Calls visit(info) for every matching member of the mounted archives, in mount order.
template <typename Visit>
void forEachMember(const char* path, Visit visit) {
    SPodSearch search;
    // One search record serves the whole loop and findNext continues from it. The visitor is
    // handed that record's info, so it must copy whatever it wants to keep beyond the call.
    for (int found = gPod->findFirst(path, &search); found; found = gPod->findNext(&search))
        visit(search.info);
}

// Calls visit(finder) for every matching file (not folder) on the disk.
template <typename Visit>
void forEachDiskFile(const char* path, Visit visit) {
    CFileFinder finder;
    for (int found = finder.findFirst(path); found; found = finder.open())
        if (!(finder.attributes & eAttrFolder)) visit(finder);
}

} // namespace

void formatFileTime(char* out, size_t size, int32_t time) {
    formatLocalTime(out, size, "%m/%d/%y %I:%M:%S %p", time);
}

void formatLocalTime(char* out, size_t size, const char* format, int32_t time) {
    const std::time_t seconds = std::time_t(time);
    const std::tm* local = std::localtime(&seconds);
    // localtime returns null for a time it cannot convert. strftime returns 0 when the text and
    // its terminator do not fit, and the buffer's content is then unspecified, so it is cut to an
    // empty string. With size 0 nothing is written at all.
    if (!local || std::strftime(out, size, format, local) == 0) {
        if (size > 0) out[0] = 0;
    }
}

std::string fileEntryColumns(const char* name, int32_t size, int32_t time) {
    char base[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(name, nullptr, nullptr, base, extension);
    char when[FILE_TIME_TEXT_SIZE];
    formatFileTime(when, sizeof when, time);
    // The dot is skipped so that column 1 holds the bare extension: "box.mdl" with 1200 bytes
    // starts as "box", "mdl", "1200" and becomes "BOX", "MDL", "1200" below. entryFileName depends
    // on this column order.
    std::string columns = std::string(base) + '\t' +
                          (extension[0] == '.' ? extension + 1 : extension) + '\t' +
                          std::to_string(size) + '\t' + when;
    upperAsciiInPlace(columns.data());
    return columns;
}

void entryFileName(const CStrList& list, int index, char* out) {
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    list.getColumn(index, name, sizeof name, 0);
    list.getColumn(index, extension, sizeof extension, 1);
    makePath(out, nullptr, nullptr, name, extension);
}

void addFileEntry(CStrList* list, const char* name, const char* archivePath, int32_t size,
                  int32_t time) {
    char fileName[MAX_PATH_SIZE];
    fileNameOf(fileName, name);
    // Binary search over the joined file names; it only works while the list is ordered by
    // compareFolded on them. Items before low sort before the new name and items after high sort
    // after it, so low ends as the insertion index. Adding D.TXT to A.TXT, C.TXT, E.TXT: middle 1
    // (C) sets low to 2, middle 2 (E) sets high to 1, and D.TXT goes in at 2.
    int low = 0, high = list->getCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        char listed[MAX_PATH_SIZE];
        entryFileName(*list, middle, listed);
        const int order = compareFolded(fileName, listed);
        // The entry added first wins, whatever its size or time. The order in which callers add
        // files therefore decides which duplicate is listed.
        if (order == 0) return;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // Stays empty for a disk file, whose entry then ends in a tab: the fifth column is present but
    // blank.
    char archive[MAX_PATH_SIZE] = "";
    if (archivePath) fileNameOf(archive, archivePath);
    upperAsciiInPlace(archive);
    list->insert(low, (fileEntryColumns(name, size, time) + '\t' + archive).c_str());
}

void addFileEntries(CStrList* list, const char* folder, const char* pattern) {
    char path[MAX_PATH_SIZE];
    patternPath(path, folder, pattern);
    // Members have to be added before the disk files, because addFileEntry drops a later file of
    // the same name. Among archives, the one that yields the name first is kept.
    forEachMember(path, [&](const SFileInfo& info) {
        addFileEntry(list, info.name, info.containerPath, info.size, info.time);
    });
    forEachDiskFile(path, [&](const CFileFinder& finder) {
        addFileEntry(list, finder.name, nullptr, finder.size, finder.time);
    });
}

void addFileNames(CStrList* list, const char* folder, const char* pattern) {
    char path[MAX_PATH_SIZE];
    patternPath(path, folder, pattern);
    forEachMember(path, [&](const SFileInfo& info) {
        char fileName[MAX_PATH_SIZE];
        fileNameOf(fileName, info.name);
        if (list->find(fileName) < 0) list->add(fileName);
    });
    // Taken once, after the members, so it also counts items the caller's list held before the
    // call. Disk names added below lie past it and are not compared with one another.
    const int known = list->getCount();
    forEachDiskFile(path, [&](const CFileFinder& finder) {
        // The return leaves only the visitor for this one file; the disk search goes on.
        for (int i = 0; i < known; ++i)
            if (equalFolded(list->get(i), finder.name)) return;
        list->add(finder.name);
    });
}

void addMatchingPaths(CStrList* list, const char* base, const char* pattern) {
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE];
    normalizePath(base ? base : "", drive, folder);
    char name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    // Any drive or folder written in the pattern is dropped; only base decides where the search
    // runs.
    splitPath(pattern ? pattern : "", nullptr, nullptr, name, extension);
    char path[MAX_PATH_SIZE];
    makePath(path, drive, folder, name, extension);
    forEachDiskFile(path, [&](const CFileFinder& finder) {
        char full[MAX_PATH_SIZE];
        // The found name already includes its extension, so none is passed. Paths are appended
        // without a duplicate check, so repeating a call lists them again.
        makePath(full, drive, folder, finder.name, nullptr);
        list->add(full);
    });
}
