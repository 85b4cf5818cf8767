// edlayout.h - the toolkit's shared inside: the font check, the layout units and small drawing
// helpers of the toolkit's modules. Only ui/ includes this header.
#pragma once

#include <cstdint>
#include <string>

class CBitFont;

namespace edtools {

// gEdFont after the check (fatal "gEdFont must be set by the application." when null), with
// the toolkit's character width and line height taken from it again.
CBitFont& font();

// Layout units (integer divisions of the screen size).
int gapX(); // screen width / 128
int gapY(); // screen height / 96
// The toolkit's standard button: as wide and as high as a button labelled "Cancel".
int standardButtonWidth();
int standardButtonHeight();

// Text in the toolkit's font at full shade level, without a shadow, clipped to the window.
int drawText(const char* text, int x, int y, int colour);

// A horizontal run x1 .. x2 / a vertical run y1 .. y2 in `colour`, clipped to the window; the
// current colour stays as it was.
void hLineInColour(int x1, int x2, int y, int colour);
void vLineInColour(int x, int y1, int y2, int colour);

// One pixel in `colour` unless it lies off the screen (or, with clipToWindow, outside the clip
// window).
void plotPixel(int x, int y, int colour, bool clipToWindow);
// An X of two diagonals through (x, y), 2 x half + 1 pixels across, plotted as plotPixel does.
void plotDiagonalCross(int x, int y, int half, int colour, bool clipToWindow);

// Sets the key-code mask to 127 (plain scan codes) for the life of the object.
class CPlainKeyCodes {
public:
    CPlainKeyCodes();
    ~CPlainKeyCodes();
    CPlainKeyCodes(const CPlainKeyCodes&) = delete;
    CPlainKeyCodes& operator=(const CPlainKeyCodes&) = delete;

private:
    int32_t mSaved;
};

// The text broken into lines of at most maxWidth pixels in the toolkit's font, joined by
// newlines: breaks go at blanks, and a word wider than maxWidth is broken where it reaches it.
std::string wrappedText(const char* text, int maxWidth);

// True when the program is quitting: a modal loop ends as if cancelled.
bool quitting();

} // namespace edtools
