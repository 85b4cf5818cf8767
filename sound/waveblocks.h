// waveblocks.h - the blocks of the waveOut and waveIn devices: their memory and headers, and
// closing a wave stream before its blocks go. Only sound/ includes this header.
#pragma once

#include <cstddef>

#include "platform/audio.h"

// Allocates blocks 0 .. count - 1 of `bytes` bytes each (debug allocator) with cleared headers;
// false when memory runs out (what was allocated stays for closeWaveBlocks).
bool allocateWaveBlocks(uint8_t** blocks, plat::SAudioBlock** headers, int count, size_t bytes);
// Stops the stream when there is one (a refusal is reported as `failure` and makes the result
// false), then unprepares every header of the `count` entries that exists, so that the blocks'
// memory may change hands.
bool resetWaveBlocks(plat::SAudioStream* stream, plat::SAudioBlock** headers, int count,
                     const char* failure);
// Closes the stream when there is one (a refusal is reported as `failure` and makes the result
// false; the stream is forgotten either way), then frees blocks 0 .. count - 1 and their headers
// and clears the entries. Blocks a stream that would not close may still play or record into are
// never freed.
bool closeWaveBlocks(plat::SAudioStream*& stream, uint8_t** blocks, plat::SAudioBlock** headers,
                     int count, const char* failure);
