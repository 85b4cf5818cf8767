// filelist.h - string lists filled with the files of a folder: from the mounted archives (in
// mount order) and from the disk.
//
// Each builder searches the pattern path: the folder and the pattern joined by a backslash, or
// the pattern alone when the folder is null or empty ("*" any run, "?" one character, case
// ignored). File entries have five tab-separated columns, all in upper case: name, extension
// (without its dot), size in bytes, date and time ("%m/%d/%y %I:%M:%S %p" of the local time)
// and the file name of the archive that holds the file (empty for a file on the disk). Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CStrList;

constexpr int FILE_TIME_TEXT_SIZE = 32;

// "%m/%d/%y %I:%M:%S %p" of the local time of a calendar time (seconds since 1970 UTC), into
// out (size bytes).
void formatFileTime(char* out, size_t size, int32_t time);
// The same with a strftime format of the caller's; "" when the time cannot be converted.
void formatLocalTime(char* out, size_t size, const char* format, int32_t time);

// The first four columns of a file entry (name, extension, size, date and time) of a file's
// name and extension (a folder in front is dropped), in upper case, without a trailing tab.
std::string fileEntryColumns(const char* name, int32_t size, int32_t time);
// Columns 0 and 1 of an item joined back into a file name ("BOX.MDL") into out (MAX_PATH_SIZE
// bytes).
void entryFileName(const CStrList& list, int index, char* out);

// Adds the file entry of a file to a list kept sorted by name (name and extension joined, case
// ignored); nothing when the list holds a file of that name already. archivePath: the archive
// that holds the file, or null for a file on the disk.
void addFileEntry(CStrList* list, const char* name, const char* archivePath, int32_t size,
                  int32_t time);
// The matching members of the mounted archives, then the matching files on the disk; a file in
// both is listed once, with the archive's data.
void addFileEntries(CStrList* list, const char* folder, const char* pattern);
// The matching archive members' names (name and extension) that the list does not hold yet,
// then every matching disk file whose name none of the items held after the members equals
// (case ignored); in the order found, unsorted.
void addFileNames(CStrList* list, const char* folder, const char* pattern);
// The full path of every matching disk file (no archives): base is taken as a folder (its drive
// kept) and the pattern's name and extension are joined to it.
void addMatchingPaths(CStrList* list, const char* base, const char* pattern);
