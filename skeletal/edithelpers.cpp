// edithelpers.cpp - the skeleton editor's file helpers.
#include "skeletal/edithelpers.h"

#include <cstdint>
#include <cstring>

#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/strutil.h"
#include "foundation/vecmath.h"
#include "scene/models/textlines.h"
#include "ui/edtools.h"

// Helpers for the text files, names and paths of the skeletal editors and loaders. The FILE
// readers take their characters through getTextChar, which merges CR LF into one line feed, and
// they share no state but the stream position, so calls can be mixed as long as each caller knows
// where the previous one stopped. The string helpers edit their buffers in place, and those that
// lengthen a path count on MAX_PATH_SIZE bytes.
void warnIfInPods(const char* folder, const char* name) {
    int32_t member = 0;
    const CPodFile* pod = gPod->findInPods(folder, name, &member);
    if (!pod) return;
    gEdTools->message("%s\\%s already exists in a mounted pod file:\n%s\nI'm still saving it to "
                      "the local file,\nbut just thought you would want to know about the\none "
                      "in the pod.",
                      folder, name, pod->path);
}

bool contentNameIsUsable(const char* folder, const char* name, size_t fieldSize) {
    const size_t length = std::strlen(name);
    // fieldSize includes the terminator, so a field of 16 bytes takes at most 15 characters.
    if (length >= fieldSize)
        return failReason("the name has %zu characters, at most %zu fit", length, fieldSize - 1);
    // The joined path is thrown away; what matters is whether contentPath accepts the name.
    char joined[MAX_PATH_SIZE];
    if (!contentPath(joined, folder, name))
        return failReason("\"%s\" is not a plain file name", name);
    return true;
}

void readVectorLine(CSceneText& text, const char* what, CVector& v) {
    float xyz[3];
    // A line accepted here as three reals is consumed by takeLine. Any other line goes through the
    // piecewise reads below, which take the values and commas one at a time.
    if (text.peekReals(nullptr, 0, xyz, 3)) {
        text.takeLine(what);
        v = CVector(xyz[0], xyz[1], xyz[2]);
        return;
    }
    text.valueLine(what);
    v.x = text.finiteFloat();
    text.comma();
    v.y = text.finiteFloat();
    text.comma();
    v.z = text.finiteFloat();
    text.endOfLine();
}

void writeVectorLines(std::FILE* file, const CVector* v, int32_t count) {
    // %g keeps six significant digits, so 123.45678 is written as 123.457 and may not read back
    // exactly.
    for (int32_t i = 0; i < count; ++i)
        std::fprintf(file, "%g,%g,%g\n", double(v[i].x), double(v[i].y), double(v[i].z));
}

namespace {
// Takes an int so that fgetc results, EOF included, can be tested directly. Callers holding a char
// cast it to unsigned char first, so bytes above 127 do not turn negative.
bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// The next character of a text file, a CR directly before an LF dropped (files written on
// either kind of system read alike).
int getTextChar(std::FILE* file) {
    const int c = std::fgetc(file);
    if (c != '\r') return c;
    const int next = std::fgetc(file);
    if (next == '\n') return next;
    // A lone CR is returned as it is and the character after it goes back to the stream. One
    // character of pushback is what ungetc guarantees.
    if (next != EOF) std::ungetc(next, file);
    return c;
}
} // namespace

void trimBlanks(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && isBlank(static_cast<unsigned char>(text[length - 1]))) --length;
    text[length] = 0;
    const char* first = skipBlanks(text);
    // The two ranges overlap, hence memmove, and the extra byte carries the terminator along.
    if (first != text) std::memmove(text, first, std::strlen(first) + 1);
}

void skipLines(std::FILE* file, int count) {
    // Counting starts at the current position, so in the middle of a line the rest of that line is
    // the first one skipped.
    for (int lines = 0; lines < count;) {
        const int c = getTextChar(file);
        if (c == EOF) return;
        if (c == '\n') ++lines;
    }
}

char* skipBlanks(char* text) {
    while (*text && isBlank(static_cast<unsigned char>(*text))) ++text;
    return text;
}

const char* skipBlanks(const char* text) {
    while (*text && isBlank(static_cast<unsigned char>(*text))) ++text;
    return text;
}

void inheritDirectory(const char* reference, char* fileName) {
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], name[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(fileName, drive, folder, name, extension);
    if (drive[0] || folder[0]) return;
    char referenceDrive[MAX_PATH_SIZE], referenceFolder[MAX_PATH_SIZE];
    splitPath(reference, referenceDrive, referenceFolder, nullptr, nullptr);
    // fileName is both source and target, which works because its pieces were split into separate
    // arrays. With reference C:\ART\MAN.SKL, LEG.BIN becomes C:\ART\LEG.BIN.
    makePath(fileName, referenceDrive, referenceFolder, name, extension);
}

int readNextLine(char* buffer, size_t size, std::FILE* file, int mustExist) {
    for (;;) {
        int c = getTextChar(file);
        while (c != EOF && isBlank(c)) c = getTextChar(file);
        if (c == EOF) {
            if (mustExist) GTFO("Unexpected end of file!");
            if (size > 0) buffer[0] = 0;
            return 0;
        }
        size_t length = 0;
        while (c != EOF && c != '\r' && c != '\n') {
            // Characters that do not fit are still read, so the next call starts on a new line.
            // With size 8, the first 7 are kept.
            if (length + 1 < size) buffer[length++] = char(c);
            c = getTextChar(file);
        }
        if (size > 0) buffer[length] = 0;
        if (char* comment = std::strstr(buffer, "//")) *comment = 0;
        if (buffer[0]) return 1;
    }
}

void addDefaultExtension(char* path, const char* extension) {
    char extensionNow[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, nullptr, extensionNow);
    if (extensionNow[0]) return;
    const size_t length = std::strlen(path);
    if (extension[0] != '.') copyString(path + length, MAX_PATH_SIZE - length, ".");
    // The length is measured again because a dot may have been added: for MAN and SKL it goes from
    // 3 to 4.
    const size_t dotted = std::strlen(path);
    copyString(path + dotted, MAX_PATH_SIZE - dotted, extension);
}

int readQuotedString(std::FILE* file, char* buffer, size_t size) {
    if (size > 0) buffer[0] = 0;
    int c = getTextChar(file);
    while (c != EOF && c != '"' && c != '\n') c = getTextChar(file);
    if (c != '"') return c;
    size_t length = 0;
    c = getTextChar(file);
    while (c != EOF && c != '"' && c != '\n') {
        if (length + 1 < size) buffer[length++] = char(c);
        c = getTextChar(file);
    }
    if (size > 0) buffer[length] = 0;
    // An unclosed string has already used up its line feed, so the rest of the line is skipped
    // only after a closing quote.
    if (c == '"')
        while (c != EOF && c != '\n') c = getTextChar(file);
    return c;
}
