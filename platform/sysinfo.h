// sysinfo.h - the pieces of the memory status, separated so that they can be tested without
// the host's real figures.
#pragma once

#include <cstdint>

namespace plat {

// A byte count as the program's 32-bit memory figures hold it: values above 0xFFFFFFFF read as
// 0xFFFFFFFF.
uint32_t clampMemoryFigure(uint64_t bytes);

// Reads the text of /proc/meminfo: total physical memory and the memory that can still be
// committed (MemAvailable + SwapFree; MemFree + Buffers + Cached when MemAvailable is absent),
// in bytes. False when MemTotal is missing.
bool parseMemInfo(const char* text, uint64_t* totalPhysical, uint64_t* committable);

// Reads a GRIM_MEMORY value "TOTAL,FREE": two unsigned decimal byte counts separated by one
// comma, nothing else. False for anything else (signs, blanks, a count beyond 64 bits).
bool parseMemoryOverride(const char* text, uint64_t* totalPhysical, uint64_t* committable);

// The headless backend's memory figures: GRIM_MEMORY when it is set and well formed. A
// malformed value is ignored with a line on the original stderr. False when unset or ignored.
bool memoryOverrideFromEnvironment(uint64_t* totalPhysical, uint64_t* committable);

} // namespace plat
