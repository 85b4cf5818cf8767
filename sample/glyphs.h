// glyphs.h - glyph images rendered by FreeType from the DejaVu fonts (Debian's
// fonts-dejavu-core), for the font bitmaps and the text drawn into the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rendered glyph: a coverage map (0..255, rows of `width` bytes) placed relative to the
// pen on the baseline.
struct SGlyphImage {
    int left = 0;      // columns from the pen to the map's first column
    int top = 0;       // rows from the map's first row up to the baseline
    int width = 0, rows = 0;
    int advance = 0;   // pen advance in whole pixels
    std::vector<uint8_t> coverage;
};

// A text line rendered into one coverage map.
struct STextImage {
    int width = 0, height = 0;
    int baseline = 0;   // row of the baseline inside the map
    std::vector<uint8_t> coverage;
};

class CFontFace {
public:
    // Opens a font file; a file that FreeType cannot open stops the generator with a message
    // naming it.
    explicit CFontFace(const std::string& path);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // Selects the size: pixels per em, as high and (0) as wide, or narrower (widthPixels).
    void setPixelSize(int pixels, int widthPixels = 0);
    // Renders the glyph of a Unicode code point, anti-aliased (light hinting) or monochrome
    // (coverage 0 or 255, full hinting). A code point the font lacks gives an empty image
    // with the advance of its missing-glyph box.
    SGlyphImage render(uint32_t codePoint, bool monochrome);
    // Renders a line of Latin-1 text with the font's kerning.
    STextImage renderLine(const std::string& text);

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
    void* mLibrary = nullptr;   // FT_Library
    void* mFace = nullptr;      // FT_Face
};

// The Unicode code point of a Windows-1252 code, or 0 for the codes that the code page leaves
// undefined (127, 0x81, 0x8D, 0x8F, 0x90, 0x9D) and for control codes.
uint32_t cp1252ToUnicode(int code);
