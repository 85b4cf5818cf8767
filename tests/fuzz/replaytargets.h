// replaytargets.h - the fuzz targets of the replay program (tests/fuzz/CMakeLists.txt generates
// the table; replay_main.cpp reads it). Only tests/fuzz/ includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One target: its name (the file's, "lzw_fuzz") and its two entries.
struct SFuzzTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    std::vector<std::string> (*seeds)();
};

// Every target, in name order, ended by an entry whose name is null.
extern const SFuzzTarget gFuzzTargets[];
