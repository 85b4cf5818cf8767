// extractlist.h - the line readers of the file manager's lists: the extract list "level.lst"
// (one relative path per line) and the extended response file "*.vox" (tagged lines).
//
// Pure readers over an open stream: no window, no fatal stop. A refused line records why
// (foundation/failreason.h, under the caller's CFailReasonFile scope naming the file). LF and
// CRLF lines are read alike.
#pragma once

#include <cstdio>

enum EListLine {
    eListEntry, // a line was read
    eListEnd,   // the file ended
    eListBad    // the line was refused (the reason is recorded)
};

// The next entry of an extract list, as " %[^\n]\n" reads it: blanks and empty lines are
// skipped, then the rest of the line up to its end (its own trailing blanks kept) goes into out
// (size bytes). A line of size or more characters, or one holding a NUL byte, is refused.
// *lineNumber counts the lines read (1 for the first).
EListLine readExtractListLine(std::FILE* in, char* out, int size, int* lineNumber);

constexpr int VOX_TAG_SIZE = 32;    // bytes of a tag (31 characters)
constexpr int VOX_PATH_SIZE = 256;  // bytes of a path (255 characters)
constexpr int VOX_LINE_SIZE = 1024; // bytes of a whole line (1023 characters)

// One entry of an extended response file.
struct SVoxEntry {
    char tag[VOX_TAG_SIZE]; // "file" for a line without a colon
    char path[VOX_PATH_SIZE];
};

// The next entry of an extended response file: everything from "//" on is a comment, blanks
// around the line are removed and empty lines skipped; a line with a colon is split at the
// first one into the tag and the path (each trimmed), a line without one is a path with the tag
// "file". A line longer than 1023 characters, one holding a NUL byte, a tag longer than 31 or a
// path longer than 255 characters is refused.
EListLine readVoxLine(std::FILE* in, SVoxEntry* entry, int* lineNumber);
