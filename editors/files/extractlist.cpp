// extractlist.cpp - reading level.lst entries and .vox lines.
#include "editors/files/extractlist.h"

#include <cstring>

#include "foundation/failreason.h"
#include "foundation/strutil.h"

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the rest of the line (to LF or the end) into out (size bytes), a CR before the LF
// dropped. False, with the reason recorded, for a line of size or more characters or a NUL.
// The rest of a refused line is consumed too.
bool readLineRest(std::FILE* in, char* out, int size, int lineNumber, int first) {
    int length = 0;
    bool tooLong = false, nul = false;
    for (int c = first; c != EOF && c != '\n'; c = std::getc(in)) {
        if (c == 0) nul = true;
        if (length >= size - 1)
            tooLong = true;
        else
            out[length++] = char(c);
    }
    if (length > 0 && out[length - 1] == '\r' && !tooLong) --length;
    out[length] = 0;
    if (nul) return failReason("line %d holds a NUL byte", lineNumber);
    if (tooLong) return failReason("line %d has %d characters or more", lineNumber, size);
    return true;
}

// The text between the first and the last non-blank character of [begin, end), into out.
bool copyTrimmed(char* out, size_t size, const char* begin, const char* end) {
    while (begin < end && isBlank((unsigned char)*begin)) ++begin;
    while (end > begin && isBlank((unsigned char)end[-1])) --end;
    if (size_t(end - begin) >= size) return false;
    copyStringN(out, size, begin, size_t(end - begin));
    return true;
}

} // namespace

EListLine readExtractListLine(std::FILE* in, char* out, int size, int* lineNumber) {
    int c = std::getc(in);
    while (c != EOF && isBlank(c)) {
        if (c == '\n') ++*lineNumber;
        c = std::getc(in);
    }
    out[0] = 0;
    if (c == EOF) return eListEnd;
    ++*lineNumber;
    return readLineRest(in, out, size, *lineNumber, c) ? eListEntry : eListBad;
}

EListLine readVoxLine(std::FILE* in, SVoxEntry* entry, int* lineNumber) {
    char line[VOX_LINE_SIZE];
    for (;;) {
        const int first = std::getc(in);
        if (first == EOF) return eListEnd;
        ++*lineNumber;
        if (!readLineRest(in, line, sizeof line, *lineNumber, first)) return eListBad;
        if (char* comment = std::strstr(line, "//")) *comment = 0;
        const char* end = line + std::strlen(line);
        const char* colon = std::strchr(line, ':');
        if (!colon) {
            copyString(entry->tag, sizeof entry->tag, "file");
            if (!copyTrimmed(entry->path, sizeof entry->path, line, end)) {
                failReason("line %d: the path is longer than %d characters", *lineNumber,
                           VOX_PATH_SIZE - 1);
                return eListBad;
            }
            if (!entry->path[0]) continue;
            return eListEntry;
        }
        if (!copyTrimmed(entry->tag, sizeof entry->tag, line, colon)) {
            failReason("line %d: the tag is longer than %d characters", *lineNumber,
                       VOX_TAG_SIZE - 1);
            return eListBad;
        }
        if (!copyTrimmed(entry->path, sizeof entry->path, colon + 1, end)) {
            failReason("line %d: the path is longer than %d characters", *lineNumber,
                       VOX_PATH_SIZE - 1);
            return eListBad;
        }
        return eListEntry;
    }
}
