// probehost.h - a stand-in host library for the global operator probe: C++ code outside the
// program that allocates through the program's global operator new.
#pragma once

#include <cstddef>

// A block of `size` bytes the library allocates and the caller releases with delete[].
char* probeHostMake(std::size_t size);
// Releases with delete[] a block the caller allocated with new[].
void probeHostDestroy(char* block);
// Allocates `size` bytes that the library keeps until the process ends, as a cache would.
void probeHostKeep(std::size_t size);
