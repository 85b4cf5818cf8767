// fog.cpp - the fog noise volume, its drift, ray marching, the fog images' blend and animation,
// the fog colour, the camera's object fog and the fog stamp span callback.
#include "scene/fog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/composite.h"
#include "scene/floatmath.h"
#include "scene/pixelroutines.h"

// Keeps the noise volume and fog images and turns them into fog levels. makeFogVolume and setFog
// prepare the volume, advanceFog moves its drift on with the animation, and rayFog sums the noise
// along a ray using the current offset, ceiling and density. blendFogFrames and fogStampSpan write
// the images, while the camera methods at the end use rayFog for the fog on a single object.
// Everything shares the globals below, so the volume and the fog record have to be set before any
// ray is measured.
SFogVolume gFogVolume;
SFogImages gFogImages = {{}, {}, 1, 0, 0, 0, 0, 0};
int32_t gFogColorIndex[3] = {0, 0, 0};
int32_t gFogStamp = 0;

namespace {

// A float x scale as an int, saturating (and 0 for NaN).
int32_t saturated(float value, double scale) {
    // The limits are tested before the cast because converting an out-of-range or NaN value to int
    // is undefined.
    const double v = double(value) * scale;
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

int32_t saturated64(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The index wraps at 256 and only the low byte of the table entry is used.
uint32_t gammaChannel(int32_t index) { return gGammaTable[index & 255] & 255; }

} // namespace

void makeFogVolume() {
    uint8_t* n = gFogVolume.noise;
    std::memset(n, 0, FOG_VOLUME_BYTES);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z) n[z * 256 + y * 16 + x] = uint8_t(grimRand() & 255);
    // The masks wrap each coordinate, so x = -1 reads cell 15 and the volume tiles without a seam.
    auto at = [n](int x, int y, int z) -> uint32_t {
        return n[(z & 15) * 256 + (y & 15) * 16 + (x & 15)];
    };
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z) {
                const uint32_t sum = at(x, y, z) + at(x - 1, y, z) + at(x + 1, y, z) +
                                     at(x, y - 1, z) + at(x, y + 1, z) + at(x, y, z - 1) +
                                     at(x, y, z + 1);
                // Written in place, so later cells average neighbours that are already smoothed,
                // and the loop order is part of the result. Seven bytes sum to at most 1785, so
                // the quotient fits a byte.
                n[z * 256 + y * 16 + x] = uint8_t(sum / 7);
            }
    gFogVolume.offset[0] = gFogVolume.offset[1] = gFogVolume.offset[2] = 0;
}

void setFog(const SFogParams& record) {
    for (int i = 0; i < 3; ++i) gFogColorIndex[i] = record.colorIndex[i];
    setRendererFogColor(int(gammaChannel(gFogColorIndex[0])), int(gammaChannel(gFogColorIndex[1])),
                        int(gammaChannel(gFogColorIndex[2])));
    bool moving = false;
    for (int i = 0; i < 3; ++i) {
        gFogVolume.velocity[i] = saturated(record.velocity[i], 65536.0);
        // Tests the converted value: a speed below 1/65536 truncates to 0 and counts as still.
        moving = moving || gFogVolume.velocity[i] != 0;
    }
    gFogVolume.ceiling = saturated(record.ceiling, 256.0);
    gFogVolume.density = saturated(record.density, 65536.0);
    gFogImages.frameCount = moving ? FOG_MAX_FRAMES : 1;
}

void setFogOffset(int32_t frame, int32_t phase) {
    // Time in frames with 8 fraction bits: frame 2 with phase 32768 gives 640, or 2.5 frames. A
    // velocity of 65536 then gives an offset of -640, which is 2.5 units.
    const int64_t t = ((int64_t(frame) * 65536 + phase) * 256) >> 16;
    for (int i = 0; i < 3; ++i)
        gFogVolume.offset[i] = saturated64(-((int64_t(gFogVolume.velocity[i]) * t) >> 16));
}

