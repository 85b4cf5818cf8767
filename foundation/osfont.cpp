// osfont.cpp - CWinFont: lines rendered by the host's font service into a key-coloured section
// at the screen's depth, then every non-key pixel copied into the screen.
#include "foundation/osfont.h"

#include <cstring>
#include <new>

#include "foundation/strutil.h"
#include "platform/osfont.h"
#include "raster/palette.h"
#include "raster/screen.h"

namespace {

// v >> drop, 0 for a channel the format does not have (drop count 32).
inline uint32_t dropBits(uint32_t v, int drop) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, so an absent channel must be
    // caught before the shift.
    return drop >= 32 ? 0 : v >> drop;
}

} // namespace

CWinFont::CWinFont(const char* faceName, int height, int spaceAbove, int spaceBelow)
    : mFont(plat::openFontFace(faceName, height)), mSpaceAbove(spaceAbove),
      mSpaceBelow(spaceBelow) {}

// Gives back the face that the constructor opened; the object owns it for its whole life, while
// sections come and go.
CWinFont::~CWinFont() {
    releaseSection();
    plat::closeFontFace(mFont);
}

int CWinFont::charQuery(int /*code*/) {
    return 0;
}

// Paints the whole section with the key colour, which copyToScreen treats as "leave the screen
// alone". At any other depth the bytes are just zeroed, since drawText renders nothing there.
void CWinFont::fillSection() {
    const size_t pixels = size_t(mSectionWidth) * size_t(mSectionHeight);
    if (mSectionDepth == 32) {
        auto* p = reinterpret_cast<uint32_t*>(mBits.data());
        for (size_t i = 0; i < pixels; ++i) p[i] = KEY_COLOUR_32;
    } else if (mSectionDepth == 16) {
        auto* p = reinterpret_cast<uint16_t*>(mBits.data());
        for (size_t i = 0; i < pixels; ++i) p[i] = KEY_COLOUR_16;
    } else {
        std::memset(mBits.data(), 0, mBits.size());
    }
}

// Makes sure a section of at least this size exists at the screen's current depth; 1 on success, 0
// on failure. A larger section is kept, so rows must be stepped by mSectionWidth, not by the width
// asked for. On failure the previous section is already gone.
int CWinFont::prepareSection(int width, int height) {
    if (width <= 0) width = gScreen.width;
    if (height <= 0) height = DEFAULT_SECTION_HEIGHT;
    if (mSectionOpen && mSectionWidth >= width && mSectionHeight >= height &&
        mSectionDepth == gScreen.bitsPerPixel)
        return 1;
    releaseSection();
    const int depth = gScreen.bitsPerPixel;
    if (width <= 0 || depth <= 0) return 0;
    try {
        // Bytes per pixel are rounded up: depth 15 or 16 gives 2, depth 32 gives 4.
        mBits.assign(size_t(width) * size_t(height) * size_t((depth + 7) / 8), 0);
    } catch (const std::bad_alloc&) {
        mBits.clear();
        return 0;
    }
    mSectionOpen = true;
    mSectionWidth = width;
    mSectionHeight = height;
    mSectionDepth = depth;
    fillSection();
    return 1;
}

void CWinFont::releaseSection() {
    if (mSectionOpen) {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(mBits);
        mSectionOpen = false;
    }
    mSectionWidth = mSectionHeight = mSectionDepth = 0;
    // A new section holds nothing: the next line is rendered again.
    mCacheValid = false;
}

bool CWinFont::measure(const char* text, int* width, int* height) {
    // Without a section nothing is measured, so getTextWidth then gives 0 and getTextHeight only
    // the two spacings.
    if (!prepareSection(0, 0)) return false;
    return plat::measureFontText(mFont, text, width, height);
}

int CWinFont::getTextWidth(const char* text) {
    int width = 0;
    return measure(text, &width, nullptr) ? width : 0;
}

int CWinFont::getTextHeight(const char* text) {
    int height = 0;
    if (!measure(text, nullptr, &height)) height = 0;
    return height + mSpaceAbove + mSpaceBelow;
}

