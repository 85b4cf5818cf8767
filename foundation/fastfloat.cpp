// fastfloat.cpp - the fast square-root constants, derived from the bits of 1.0f.
#include "foundation/fastfloat.h"

namespace {
constexpr uint32_t ONE_BITS = std::bit_cast<uint32_t>(1.0f);   // 0x3F800000
}

uint32_t gFastSqrtBias = ONE_BITS >> 1;                  // 0x1FC00000
uint32_t gFastRsqrtMagic = ONE_BITS + (ONE_BITS >> 1);   // 0x5F400000

void fastFloatHook() {}
