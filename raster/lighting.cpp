// lighting.cpp - flat and highlighted shades of the fixed-point pipeline.
#include "raster/lighting.h"

#include <cstring>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"

int32_t gAmbientLight = INITIAL_AMBIENT;
int32_t gLightDirUnrotated[3];

namespace {

// Normalised eye direction, refreshed when the eye moves.
bool gEyeCacheValid = false;
int32_t gCachedEye[3];
int32_t gEyeUnit[3];

int32_t clampLevel(int64_t value) {
    if (value < 0) return 0;
    if (value > 0xFFFF) return 0xFFFF;
    return static_cast<int32_t>(value);
}

// n . L with each product in 16.16.
int64_t dotLight(int32_t nx, int32_t ny, int32_t nz) {
    const FixedVector& l = gView.lightDir;
    return int64_t{fixMul(nx, l[0])} + fixMul(ny, l[1]) + fixMul(nz, l[2]);
}

// ambient + d * (0xFFFF - ambient) in 16.16.
int64_t diffuseIntensity(int32_t d) {
    return int64_t{gAmbientLight} + fixMul(d, 0xFFFF - gAmbientLight);
}

}  // namespace

void setAmbientLight(int32_t level) { gAmbientLight = clampLevel(level); }

int32_t getAmbientLight() { return gAmbientLight; }

void setLightDirection(int32_t x, int32_t y, int32_t z) {
    gView.lightDir[0] = gLightDirUnrotated[0] = x;
    gView.lightDir[1] = gLightDirUnrotated[1] = y;
    gView.lightDir[2] = gLightDirUnrotated[2] = z;
}

int32_t computeShade(int32_t nx, int32_t ny, int32_t nz) {
    const int32_t d = clampLevel(-dotLight(nx, ny, nz));
    const int64_t i = diffuseIntensity(d);
    if (i < 0) return 256;
    return static_cast<int32_t>(i > 0xFFFF ? 0xFFFF : i) / 16 + 256;
}

int32_t computeLitColor(int32_t nx, int32_t ny, int32_t nz) {
    const int32_t e = static_cast<int32_t>(dotLight(nx, ny, nz));
    const int32_t i = clampLevel(diffuseIntensity(clampLevel(-int64_t{e})));

    // Reflection of the light about the normal: R = 2 (n e) - L.
    const FixedVector& l = gView.lightDir;
    // (Kept to 32 bits with wrap-around, so a normal that is not a unit vector stays defined.)
    const int32_t r[3] = {static_cast<int32_t>(2 * int64_t{fixMul(nx, e)} - l[0]),
                          static_cast<int32_t>(2 * int64_t{fixMul(ny, e)} - l[1]),
                          static_cast<int32_t>(2 * int64_t{fixMul(nz, e)} - l[2])};

    if (!gEyeCacheValid || std::memcmp(gCachedEye, gView.eye.data(), sizeof gCachedEye) != 0) {
        std::memcpy(gCachedEye, gView.eye.data(), sizeof gCachedEye);
        normalizeFixed(gEyeUnit, gCachedEye);
        gEyeCacheValid = true;
    }

    const int64_t s = -(int64_t{fixMul(r[0], gEyeUnit[0])} + fixMul(r[1], gEyeUnit[1]) +
                        fixMul(r[2], gEyeUnit[2]));
    int64_t intensity = i;
    if (s >= 0) {
        const int32_t capped = s > 0xFFFF ? 0xFFFF : static_cast<int32_t>(s);
        int32_t h = 0;
        if (capped > HIGHLIGHT_THRESHOLD) {
            h = capped;
            for (int k = 0; k < 5; ++k) h = fixMul(h, h);   // s to the 32nd power
        }
        intensity = int64_t{fixMul(i, DIFFUSE_FACTOR)} + fixMul(HIGHLIGHT_STRENGTH, h);
    }
    return static_cast<int32_t>(intensity / 16 + 256);
}

void shadeVertex(int index, const int32_t* normal) {
    gVertexPool[index].shade = computeLitColor(normal[0], normal[1], normal[2]);
}

void resetLighting() {
    gAmbientLight = INITIAL_AMBIENT;
    std::memset(gLightDirUnrotated, 0, sizeof gLightDirUnrotated);
    gEyeCacheValid = false;
}
