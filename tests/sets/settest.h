// settest.h - shared by the set tests: a fatal stop caught in this process, with its text.
#pragma once

#include <functional>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"

namespace settest {

struct SStop {};
inline std::string& lastFatal() {
    static std::string text;
    return text;
}
[[noreturn]] inline void catchFatal(const char* message) {
    lastFatal() = message;
    throw SStop{};
}

// Runs body; the text of the fatal stop that ended it, "" when it ran to its end. What the
// stopped work allocated through the debug allocator is released.
inline std::string fatalOf(const std::function<void()>& body) {
    lastFatal().clear();
    clearFailReason();
    const SDebugMark mark = debugMark();
    setFatalTestHook(catchFatal);
    bool stopped = false;
    try {
        body();
    } catch (const SStop&) {
        stopped = true;
    }
    setFatalTestHook(nullptr);
    if (stopped) debugReleaseSince(mark);
    return lastFatal();
}

} // namespace settest
