// pixelroutines.h - the pixel routines of the scene layer: the row copy of the depth restores,
// the light smoothing, the composite rows that combine the camera's backdrop with the light and
// fog bytes into the screen, the single-pixel composites of the edge list and the fog blend.
//
// Composite arithmetic, per colour channel, with background B (the camera's 0x00RRGGBB frame),
// light L (0..255, 64 = the backdrop as it is), fog byte F and fog colour C (the screen's fog
// colour word, gScreen.fogColor.pixel: display channel order at 32 bits per pixel, 0xRRGGBB at
// 16): k = min(L / 2 + F, 255), m = gamma entry of L (scene/composite.h),
//   out = ((B x m x ((255 - k) x 64)) >> 16 + ((C x 64) x (k x 64)) >> 16 + d) >> 4,
// limited to 0..255, with the ordered dither d of a 2 x 2 pattern: even rows 0 then 8, odd rows
// 4 then 12 (even columns first); 16-bit rows of light scale 2 use 0, 64 and 32, 96. With light
// scale 2 each light pixel feeds two screen pixels: the first takes the gamma entry of L, the
// second the mean of the entries of L and the next light pixel L', and both k = min(L' / 2 + F,
// 255). Output at 32 bits per pixel goes to the screen's channel shifts, at 16 bits through the
// screen's 16-bit format. Main thread only; every routine reads and writes exactly the bytes it
// is given (the scale-2 rows read one light byte past the last pair).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies bytes bytes of a row from source to destination (the regions must not overlap).
inline void copyRow(void* destination, const void* source, size_t bytes) {
    std::memcpy(destination, source, bytes);
}

// The smoothed light row: the 3 x 3 kernel (1 2 1) x (1 2 1) / 16 over source rows of
// LIGHT_BUFFER_WIDTH bytes (the row above and below are read), for columns 1 .. width - 2;
// columns 0 and width - 1 become 0.
void smoothLightRow(uint8_t* destination, const uint8_t* source, int width);

// One camera row of width pixels (at most 640) into a screen row. Light and fog rows are at light-buffer
// resolution (width / scale bytes, plus one for scale 2).
using CompositeRow = void (*)(void* screen, const uint32_t* background, const uint8_t* light,
                              const uint8_t* fog, int width);
void compositeRow32Scale1Even(void* screen, const uint32_t* background, const uint8_t* light,
                              const uint8_t* fog, int width);
void compositeRow32Scale1Odd(void* screen, const uint32_t* background, const uint8_t* light,
                             const uint8_t* fog, int width);
void compositeRow32Scale2Even(void* screen, const uint32_t* background, const uint8_t* light,
                              const uint8_t* fog, int width);
void compositeRow32Scale2Odd(void* screen, const uint32_t* background, const uint8_t* light,
                             const uint8_t* fog, int width);
void compositeRow16Scale1Even(void* screen, const uint32_t* background, const uint8_t* light,
                              const uint8_t* fog, int width);
void compositeRow16Scale1Odd(void* screen, const uint32_t* background, const uint8_t* light,
                             const uint8_t* fog, int width);
void compositeRow16Scale2Even(void* screen, const uint32_t* background, const uint8_t* light,
                              const uint8_t* fog, int width);
void compositeRow16Scale2Odd(void* screen, const uint32_t* background, const uint8_t* light,
                             const uint8_t* fog, int width);
// The rows take a packed (SSE2) path where the processor has one; off, every pixel goes the
// portable way (the tests compare the two).
void usePackedCompositeRows(bool on);
// The routine for a screen depth (16 or 32), light scale (1 or 2) and row parity; null for
// another depth or scale.
CompositeRow compositeRowFor(int bitsPerPixel, int lightScale, int row);

// One pixel with its own light and fog byte, k = min(L / 2 + F, 255), no dither.
uint32_t compositePixel32(uint32_t background, int light, int fog);
uint16_t compositePixel16(uint32_t background, int light, int fog);

// The fog blend of two frame rows: per byte ((A << 7) x (weightA >> 1) >> 16 + (B << 7) x
// (weightB >> 1) >> 16) >> 6, limited to 255. Weights 0..65535.
void blendFogRow(uint8_t* destination, const uint8_t* a, const uint8_t* b, int32_t weightB,
                 int32_t weightA, int width);
