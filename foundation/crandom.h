// crandom.h - the program's C-library-style random generator.
//
// The program's own copy of the classic generator, so that every host gives the same sequence:
// state = state * 1103515245 + 12345 (32 bits), each value (state >> 16) & 0x7fff. The state
// starts at 1. Thread-safe (each step is one atomic update). The simulation has a generator of
// its own; this one serves the rest (start-up seeds it from the millisecond time).
#pragma once

#include <cstdint>

constexpr int GRIM_RAND_MAX = 0x7fff;

// Sets the state.
void grimSrand(uint32_t seed);
// Advances the state and returns the next value, 0..GRIM_RAND_MAX.
int grimRand();
