// fonttable.h - the program's fonts: six bitmap fonts built at start-up after the video mode is
// set, the four OS fonts attached to them when the message table asks for OS fonts, and the
// editor toolkit's font. Main thread only.
#pragma once

class CBitFont;
class COSFont;

extern CBitFont* gMediumFont;    // zyrfont.raw
extern CBitFont* gTinyFont;      // zyrsmall.raw
extern CBitFont* gThemeFont;     // menufont.raw
extern CBitFont* gDebugFont;     // fnte_pfd.RAW
extern CBitFont* gConsoleFont;   // fnte_f.RAW
extern CBitFont* gMicroFont;     // micro.raw
extern CBitFont* gEdFont;        // the editor toolkit's font: the debug font

extern COSFont* gMediumOSFont;
extern COSFont* gThemeOSFont;
extern COSFont* gTinyOSFont;
extern COSFont* gDebugOSFont;

// Creates and loads the six fonts (each from art\, first character 33, shadow y 1, partial
// clipping on, with its background, blending, space width, glyph offsets and shadow x), points
// gEdFont at the debug font and, when the message table says OS fonts are used, attaches the
// four OS fonts of the message table's face. Fatal on a failed allocation ("Medium font object
// not allocated!", ..., "initFonts - Can't allocate gMediumOSFont", ...) and on any load
// failure of the fonts.
void initFonts();
// Destroys the six fonts (the globals and gEdFont become null) and, when OS fonts are used,
// the four OS fonts. Safe when nothing is loaded.
void releaseFonts();
// remapPalette of the medium font alone.
void remapMediumFontPalette();

// Keeps the toolkit's font over a scope: gEdFont is given back as it was when the scope began.
// An editor that switches video modes (which choose fonts of their own) holds one, so that the
// boxes after it draw in the font they drew in before.
class CEdFontKept {
public:
    CEdFontKept() : mFont(gEdFont) {}
    ~CEdFontKept() { gEdFont = mFont; }
    CEdFontKept(const CEdFontKept&) = delete;
    CEdFontKept& operator=(const CEdFontKept&) = delete;

private:
    CBitFont* mFont;
};
