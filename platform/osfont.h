// osfont.h - system font faces for the OS font: one line of 8-bit text measured and drawn
// into a plain pixel buffer, over FreeType with fontconfig.
//
// Texts and face names are 8-bit strings in Windows code page 932 (Shift-JIS), decoded here;
// a byte sequence that does not decode is skipped. The face is the one fontconfig matches for
// the name with the language Japanese; when that match cannot show Japanese, the best
// installed Japanese face stands in. Glyphs are drawn without anti-aliasing (one colour per
// pixel), so that the caller's key colour stays exact around them. Main thread only.
#pragma once

#include <cstdint>

namespace plat {

class CFontFace;

// Opens a face by name (Shift-JIS) at a character (em) height of pixelHeight pixels. Null when
// no usable face is installed or the height is not positive.
CFontFace* openFontFace(const char* faceName, int pixelHeight);
void closeFontFace(CFontFace* face);

// The file fontconfig chose for the face (a host path; "" for null).
const char* fontFacePath(const CFontFace* face);

// Extent of one line: width = the sum of the glyphs' advances, height = the face's ascent plus
// descent. False when face or text is null.
bool measureFontText(CFontFace* face, const char* text, int* width, int* height);

// A pixel buffer to draw into: rows of `pitch` bytes, top-down; 16 bits per pixel is 5-5-5
// (red in bits 10..14), 32 bits per pixel 0x00RRGGBB.
struct STextTarget {
    void* pixels;
    int width, height, pitch, bitsPerPixel;
};

// Draws one line with its top-left corner at (x, y): first the line's cell (its measured width
// by the face's height) is filled with the background colour, then the glyphs are drawn in the
// text colour (both 0xRRGGBB, reduced to 5-5-5 at 16 bits). Everything is cut to the buffer.
// False when face, text or buffer is unusable (only 16 and 32 bits per pixel are drawn).
bool drawFontText(CFontFace* face, const char* text, int x, int y, uint32_t textRgb,
                  uint32_t backgroundRgb, const STextTarget& target);

} // namespace plat
