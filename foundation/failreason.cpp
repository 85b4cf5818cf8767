// failreason.cpp - the pending refusal reason of this thread and the reader scopes naming files.
#include "foundation/failreason.h"

#include <cstdarg>

namespace {

thread_local char sReason[FAIL_REASON_SIZE];
thread_local CFailReasonFile* sInnermost = nullptr;

} // namespace

CFailReasonFile::CFailReasonFile(const char* folder, const char* name)
    : mFolder(folder), mName(name), mOuter(sInnermost) {
    sInnermost = this;
    sReason[0] = 0;
}

// Leaves the reason pending, so it outlives the reader's return and can still reach the fatal
// report.
CFailReasonFile::~CFailReasonFile() { sInnermost = mOuter; }

bool failReason(const char* format, ...) {
    int used = 0;
    if (const CFailReasonFile* file = sInnermost) {
        const bool inFolder = file->mFolder && *file->mFolder;
        used = std::snprintf(sReason, sizeof sReason, "%s%s%s: ", inFolder ? file->mFolder : "",
                             inFolder ? "\\" : "", file->mName ? file->mName : "");
        // snprintf returns the length it wanted, not what fitted: a 600-byte prefix gives 600, cut
        // here to 511, so vsnprintf below gets one byte for the NUL instead of a wrapped size.
        if (used < 0 || size_t(used) >= sizeof sReason) used = int(sizeof sReason) - 1;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(sReason + used, sizeof sReason - size_t(used), format ? format : "", args);
    va_end(args);
    return false;
}

// Points into this thread's buffer: the next scope or failReason changes the text, so copy it to
// keep it.
const char* pendingFailReason() { return sReason; }

void clearFailReason() { sReason[0] = 0; }

void writeFailReason(std::FILE* out) {
    if (!sReason[0]) return;
    if (out) std::fprintf(out, "%s\n", sReason);
    // Also reached when out is null: the reason is then dropped unwritten.
    sReason[0] = 0;
}
