// readstop.cpp - a reader's refusal: the fatal stop, or the report that tryReading hands an
// editor.
#include "foundation/readstop.h"

#include <cstdarg>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"

namespace {

// How deep tryReading calls are nested on this thread; 0: every refusal is fatal.
thread_local int sTryDepth = 0;

// What unwinds from READ_STOP to tryReading.
struct SReadStopped {
    std::string text;
};

class CTryDepth {
public:
    CTryDepth() { ++sTryDepth; }
    ~CTryDepth() { --sTryDepth; }
    CTryDepth(const CTryDepth&) = delete;
    CTryDepth& operator=(const CTryDepth&) = delete;
};

} // namespace

void readStop(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (sTryDepth == 0) gtfo("%s", text);
    throw SReadStopped{text};
}

bool tryReading(const std::function<void()>& body, std::string* report) {
    try {
        CTryDepth depth;
        body();
        return true;
    } catch (const SReadStopped& stopped) {
        if (report) {
            *report = stopped.text;
            if (pendingFailReason()[0]) *report += std::string("\n\n") + pendingFailReason();
        }
        clearFailReason();
        return false;
    }
}

void CReadFile::close() {
    if (mFile) DEBUG_FCLOSE(mFile);
    mFile = nullptr;
}
