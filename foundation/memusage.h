// memusage.h - how much memory the debug allocator's tracked blocks hold: now, and at most since a
// chosen moment. For the peak memory of a load in tests and benchmarks.
#pragma once

#include <cstddef>

// The user bytes of the tracked blocks (foundation/debugmem.h; host blocks are not counted):
// live now, and the most that were live at once since the last resetDebugPeak (or since the
// start). Thread-safe.
struct SDebugUsage {
    size_t liveBytes;
    size_t peakBytes;
};
SDebugUsage debugUsage();
// Starts a new peak at what is live now. Thread-safe.
void resetDebugPeak();
