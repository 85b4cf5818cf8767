// setfilelines.h - reading and writing the lines of a set file (.set text): label lines skipped
// whole whatever their length, number lines of comma-separated values in the "C" locale, names
// bounded by their fields. The set file, its camera, light and PVS records read through one
// reader, which knows the file's version.
//
// A line that is missing, does not parse, holds a count or value beyond its range or a name
// longer than its field is refused: the reason naming the item goes to failReason (the reader's
// CFailReasonFile scope names the file) and the program stops with "CMorvexSet::load - Bad set
// file %s" (the path). A reader that is trying (the editors' tryLoad and the save's check) throws
// SSetFileRefused instead, with the reason pending, and its caller reports it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/failreason.h"
#include "foundation/vecmath.h"

constexpr int SET_LINE_SIZE = 1024; // the longest data line read (labels may be longer)

// Thrown by a trying reader at a refusal; the reason is pending (pendingFailReason).
struct SSetFileRefused {};

class CSetFileReader {
public:
    // Reads the open text stream (not owned); path names the file in reports and must outlive
    // the reader.
    CSetFileReader(std::FILE* stream, const char* path, int32_t fileVersion);
    CSetFileReader(const CSetFileReader&) = delete;
    CSetFileReader& operator=(const CSetFileReader&) = delete;

    // Skips one label line of any length; the end of the file is refused.
    void skipLine(const char* what);
    // The next line without its line end, at most size - 1 characters (longer is refused).
    void readLine(char* out, size_t size, const char* what);
    // The first word of the next line, at most size - 1 characters; an empty line is refused.
    void readWord(char* out, size_t size, const char* what);
    // count integers, or floats, separated by commas, on one line.
    void readInts(int32_t* out, int count, const char* what);
    void readFloats(float* out, int count, const char* what);
    int32_t readInt(const char* what);
    float readFloat(const char* what);
    CVector readVector(const char* what);
    // An orientation line (pitch, bank, heading) as angles held as pitch, heading, bank.
    CVector readAngles(const char* what);
    // The "pos", "orient" and "fov" items of a camera or light record (their labels above
    // version 10).
    void readPlacement(CVector& pos, CVector& orient, float& lens);
    // An integer in low..high; readCount: in 0..capacity.
    int32_t readIntIn(int32_t low, int32_t high, const char* what);
    int32_t readCount(int32_t capacity, const char* what);
    // "%d,%s": the number, and the word after the comma into word (at most size - 1 characters).
    int32_t readIntAndWord(char* word, size_t size, const char* what);
    // Records the reason ("line %d: " and the text) and stops with the set file's fatal text, or
    // throws SSetFileRefused while trying.
    [[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A refusal with a fatal text of its own: stops with fatalText, or while trying throws with
    // the pending reason (fatalText itself, with the line, when none is pending).
    [[noreturn]] void stop(const char* fatalText);

    std::FILE* file;
    const char* path;
    int32_t version;
    int32_t lineNumber = 0; // lines read so far
    bool trying = false;    // refusals throw SSetFileRefused in place of the fatal stop

private:
    template <typename T>
    void readValues(T* out, int count, const char* what, const char* kind);
};

// The "pos", "orient" (pitch, bank, heading) and "fov" items of a camera or light record.
void writePlacement(std::FILE* file, const CVector& pos, const CVector& orient, float lens);
// Writes "%f,%f,%f" and "%g,%g,%g" lines of a vector.
void writeVectorF(std::FILE* file, const CVector& v);
void writeVectorG(std::FILE* file, const CVector& v);
