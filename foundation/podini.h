// podini.h - the archive list "pod.ini": a count, then that many archive paths, each one
// whitespace-delimited word (so a path holds no blanks), in LF or CRLF lines. One reader serves
// the mount table, the file manager's list and the dismount tool, each caller with its own
// limits and messages; the writer rewrites the list through a temporary file.
//
// Part of the base library that the dismount tool links too: it calls nothing but the C and C++
// libraries and the failure reasons (no platform layer, no tracked opens). The caller opens and
// closes the stream and names the file with a CFailReasonFile scope (foundation/failreason.h),
// under which the reader records why it refuses the list.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Reads the count, the first word: a decimal number of at most 9 digits, optionally signed, not
// negative. True with *count set; false with the reason recorded ("the file holds no archive
// count", "the archive count -2 is negative", ...).
bool readPodIniCount(std::FILE* in, int* count);

enum EPodIniEntry {
    ePodIniEntryRead,    // out holds the path
    ePodIniEntryEnd,     // the file ended before the entry
    ePodIniEntryTooLong, // the word is longer than maxChars
    ePodIniEntryNul      // the word holds a NUL byte (a rewrite would cut it)
};
// Reads the next archive path, at most maxChars characters, into out (maxChars + 1 bytes). On
// anything but ePodIniEntryRead the reason is recorded, naming the entry by its 0-based index
// and the count read before it.
EPodIniEntry readPodIniEntry(std::FILE* in, char* out, int maxChars, int index, int count);

// True when the list can hold the archive path as one entry: not empty and without the blanks
// (space, tab, line breaks, vertical tab, form feed) and NUL bytes its reader splits or stops on.
bool podIniCanHold(const std::string& path);

// Rewrites the list at hostFile (a host path) as "%d\n" and then "%s\n" per entry: the text goes
// to a temporary file made beside it (foundation/fileio.h: createSaveTemp), every write and the
// close are checked, and only then is it renamed over hostFile, which keeps its permission bits.
// False on any failure, the temporary file removed and the old list left whole; a read-only
// list (no owner write bit) is never replaced.
bool writePodIni(const std::string& hostFile, const std::vector<std::string>& entries);
// Test hook: while set, writePodIni fails as a failed write would (after making the temporary
// file, which it then removes).
void setPodIniWriteFailure(bool fail);
