// smallfont.h - the small built-in screen font: 224 glyph records for the codes 32..255.
#pragma once

#include <cstdint>

constexpr int SMALL_FONT_GLYPHS = 224;
constexpr int SMALL_FONT_ROWS = 11;
constexpr int SMALL_FONT_MAX_WIDTH = 12;

// One glyph record (145 bytes): width w (1..12), then w x 11 colour indices row by row
// (0 background, 248 ink); the rest of the 144 bytes is 0.
struct SSmallGlyph {
    uint8_t width;
    uint8_t pixels[144];
};
static_assert(sizeof(SSmallGlyph) == 145, "a small-font glyph record is 145 bytes");

// The record of a code (32..255); null for any other code.
const SSmallGlyph* smallGlyph(int code);
