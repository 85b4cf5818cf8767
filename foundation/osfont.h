// osfont.h - the OS font: whole lines of text drawn with a system font, for languages that the
// bitmap fonts cannot show. COSFont is the interface the bitmap fonts delegate to; CWinFont is
// its implementation over the host's font service (platform/osfont.h).
//
// Texts and face names are 8-bit strings in the program's code page for such languages,
// Shift-JIS (Windows code page 932); the host decodes them. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {
class CFontFace;
}

// The OS-font interface. A bitmap font with its OS font set hands each line of text here.
class COSFont {
public:
    virtual ~COSFont() = default;
    // Draws one line with its top-left corner at (x, y) in colour (-1 own colours, -2 the true
    // colour, -3 the text pixel, 0..255 a palette index) with a shadow (-1 none). A result of
    // -1 asks the caller to draw that line with its bitmap glyphs instead.
    virtual int drawText(const char* text, int x, int y, int colour, int shadow) = 0;
    // Width and height in pixels of one line.
    virtual int getTextWidth(const char* text) = 0;
    virtual int getTextHeight(const char* text) = 0;
    // Takes one character code; answers 0.
    virtual int charQuery(int /*code*/) { return 0; }
};

// The OS font over the host's font service. Each line is rendered into an off-screen section
// at the screen's depth whose unpainted pixels keep the key colour (magenta: 0xFF00FF at 32
// bits, 0x7C1F in 5-5-5 at 16 bits); the painted pixels are then copied into the screen.
// The last rendered text is cached: drawing it again in the same colours only copies.
class CWinFont : public COSFont {
public:
    static constexpr uint32_t KEY_COLOUR_32 = 0xFF00FF;
    static constexpr uint16_t KEY_COLOUR_16 = 0x7C1F;
    static constexpr int CACHED_TEXT_SIZE = 256;    // bytes of the cached text (255 characters)
    static constexpr int DEFAULT_SECTION_HEIGHT = 100;

    // A system font of the face (Shift-JIS) with a character height of `height` pixels, normal
    // weight, upright; spaceAbove and spaceBelow are added around every line.
    CWinFont(const char* faceName, int height, int spaceAbove, int spaceBelow);
    ~CWinFont() override;
    CWinFont(const CWinFont&) = delete;
    CWinFont& operator=(const CWinFont&) = delete;

    // Renders the line (when it or the colours changed since the last call) and copies its
    // pixels to the screen at x, y + space above; cut at the screen's edges (columns left of 0
    // too). Nothing is drawn when no section can be made. Returns 0.
    int drawText(const char* text, int x, int y, int colour, int shadow) override;
    // The line's width in the font; 0 when it cannot be measured.
    int getTextWidth(const char* text) override;
    // The line's height in the font plus the space above and below (the spaces alone when it
    // cannot be measured).
    int getTextHeight(const char* text) override;
    int charQuery(int code) override;

    // Makes sure a section of at least width x height pixels at the screen's depth exists
    // (width <= 0: the screen width; height <= 0: 100), filled with the key colour when new.
    // 1 when there is one, 0 when it cannot be made.
    int prepareSection(int width, int height);
    // Frees the section; its size and depth become 0.
    void releaseSection();

    // Test support: the section's pixels (rows of sectionWidth pixels) and its size and depth.
    const uint8_t* sectionPixels() const { return mBits.empty() ? nullptr : mBits.data(); }
    int sectionWidth() const { return mSectionWidth; }
    int sectionHeight() const { return mSectionHeight; }
    int sectionDepth() const { return mSectionDepth; }
    // Number of times a line was rendered into the section (the cache's misses).
    int renderCount() const { return mRenderCount; }

private:
    // Fills the section with the key colour.
    void fillSection();
    // The line's extent in the font; false when it cannot be measured.
    bool measure(const char* text, int* width, int* height);
    // The text colour of a colour argument as 0xRRGGBB.
    static uint32_t textColourRgb(int colour);
    void copyToScreen(int x, int y) const;

    plat::CFontFace* mFont = nullptr;       // the system font, owned
    bool mSectionOpen = false;              // the section exists (the device context of the host)
    std::vector<uint8_t> mBits;             // the section's pixels, top-down rows
    char mCachedText[CACHED_TEXT_SIZE] = {};
    int mCachedWidth = 0, mCachedHeight = 0;
    int mSectionWidth = 0, mSectionHeight = 0, mSectionDepth = 0;
    int mCachedColour = 0, mCachedShadow = 0;
    bool mCacheValid = false;               // the section holds mCachedText in those colours
    int mSpaceAbove = 0, mSpaceBelow = 0;
    int mRenderCount = 0;
};
