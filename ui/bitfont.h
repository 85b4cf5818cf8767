// bitfont.h - CBitFont: proportional text drawn from glyphs cut out of up to four 8-bit bitmap
// files by marker rows, with per-glyph vertical offsets, a drop shadow, coverage blending at 16
// and 32 bits per pixel, and an optional OS font that draws whole lines instead.
//
// Font bitmap (art folder): width x height palette indices, no header (only the first
// width x height bytes are read), beside its palette "<name>.act" (256 x red, green, blue).
// The background index fills everything that is neither glyph nor marker. The marker colour
// is that of the first pixel (row-major) that differs from the background; every row holding
// a marker pixel is a marker row, and each run of marker pixels in it opens a glyph: its
// columns are the run's, its top the row below; its height reaches down to the last row, before
// the next marker row, that holds a non-background pixel in those columns (empty rows above
// stay). Glyphs are numbered left to right, marker row after marker row, from the load's first
// code; glyphs under the last marker row are ignored.
//
// Colour arguments: -1 the glyph's own colours, -2 the true colour, -3 the text pixel, 0..255 a
// screen palette index; a shadow of -1 draws no shadow. Drawing is clipped to the screen's clip
// window. Failures are fatal reports. Main thread only.
#pragma once

#include <cstdint>

class COSFont;

constexpr int FONT_MAX_BITMAPS = 4;
constexpr int FONT_NAME_SIZE = 80;
constexpr int FONT_GLYPHS = 256;
constexpr int FONT_PRINT_BUFFER = 4096;   // printf forms keep at most 4095 characters
constexpr int FONT_WRAP_LINE = 1024;      // bytes of wrapText's scratch line

constexpr int FONT_OWN_COLOURS = -1;
constexpr int FONT_TRUE_COLOUR = -2;
constexpr int FONT_TEXT_PIXEL = -3;
constexpr int FONT_NO_SHADOW = -1;

class CBitFont {
public:
    int32_t bitmapCount;
    char bitmapName[FONT_MAX_BITMAPS][FONT_NAME_SIZE];
    uint8_t* bitmapPixels[FONT_MAX_BITMAPS];         // DEBUG_MALLOC'd, owned
    int32_t bitmapWidth[FONT_MAX_BITMAPS];
    uint8_t bitmapPalette[FONT_MAX_BITMAPS][256 * 3];
    uint32_t screenPalette[FONT_MAX_BITMAPS][256];   // pixels of the screen's format
    int32_t blend;
    const uint8_t* glyphPixels[FONT_GLYPHS];          // inside the bitmaps; null = no glyph
    int32_t glyphBitmap[FONT_GLYPHS];
    int32_t glyphWidth[FONT_GLYPHS];
    int32_t glyphHeight[FONT_GLYPHS];
    int32_t glyphYOffset[FONT_GLYPHS];
    int32_t maxWidth, maxHeight, lineHeight;
    int32_t charSpacing;                              // initial 1
    int32_t lineSpacing;                              // initial 2
    int32_t shadowX, shadowY;                         // initial 2, 1
    int32_t partialClip;                              // 0: skip glyphs not wholly inside
    int32_t background;
    int32_t useOSFont;
    COSFont* osFont;                                  // not owned

    CBitFont();
    ~CBitFont();
    CBitFont(const CBitFont&) = delete;
    CBitFont& operator=(const CBitFont&) = delete;

    // loadChars with first character 33.
    void load(const char* name, int width, int height, int newBackground);
    // Back to a fresh font, the background set, then loadBitmap (last is not used).
    void loadChars(const char* name, int width, int height, int first, int last, int newBackground);
    // Adds one bitmap. Fatal: "Too many bitmaps", "Invalid font file size (%s).", "Unable to
    // allocate memory for font bitmap (%s).", "Out of memory", "No character markers found in
    // font file (%s).", "Too many chars: fontfile %s, chars %d", and the bitmap reader's.
    void loadBitmap(const char* name, int width, int height, int first);
    // Reads a text description from art\ (six label lines, each followed by its value: bitmap
    // name, size "w,h", character range "a,b", background, space width, shadow offset "x,y").
    // A missing file does nothing; a malformed one, one whose bitmap name is not a plain name,
    // whose first character lies outside 0..255, whose space width lies outside 0..255 or whose
    // shadow offsets lie outside -16..16 is fatal "Error reading font description (%s).".
    void loadDescription(const char* name);
    // Frees the bitmaps and resets the font to a fresh one.
    void free();
    void enableBlending() { blend = 1; }
    // glyphYOffset for codes first..last (last = -129: first alone), cut to 0..255.
    void setCharYOffset(int offset, int first, int last);
    void setPartialClip(int flag) { partialClip = flag; }
    // Each bitmap's palette as pixels of the screen's depth (nothing at 8 bpp); fatal
    // "CBitFont::remapPalette - Invalid bitsPerPixel".
    void remapPalette();

