// crandom.cpp - the program's C-library-style linear congruential generator.
#include "foundation/crandom.h"

#include <atomic>

namespace {
// Steps one shared atomic state; from state 1 the first value is 16838.
std::atomic<uint32_t> sState{1};

constexpr uint32_t step(uint32_t state) {
    return state * 1103515245u + 12345u;
}
} // namespace

void grimSrand(uint32_t seed) {
    sState.store(seed, std::memory_order_relaxed);
}

int grimRand() {
    uint32_t state = sState.load(std::memory_order_relaxed);
    // A failed exchange reloads state, so the step is recomputed from the current value.
    while (!sState.compare_exchange_weak(state, step(state), std::memory_order_relaxed)) {
    }
    return int((step(state) >> 16) & 0x7fff);
}
