// msgtable.cpp - loading and searching the message table; restoring scrambled strings.
#include "foundation/msgtable.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"

// "MS PGothic" written in Shift-JIS (full-width M, S, blank, full-width P, then katakana).
int32_t gOsFontFlag = 0;
char gOsFontFace[OS_FONT_FACE_SIZE] =
    "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

namespace {

char sKeys[MAX_MESSAGES][MESSAGE_KEY_SIZE];
char sValues[MAX_MESSAGES][MESSAGE_VALUE_SIZE];
const char* sKeyOrder[MAX_MESSAGES];
const char* sValueOrder[MAX_MESSAGES];
int sCount = 0;
int sLoaded = 0;

constexpr int MAX_DECRYPT_STEPS = 100000;

// Skips the rest of the current line (any length). False at end of file.
bool skipLine(std::FILE* file) {
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') return true;
    }
    return false;
}

// A header number: "%d\n" (the trailing white space swallows blank lines that follow).
bool readNumber(std::FILE* file, int32_t& value) {
    int number = 0;
    if (std::fscanf(file, "%d", &number) != 1) return false;
    std::fscanf(file, " ");
    value = number;
    return true;
}

// The face line: blanks, then a double-quoted text of at most 255 characters (may be empty).
bool readFace(std::FILE* file, char* face) {
    std::fscanf(file, " ");
    if (std::fgetc(file) != '"') return false;
    char text[OS_FONT_FACE_SIZE];
    int length = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF || c == '\n') return false;
        if (c == '"') break;
        if (length == OS_FONT_FACE_SIZE - 1) return false;
        text[length++] = char(c);
    }
    text[length] = 0;
    skipLine(file);
    std::memcpy(face, text, size_t(length) + 1);
    return true;
}

// The line (from 1) that holds the byte at position of a text stream; the stream is left there.
long lineAt(std::FILE* file, long position) {
    long line = 1;
    if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
    for (long at = 0; at < position; ++at) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    return line;
}

// Records why the entry that starts at position does not read as "key", "value": the entry
// format's rules applied in the scan's own order.
void refuseEntry(std::FILE* file, long position) {
    const long line = lineAt(file, position);
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text, file);
    size_t at = 0;
    const auto quoted = [&](const char* what, size_t limit) {
        if (at >= length || text[at] != '"') {
            failReason("line %ld: the %s does not start with a double quote", line, what);
            return false;
        }
        const size_t start = ++at;
        while (at < length && text[at] != '"') ++at;
        const size_t chars = at - start;
        if (chars == 0) {
            failReason("line %ld: the %s is empty", line, what);
            return false;
        }
        if (chars > limit) {
            failReason("line %ld: the %s is longer than %zu characters", line, what, limit);
            return false;
        }
        if (at >= length) {
            failReason("line %ld: the %s has no closing double quote", line, what);
            return false;
        }
        ++at;
        return true;
    };
    if (!quoted("English text", MESSAGE_KEY_SIZE - 1)) return;
    if (at >= length || text[at] != ',') {
        failReason("line %ld: no comma after the English text", line);
        return;
    }
    ++at;
    while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (quoted("translation", MESSAGE_VALUE_SIZE - 1))
        failReason("line %ld: the entry is not \"English text\", \"translation\"", line);
}

} // namespace

