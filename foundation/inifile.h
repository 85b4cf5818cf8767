// inifile.h - the line-oriented settings (profile) file: reading and writing "key=value" lines
// below "[section]" headers, and the typed accessors the program's settings go through.
//
// File format as read and written here:
// - a section starts at a line that is exactly "[" name "]" (case counts, no blanks);
// - a setting is "key=value"; the key is everything before the first "=", compared exactly, the
//   value everything after it up to the line end;
// - a key is searched in every line after its section's header to the end of the file, the first
//   match counting (key names are unique in a file);
// - lines are handled in pieces of at most 254 characters (INI_PIECE_CHARS);
// - a CR directly before the LF is ignored, so CRLF files read like LF files; lines that are
//   copied while writing are written with LF.
//
// Nothing is cached: every read opens, scans and closes the file; every changed value rewrites the
// whole file through a temporary file (the settings name with its last character replaced by
// "x") that is renamed over the old one. File names are program paths (see foundation/fileio.h).
// Failures to open, write or close are fatal (GTFO).
#pragma once

#include <cstddef>

// Longest piece of a line handled at once, in characters.
constexpr int INI_PIECE_CHARS = 254;

// The stateless profile reader and writer; one global instance (gIni) serves CIniFile.
class cIni {
public:
    // Copies the key's value (or, when the section or key is absent, the default) into out and
    // returns 1; returns 0 with out untouched when that text needs outSize characters or more.
    int getProfileString(const char* section, const char* key, const char* defaultText, char* out,
                         size_t outSize, const char* fileName);

    // Locates the key of the section. Returns the 0-based index of the key's line piece, or -1
    // when the section or the key is absent. writeNeeded is set to 1, and cleared to 0 when the
    // key was found with a value equal to newValue.
    int FindLineNumberOfVariable(int& writeNeeded, const char* section, const char* key,
                                 const char* fileName, const char* newValue);

    // Stores the value: replaces the key's line in place, or inserts "key=value" after every
    // header line of the section, or appends the header and the key at the end of the file.
    // An unchanged value leaves the file untouched (no temporary file). writeNeeded tells
    // whether the file was rewritten. Returns 1.
    int writeProfileString(int& writeNeeded, const char* section, const char* key,
                           const char* value, const char* fileName);
};

extern cIni gIni;

// An accessor bound to one settings file and one section.
class CIniFile {
public:
    CIniFile() = default;
    // A null name or section leaves that part empty.
    CIniFile(const char* fileName, const char* section);

    void setFileName(const char* fileName);   // null empties it
    void setSection(const char* section);     // null empties it
    const char* getFileName() const { return mFileName; }
    const char* getSection() const { return mSection; }

    // Reads the key of the bound section into buffer; the buffer's current text is the default.
    // A value that does not fit (size characters or more) leaves the buffer as it was.
    void getString(const char* key, char* buffer, size_t size);
    // Writes the key into the bound section (the file is rewritten only when the value changed).
    void setString(const char* key, const char* text);

private:
    char mFileName[256] = {};
    char mSection[256] = {};
};

// Typed accessors. A missing key or a value that does not parse leaves the variable unchanged.
void iniGetUnsigned(CIniFile& ini, const char* key, int& value);   // "%d"
void iniSetInt(CIniFile& ini, const char* key, int value);         // "%d"
void iniGetFloat(CIniFile& ini, const char* key, float& value);    // written "%g", read "%f"
void iniSetFloat(CIniFile& ini, const char* key, float value);     // "%g"

// The integer value of the key (or the default); a read that does not fit 255 characters stops
// with "Bad ini read!". A value that does not parse gives the default.
int iniReadInt(const char* section, const char* key, int defaultValue, const char* fileName);
