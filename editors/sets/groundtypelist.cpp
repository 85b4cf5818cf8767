// groundtypelist.cpp - the ground-type list of a set: adding and checking entries, reading a
// ground-type file, and the editing screen that reviews every texture's type and saves the file.
#include "editors/sets/groundtypelist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "sets/groundtypes.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

CGroundTypeList gGroundTypeList;

namespace {

// The base name of a path: no folder, no extension (out holds MAX_PATH_SIZE bytes).
// The name an entry is stored and found by: the file name without drive, folder, extension and
// leading blanks, taken again until it stays the same, so that the name the file is written
// with reads back as itself ("f..raw" gives "f", as "f." does; "a:b.c: d.raw" gives "b").
void baseName(const char* path, char* out) {
    char name[MAX_PATH_SIZE];
    copyString(name, sizeof name, path);
    for (;;) {
        splitPath(name, nullptr, nullptr, out, nullptr);
        const char* start = out + std::strspn(out, " \t");
        if (std::strcmp(start, name) == 0) break;
        copyString(name, sizeof name, start);
    }
    copyString(out, MAX_PATH_SIZE, name);
}

// The line cut at its line break (LF or CRLF) and its leading blanks and tabs skipped.
char* trimmedLine(char* line) {
    line[std::strcspn(line, "\r\n")] = 0;
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

// The type of an entry line "<name>, <word>", or -1; the name goes to name (size bytes).
int32_t parseEntry(const char* line, char* name, size_t size) {
    const char* comma = std::strchr(line, ',');
    if (!comma || comma == line) return -1;
    if (!copyStringN(name, size, line, size_t(comma - line))) return -1;
    const char* word = comma + 1;
    while (*word == ' ' || *word == '\t') ++word;
    char type[GROUND_LINE_SIZE];
    size_t n = 0;
    while (word[n] && !std::isspace(static_cast<unsigned char>(word[n])) && n + 1 < sizeof type) {
        type[n] = word[n];
        ++n;
    }
    type[n] = 0;
    return n ? parseGroundTypeWord(type) : -1;
}

} // namespace

int32_t parseGroundTypeWord(const char* word) {
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        char* end = nullptr;
        const long code = std::strtol(word, &end, 10);
        // Only the codes the program knows: anything else would be stored as a byte and
        // written back as "DEFAULT".
        if (*end == 0 && code >= 0 && code <= GROUND_TYPE_LAST) return int32_t(code);
        return -1;
    }
    for (int32_t code = 0; code <= GROUND_TYPE_LAST; ++code)
        if (equalFolded(word, groundTypeShortName(code)) || equalFolded(word, groundTypeName(code)))
            return code;
    return -1;
}

int32_t CGroundTypeList::find(const char* path) const {
    char name[MAX_PATH_SIZE];
    baseName(path, name);
    for (int32_t i = 0; i < count; ++i)
        if (equalFolded(names[i], name)) return i;
    return -1;
}

bool CGroundTypeList::addChecked(const char* path, int32_t type, std::string* failure) {
    char text[EDTOOLS_MESSAGE_SIZE];
    const int32_t existing = find(path);
    if (existing >= 0) {
        if (types[existing] == type) return true;
        std::snprintf(text, sizeof text,
                      "Tried to define texture %s as ground type %d, but it was already defined "
                      "as %d",
                      path, int(type), int(types[existing]));
    } else if (count >= GROUND_LIST_SIZE) {
        std::snprintf(text, sizeof text, "Ground type list is full!  (Max is %d)",
                      GROUND_LIST_SIZE);
    } else {
        char name[MAX_PATH_SIZE];
        baseName(path, name);
        // The file holds "<name>, <type>" lines: a name needs a character, and no comma or
        // line break.
        if (!name[0] || std::strpbrk(name, ",\r\n")) {
            std::snprintf(text, sizeof text,
                          "Texture filename %s has no name to add to CGroundTypeList!", path);
            if (failure) *failure = text;
            return false;
        }
        if (std::strlen(name) < size_t(GROUND_LIST_NAME_SIZE)) {
            copyString(names[count], sizeof names[count], name);
            types[count] = uint8_t(type);
            ++count;
            return true;
        }
        std::snprintf(text, sizeof text,
                      "Texture filename %s is too long to add to CGroundTypeList!", name);
    }
    if (failure) *failure = text;
    return false;
}

void CGroundTypeList::add(const char* path, int32_t type) {
    std::string failure;
    if (!addChecked(path, type, &failure)) GTFO("%s", failure.c_str());
}

