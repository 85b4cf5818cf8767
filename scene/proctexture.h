// proctexture.h - the procedural texture menu and its one generator, animated water: 16 grey
// 256 x 256 frames of two interfering ripple rings, written as textures into the art folder
// ("water0.raw" .. "water15.raw" with the grey palettes "water0.act" .. "water15.act").
//
// The generator draws its two sources from the program's C library generator
// (foundation/crandom.h), so a seed gives the same frames on every host. Main thread only.
#pragma once

#include <cstdint>

constexpr int WATER_SIDE = 256;
constexpr int WATER_BYTES = WATER_SIDE * WATER_SIDE;
constexpr int WATER_FRAMES = 16;
constexpr int WATER_SOURCES = 2;
constexpr float WATER_MAX_RADIUS = 128.0f; // texels
constexpr float WATER_RING_WIDTH = 32.0f;  // texels from the ring's inner to its outer edge

// One ripple source: its position (texels, 0..256) and its ring's radius at frame 0 (0..128).
struct SWaterSource {
    int32_t x, y;
    float startRadius;
};

// The menu loop: clears the frame, prints "Procedural texture menu", "1. Water" and "Well,
// what's it gonna be?" in the small font at column 0 of rows 0, 22 and 44, presents, clears
// the keyboard and waits for a character: "1" runs makeWaterFrames, Escape (27) leaves, and so
// does the end of the program (no key will come). The keyboard is cleared once more at the end.
void procTextureMenu();

// Draws two sources, then for each frame: the rings stamped into a cleared image, the image
// brightened, "water%d.raw" and "water%d.act" written in the art folder through temporary files
// (fatal "Can't write water frame" when one cannot be written; the old file then stays) and the
// frame shown in grey at the screen's top left and presented.
void makeWaterFrames();

// --- The generator's steps (each frame of makeWaterFrames is made of these) ------------------
// The ring's radius at a frame: start + 8 texels a frame, less 128 once it exceeds 128.
float waterRingRadius(float startRadius, int frame);
// The 256 x 256 stamp of a ring of that radius centred at (128, 128): for texels whose distance
// d from the centre lies between max(0, radius - 32) and radius (both included)
// trunc(sin((radius - d) / 32 x pi) x 16 x (128 - radius) / 128), elsewhere 0.
void stampWaterRing(uint8_t* stamp, float radius);
// Adds the stamp moved by (x, y), wrapping at 256, into the image; a sum of 256 or more is 255.
void addWaterStamp(uint8_t* image, const uint8_t* stamp, int32_t x, int32_t y);
// Every byte + 16, or 255 for a byte of 240 or more.
void brightenWaterImage(uint8_t* image);
