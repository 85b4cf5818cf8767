// alphabitmap.h - pictures of 8-bit palette indices with a per-pixel opacity, blended onto a 16
// or 32 bits per pixel screen with a global factor (front end, loading screen, HUD, cursor).
//
// Files, in the art folder; the name is given without extension and the caller supplies the
// size, which the files do not hold:
//   name.raw  width x height palette indices, rows top first, no header
//   name.act  768 bytes: 256 x (red, green, blue)
//   name.opa  width x height opacity bytes (0 transparent .. 255 opaque); optional - without
//             it a pixel whose palette colour is black is transparent, every other opaque.
// Missing or short .raw/.act files and exhausted memory are fatal. The buffers come from the
// debug allocator and belong to the object. At 8 bits per pixel nothing is drawn. Main thread
// only.
#pragma once

#include <cstdint>

class CAlphaBitmap {
public:
    uint8_t* pixels = nullptr;     // width x height indices
    uint8_t* opacity = nullptr;    // width x height opacity bytes
    uint32_t* colours = nullptr;   // 256 palette entries as colour words (texturecolors.h)
    int32_t width = 0, height = 0;

    CAlphaBitmap() = default;
    ~CAlphaBitmap();
    CAlphaBitmap(const CAlphaBitmap&) = delete;
    CAlphaBitmap& operator=(const CAlphaBitmap&) = delete;

    // Frees each buffer that is present.
    void free();
    // Loads art\name.raw, .act and (when present) .opa as a width x height picture. The
    // colours are converted for the current screen depth: the display's pixels at 32 bpp,
    // 0xRRGGBB otherwise.
    void load(const char* name, int32_t width, int32_t height);
    // Copies the colours into the current texture's 32-bit colour table, which the row
    // blenders read.
    void installPalette();
    // Blends the picture with its top-left corner at (x, y), cut to the screen (not to the clip
    // window). alpha 0 .. 0xFFFF (full).
    void draw(int32_t x, int32_t y, int32_t alpha);
    // Blends the picture's columns left .. right of rows top .. bottom (inclusive) with that
    // rectangle's top-left corner at (x, y). The rectangle is cut to the picture and the result
    // to the screen.
    void drawClipped(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, int32_t alpha);
    // Reduces the picture in place to width / fx by height / fy, keeping the pixel (and
    // opacity) of every fx-th column of every fy-th row. Factors below 1 change nothing.
    void shrink(int32_t fx, int32_t fy);
};