void loadMessageTable(const char* path) {
    const int32_t size = getFileSize("", path);
    if (size <= 0) return;
    std::FILE* file = openInDir("", path, "rt");
    if (!file) return;
    CFailReasonFile reading(nullptr, path);
    const long end = long(size) + std::ftell(file);

    // Header: comment, version, comment, OS-font flag, comment, face.
    int32_t version = -1;
    int32_t osFontFlag = 0;
    char face[OS_FONT_FACE_SIZE];
    const char* missing = nullptr;
    const bool versionRead = skipLine(file) && readNumber(file, version);
    if (!versionRead)
        missing = "no format version number";
    else if (!skipLine(file) || !readNumber(file, osFontFlag))
        missing = "no OS-font flag";
    else if (!skipLine(file) || !readFace(file, face))
        missing = "no OS-font face name in double quotes (at most 255 characters)";
    const bool headerRead = missing == nullptr;
    if (version != 0) {
        if (!versionRead)
            failReason("line %ld: %s", lineAt(file, std::ftell(file)), missing);
        else
            failReason("format version %d, only version 0 is known", int(version));
        DEBUG_FCLOSE(file);
        GTFO("Unknown message file version");
    }
    if (!headerRead) {
        failReason("line %ld: %s", lineAt(file, std::ftell(file)), missing);
        DEBUG_FCLOSE(file);
        GTFO("Error reading %s", path);
    }
    gOsFontFlag = osFontFlag;
    std::memcpy(gOsFontFace, face, sizeof face);

    sLoaded = 0;
    sCount = 0;
    for (;;) {
        std::fscanf(file, " ");
        if (std::ftell(file) >= end) break;
        const int c = std::fgetc(file);
        if (c == EOF) break;
        std::ungetc(c, file);
        char key[MESSAGE_KEY_SIZE];
        char value[MESSAGE_VALUE_SIZE];
        // The widths stop a field one short of its slot, so a longer field leaves its closing
        // quote unmatched, which %n (never reached) reveals.
        const long entryStart = std::ftell(file);
        int consumed = -1;
        if (std::fscanf(file, "\"%127[^\"]\", \"%255[^\"]\"%n", key, value, &consumed) != 2 ||
            consumed < 0) {
            refuseEntry(file, entryStart);
            DEBUG_FCLOSE(file);
            GTFO("Error reading %s", path);
        }
        if (sCount == MAX_MESSAGES) {
            failReason("line %ld: entry %d, the table holds at most %d", lineAt(file, entryStart),
                       sCount + 1, MAX_MESSAGES);
            DEBUG_FCLOSE(file);
            GTFO("Too many messages in %s", path);
        }
        std::memcpy(sKeys[sCount], key, sizeof key);
        std::memcpy(sValues[sCount], value, sizeof value);
        sKeyOrder[sCount] = sKeys[sCount];
        sValueOrder[sCount] = sValues[sCount];
        ++sCount;
    }
    DEBUG_FCLOSE(file);

    // Exchange sort of the key and value pointers together, by key.
    for (int i = 0; i < sCount; ++i) {
        for (int j = i + 1; j < sCount; ++j) {
            if (std::strcmp(sKeyOrder[i], sKeyOrder[j]) > 0) {
                std::swap(sKeyOrder[i], sKeyOrder[j]);
                std::swap(sValueOrder[i], sValueOrder[j]);
            }
        }
    }
    sLoaded = 1;
}

const char* translate(const char* text) {
    if (!sLoaded || sCount == 0 || !text) return text;
    return findMessage(text, 0, sCount - 1);
}

const char* findMessage(const char* text, int low, int high) {
    if (low > high) return text;
    const int middle = (low + high) / 2;
    const int order = std::strcmp(text, sKeyOrder[middle]);
    if (order == 0) return sValueOrder[middle];
    if (order < 0) return findMessage(text, low, middle - 1);
    return findMessage(text, middle + 1, high);
}

char* decryptMessage(char* message) {
    // A plain string carries the marker in the clear.
    if (message[0] != 0 && message[1] != 0 && message[DECRYPT_MARKER_POSITION] == DECRYPT_MARKER)
        return message + DECRYPT_LEAD_IN;
    // Otherwise byte 0 is the initial key (bytes 0 and 1 are never 0, so the marker position
    // is inside the string).
    uint8_t key = uint8_t(message[0]);
    if (key == 0 || message[1] == 0 ||
        char(uint8_t(message[DECRYPT_MARKER_POSITION]) ^ key) != DECRYPT_MARKER)
        GTFO("decryptMessage - invalid initial mask value!");
    int position = DECRYPT_MARKER_POSITION;
    for (int steps = 0;; ++steps, ++position) {
        if (steps >= MAX_DECRYPT_STEPS) GTFO("decryptMessage - error decrypting text!");
        const uint8_t byte = uint8_t(message[position]);
        if (byte == key) {
            message[position] = 0;
            break;
        }
        message[position] = char(byte ^ key);
        key = decryptKeyStep(key);
    }
    if (position < DECRYPT_LEAD_IN) GTFO("decryptMessage - premature null terminator!");
    return message + DECRYPT_LEAD_IN;
}
