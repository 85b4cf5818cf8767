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
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "sets/groundtypes.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

CGroundTypeList gGroundTypeList;

namespace {

// The base name of a path: no folder, no extension (out holds MAX_PATH_SIZE bytes).
void baseName(const char* path, char* out) { splitPath(path, nullptr, nullptr, out, nullptr); }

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

void CGroundTypeList::add(const char* path, int32_t type) {
    const int32_t existing = find(path);
    if (existing >= 0) {
        if (types[existing] != type)
            GTFO("Tried to define texture %s as ground type %d, but it was already defined as %d",
                 path, int(type), int(types[existing]));
        return;
    }
    if (count >= GROUND_LIST_SIZE) GTFO("Ground type list is full!  (Max is %d)", GROUND_LIST_SIZE);
    char name[MAX_PATH_SIZE];
    baseName(path, name);
    if (std::strlen(name) >= size_t(GROUND_LIST_NAME_SIZE))
        GTFO("Texture filename %s is too long to add to CGroundTypeList!", name);
    // The file's line "<name>, <type>" must give the name back: it cannot be empty, start with a
    // blank (the reader passes over a line's leading blanks) or hold a comma or a line break.
    if (name[0] == 0 || name[0] == ' ' || name[0] == '\t' || std::strpbrk(name, ",\r\n"))
        GTFO("Texture filename \"%s\" can't be held by CGroundTypeList!", name);
    copyString(names[count], sizeof names[count], name);
    types[count] = uint8_t(type);
    ++count;
}

void CGroundTypeList::import(const char* path) {
    gEdTools->showStatus("Importing texture ground type list from %s...", path);
    std::FILE* file = DEBUG_FOPEN(path, "rt");
    if (!file) return;
    char buffer[GROUND_LINE_SIZE];
    int lineNumber = 0;
    while (std::fgets(buffer, sizeof buffer, file)) {
        ++lineNumber;
        char* line = trimmedLine(buffer);
        if (*line == 0) continue;
        char name[MAX_PATH_SIZE];
        const int32_t type = parseEntry(line, name, sizeof name);
        if (type < 0) {
            DEBUG_FCLOSE(file);
            GTFO("Error parsing %s line %d:\n\"%s\"", path, lineNumber, line);
        }
        add(name, type);
    }
    DEBUG_FCLOSE(file);
    gEdTools->showStatus("Imported texture ground type list from %s OK.", path);
}

bool CGroundTypeList::write(std::FILE* file) const {
    for (int32_t i = 0; i < count; ++i) {
        // A name with a full stop is read back as a file name whose extension is cut: it is
        // written as one, so that the cut gives it whole.
        const char* extension = std::strchr(names[i], '.') ? ".raw" : "";
        // A type whose full name reads back as another (two types are named "DEFAULT") is
        // written as its code.
        const char* type = groundTypeName(types[i]);
        char code[8];
        if (parseGroundTypeWord(type) != types[i]) {
            std::snprintf(code, sizeof code, "%d", int(types[i]));
            type = code;
        }
        if (std::fprintf(file, "%s%s, %s\n", names[i], extension, type) < 0) return false;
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
    list.import(path);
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
