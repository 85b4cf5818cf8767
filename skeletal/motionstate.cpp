// motionstate.cpp - the motion controller's line in saved games: the current motion's name and
// frame written, either the name form or the index form read back.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/gtfo.h"
#include "foundation/streamcursor.h"
#include "foundation/strutil.h"
#include "skeletal/motioncontroller.h"

namespace {

constexpr const char* LOAD_ERROR = "CMotionController::load - error parsing file";
constexpr size_t MAX_KEPT_LINE = 1024; // characters of the line looked at; the rest is skipped

// A float as "%f" reads it (blanks first), finite; p moves past it.
bool readFrame(const char*& p, float& frame) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(p, &end);
    if (end == p || errno == ERANGE || !std::isfinite(value)) return false;
    frame = value;
    p = end;
    return true;
}

// "%d,%f": a 32-bit index, a comma right after it, a frame.
bool readIndexForm(const char* p, int32_t& index, float& frame) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    p = end;
    if (*p != ',') return false;
    ++p;
    if (!readFrame(p, frame)) return false;
    index = int32_t(value);
    return true;
}

// "\"%[^\"]\" , %f": a quoted name of 1 to 31 characters, blanks, a comma, blanks, a frame.
bool readNameForm(const char* p, char* name, size_t nameSize, float& frame) {
    if (*p != '"') return false;
    const char* begin = p + 1;
    const char* end = std::strchr(begin, '"');
    if (!end || end == begin || size_t(end - begin) >= nameSize) return false;
    p = end + 1;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != ',') return false;
    ++p;
    if (!readFrame(p, frame)) return false;
    copyStringN(name, nameSize, begin, size_t(end - begin));
    return true;
}

} // namespace

void CMotionController::save(std::FILE* file, const char* prefix) const {
    const char* name = pendingMotionName;
    if (!name[0]) {
        if (!motionList)
            GTFO("Tried to save motion controller state without setting motion list pointer!");
        name = getCurrentMotion()->name;
    }
    std::fprintf(file, "%s\"%s\",%g // current motion name, curFrameNumber\n", prefix, name,
                 double(curFrameNumber));
}

void CMotionController::load(std::FILE* file) {
    pendingMotionName[0] = '\0';
    currentMotion = -1;
    mLoadedIndexUnchecked = false;
    // Blanks and line ends skipped, then the line: its first MAX_KEPT_LINE characters kept.
    char line[MAX_KEPT_LINE + 1];
    size_t kept = 0;
    {
        CStreamCursor in(file);
        in.peekAfterSpace();
        const char* text = nullptr;
        size_t length = 0;
        if (in.takeLineInPlace(&text, &length)) {
            kept = std::min(length, MAX_KEPT_LINE);
            std::memcpy(line, text, kept);
        } else {
            for (int c; (c = in.take()) != EOF && c != '\n';)
                if (kept < MAX_KEPT_LINE) line[kept++] = char(c);
        }
    }
    line[kept] = 0;

    int32_t index = 0;
    float frame = 0;
    if (readIndexForm(line, index, frame)) {
        currentMotion = index;
        curFrameNumber = frame;
        // An index is checked against the list now, or against the next one set.
        if (!motionList)
            mLoadedIndexUnchecked = true;
        else if (index < 0 || index >= motionList->motionCount)
            GTFO("%s", LOAD_ERROR);
        return;
    }
    if (readNameForm(line, pendingMotionName, sizeof pendingMotionName, frame)) {
        curFrameNumber = frame;
        return;
    }
    GTFO("%s", LOAD_ERROR);
}
