// drawsurface.h - CDrawSurface: a rectangle of the screen, or of a parent surface, with its own
// origin and clip rectangle, on which dots, lines, circles, rectangles, filled polygons, packed
// bitmaps and aligned text are drawn in surface coordinates.
//
// The clip rectangle (inclusive, screen coordinates) is the surface's own rectangle cut to the
// parent's clip rectangle and to the screen. Surfaces own nothing and are plain values. Colour,
// darkening, font and dash settings are class-wide. Failures are fatal reports. Main thread only.
#pragma once

#include <cstdint>

class CBitFont;
class CPackedBitmap;

constexpr int DRAW_SURFACE_MAX_POLY_EDGES = 40;

class CDrawSurface {
public:
    int32_t width, height;
    int32_t originX, originY;                           // screen position of the surface's (0, 0)
    int32_t clipLeft, clipTop, clipRight, clipBottom;   // inclusive, screen coordinates

    CDrawSurface();
    // The whole screen.
    void initScreen();
    // The rectangle at (x, y) of the parent (the screen when parent is null), clipped.
    void init(int x, int y, int newWidth, int newHeight, const CDrawSurface* parent);

    // Class-wide settings.
    // 0..255: that screen palette entry as the current pixel; -n: darkening by n (each channel
    // of every pixel drawn divided by 2^n; nothing is drawn at 8 bpp). Fatal "Invalid
    // bitsPerPixel in CDrawSurface::setColor".
    static void setColor(int index);
    // A true colour: the current index is its quick-map entry; darkening off.
    static void setColor(int r, int g, int b);
    static void setColorBlack();
    static void setColorWhite();
    static void setColorRed();
    static void setColorGreen();
    static void setColorBlue();
    static void setColorYellow();
    static void setColorMagenta();
    static void setColorCyan();
    static void setColorDarkGrey();
    static void setColorGrey();
    static void setColorLightGrey();
    static uint32_t getCurrentPixel();
    static int getCurrentIndex();
    static int getDashLength();
    static void setDashLength(int length);
    static float getDashSpeed();
    static void setDashSpeed(float seconds);

    // Drawing, in surface coordinates, clipped to the clip rectangle.
    void drawDot(int x, int y) const;
    void drawHLine(int x1, int y, int x2) const;            // x1 <= x2, else nothing
    void drawVLine(int x, int y1, int y2) const;            // y1 <= y2, else nothing
    void drawLine(int x1, int y1, int x2, int y2) const;
    void drawDashedLine(int x1, int y1, int x2, int y2) const;
    void drawAALine(int x1, int y1, int x2, int y2) const;
    void drawCircle(int cx, int cy, int r) const;
    void drawCircleTopLeft(int x, int y, int r) const;
    void drawCircleTopRight(int x, int y, int r) const;
    void drawCircleBottomLeft(int x, int y, int r) const;
    void drawCircleBottomRight(int x, int y, int r) const;
    void drawRect(int x1, int y1, int x2, int y2) const;
    void drawFrame() const;
    void drawRectCentered(int cx, int cy, int w, int h) const;
    void drawRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const;
    void drawDottedRect(int x1, int y1, int x2, int y2) const;
    void drawDottedFrame() const;
    void drawDottedRectCentered(int cx, int cy, int w, int h) const;
    void drawDottedRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const;
    void drawDashedRect(int x1, int y1, int x2, int y2) const;
    void drawDashedFrame() const;
    void drawDashedRectCentered(int cx, int cy, int w, int h) const;
    void drawDashedRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const;
    void fillRect(int x1, int y1, int x2, int y2) const;
    void clear() const;
    void drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const;
    // count points as pairs of x, y. Fewer than 3 draw nothing; fatal "CDrawSurface::fillPoly -
    // too many edges!" beyond 40 edges inside the clip.
    void fillPoly(int count, const int32_t* points) const;
    void drawPoly(int count, const int32_t* points) const;

    // Text in the draw font (the small screen font when none is set), modes 0..7:
    // 0 left/top, 1 right-aligned at x1/top, 2 centred on x1/top, 3 left/centred on y1,
    // 4 centred on x1 and y1, 5 centred between x1 and x2/top, 6 left/centred between y1 and
    // y2, 7 centred in the box.
    void drawTextAligned(const char* text, int x1, int x2, int y1, int y2, int mode) const;
    void drawTextAt(const char* text, int x, int y) const;
    void drawTextAt(int x, int y, const char* text) const;
    void printTextAt(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void drawTextRightAt(const char* text, int x, int y) const;
    void drawTextRightAt(int x, int y, const char* text) const;
    void printTextRightAt(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void drawTextCenteredAt(const char* text, int x, int y) const;
    void drawTextCenteredAt(int x, int y, const char* text) const;
    void printTextCenteredAt(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void drawTextVCenteredAt(const char* text, int x, int y) const;
    void drawTextVCenteredAt(int x, int y, const char* text) const;
    void printTextVCenteredAt(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void drawTextCenteredVCenteredAt(const char* text, int x, int y) const;
    void drawTextCenteredVCenteredAt(int x, int y, const char* text) const;
    void printTextCenteredVCenteredAt(int x, int y, const char* format, ...) const
        __attribute__((format(printf, 4, 5)));
    void drawTextCenteredIn(const char* text, int x1, int x2, int y) const;
    void drawTextCenteredIn(int x1, int x2, int y, const char* text) const;
    void printTextCenteredIn(int x1, int x2, int y, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    void drawTextVCenteredIn(const char* text, int x, int y1, int y2) const;
    void drawTextVCenteredIn(int x, int y1, int y2, const char* text) const;
    void printTextVCenteredIn(int x, int y1, int y2, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));
    void drawTextCenteredInBox(const char* text, int x1, int x2, int y1, int y2) const;
    void drawTextCenteredInBox(int x1, int x2, int y1, int y2, const char* text) const;
    void printTextCenteredInBox(int x1, int x2, int y1, int y2, const char* format, ...) const
        __attribute__((format(printf, 6, 7)));
    void drawTextCenteredH(const char* text, int y) const;
    void drawTextVCenteredV(const char* text, int x) const;
    void drawTextCentered(const char* text) const;

    int getCharWidth(int ch) const;
    int getTextWidth(const char* text) const;

private:
    // A screen pixel written in the current pixel (or darkened), when inside the clip.
    void plot(int sx, int sy) const;
    // A screen-coordinate span of one row, already inside the clip.
    void span(int sx1, int sx2, int sy) const;
    // Clips a screen-coordinate segment; false when nothing is left.
    bool clipSegment(int& x1, int& y1, int& x2, int& y2) const;
    void dashedPerimeter(int x1, int y1, int x2, int y2) const;
};

// The font for text (null: the small screen font).
void setDrawFont(CBitFont* font);
CBitFont* getDrawFont();
// The draw font's line height, or 11 without a font.
int getDrawFontHeight();
// A fixed pattern for checking clipping and text placement by eye (nothing below 640 x 480).
void drawSurfaceTest(CBitFont* font);