    // One glyph at (x, y); returns glyphWidth + charSpacing (0 for a code outside 0..255), cut
    // to the int range. Positions, widths and offsets are summed without overflow here and in
    // the text calls and measures below.
    int drawChar(int code, int x, int y, int colour, int shadow);
    // '\r' skipped, '\n' back to x and one line down; returns the pen's distance from x on the
    // last line. With the OS font each line goes to it (fatal "CBitFont::drawText - OSFont not
    // set before DrawText called" when none is set).
    int drawText(const char* text, int x, int y, int colour, int shadow);
    int drawTextXY(int x, int y, int colour, int shadow, const char* text);
    int drawTextRight(int x, int y, int colour, int shadow, const char* text);
    int drawTextCentered(int x, int y, int colour, int shadow, const char* text);
    int drawTextCenteredIn(int x1, int x2, int y, int colour, int shadow, const char* text);
    int drawTextInWindow(int y, int colour, int shadow, const char* text);
    int print(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int printRight(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int printCentered(int x, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    int printCenteredIn(int x1, int x2, int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 7, 8)));
    int printInWindow(int y, int colour, int shadow, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // The true colour (components 0..255, and their pixel at 16 and 32 bpp); fatal "Invalid
    // bitsPerPixel in CBitFont::setTrueColor".
    static void setTrueColor(int r, int g, int b);
    // The text pixel (a pixel of the screen's format; an index at 8 bpp), kept with the pixel
    // format as gTextPixel (raster/palette.h).
    static uint32_t getColorIndex();
    static void setColorIndex(uint32_t pixel);

    int getCharWidth(int code) const;
    int getCharBottom(int code) const;    // glyphHeight + glyphYOffset
    int getCharYOffset(int code) const;
    // Widest line: per line the sum of glyphWidth + charSpacing over every character but '\n'
    // (a '\r' counts), less one charSpacing when positive.
    int getTextWidth(const char* text) const;
    // Without '\n' the largest getCharBottom (the OS font's height when it draws); with n
    // newlines lineHeight + n x (lineHeight + lineSpacing).
    int getTextHeight(const char* text) const;
    // Breaks text into at most maxLines lines of lineSize bytes each (every row zeroed first;
    // lineSize at most 1024), no line wider than maxWidth where a break is possible. Returns
    // the number of lines.
    int wrapText(const char* text, char* lines, int maxLines, int lineSize, int maxWidth) const;

    // A chart of every glyph over the clip window, for checking a font by eye.
    void drawGlyphChart(int width, int height);

private:
    void reset();
    // glyphWidth + charSpacing in a width that cannot overflow.
    int64_t advanceOf(int code) const;
    // The glyph of code (0..255) with its top-left at (x, y) before its y offset, clipped.
    void drawGlyph(int code, int64_t x, int64_t y, int colour);
    // The glyphs of line..end (no '\n'; '\r' skipped) from x; returns the pen's distance from x.
    int drawLine(const char* line, const char* end, int x, int y, int colour, int shadow);
    void extractGlyphs(int bitmap, int height, int first);
    // The pixel written for a colour argument at 16/32 bpp (without blending).
    uint32_t colourPixel(int colour, int bitmap, uint8_t index) const;
};

// r, g, b as a 16 bpp pixel through the channel divisors and shifts.
uint32_t packColorScaled(int r, int g, int b);
// At 32 bpp the channels at their shifts; at other depths r << 16 | g << 8 | b.
uint32_t packColor(int r, int g, int b);
