// firepool.h - the ring rule of the fire system's pools: the record at the ring position is
// taken whatever it held, and the position moves on, wrapping to 0. Only weapons/ includes this
// header.
#pragma once

#include <cstdint>

// The record at next; next moves on by one, from N - 1 back to 0.
template <typename T, int N>
T& takeRing(T (&pool)[N], int32_t& next) {
    T& record = pool[next];
    next = next + 1 == N ? 0 : next + 1;
    return record;
}
