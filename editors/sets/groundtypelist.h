// groundtypelist.h - CGroundTypeList, the texture-to-ground-type assignments of one set in
// memory, read from the set's ground-type file (one "<texture>, <type>" line per texture in
// the ground-types folder), and the screen on which a designer reviews and changes them.
//
// Names are texture base names (no drive, folder, extension or leading blank, taken until the
// name stays the same: "f..raw" gives "f") of 1 to 39 characters without a comma or line break,
// compared without regard to ASCII case; types are ground type codes 0..13 (sets/groundtypes.h).
// The list's limits and a redefinition are fatal. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int GROUND_LIST_SIZE = 500;
constexpr int GROUND_LIST_NAME_SIZE = 40;
constexpr int GROUND_LINE_SIZE = 200; // bytes of a line read (199 characters)

class CGroundTypeList {
public:
    // Empties the list.
    void clear() { count = 0; }
    // Adds the base name of path with the type. An entry of that name with the same type: nothing
    // changes; with another type: fatal "Tried to define texture %s as ground type %d, but it was
    // already defined as %d". A 501st entry: fatal "Ground type list is full!  (Max is %d)"; a
    // base name of 40 characters or more: fatal "Texture filename %s is too long to add to
    // CGroundTypeList!"; an empty base name or one with a comma or line break: fatal "Texture
    // filename %s has no name to add to CGroundTypeList!".
    void add(const char* path, int32_t type);
    // Adds every entry of the ground-type file (a program path) through add, with the status
    // lines "Importing texture ground type list from %s..." and "Imported texture ground type
    // list from %s OK."; a file that does not open adds nothing. A line that does not give a
    // name, a comma and a known type is fatal: "Error parsing %s line %d:\n\"%s\"".
    void import(const char* path);
    // import for a file the editor's user chose: a file it refuses (a bad line, or an entry that
    // add refuses) is an error box with import's text, the line's number for add's faults, and
    // the list left empty; false then.
    bool tryImport(const char* path);
    // import and add without their stops: false with the text they stop with in *failure (may
    // be null); the entries before the fault stay in the list.
    bool importChecked(const char* path, std::string* failure);
    bool addChecked(const char* path, int32_t type, std::string* failure);
    // The index of the entry with the base name of path (case ignored), or -1.
    int32_t find(const char* path) const;
    // Writes every entry in list order as "%s, %s\n" (the name, the type's full name; for a
    // type whose full name reads back as another, type 11 "DEFAULT", its short code). false
    // when a write failed.
    bool write(std::FILE* file) const;

    int32_t count = 0;
    char names[GROUND_LIST_SIZE][GROUND_LIST_NAME_SIZE] = {};
    uint8_t types[GROUND_LIST_SIZE] = {};
};

// The program's one list.
extern CGroundTypeList gGroundTypeList;

// The ground type of a type word: a decimal code, or a type's short code or full name (case
// ignored; codes 0 to 13 tried in ascending order, the first match wins); -1 for none.
int32_t parseGroundTypeWord(const char* word);

// The editing screen for one ground-type file (a program path): the list is emptied and the
// file imported ("No ground type entries in %s" when it gives none); the entries are picked
// from a sorted list and given a type from the 14 ground types; Escape asks whether to save
// ("Save changes?"; Escape there returns to the list with the changes kept). A file that
// cannot be written is an error box naming it; the old file stays.
void editGroundTypes(const char* path);