bool CGroundTypeList::importChecked(const char* path, std::string* failure) {
    gEdTools->showStatus("Importing texture ground type list from %s...", path);
    CReadFile file(DEBUG_FOPEN(path, "rt"));
    if (!file.get()) return true;
    char buffer[GROUND_LINE_SIZE];
    int lineNumber = 0;
    while (std::fgets(buffer, sizeof buffer, file.get())) {
        ++lineNumber;
        char* line = trimmedLine(buffer);
        if (*line == 0) continue;
        char name[MAX_PATH_SIZE];
        const int32_t type = parseEntry(line, name, sizeof name);
        if (type < 0) {
            char text[EDTOOLS_MESSAGE_SIZE];
            std::snprintf(text, sizeof text, "Error parsing %s line %d:\n\"%s\"", path, lineNumber,
                          line);
            if (failure) *failure = text;
            return false;
        }
        if (!addChecked(name, type, failure)) {
            if (failure) {
                char where[MAX_PATH_SIZE + 32];
                std::snprintf(where, sizeof where, "\n%s line %d", path, lineNumber);
                *failure += where;
            }
            return false;
        }
    }
    gEdTools->showStatus("Imported texture ground type list from %s OK.", path);
    return true;
}

void CGroundTypeList::import(const char* path) {
    std::string failure;
    if (!importChecked(path, &failure)) GTFO("%s", failure.c_str());
}

bool CGroundTypeList::tryImport(const char* path) {
    std::string failure;
    if (importChecked(path, &failure)) return true;
    clear();
    gEdTools->error("%s", failure.c_str());
    return false;
}

bool CGroundTypeList::write(std::FILE* file) const {
    for (int32_t i = 0; i < count; ++i) {
        // The full name, unless it reads back as another type (11 is named "DEFAULT", as 0
        // is): then the short code, or the number.
        const int32_t type = types[i];
        const char* word = groundTypeName(type);
        char code[16];
        if (parseGroundTypeWord(word) != type) word = groundTypeShortName(type);
        if (parseGroundTypeWord(word) != type) {
            std::snprintf(code, sizeof code, "%d", int(type));
            word = code;
        }
        if (std::fprintf(file, "%s, %s\n", names[i], word) < 0) return false;
    }
    return true;
}

namespace {

// The second list: the 14 ground types, the entry's own preselected.
void pickType(CGroundTypeList& list, int32_t entry) {
    CPickList types;
    for (int32_t code = 0; code <= GROUND_TYPE_LAST; ++code) types.add(groundTypeName(code));
    char title[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(title, sizeof title, "Select ground type for %s", list.names[entry]);
    const int chosen = types.run(title, list.types[entry], 0);
    if (chosen >= 0) list.types[entry] = uint8_t(chosen);
}

// Writes the list over the file; false (after an error box) when it could not be written.
bool saveList(const CGroundTypeList& list, const char* path) {
    gEdTools->showStatus("Saving %s...", path);
    CSafeSave save(path);
    std::FILE* file = save.open("wt");
    if (!file || !list.write(file) || !save.commit()) {
        gEdTools->error("Can't create %s", path);
        return false;
    }
    return true;
}

} // namespace

void editGroundTypes(const char* path) {
    CGroundTypeList& list = gGroundTypeList;
    list.clear();
    if (!list.tryImport(path)) return;
    if (list.count == 0) {
        gEdTools->error("No ground type entries in %s", path);
        return;
    }
    int selection = 0;
    while (!gQuitting) {
        // The lines sorted as the list sorts its texts, each row remembering its entry: a
        // chosen row names its entry itself (a name shown is not a path to cut again).
        std::vector<std::string> texts(size_t(list.count));
        std::vector<int32_t> rows(size_t(list.count));
        for (int32_t i = 0; i < list.count; ++i) {
            char line[GROUND_LIST_NAME_SIZE + 32];
            std::snprintf(line, sizeof line, "%s\t%s", list.names[i],
                          groundTypeName(list.types[i]));
            texts[size_t(i)] = line;
            rows[size_t(i)] = i;
        }
        std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
            return compareFolded(texts[size_t(a)].c_str(), texts[size_t(b)].c_str()) < 0;
        });
        CPickList lines;
        for (int32_t row : rows) lines.add(texts[size_t(row)].c_str());
        lines.setColumnCount(1);
        const int chosen = lines.run("Editing ground types, press ESC when done.", selection, 0);
        if (chosen >= 0 && chosen < list.count) {
            selection = chosen;
            pickType(list, rows[size_t(chosen)]);
            continue;
        }
        const int answer = gEdTools->askSaveChanges("ground type file");
        if (answer < 0) continue;
        if (answer == 0 || saveList(list, path)) return;
    }
}
