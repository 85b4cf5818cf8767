// fastfloat.h - constants for square-root approximations on the raw bits of a float.
//
// For a non-negative float x with bit pattern b:
//   sqrt(x)   ~ the float with bits (b >> 1) + gFastSqrtBias
//   1/sqrt(x) ~ the float with bits gFastRsqrtMagic - (b >> 1)
// Both constants are set by this module's static initialiser from the bits of 1.0f
// (0x3F800000): the bias is 0x1FC00000, the magic 0x5F400000.
#pragma once

#include <bit>
#include <cstdint>

extern uint32_t gFastSqrtBias;
extern uint32_t gFastRsqrtMagic;

// Empty start-up hook: calling it links this module and so runs its initialiser.
void fastFloatHook();

inline float fastSqrt(float x) {
    return std::bit_cast<float>((std::bit_cast<uint32_t>(x) >> 1) + gFastSqrtBias);
}

inline float fastRsqrt(float x) {
    return std::bit_cast<float>(gFastRsqrtMagic - (std::bit_cast<uint32_t>(x) >> 1));
}
