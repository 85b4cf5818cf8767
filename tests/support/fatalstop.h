// fatalstop.h - shared by the fuzz targets and the replay tests: a piece of work run in this
// process until it ends or a fatal stop ends it, with what the stop left behind released, so
// that the next input runs in the same process (no child process per input). Header only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"

namespace fatalstop {

// Thrown by the fatal hook; caught by runUntilStop.
struct SFatalStop {};

// The last stop's message and the failure reason pending at it ("" when none), in fixed
// buffers: the release after a stop frees every block the work took, strings included.
struct SStopText {
    char message[1024];
    char reason[1024];
};
inline SStopText& lastStop() {
    static SStopText text;
    return text;
}

// GRIM_FUZZ_VERBOSE=1 writes each stop's reason and text to standard error.
[[noreturn]] inline void endAtFatalStop(const char* message) {
    static const bool verbose = std::getenv("GRIM_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "fatal stop: %s (%s)\n", message, pendingFailReason());
    std::snprintf(lastStop().message, sizeof lastStop().message, "%s", message);
    std::snprintf(lastStop().reason, sizeof lastStop().reason, "%s", pendingFailReason());
    clearFailReason();
    throw SFatalStop{};
}

// Runs body with the fatal reports turned into an end of the work; when one ended it, afterStop
// runs (it lets go of globals that point into what the work built), then every block allocated
// and every file opened through the debug allocator since body began is released. Returns true
// when body ran to its end; otherwise lastStop() holds what stopped it.
inline bool runUntilStop(const std::function<void()>& body,
                         const std::function<void()>& afterStop = {}) {
    clearFailReason();
    lastStop() = SStopText{};
    const SDebugMark mark = debugMark();
    setFatalTestHook(endAtFatalStop);
    bool finished = true;
    try {
        body();
    } catch (const SFatalStop&) {
        finished = false;
    }
    if (!finished && afterStop) {
        try {
            afterStop();
        } catch (const SFatalStop&) {}
    }
    setFatalTestHook(nullptr);
    if (!finished) debugReleaseSince(mark);
    return finished;
}

} // namespace fatalstop
