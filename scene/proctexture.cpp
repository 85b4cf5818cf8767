// proctexture.cpp - the procedural texture menu and the animated water generator.
#include "scene/proctexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/crandom.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "ui/safesave.h"

namespace {

// Generates a looping set of grey water textures from two expanding ripple rings, showing each
// frame once it is saved. The menu loop starts the generator, which draws the sources once and
// then builds the frames one after another. Within a frame each ring is rendered centred into a
// stamp buffer and added, shifted and wrapped, into the image. The stamp is overwritten whole by
// each call, but the image accumulates, so it has to be cleared before the first ring. Both
// buffers belong to the caller and must hold WATER_BYTES.
constexpr double PI = 3.14159265358979323846;
constexpr int KEY_ESCAPE = 27;

// Writes bytes to art\name through a temporary file; fatal when it cannot be written.
void writeArtFile(const char* name, const uint8_t* bytes, size_t size) {
    CSafeSave save("art", name);
    std::FILE* file = save.open("wb");
    // The tests short-circuit, so commit runs only after every byte has been accepted.
    if (!file || std::fwrite(bytes, 1, size, file) != size || !save.commit())
        GTFO("Can't write water frame");
}

// The frame in grey at the screen's top left (as much of it as the screen holds).
void showWaterFrame(const uint8_t* image) {
    const int rows = std::min(WATER_SIDE, int(gScreen.height));
    const int columns = std::min(WATER_SIDE, int(gScreen.width));
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = gScreen.rowTable[y];
        if (!row) continue;
        const uint8_t* from = image + size_t(y) * WATER_SIDE;
        if (gScreen.bitsPerPixel == 32) {
            for (int x = 0; x < columns; ++x) {
                // The multiplication copies the byte into three channels: 0x80 becomes 0x00808080.
                const uint32_t grey = 0x010101u * from[x];
                std::memcpy(row + size_t(x) * 4, &grey, 4);
            }
        } else if (gScreen.bitsPerPixel == 16) {
            for (int x = 0; x < columns; ++x) {
                const uint16_t grey = packPixel16(from[x], from[x], from[x]);
                std::memcpy(row + size_t(x) * 2, &grey, 2);
            }
        }
    }
}

} // namespace

float waterRingRadius(float startRadius, int frame) {
    // Sixteen steps of 8 make 128, one full period, so the frame after the last would match frame
    // 0. A start of 120 at frame 3 gives 144, which wraps to 16. One subtraction is enough for
    // starts up to 128 and frames 0 to 15.
    float r = startRadius + float(frame) * WATER_MAX_RADIUS * 0.0625f;
    if (r > WATER_MAX_RADIUS) r -= WATER_MAX_RADIUS;
    return r;
}

void stampWaterRing(uint8_t* stamp, float radius) {
    // Without the lower bound, radius 10 would give -22, whose square 484 exceeds the outer 100,
    // and no texel would pass.
    const float inner = std::max(0.0f, radius - WATER_RING_WIDTH);
    const float inner2 = inner * inner, outer2 = radius * radius;
    // The crest fades as the ring grows: radius 64 gives 8, reached at distance 48. At 128 it is
    // 0, so the ring vanishes before it restarts small.
    const double height = 16.0 * (WATER_MAX_RADIUS - radius) * (1.0 / 128.0);
    for (int v = 0; v < WATER_SIDE; ++v) {
        for (int u = 0; u < WATER_SIDE; ++u) {
            const int32_t du = 128 - u, dv = 128 - v;
            const float d2 = float(du * du + dv * dv);
            uint8_t value = 0;
            if (d2 >= inner2 && d2 <= outer2) {
                const double d = std::sqrt(double(d2));
                const double s = std::sin((double(radius) - d) * (1.0 / 32.0) * PI) * height;
                value = uint8_t(std::clamp(int32_t(s), 0, 255));
            }
            stamp[size_t(v) * WATER_SIDE + size_t(u)] = value;
        }
    }
}

void addWaterStamp(uint8_t* image, const uint8_t* stamp, int32_t x, int32_t y) {
    for (int v = 0; v < WATER_SIDE; ++v) {
        // The unsigned conversion keeps negative differences correct modulo 256: v = 10 and y =
        // 200 give -190, which selects row 66.
        const uint8_t* from = stamp + size_t(uint32_t(v - y) & 255) * WATER_SIDE;
        uint8_t* to = image + size_t(v) * WATER_SIDE;
        for (int u = 0; u < WATER_SIDE; ++u) {
            const int sum = to[u] + from[uint32_t(u - x) & 255];
            to[u] = uint8_t(sum >= 256 ? 255 : sum);
        }
    }
}

void brightenWaterImage(uint8_t* image) {
    // 239 still fits as 255, while 240 + 16 would wrap to 0.
    for (int i = 0; i < WATER_BYTES; ++i) image[i] = image[i] >= 240 ? 255 : uint8_t(image[i] + 16);
}

void makeWaterFrames() {
    SWaterSource sources[WATER_SOURCES];
    for (SWaterSource& s : sources) {
        // The order of the draws (x, y, radius, source by source) decides which frames a seed
        // gives. A position of 256 wraps to the same place as 0.
        s.x = int32_t(float(grimRand()) * (1.0f / 32767.0f) * 256.0f);
        s.y = int32_t(float(grimRand()) * (1.0f / 32767.0f) * 256.0f);
        s.startRadius = float(grimRand()) * (1.0f / 32767.0f) * WATER_MAX_RADIUS;
    }
    std::vector<uint8_t> image(WATER_BYTES), stamp(WATER_BYTES), palette(768);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i) * 3] = palette[size_t(i) * 3 + 1] = palette[size_t(i) * 3 + 2] =
            uint8_t(i);
    for (int frame = 0; frame < WATER_FRAMES; ++frame) {
        std::fill(image.begin(), image.end(), 0);
        for (const SWaterSource& s : sources) {
            stampWaterRing(stamp.data(), waterRingRadius(s.startRadius, frame));
            addWaterStamp(image.data(), stamp.data(), s.x, s.y);
        }
        brightenWaterImage(image.data());
        char name[32];
        std::snprintf(name, sizeof name, "water%d.raw", frame);
        writeArtFile(name, image.data(), image.size());
        std::snprintf(name, sizeof name, "water%d.act", frame);
        writeArtFile(name, palette.data(), palette.size());
        showWaterFrame(image.data());
        pagePresent();
    }
}

void procTextureMenu() {
    for (;;) {
        clearFrameBuffer();
        printAt(0, 0, "Procedural texture menu");
        printAt(0, 22, "1. Water");
        printAt(0, 44, "Well, what's it gonna be?");
        pagePresent();
        // Drops keys pressed earlier, for instance while frames were being generated, so they
        // don't answer the new prompt.
        clearKeyboard();
        const int key = waitKey();
        if (key == '1') makeWaterFrames();
        if (key == KEY_ESCAPE || key == 0) break; // 0: the program is quitting
    }
    clearKeyboard();
}
