// setfilelines.cpp - the set file's line reader.
#include "sets/setfilelines.h"

#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {

// The next value of a comma-separated line: blanks, the number, blanks, then a comma unless it
// is the last value. Advances the cursor; false when the text does not hold it.
template <typename T>
bool scanValue(const char*& cursor, T& out, bool last) {
    // sscanf does not count %n among its results, so 1 means the number was read, and used tells
    // how far. From "4 , 5" the first call yields 4 and leaves the cursor after the comma, ready
    // for 5.
    int used = 0;
    if (std::sscanf(cursor, std::is_same_v<T, float> ? " %f%n" : " %d%n", &out, &used) != 1)
        return false;
    cursor += used;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    // Whatever follows the last value on the line is ignored.
    if (last) return true;
    if (*cursor != ',') return false;
    ++cursor;
    return true;
}

} // namespace

CSetFileReader::CSetFileReader(std::FILE* stream, const char* filePath, int32_t fileVersion)
    : file(stream), path(filePath), version(fileVersion) {}

// The text is formatted first and then recorded with the line number in front, so both the throw
// and the fatal stop find the full reason pending.
void CSetFileReader::fail(const char* format, ...) {
    char reason[FAIL_REASON_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    failReason("line %d: %s", int(lineNumber), reason);
    if (trying) throw SSetFileRefused{};
    GTFO("CMorvexSet::load - Bad set file %s", path);
}

void CSetFileReader::stop(const char* fatalText) {
    if (!trying) GTFO("%s", fatalText);
    // A reason recorded earlier is more exact than the fatal text, so it is kept.
    if (pendingFailReason()[0] == 0) failReason("line %d: %s", int(lineNumber), fatalText);
    throw SSetFileRefused{};
}

void CSetFileReader::skipLine(const char* what) {
    int c = std::fgetc(file);
    // Only an end of file before the first character is refused; a last line without a line end
    // still counts as a line.
    if (c == EOF) fail("the file ends before the line \"%s\"", what);
    while (c != '\n' && c != EOF) c = std::fgetc(file);
    ++lineNumber;
}

void CSetFileReader::readLine(char* out, size_t size, const char* what) {
    size_t length = 0;
    int c = std::fgetc(file);
    if (c == EOF) fail("the file ends before %s", what);
    // Counted before the length test, so a line that is too long is reported under its own number.
    ++lineNumber;
    while (c != '\n' && c != EOF) {
        if (length + 1 >= size) fail("%s is longer than %zu characters", what, size - 1);
        out[length++] = char(c);
        c = std::fgetc(file);
    }
    // Drops the carriage return of a file with CR LF ends where the stream does not. It has
    // already taken up one of the size - 1 characters.
    if (length > 0 && out[length - 1] == '\r') --length;
    out[length] = '\0';
}

void CSetFileReader::readWord(char* out, size_t size, const char* what) {
    char line[SET_LINE_SIZE];
    readLine(line, sizeof line, what);
    const char* start = line;
    while (*start == ' ' || *start == '\t') ++start;
    // The word ends at the first blank and the rest of the line is ignored, which is why checkFile
    // compares names after a save.
    size_t length = std::strcspn(start, " \t");
    if (length == 0) fail("%s is missing", what);
    if (length >= size) fail("%s is longer than %zu characters", what, size - 1);
    copyStringN(out, size, start, length);
}

template <typename T>
void CSetFileReader::readValues(T* out, int count, const char* what, const char* kind) {
    char line[SET_LINE_SIZE];
    readLine(line, sizeof line, what);
    const char* cursor = line;
    for (int i = 0; i < count; ++i) {
        T value = 0;
        if (!scanValue(cursor, value, i == count - 1))
            fail("%s: \"%s\" does not hold %d %s", what, line, count, kind);
        // Values are stored as they are scanned, so a refusal partway through can leave out partly
        // filled.
        out[i] = value;
    }
}

void CSetFileReader::readInts(int32_t* out, int count, const char* what) {
    readValues(out, count, what, "whole numbers");
}

void CSetFileReader::readFloats(float* out, int count, const char* what) {
    readValues(out, count, what, "numbers");
}

int32_t CSetFileReader::readInt(const char* what) {
    int32_t value = 0;
    readInts(&value, 1, what);
    return value;
}

float CSetFileReader::readFloat(const char* what) {
    float value = 0.0f;
    readFloats(&value, 1, what);
    return value;
}

CVector CSetFileReader::readVector(const char* what) {
    float v[3];
    readFloats(v, 3, what);
    return CVector(v[0], v[1], v[2]);
}

CVector CSetFileReader::readAngles(const char* what) {
    // Swaps the last two values: the line "10,5,90" (pitch, bank, heading) becomes (10, 90, 5).
    const CVector v = readVector(what);
    return CVector(v.x, v.z, v.y);
}

void CSetFileReader::readPlacement(CVector& pos, CVector& orient, float& lens) {
    const bool labels = version > 10;
    if (labels) skipLine("pos");
    pos = readVector("the position");
    if (labels) skipLine("orient");
    orient = readAngles("the orientation");
    if (labels) skipLine("fov");
    lens = readFloat("the lens");
}

int32_t CSetFileReader::readIntIn(int32_t low, int32_t high, const char* what) {
    const int32_t value = readInt(what);
    // Both ends are allowed, so a count equal to the capacity passes.
    if (value < low || value > high)
        fail("%s %d is outside %d..%d", what, int(value), int(low), int(high));
    return value;
}

int32_t CSetFileReader::readCount(int32_t capacity, const char* what) {
    return readIntIn(0, capacity, what);
}

int32_t CSetFileReader::readIntAndWord(char* word, size_t size, const char* what) {
    char line[SET_LINE_SIZE];
    readLine(line, sizeof line, what);
    int value = 0, used = 0;
    // sscanf returns 1 even when the comma is missing, but then it does not reach %n and used
    // stays 0. For "1,none" used is 2, and the name starts there.
    if (std::sscanf(line, " %d ,%n", &value, &used) != 1 || used == 0)
        fail("%s: \"%s\" is not a number, a comma and a name", what, line);
    const char* start = line + used;
    while (*start == ' ' || *start == '\t') ++start;
    const size_t length = std::strcspn(start, " \t");
    if (length == 0) fail("%s: the name is missing", what);
    if (length >= size) fail("%s: the name is longer than %zu characters", what, size - 1);
    copyStringN(word, size, start, length);
    return value;
}

// Writes the labels in all cases, as readPlacement expects above version 10, and swaps bank and
// heading back into file order.
void writePlacement(std::FILE* file, const CVector& pos, const CVector& orient, float lens) {
    std::fprintf(file, "pos\n");
    writeVectorF(file, pos);
    std::fprintf(file, "orient\n");
    writeVectorF(file, CVector(orient.x, orient.z, orient.y));
    std::fprintf(file, "fov\n%f\n", double(lens));
}

void writeVectorF(std::FILE* file, const CVector& v) {
    std::fprintf(file, "%f,%f,%f\n", double(v.x), double(v.y), double(v.z));
}

void writeVectorG(std::FILE* file, const CVector& v) {
    // %g keeps six significant digits, so 1234.5678 becomes 1234.57, while writeVectorF keeps six
    // decimals.
    std::fprintf(file, "%g,%g,%g\n", double(v.x), double(v.y), double(v.z));
}
