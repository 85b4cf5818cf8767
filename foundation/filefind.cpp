// filefind.cpp - CFileFinder, the directory search of the file layer: lists the entries of one
// host folder that match a wildcard, in folded name order, with this layer's attribute bits and
// calendar-second times.
#include "foundation/fileio.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "platform/platform.h"

namespace {

// "*" any run (none included), "?" exactly one character, others equal without regard to case;
// the whole name must be consumed. As the host's directory search: a pattern ending in ".*" also
// matches a name without a dot.
bool matchEntry(const std::string& pattern, const char* name) {
    if (wildcardMatch(pattern.c_str(), name, false)) return true;
    size_t n = pattern.size();
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*' && !std::strchr(name, '.'))
        return wildcardMatch(pattern.substr(0, n - 2).c_str(), name, false);
    return false;
}

// Folded name order; names equal under folding in byte order.
bool lessFolded(const std::string& a, const std::string& b) {
    int d = compareFolded(a.c_str(), b.c_str());
    return d ? d < 0 : a < b;
}

} // namespace

struct CFileFinder::SSearch {
    struct SItem {
        std::string name;
        bool folder;
        bool readOnly;
        int64_t size;
        int64_t modified;
    };
    std::vector<SItem> items;
    size_t next = 0;
};

CFileFinder::CFileFinder() : attributes(0), size(0), time(0), openFlag(0), mSearch(nullptr) {
    name[0] = 0;
}

CFileFinder::~CFileFinder() { close(); }

void CFileFinder::close() {
    delete mSearch;
    mSearch = nullptr;
    name[0] = 0;
    openFlag = 0;
}

int CFileFinder::findFirst(const char* pattern) {
    close();
    if (!pattern || !*pattern) return 0;

    // The folder part is a program path; the last component is the wildcard.
    const char* cut = pattern;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
    std::string folderPart(pattern, cut);
    std::string wildcard(cut);
    if (wildcard.empty()) return 0;
    std::string host = folderPart.empty() ? std::string(plat::programFolder())
                                          : hostPathOf(folderPart.c_str());
    if (host.empty()) return 0;

    DIR* dir = opendir(host.c_str());
    if (!dir) return 0;
    SSearch* search = new SSearch;
    while (dirent* entry = readdir(dir)) {
        if (!matchEntry(wildcard, entry->d_name)) continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) continue;   // dangling link
        SSearch::SItem item;
        item.name = entry->d_name;
        item.folder = S_ISDIR(st.st_mode);
        item.readOnly = !(st.st_mode & S_IWUSR);
        item.size = item.folder ? 0 : int64_t(st.st_size);
        item.modified = int64_t(st.st_mtime);
        search->items.push_back(std::move(item));
    }
    closedir(dir);
    if (search->items.empty()) {
        delete search;
        return 0;
    }
    std::sort(search->items.begin(), search->items.end(),
              [](const SSearch::SItem& a, const SSearch::SItem& b) {
                  return lessFolded(a.name, b.name);
              });
    mSearch = search;
    const SSearch::SItem& first = search->items[0];
    convertStruct({first.name.c_str(), first.folder, first.readOnly, first.size, first.modified});
    openFlag = 1;
    return 1;
}

int CFileFinder::open() {
    if (!mSearch) GTFO("CFileFinder::open - search not opened!");
    if (mSearch->next + 1 >= mSearch->items.size()) {
        mSearch->next = mSearch->items.size();
        name[0] = 0;
        openFlag = 0;
        return 0;
    }
    const SSearch::SItem& item = mSearch->items[++mSearch->next];
    convertStruct({item.name.c_str(), item.folder, item.readOnly, item.size, item.modified});
    openFlag = 1;
    return 1;
}

void CFileFinder::convertStruct(const SFindEntry& entry) {
    copyString(name, sizeof name, entry.name);

    attributes = entry.folder ? eAttrFolder : eAttrArchive;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attributes |= eAttrHidden;
    if (entry.readOnly) attributes |= eAttrReadOnly;

    if (entry.size > INT32_MAX) GTFO("CFileFinder::convertStruct - file too big!");
    size = int32_t(entry.size);

    // Local wall time of the stamp, read back as if no daylight saving were in force.
    time = 0;
    std::time_t utc = std::time_t(entry.modifiedUtc);
    std::tm local;
    if (!localtime_r(&utc, &local)) return;
    std::tm wall{};
    wall.tm_sec = local.tm_sec;
    wall.tm_min = local.tm_min;
    wall.tm_hour = local.tm_hour;
    wall.tm_mday = local.tm_mday;
    wall.tm_mon = local.tm_mon;
    wall.tm_year = local.tm_year;
    wall.tm_isdst = 0;
    std::time_t calendar = std::mktime(&wall);
    if (calendar != std::time_t(-1)) time = int32_t(calendar);
}
