// readstop.h - a reader's refusal of a file: fatal where the game loads its own content, a
// report where an editor opens a file the user picked.
//
// A reader that an editor's open, load or import reaches refuses its file through
// READ_STOP(format, ...) where it would write GTFO. Outside tryReading that is GTFO with the same
// text. Inside tryReading, on the same thread, it unwinds to tryReading, which returns false with
// the report: the stop's text and, after a blank line, the reason the reader recorded
// (foundation/failreason.h), which is then forgotten. Every other fatal stop (out of memory, a
// broken invariant) stays fatal inside tryReading too.
//
// A reader reached through tryReading must be safe to unwind: what it holds lives in objects that
// free themselves (the arrays of the object it reads into, CReadFile). The editor reads into an
// object of its own and keeps the result only when the read succeeded, so its work stays as it
// was. Main thread only.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "foundation/gtfo.h"

// The refusal: GTFO outside tryReading, an unwinding to it inside. Never returns.
[[noreturn]] void readStop(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define READ_STOP(...) (gGtfoFile = __FILE__, gGtfoLine = __LINE__, readStop(__VA_ARGS__))

// Runs body; true when it ran to its end. false when a READ_STOP ended it, with the report in
// *report ("<stop text>\n\n<reason>", or the stop text alone when no reason was recorded).
bool tryReading(const std::function<void()>& body, std::string* report);

// A stream opened through the debug allocator's DEBUG_FOPEN or the file layer's openInDir, closed
// when the holder goes (also when a refusal unwinds past it).
class CReadFile {
public:
    explicit CReadFile(std::FILE* file = nullptr) : mFile(file) {}
    ~CReadFile() { close(); }
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;
    std::FILE* get() const { return mFile; }
    void reset(std::FILE* file) {
        close();
        mFile = file;
    }
    void close();

private:
    std::FILE* mFile;
};