// Gives 0xRRGGBB. A colour from 0 up picks a palette entry by its low 8 bits (256 wraps to entry
// 0); a negative one stands for gTextPixel.
uint32_t CWinFont::textColourRgb(int colour) {
    if (colour >= 0) {
        const uint8_t* rgb = gScreen.screenPalette + (colour & 0xFF) * 3;
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    // The fonts' text pixel taken apart into its channels.
    const uint32_t pixel = gTextPixel;
    if (gScreen.bitsPerPixel == 16) {
        auto channel = [pixel](int shift, int drop) {
            // With drop 3 the mask is 0x1F, so a full channel of 31 comes back as 31 << 3 = 248.
            const uint32_t bits = drop >= 8 ? 0 : 0xFFu >> drop;
            return ((pixel >> shift) & bits) << drop;
        };
        return channel(gRedShift, gRedDrop) << 16 | channel(gGreenShift, gGreenDrop) << 8 |
               channel(gBlueShift, gBlueDrop);
    }
    return ((pixel >> gRedShift) & 0xFF) << 16 | ((pixel >> gGreenShift) & 0xFF) << 8 |
           ((pixel >> gBlueShift) & 0xFF);
}

// Renders the line only when text, colour or shadow differ from the last call or the section was
// replaced; otherwise the finished pixels are just copied to the new position. Returns 0 whether
// or not anything was drawn.
int CWinFont::drawText(const char* text, int x, int y, int colour, int shadow) {
    if (!text || !prepareSection(gScreen.width, DEFAULT_SECTION_HEIGHT)) return 0;
    // The length test matters because the cache holds a limited prefix: a text that does not fit
    // never counts as the same and is rendered on every call.
    const bool sameText = std::strncmp(text, mCachedText, CACHED_TEXT_SIZE) == 0 &&
                          std::strlen(text) < size_t(CACHED_TEXT_SIZE);
    if (!mCacheValid || !sameText || colour != mCachedColour || shadow != mCachedShadow) {
        copyString(mCachedText, CACHED_TEXT_SIZE, text);
        mCachedColour = colour;
        mCachedShadow = shadow;
        // Measuring asks for the default section, which the one prepared above already satisfies,
        // so it is not replaced here.
        mCachedWidth = getTextWidth(text);
        mCachedHeight = getTextHeight(text);
        // Starting from a clean section, no pixel of an earlier line is copied with this one.
        fillSection();
        if (mSectionDepth == 16 || mSectionDepth == 32) {
            const plat::STextTarget target{mBits.data(), mSectionWidth, mSectionHeight,
                                           mSectionWidth * (mSectionDepth / 8), mSectionDepth};
            // The shadow goes first, one pixel right and down, so that the text drawn next covers
            // it where they overlap. A shadow of -1 means none.
            if (shadow != -1)
                plat::drawFontText(mFont, text, 1, 1, textColourRgb(shadow), KEY_COLOUR_32,
                                   target);
            plat::drawFontText(mFont, text, 0, 0, textColourRgb(colour), KEY_COLOUR_32, target);
        }
        ++mRenderCount;
        mCacheValid = std::strlen(text) < size_t(CACHED_TEXT_SIZE);
    }
    copyToScreen(x, y);
    return 0;
}

// Copies the cached line's non-key pixels, clipped to the screen. The section must still match the
// screen's depth, because 32-bit pixels are copied unconverted.
void CWinFont::copyToScreen(int x, int y) const {
    if (mSectionDepth != gScreen.bitsPerPixel || (mSectionDepth != 16 && mSectionDepth != 32))
        return;
    int w = mSectionWidth;
    // Cuts at the right edge: x = 630 on a 640-wide screen leaves 10 columns. With x beyond the
    // edge, w is not positive and the inner loop never runs.
    if (gScreen.width - x < w) w = gScreen.width - x;
    if (mCachedWidth < w) w = mCachedWidth;
    int h = mSectionHeight;
    if (gScreen.height - y < h) h = gScreen.height - y;
    if (mCachedHeight < h) h = mCachedHeight;
    for (int i = 0; i < h; ++i) {
        const int row = y + mSpaceAbove + i;
        // The height limit above ignores mSpaceAbove, so rows are checked again: height 480, y =
        // 470 and a space of 2 give rows 472 to 481, and the last two are skipped.
        if (row < 0 || row >= gScreen.height || row >= MAX_SCREEN_HEIGHT) continue;
        uint8_t* target = gScreen.rowTable[row];
        if (target == nullptr) continue;
        const uint8_t* source = mBits.data() + size_t(i) * size_t(mSectionWidth) *
                                                   size_t(mSectionDepth / 8);
        for (int j = 0; j < w; ++j) {
            const int column = x + j;
            if (column < 0) continue;   // cut at the left edge
            if (mSectionDepth == 32) {
                const uint32_t pixel = reinterpret_cast<const uint32_t*>(source)[j];
                if (pixel != KEY_COLOUR_32) reinterpret_cast<uint32_t*>(target)[column] = pixel;
            } else {
                const uint16_t pixel = reinterpret_cast<const uint16_t*>(source)[j];
                if (pixel == KEY_COLOUR_16) continue;
                // 5-5-5 widened to 8 bits per channel, then packed into the screen's format.
                const uint32_t r = uint32_t((pixel >> 10) & 0x1F) * 8;
                const uint32_t g = uint32_t((pixel >> 5) & 0x1F) * 8;
                const uint32_t b = uint32_t(pixel & 0x1F) * 8;
                // A full channel is 31 * 8 = 248; a drop of 3 makes it 31 again, a drop of 2 (six
                // bits) makes it 62.
                reinterpret_cast<uint16_t*>(target)[column] =
                    uint16_t(dropBits(r, gRedDrop) << gRedShift |
                             dropBits(g, gGreenDrop) << gGreenShift |
                             dropBits(b, gBlueDrop) << gBlueShift);
            }
        }
    }
}
