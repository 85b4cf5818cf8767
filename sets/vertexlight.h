// vertexlight.h - the state of the set's vertex lighting: the pending light-source request of
// the actor about to be drawn and the lights collected for it, and the fast square roots.
//
// Only sets/ and its tests include this header. Main thread only.
#pragma once

#include <bit>
#include <cstdint>

#include "foundation/vecmath.h"
#include "sets/set.h"

struct SPointLight;

// The request of CMorvexSet::setLightSources: 0 none pending, 1 every light that is on, 2 the
// lights that reach the box.
struct SLightRequest {
    int32_t mode = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector angles{0.0f, 0.0f, 0.0f};
    CVector boxMin{0.0f, 0.0f, 0.0f};
    CVector boxMax{0.0f, 0.0f, 0.0f};
    CMatrix matrix; // the identity when none is given
};
extern SLightRequest gLightRequest;

// The lights collected for the drawn actor, and its omni colour (three 16.16 values, at most
// 0xffff each; in force while omniCount is above 0).
struct SActorLights {
    int32_t dynamicCount = 0;
    CMorvexLight* dynamic[MAX_DYNAMIC_LIGHTS] = {};
    int32_t spotCount = 0;
    CMorvexLight* spot[MAX_SPOT_LIGHTS] = {};
    int32_t omniCount = 0;
    C3DSLight* omni[MAX_OMNI_LIGHTS] = {};
    int32_t pointCount = 0;
    SPointLight* point[2 * MAX_POINT_LIGHTS] = {};
    int32_t omniColour[3] = {0xAAAA, 0xAAAA, 0xAAAA};
};
extern SActorLights gActorLights;

// The float bit trick, constants from the bits of 1.0: bits of sqrt(x) = (bits(x) >> 1) +
// 0x1FC00000, bits of 1 / sqrt(x) = 0x5F400000 - (bits(x) >> 1).
inline constexpr uint32_t FLOAT_ONE_BITS = std::bit_cast<uint32_t>(1.0f);
inline constexpr uint32_t FAST_SQRT_BIAS = FLOAT_ONE_BITS >> 1;
inline constexpr uint32_t FAST_INV_SQRT_BASE = FLOAT_ONE_BITS + (FLOAT_ONE_BITS >> 1);
inline float fastSqrt(float x) {
    return std::bit_cast<float>((std::bit_cast<uint32_t>(x) >> 1) + FAST_SQRT_BIAS);
}
inline float fastInvSqrt(float x) {
    return std::bit_cast<float>(FAST_INV_SQRT_BASE - (std::bit_cast<uint32_t>(x) >> 1));
}

// Rebuilds the intensity table for gamma (16.16).
void buildIntensityTable(int32_t gamma);
