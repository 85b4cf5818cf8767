// fonttable.cpp - the program's six bitmap fonts, their OS fonts and the editor font.
#include "ui/fonttable.h"

#include <new>

#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/osfont.h"
#include "ui/bitfont.h"

// The font pointers are null until initFonts fills them and again after releaseFonts, so code that
// may run outside that span has to test them.
CBitFont* gMediumFont = nullptr;
CBitFont* gTinyFont = nullptr;
CBitFont* gThemeFont = nullptr;
CBitFont* gDebugFont = nullptr;
CBitFont* gConsoleFont = nullptr;
CBitFont* gMicroFont = nullptr;
// A second pointer to the debug font, not a font of its own; it must not be deleted separately.
CBitFont* gEdFont = nullptr;

// These stay null when initFonts runs with gOsFontFlag off.
COSFont* gMediumOSFont = nullptr;
COSFont* gThemeOSFont = nullptr;
COSFont* gTinyOSFont = nullptr;
COSFont* gDebugOSFont = nullptr;

namespace {

struct SYOffset {
    int offset, first, last;
};

// One program font: its file, bitmap size, background, blending, space width, glyph offsets
// (up to three ranges) and shadow x.
struct SFontSpec {
    // Address of the global pointer, so that the constant table can be used both to set it and to
    // clear it.
    CBitFont** font;
    const char* missing;
    const char* file;
    int width, height, background, blend, space;
    // Unused slots are zero-filled; offsetCount keeps the loop in initFonts from applying them.
    SYOffset offsets[3];
    int offsetCount;
    int shadowX;
};

const SFontSpec FONTS[] = {
    {&gMediumFont, "Medium font object not allocated!", "zyrfont.raw", 310, 430, 0, 1, 8,
     {{3, 32, 126}, {1, 192, 223}, {}}, 2, 2},
    {&gTinyFont, "Tiny font object not allocated!", "zyrsmall.raw", 248, 344, 0, 1, 5,
     {{2, 32, 126}, {}, {}}, 1, 2},
    {&gThemeFont, "Theme font object not allocated!", "menufont.raw", 250, 575, 0, 1, 8,
     {{3, 32, 126}, {0, 192, 223}, {1, 224, 255}}, 3, 2},
    {&gDebugFont, "Debug font object not allocated!", "fnte_pfd.RAW", 148, 236, 0, 1, 4,
     {{3, 32, 126}, {}, {}}, 1, 1},
    {&gConsoleFont, "Console font object not allocated!", "fnte_f.RAW", 148, 236, 255, 0, 4,
     {{3, 32, 126}, {}, {}}, 1, 1},
    {&gMicroFont, "Micro font object not allocated!", "micro.raw", 148, 236, 0, 1, 4,
     {{1, 32, 126}, {}, {}}, 1, 1},
};

// The character after the space (32). The space is thus outside the loaded range, and its width
// comes from the table.
constexpr int FIRST_CHARACTER = 33;

// One OS font: its global, character height, space above and below, and the bitmap font that
// hands its lines to it.
struct SOSFontSpec {
    COSFont** osFont;
    const char* missing;
    int height, above, below;
    // This font must already exist when the row is handled, as initFonts writes to it.
    CBitFont** font;
};

// The console and micro fonts have no row here, so initFonts never attaches an OS font to them.
const SOSFontSpec OS_FONTS[] = {
    {&gMediumOSFont, "initFonts - Can't allocate gMediumOSFont", 14, 2, 2, &gMediumFont},
    {&gThemeOSFont, "initFonts - Can't allocate gThemeOSFont", 18, 0, 0, &gThemeFont},
    {&gTinyOSFont, "initFonts - Can't allocate gTinyOSFont", 12, 0, 0, &gTinyFont},
    {&gDebugOSFont, "initFonts - Can't allocate gDebugOSFont", 10, 0, 0, &gDebugFont},
};

} // namespace

// Builds the bitmap fonts first, then attaches the OS fonts to them. The globals are overwritten
// without deleting their old objects, so releaseFonts has to come before another call.
void initFonts() {
    for (const SFontSpec& spec : FONTS) {
        // The nothrow form returns null instead of throwing, which lets the row's own message be
        // reported.
        CBitFont* font = new (std::nothrow) CBitFont;
        if (!font) GTFO("%s", spec.missing);
        *spec.font = font;
        font->loadChars(spec.file, spec.width, spec.height, FIRST_CHARACTER, 255, spec.background);
        if (spec.blend) font->enableBlending();
        font->glyphWidth[' '] = spec.space;
        for (int i = 0; i < spec.offsetCount; ++i)
            font->setCharYOffset(spec.offsets[i].offset, spec.offsets[i].first,
                                 spec.offsets[i].last);
        font->shadowX = spec.shadowX;
        font->shadowY = 1;
        font->setPartialClip(1);
    }
    // Since both pointers share one object, an OS font attached to the debug font below applies to
    // the editor font too.
    gEdFont = gDebugFont;

    if (!gOsFontFlag) return;
    for (const SOSFontSpec& spec : OS_FONTS) {
        COSFont* osFont =
            new (std::nothrow) CWinFont(gOsFontFace, spec.height, spec.above, spec.below);
        if (!osFont) GTFO("%s", spec.missing);
        *spec.osFont = osFont;
        (*spec.font)->osFont = osFont;
        (*spec.font)->useOSFont = 1;
    }
}

// Deleting a null pointer does nothing and each pointer is cleared afterwards, so this also works
// before initFonts, with OS fonts off, or twice in a row. The bitmap fonts go first because they
// hold pointers to the OS fonts; no live font is left with a deleted one.
void releaseFonts() {
    for (const SFontSpec& spec : FONTS) {
        delete *spec.font;
        *spec.font = nullptr;
    }
    // Only cleared, since its object was already deleted through gDebugFont.
    gEdFont = nullptr;
    for (const SOSFontSpec& spec : OS_FONTS) {
        delete *spec.osFont;
        *spec.osFont = nullptr;
    }
}

void remapMediumFontPalette() {
    if (gMediumFont) gMediumFont->remapPalette();
}
