// pixelroutines.h - the pixel routines of the scene layer: the row copy of the depth restores.
//
// Main thread only; every routine reads and writes exactly the bytes it is given.
#pragma once

#include <cstddef>
#include <cstring>

// Copies bytes bytes of a row from source to destination (the regions must not overlap).
inline void copyRow(void* destination, const void* source, size_t bytes) {
    std::memcpy(destination, source, bytes);
}