// The length sets the number of samples and the two points set the direction, so length should
// match their distance. A ray shorter than one unit (256) has no samples and returns 0.
int32_t rayFog(const int32_t from[3], const int32_t to[3], int32_t length) {
    const int32_t steps = length / 256;
    if (steps <= 0 || gFogVolume.density == 0) return 0;
    int64_t step[3], at[3];
    for (int i = 0; i < 3; ++i) {
        step[i] = (int64_t(to[i]) - from[i]) / steps;
        at[i] = int64_t(from[i]) + gFogVolume.offset[i];
    }
    const int64_t ceiling = gFogVolume.ceiling;
    int64_t sum = 0;
    for (int32_t s = 0; s < steps; ++s) {
        // Dropping the 8 fraction bits gives the cell, and the mask repeats the volume every 16
        // units, for negative coordinates too.
        const uint32_t h =
            gFogVolume
                .noise[((at[2] >> 8) & 15) * 256 + ((at[1] >> 8) & 15) * 16 + ((at[0] >> 8) & 15)];
        int64_t contribution = (int64_t(gFogVolume.density) * h) >> 16;
        if (ceiling != 0) {
            const int64_t y = at[1];
            // The weight falls linearly from full at height 0 to none at the ceiling: with a
            // ceiling of 1024, y = 256 gives 49152, three quarters.
            const int64_t w = y > ceiling ? 0 : y < 0 ? 65536 : (ceiling - y) * 65536 / ceiling;
            contribution = (contribution * w) >> 16;
        }
        sum += contribution;
        if (sum > FOG_RAY_LIMIT) return FOG_RAY_LIMIT;
        for (int i = 0; i < 3; ++i) at[i] += step[i];
    }
    return int32_t(sum);
}

void blendFogFrames(int32_t frame, int32_t phase) {
    // advanceFog can leave the phase at exactly 65536, which would make the other weight negative.
    phase = std::clamp(phase, 0, 65535);
    const int32_t first = frame & (FOG_MAX_FRAMES - 1);
    const int32_t second = (first + 1) % FOG_MAX_FRAMES;
    for (int r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
        const int at = r * LIGHT_BUFFER_WIDTH;
        blendFogRow(gFogImages.current + at, gFogImages.frames[first] + at,
                    gFogImages.frames[second] + at, phase, 65535 - phase, LIGHT_BUFFER_WIDTH);
    }
}

void advanceFog() {
    gFogImages.phase += gFrameTime * 4;
    // The remainder is kept: 65000 + 1000 becomes 464 in the next frame. At most one frame is
    // stepped per call.
    if (gFogImages.phase > 65536) {
        gFogImages.phase -= 65536;
        gFogImages.frame = (gFogImages.frame + 1) & (FOG_MAX_FRAMES - 1);
    }
    setFogOffset(gFogImages.frame, gFogImages.phase);
}

void setScreenFogColor() {
    setFogColor(int(gammaChannel(gFogColorIndex[0])), int(gammaChannel(gFogColorIndex[1])),
                int(gammaChannel(gFogColorIndex[2])));
}

void fogStampSpan(int32_t row, SEdge* a, SEdge* b) {
    SGridSpan span;
    if (!gCurrentCamera || !gridSpanOf(*gCurrentCamera, row, a, b, span)) return;
    const uint8_t value = uint8_t(std::clamp(gFogStamp / 256, 0, 255));
    const int32_t rowAt = span.lightRow * LIGHT_BUFFER_WIDTH;
    for (int32_t lc = span.from; lc <= span.to; ++lc) {
        const int64_t master = gScreen.zRowTable[row][span.cameraColumn(lc)];
        // Span depth carries 8 more fraction bits than the master depth. Larger values are nearer,
        // so equal depths are not stamped.
        if ((span.at(&SEdge::depth, lc) >> 8) <= master) continue;
        // blendFogFrames rebuilds the current image from the frames, so while the fog is animated
        // a stamp has to be in all of them to last.
        if (gFogImages.frameCount == FOG_MAX_FRAMES)
            for (auto& frame : gFogImages.frames) frame[rowAt + lc] = value;
        else
            gFogImages.current[rowAt + lc] = value;
    }
}

// ---------------------------------------------------------------------------------------------
// The camera's object fog
// ---------------------------------------------------------------------------------------------

int32_t CMorvexCamera::getFogLevel(const int32_t* point) {
    int32_t from[3];
    fixedPointOf(position, from);
    double squares = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Doubles keep the squared distances from overflowing, and the root is capped before it is
        // converted.
        const double d = double(point[i]) - from[i];
        squares += d * d;
    }
    const int32_t length = truncToInt32(std::min(std::sqrt(squares), 2147483647.0));
    const int64_t v = int64_t(rayFog(from, point, length)) * 255;
    // Scales the ray sum to 0..255 and moves it up 8 bits: a sum of 8192 gives 127, stored as
    // 32512.
    return v < 0x400000 ? int32_t((v >> 14) << 8) : 0xFFFF;
}

void CMorvexCamera::setObjectFog(const CVector* at, const SVertex48*) {
    // Without a position, or while the background pass is open, the level is 0 and the screen's
    // fog colour is left alone.
    if (!at || backgroundPassOpen()) {
        gObjectFogLevel = 0;
        return;
    }
    int32_t p[3];
    fixedPointOf(*at, p);
    gObjectFogLevel = getFogLevel(p);
    setScreenFogColor();
}
