// drawsurface.cpp - 2D drawing surfaces: nested clip rectangles, dots, spans, lines, circles,
// rectangles, polygons, packed bitmaps and aligned text.
#include "ui/drawsurface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/formatargs.h"
#include "foundation/gtfo.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/bitmaputil.h"
#include "ui/packedbitmap.h"

namespace {

// Class-wide state.
uint32_t sPixel = 0;
int sIndex = 0;
// While this is set, drawing ignores sPixel and instead shifts the pixel already on screen down by
// sDarkenShift and masks it. The result depends on what lies underneath, so a pixel visited twice
// is darkened twice.
bool sDarken = false;
int sDarkenShift = 0;
uint32_t sDarkenMask = 0;
uint32_t sPairedMask = 0;     // the mask in both halves of a word (two 16-bit pixels)
// Borrowed pointer: nothing here deletes it, so the font must stay alive for as long as it is set.
// Null selects the small built-in font drawn through gScreen.
CBitFont* sFont = nullptr;
// Kept at 1 or more by setDashLength, because dashOn divides by twice this value.
int sDashLength = 1;
float sDashSpeed = 0.1f;
// The dash phases. Their update is defined against a frame counter that nothing advances, so
// they stay at 0 and dashes do not move.
constexpr int LINE_DASH_PHASE = 0;
constexpr int RECT_DASH_PHASE = 0;

// Line height reported when no font is set. Vertical centring of the small font uses the 10-pixel
// cell below, not this 11.
constexpr int SMALL_FONT_HEIGHT = 11;
constexpr int SMALL_FONT_HALF_CELL = 5;
constexpr int SMALL_FONT_CELL = 10;
// Upper bound on clipSegment's loop, after which it stops through GTFO instead of spinning.
constexpr int MAX_CLIP_PASSES = 100;
constexpr int TEXT_BUFFER = 4096;

// Pixels alternate in runs of sDashLength on and off: with length 3, counts 0 to 2 are on, 3 to 5
// off, and 6 starts again. The abs matters for counters that run downwards, since a negative
// remainder would compare below the length and leave every pixel on.
inline bool dashOn(int c) { return std::abs(c) % (2 * sDashLength) < sDashLength; }

// The pixel writers treat their default case as 32 bits per pixel, so any other depth has to be
// stopped before they compute an address.
void requireDepth() {
    if (gScreen.bitsPerPixel != 8 && gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)
        GTFO("Invalid bitsPerPixel!");
}

// Turns a palette index into the value stored in screen memory at the current depth. Only the low
// 8 bits of the index count, so 256 gives the same pixel as 0. The palette holds three bytes per
// entry in red, green, blue order, and the default branch returns nothing, so it relies on GTFO
// not coming back.
uint32_t pixelOfIndex(int index) {
    const uint8_t* rgb = gScreen.screenPalette + 3 * (index & 255);
    switch (gScreen.bitsPerPixel) {
    case 8:
        return uint32_t(index & 255);
    case 16:
        return packPixel16(rgb[0], rgb[1], rgb[2]);
    case 32:
        return packPixel32(rgb[0], rgb[1], rgb[2]);
    default:
        GTFO("Invalid bitsPerPixel in CDrawSurface::setColor");
    }
}

// The screen's clip window, saved while text or an antialiased line draws in a surface's clip.
struct SSavedClip {
    // These initialisers copy the screen's values before the constructor body overwrites them, so
    // the destructor has the originals to put back on every return path.
    SClipWindow clipWindow = gScreen.clipWindow;
    int32_t windowWidth = gScreen.windowWidth, windowHeight = gScreen.windowHeight;

    SSavedClip(const CDrawSurface& s) {
        gScreen.clipWindow = {s.clipLeft, s.clipTop, s.clipRight, s.clipBottom};
        // Clip edges are inclusive, hence the + 1: a clip from 320 to 520 is 201 pixels wide.
        gScreen.windowWidth = s.clipRight - s.clipLeft + 1;
        gScreen.windowHeight = s.clipBottom - s.clipTop + 1;
    }
    ~SSavedClip() {
        gScreen.clipWindow = clipWindow;
        gScreen.windowWidth = windowWidth;
        gScreen.windowHeight = windowHeight;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------------

CDrawSurface::CDrawSurface()
    : width(0), height(0), originX(0), originY(0), clipLeft(0), clipTop(0), clipRight(-1),
      clipBottom(-1) {}

// Takes the screen's size as it is at the time of the call. If that size changes, this surface and
// those derived from it keep their old clip until they are initialised again.
void CDrawSurface::initScreen() { init(0, 0, gScreen.width, gScreen.height, nullptr); }

// Places the surface relative to the parent's origin, then shrinks its clip to the overlap of its
// own area, the parent's clip and the screen. The origin is not moved by clipping, so drawing
// coordinates still count from the nominal corner. Example: a parent covering columns 320 to 520
// and a child at x = 190, width 20, give origin 510 and right edge 529, cut to 520. The parent is
// only read here and no pointer to it is kept, so later changes to it do not reach the child.
void CDrawSurface::init(int x, int y, int newWidth, int newHeight, const CDrawSurface* parent) {
    width = newWidth;
    height = newHeight;
    originX = x + (parent ? parent->originX : 0);
    originY = y + (parent ? parent->originY : 0);
    clipLeft = originX;
    clipTop = originY;
    clipRight = originX + newWidth - 1;
    clipBottom = originY + newHeight - 1;
    if (parent) {
        clipLeft = std::max(clipLeft, parent->clipLeft);
        clipTop = std::max(clipTop, parent->clipTop);
        clipRight = std::min(clipRight, parent->clipRight);
        clipBottom = std::min(clipBottom, parent->clipBottom);
    }
    // Without a parent this is the only clipping, and it keeps rows and columns inside the screen
    // memory that plot and span index. Where nothing overlaps, the right edge ends up left of the
    // left edge, or the bottom above the top, and that empty clip makes the pixel loops draw
    // nothing.
    clipLeft = std::max(clipLeft, 0);
    clipTop = std::max(clipTop, 0);
    clipRight = std::min(clipRight, gScreen.width - 1);
    clipBottom = std::min(clipBottom, gScreen.height - 1);
}

// An index of 0 or more selects a palette colour; a negative one selects darkening by that many
// bits. The colour is shared by all surfaces, so it stays in force until the next setColor on any
// of them.
void CDrawSurface::setColor(int index) {
    if (gScreen.bitsPerPixel != 8 && gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)
        GTFO("Invalid bitsPerPixel in CDrawSurface::setColor");
    if (index >= 0) {
        sDarken = false;
        sIndex = index & 255;
        sPixel = pixelOfIndex(sIndex);
        return;
    }
    // Darkening: each channel shifted down by n and masked to its own bits.
    const int n = std::min(-index, 31);
    sDarken = true;
    sDarkenShift = n;
    // Builds one channel's part of the mask: its largest value shifted down by n, then moved to
    // the channel's position. With a divisor of 8 and n = 1, 255 / 8 = 31 and 31 >> 1 = 15, so the
    // channel's top bit is cleared. That is the bit into which the shift drops the lowest bit of
    // the channel above. A divisor of 0 or less yields an empty mask instead of a division by
    // zero.
    auto channel = [n](int32_t divisor, int32_t shift) -> uint32_t {
        const uint32_t maximum = gScreen.bitsPerPixel == 32 ? 255u
                                 : divisor > 0              ? 255u / uint32_t(divisor)
                                                            : 0u;
        return (maximum >> n) << shift;
    };
    sDarkenMask = channel(gRedDivisor, gRedShift) | channel(gGreenDivisor, gGreenShift) |
                  channel(gBlueDivisor, gBlueShift);
    sPairedMask = (sDarkenMask & 0xFFFF) | (sDarkenMask & 0xFFFF) << 16;
    // Text and antialiased lines cannot darken; they read sIndex or sPixel directly and so draw in
    // palette entry 0 while darkening is set.
    sIndex = 0;
    sPixel = pixelOfIndex(0);
}

void CDrawSurface::setColor(int r, int g, int b) {
    if (gScreen.bitsPerPixel != 8 && gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)
        GTFO("Invalid bitsPerPixel in CDrawSurface::setColor");
    r &= 255;
    g &= 255;
    b &= 255;
    sDarken = false;
    // The table is indexed by the top five bits of each channel, 15 bits in all: (255, 128, 0)
    // becomes 31 << 10 | 16 << 5 | 0 = 32256. The palette index is kept at every depth because the
    // small font and drawAALine take an index, while the 16- and 32-bit pixel is packed from the
    // full values.
    sIndex = gScreen.quickMap[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
    if (gScreen.bitsPerPixel == 8) sPixel = uint32_t(sIndex);
    else if (gScreen.bitsPerPixel == 16) sPixel = packPixel16(r, g, b);
    else sPixel = packPixel32(r, g, b);
}

void CDrawSurface::setColorBlack() { setColor(0, 0, 0); }
void CDrawSurface::setColorWhite() { setColor(255, 255, 255); }
void CDrawSurface::setColorRed() { setColor(255, 0, 0); }
void CDrawSurface::setColorGreen() { setColor(0, 255, 0); }
void CDrawSurface::setColorBlue() { setColor(0, 0, 255); }
void CDrawSurface::setColorYellow() { setColor(255, 255, 0); }
void CDrawSurface::setColorMagenta() { setColor(255, 0, 255); }
void CDrawSurface::setColorCyan() { setColor(0, 255, 255); }
void CDrawSurface::setColorDarkGrey() { setColor(64, 64, 64); }
void CDrawSurface::setColorGrey() { setColor(128, 128, 128); }
void CDrawSurface::setColorLightGrey() { setColor(192, 192, 192); }

uint32_t CDrawSurface::getCurrentPixel() { return sPixel; }
int CDrawSurface::getCurrentIndex() { return sIndex; }
int CDrawSurface::getDashLength() { return sDashLength; }
// Raises 0 and negative lengths to 1, which gives alternating pixels.
void CDrawSurface::setDashLength(int length) { sDashLength = std::max(length, 1); }
float CDrawSurface::getDashSpeed() { return sDashSpeed; }
void CDrawSurface::setDashSpeed(float seconds) { sDashSpeed = seconds; }

void setDrawFont(CBitFont* font) { sFont = font; }
CBitFont* getDrawFont() { return sFont; }
int getDrawFontHeight() { return sFont ? sFont->lineHeight : SMALL_FONT_HEIGHT; }

// ---------------------------------------------------------------------------------------------
// Pixels and spans
// ---------------------------------------------------------------------------------------------

void CDrawSurface::plot(int sx, int sy) const {
    // The depth is checked even for a dot that is then clipped away.
    requireDepth();
    if (sx < clipLeft || sx > clipRight || sy < clipTop || sy > clipBottom) return;
    uint8_t* row = gScreen.rowTable[sy];
    switch (gScreen.bitsPerPixel) {
    case 8:
        // A palette index has no channels to shift, so darkening leaves 8-bit screens untouched.
        if (!sDarken) row[sx] = uint8_t(sPixel);
        break;
    case 16: {
        // The row table holds byte pointers, so the cast comes before the addition to make sx
        // count pixels rather than bytes.
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + sx;
        *p = sDarken ? uint16_t((uint32_t(*p) >> sDarkenShift) & sDarkenMask) : uint16_t(sPixel);
        break;
    }
    default: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + sx;
        *p = sDarken ? (*p >> sDarkenShift) & sDarkenMask : sPixel;
        break;
    }
    }
}

// Fills screen columns sx1 to sx2 of one row, both included. It does not clip: callers must pass a
// row and columns already inside the clip, as drawHLine and fillRect do. A reversed range, which
// is what clipping leaves of a run wholly outside, is ignored before the row is looked up.
void CDrawSurface::span(int sx1, int sx2, int sy) const {
    requireDepth();
    if (sx1 > sx2) return;
    uint8_t* row = gScreen.rowTable[sy];
    const int n = sx2 - sx1 + 1;
    switch (gScreen.bitsPerPixel) {
    case 8:
        if (!sDarken) std::memset(row + sx1, int(sPixel & 0xFF), size_t(n));
        break;
    case 16: {
        uint16_t* p = reinterpret_cast<uint16_t*>(row) + sx1;
        if (!sDarken) {
            std::fill(p, p + n, uint16_t(sPixel));
            break;
        }
        // Two pixels per word where the pair is aligned; the paired mask keeps each half's
        // channels apart.
        int i = 0;
        // A 16-bit pixel at an odd position is handled alone so that the pairs start on a 4-byte
        // boundary. Six pixels from such a position go as one single, two pairs and one last
        // single.
        if ((reinterpret_cast<uintptr_t>(p) & 3) != 0) {
            p[0] = uint16_t((uint32_t(p[0]) >> sDarkenShift) & sDarkenMask);
            i = 1;
        }
        for (; i + 1 < n; i += 2) {
            uint32_t pair;
            std::memcpy(&pair, p + i, 4);
            // The shift pushes the low bits of the upper pixel into the top of the lower one, and
            // sPairedMask clears them there. Masking with sDarkenMask alone would wipe the upper
            // pixel.
            pair = (pair >> sDarkenShift) & sPairedMask;
            std::memcpy(p + i, &pair, 4);
        }
        if (i < n) p[i] = uint16_t((uint32_t(p[i]) >> sDarkenShift) & sDarkenMask);
        break;
    }
    default: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + sx1;
        if (!sDarken) std::fill(p, p + n, sPixel);
        else
            for (int i = 0; i < n; ++i) p[i] = (p[i] >> sDarkenShift) & sDarkenMask;
        break;
    }
    }
}

void CDrawSurface::drawDot(int x, int y) const { plot(x + originX, y + originY); }

void CDrawSurface::drawHLine(int x1, int y, int x2) const {
    requireDepth();
    const int sy = y + originY;
    // The ends must come in order; x1 > x2 draws nothing rather than being swapped. The row has to
    // be tested here because span trusts it.
    if (sy < clipTop || sy > clipBottom || x1 > x2) return;
    span(std::max(x1 + originX, clipLeft), std::min(x2 + originX, clipRight), sy);
}

void CDrawSurface::drawVLine(int x, int y1, int y2) const {
    requireDepth();
    const int sx = x + originX;
    if (sx < clipLeft || sx > clipRight || y1 > y2) return;
    // Cutting the range first keeps the loop to visible rows, however long the requested line is.
    const int top = std::max(y1 + originY, clipTop), bottom = std::min(y2 + originY, clipBottom);
    for (int sy = top; sy <= bottom; ++sy) plot(sx, sy);
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

bool CDrawSurface::clipSegment(int& x1, int& y1, int& x2, int& y2) const {
    // One bit per side of the clip that the point lies beyond. Two zero codes mean the segment is
    // fully inside, and a bit common to both means it lies wholly beyond that side.
    auto code = [this](int x, int y) {
        int c = 0;
        if (y > clipBottom) c |= 1;
        if (y < clipTop) c |= 2;
        if (x > clipRight) c |= 4;
        if (x < clipLeft) c |= 8;
        return c;
    };
    // The original ends are kept because each intersection is computed from them and not from ends
    // already moved, so rounding does not build up from pass to pass.
    const int ax = x1, ay = y1, bx = x2, by = y2;   // the segment the parameter t runs along
    for (int pass = 0;; ++pass) {
        const int c1 = code(x1, y1), c2 = code(x2, y2);
        if ((c1 | c2) == 0) return true;
        if (c1 & c2) return false;
        if (pass >= MAX_CLIP_PASSES) GTFO("2d line clipping exceeded max iterations");
        // One end is moved to one edge per pass, and the codes are then worked out afresh, since
        // the moved point may still lie beyond another side.
        const bool first = c1 != 0;
        const int c = first ? c1 : c2;
        int x = 0, y = 0;
        auto alongY = [&](int edge) {   // onto a horizontal edge: x interpolated
            // t is the 16.16 fraction of the way along the segment, held in 64 bits so the
            // products do not overflow. The divisor is not zero: this edge is chosen only when one
            // end is beyond it and the other is not, so the segment's y changes.
            const int64_t t = (int64_t(edge - ay) << 16) / (by - ay);
            x = ax + int((t * (bx - ax)) >> 16);
            y = edge;
        };
        auto alongX = [&](int edge) {   // onto a vertical edge: y interpolated
            // Example: for (0, 0) to (200, 100) cut at x = 100, t = (100 << 16) / 200 = 32768, and
            // y = (32768 * 100) >> 16 = 50.
            const int64_t t = (int64_t(edge - ax) << 16) / (bx - ax);
            y = ay + int((t * (by - ay)) >> 16);
            x = edge;
        };
        if (c & 1) alongY(clipBottom);
        else if (c & 2) alongY(clipTop);
        else if (c & 4) alongX(clipRight);
        else alongX(clipLeft);
        if (first) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
}

namespace {

// Bresenham from (x1, y1) to (x2, y2), y1 <= y2, both ends included.
template <typename Dot>
void bresenham(int x1, int y1, int x2, int y2, Dot dot) {
    // y only ever steps downwards on screen, so callers must order the ends by y; with y1 > y2 the
    // end test would never be met and the loop would not finish.
    const int adx = std::abs(x2 - x1), ady = y2 - y1, sx = x2 < x1 ? -1 : 1;
    int error = adx - ady;
    for (int x = x1, y = y1;;) {
        dot(x, y);
        if (x == x2 && y == y2) break;
        // Both tests use the same doubled error, taken before either step, so one pass can move in
        // x, in y or in both. From (0, 0) to (4, 2) the dots are (0, 0), (1, 0), (2, 1), (3, 1)
        // and (4, 2).
        const int twice = 2 * error;
        if (twice > -ady) {
            error -= ady;
            x += sx;
        }
        if (twice < adx) {
            error += adx;
            ++y;
        }
    }
}

} // namespace

void CDrawSurface::drawLine(int x1, int y1, int x2, int y2) const {
    requireDepth();
    x1 += originX;
    y1 += originY;
    x2 += originX;
    y2 += originY;
    // Clipping comes first so that the loop walks only the visible part. The swap that bresenham
    // needs comes after it, on the shortened segment.
    if (!clipSegment(x1, y1, x2, y2)) return;
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    bresenham(x1, y1, x2, y2, [this](int x, int y) { plot(x, y); });
}

void CDrawSurface::drawDashedLine(int x1, int y1, int x2, int y2) const {
    requireDepth();
    x1 += originX;
    y1 += originY;
    x2 += originX;
    y2 += originY;
    if (!clipSegment(x1, y1, x2, y2)) return;
    // The count runs backwards when the ends were already in order and forwards when they were
    // swapped. It starts at the upper end of the clipped segment, and at phase 0 dashOn's abs
    // makes both directions give the same pattern.
    int direction = -1;
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        direction = 1;
    }
    int c = LINE_DASH_PHASE;
    bresenham(x1, y1, x2, y2, [&](int x, int y) {
        if (dashOn(c)) plot(x, y);
        c += direction;
    });
}

void CDrawSurface::drawAALine(int x1, int y1, int x2, int y2) const {
    // drawWindowLine gets no clip from the surface, so the screen's clip window stands in for it
    // during the call.
    SSavedClip saved(*this);
    // The line mode is global, so the caller's value is read before it is changed and put back
    // afterwards.
    const int mode = getLineNoReject();
    setLineNoReject(1);
    drawWindowLine(x1 + originX, y1 + originY, x2 + originX, y2 + originY, sIndex);
    setLineNoReject(mode);
}

// ---------------------------------------------------------------------------------------------
// Circles and rectangles
// ---------------------------------------------------------------------------------------------

void CDrawSurface::drawCircle(int cx, int cy, int r) const {
    if (r <= 0) return;
    const int sx = cx + originX, sy = cy + originY;
    if ((sx + r < clipLeft && sy + r < clipTop) || (sx - r > clipRight && sy - r > clipBottom))
        return;
    // Midpoint method: a and b are offsets from the centre covering one eighth of the circle, from
    // the top until a passes b, and d decides when b must shrink. With r = 2, d starts at -1 and
    // the offsets are (0, 2) and (1, 2), then b drops to 1 and the loop ends.
    int a = 0, b = r, d = 1 - r;
    while (a <= b) {
        // The eight mirror images complete the circle. Each goes through plot, which does the
        // per-pixel clipping.
        plot(sx + a, sy + b);
        plot(sx - a, sy + b);
        plot(sx + a, sy - b);
        plot(sx - a, sy - b);
        plot(sx + b, sy + a);
        plot(sx - b, sy + a);
        plot(sx + b, sy - a);
        plot(sx - b, sy - a);
        if (d < 0) {
            d += 2 * a + 3;
        } else {
            d += 2 * a + 5 - 2 * b;
            --b;
        }
        ++a;
    }
}

// In these four the given point is the named corner of the circle's bounding box, so the centre
// lies r inwards from it: corner (0, 0) with r = 50 gives centre (50, 50).
void CDrawSurface::drawCircleTopLeft(int x, int y, int r) const { drawCircle(x + r, y + r, r); }
void CDrawSurface::drawCircleTopRight(int x, int y, int r) const { drawCircle(x - r, y + r, r); }
void CDrawSurface::drawCircleBottomLeft(int x, int y, int r) const { drawCircle(x + r, y - r, r); }
void CDrawSurface::drawCircleBottomRight(int x, int y, int r) const { drawCircle(x - r, y - r, r); }

// Corners must be given in order, because the line calls draw nothing for reversed ends. Each
// corner pixel belongs to both a horizontal and a vertical side.
void CDrawSurface::drawRect(int x1, int y1, int x2, int y2) const {
    drawHLine(x1, y1, x2);
    drawHLine(x1, y2, x2);
    drawVLine(x1, y1, y2);
    drawVLine(x2, y1, y2);
}

void CDrawSurface::drawFrame() const { drawRect(0, 0, width - 1, height - 1); }

namespace {

// An even size has no middle pixel, so centredBox takes one pixel off the far side to keep the
// exact width or height.
inline int evenOne(int n) { return (n & 1) == 0 ? 1 : 0; }

// Corners in surface coordinates, both included.
struct SBox {
    int x1, y1, x2, y2;
};

SBox centredBox(int cx, int cy, int w, int h) {
    // Around cx = 10, a width of 5 gives columns 8 to 12 and a width of 4 gives 8 to 11.
    return {cx - w / 2, cy - h / 2, cx + w / 2 - evenOne(w), cy + h / 2 - evenOne(h)};
}

SBox centredInBox(int x1, int x2, int y1, int y2, int w, int h) {
    // The + 1 is there because x2 and y2 are included in the box. In columns 0 to 9, a width of 4
    // starts at (9 - 4 + 1) / 2 = 3 and covers 3 to 6, with three columns free on each side.
    const int left = (x1 + x2 - w + 1) / 2, top = (y1 + y2 - h + 1) / 2;
    return {left, top, left + w - 1, top + h - 1};
}

} // namespace

void CDrawSurface::drawRectCentered(int cx, int cy, int w, int h) const {
    const SBox b = centredBox(cx, cy, w, h);
    drawRect(b.x1, b.y1, b.x2, b.y2);
}

void CDrawSurface::drawRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const {
    const SBox b = centredInBox(x1, x2, y1, y2, w, h);
    drawRect(b.x1, b.y1, b.x2, b.y2);
}

// Walks the outline clockwise from the top left with a single running count, so the dash pattern
// carries on round the corners. Reversed corners are swapped first, since the loops assume
// increasing coordinates.
void CDrawSurface::dashedPerimeter(int x1, int y1, int x2, int y2) const {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    int c = RECT_DASH_PHASE;
    auto dot = [&](int x, int y) {
        if (dashOn(c)) drawDot(x, y);
        ++c;
    };
    // Each side stops one pixel short of its end, which the next side draws, so no corner is
    // counted twice. Columns 0 to 3 and rows 0 to 2 give 3 + 2 + 3 + 2 = 10 pixels. A box of a
    // single point has no steps and draws nothing.
    for (int x = x1; x < x2; ++x) dot(x, y1);
    for (int y = y1; y < y2; ++y) dot(x2, y);
    for (int x = x2; x > x1; --x) dot(x, y2);
    for (int y = y2; y > y1; --y) dot(x1, y);
}

namespace {

// Dotted shapes: dash length 1 and speed 0 for the call.
struct SDotted {
    int length = CDrawSurface::getDashLength();
    float speed = CDrawSurface::getDashSpeed();
    SDotted() {
        CDrawSurface::setDashLength(1);
        CDrawSurface::setDashSpeed(0.0f);
    }
    ~SDotted() {
        CDrawSurface::setDashLength(length);
        CDrawSurface::setDashSpeed(speed);
    }
};

} // namespace

void CDrawSurface::drawDashedRect(int x1, int y1, int x2, int y2) const {
    dashedPerimeter(x1, y1, x2, y2);
}

void CDrawSurface::drawDashedFrame() const { dashedPerimeter(0, 0, width - 1, height - 1); }

void CDrawSurface::drawDashedRectCentered(int cx, int cy, int w, int h) const {
    const SBox b = centredBox(cx, cy, w, h);
    dashedPerimeter(b.x1, b.y1, b.x2, b.y2);
}

void CDrawSurface::drawDashedRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const {
    const SBox b = centredInBox(x1, x2, y1, y2, w, h);
    dashedPerimeter(b.x1, b.y1, b.x2, b.y2);
}

void CDrawSurface::drawDottedRect(int x1, int y1, int x2, int y2) const {
    SDotted dotted;
    drawDashedRect(x1, y1, x2, y2);
}

void CDrawSurface::drawDottedFrame() const {
    SDotted dotted;
    drawDashedFrame();
}

void CDrawSurface::drawDottedRectCentered(int cx, int cy, int w, int h) const {
    SDotted dotted;
    drawDashedRectCentered(cx, cy, w, h);
}

void CDrawSurface::drawDottedRectCenteredIn(int x1, int x2, int y1, int y2, int w, int h) const {
    SDotted dotted;
    drawDashedRectCenteredIn(x1, x2, y1, y2, w, h);
}

void CDrawSurface::fillRect(int x1, int y1, int x2, int y2) const {
    requireDepth();
    const int left = std::max(x1 + originX, clipLeft), right = std::min(x2 + originX, clipRight);
    const int top = std::max(y1 + originY, clipTop), bottom = std::min(y2 + originY, clipBottom);
    // A clip that is empty vertically needs no such test, as the row loop then does not run.
    if (left > right) return;
    for (int sy = top; sy <= bottom; ++sy) span(left, right, sy);
}

// Clears to the current colour, not to a fixed background; with darkening set it dims what the
// surface shows instead.
void CDrawSurface::clear() const { fillRect(0, 0, width - 1, height - 1); }

void CDrawSurface::drawPackedBitmap(int x, int y, const CPackedBitmap& bitmap) const {
    // The position and the inclusive clip edges are both passed in screen coordinates.
    bitmap.drawClipped(originX + x, originY + y, clipLeft, clipTop, clipRight, clipBottom);
}

// ---------------------------------------------------------------------------------------------
// Polygons
// ---------------------------------------------------------------------------------------------

void CDrawSurface::fillPoly(int count, const int32_t* points) const {
    // The points are x, y pairs in surface coordinates, and the outline closes itself from the
    // last point to the first. The filling works by rows: edges are collected and sorted by top,
    // and each row is then filled between pairs of crossings.
    if (count < 3 || !points) return;
    struct SPolyEdge {
        int top, bottom;     // rows top .. bottom - 1 are filled
        int64_t x, slope;    // 16.16
    };
    SPolyEdge edges[DRAW_SURFACE_MAX_POLY_EDGES];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const int from = i == 0 ? count - 1 : i - 1;
        int x1 = points[2 * from] + originX, y1 = points[2 * from + 1] + originY;
        int x2 = points[2 * i] + originX, y2 = points[2 * i + 1] + originY;
        // Horizontal edges cross no row and would divide by zero in the slope; the edges that meet
        // them already bound the fill.
        if (y1 == y2) continue;
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // Edges entirely above or below the clip are dropped, but those to the left or right must
        // stay, because they still pair with visible ones.
        if (y2 < clipTop || y1 > clipBottom) continue;
        SPolyEdge e;
        e.slope = (int64_t(x2 - x1) << 16) / (y2 - y1);
        e.top = y1;
        e.bottom = y2;
        e.x = int64_t(x1) << 16;
        if (e.top < clipTop) {
            // Moves the crossing down to the first visible row. An edge from (0, -4) to (8, 4) has
            // slope 1.0, so with clipTop at 0 it starts at x = 4.0.
            e.x += e.slope * (clipTop - e.top);
            e.top = clipTop;
        }
        e.bottom = std::min(e.bottom, clipBottom);
        if (e.bottom <= e.top) continue;
        // The limit applies to edges that survive clipping, not to the number of points, and is
        // tested before the array is written.
        if (n == DRAW_SURFACE_MAX_POLY_EDGES) GTFO("CDrawSurface::fillPoly - too many edges!");
        edges[n++] = e;
    }
    // A fill needs a pair of edges, and the row loop reads edges[0].
    if (n < 2) return;
    // Sorting by top lets the loop below take edges in sequence with the single index next. Their
    // order in x is settled row by row.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (edges[j].top < edges[i].top) std::swap(edges[i], edges[j]);

    SPolyEdge active[DRAW_SURFACE_MAX_POLY_EDGES];
    int activeCount = 0, next = 0;
    for (int row = edges[0].top;;) {
        while (next < n && edges[next].top <= row) active[activeCount++] = edges[next++];
        // Edges may cross between rows, so the order in x is restored on each one. The list is
        // usually close to sorted already, and passes stop once nothing moves.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 0; i + 1 < activeCount; ++i) {
                if (active[i + 1].x < active[i].x) {
                    std::swap(active[i], active[i + 1]);
                    swapped = true;
                }
            }
        }
        // Crossings are taken in pairs, which fills by the even-odd rule: areas enclosed twice
        // stay empty. The origin is subtracted because the edges are in screen coordinates and
        // drawHLine adds it again.
        for (int i = 0; i + 1 < activeCount; i += 2)
            drawHLine(int(active[i].x >> 16) - originX, row - originY,
                      int(active[i + 1].x >> 16) - originX);
        ++row;
        // Finished edges are removed by packing the list in place, and the others step to their
        // crossing on the new row. Bottoms are exclusive, so at a vertex where one edge ends and
        // the next begins only the lower edge counts.
        int kept = 0;
        for (int i = 0; i < activeCount; ++i) {
            if (active[i].bottom > row) {
                active[i].x += active[i].slope;
                active[kept++] = active[i];
            }
        }
        activeCount = kept;
        // With no active edges but some still waiting, the loop goes on through the empty rows
        // until the next top is reached.
        if (activeCount == 0 && next == n) break;
    }
}

void CDrawSurface::drawPoly(int count, const int32_t* points) const {
    if (count < 1 || !points) return;
    for (int i = 0; i < count; ++i) {
        // The first segment joins the last point to the first, which closes the outline. A single
        // point therefore becomes a line to itself, one dot.
        const int from = i == 0 ? count - 1 : i - 1;
        drawLine(points[2 * from], points[2 * from + 1], points[2 * i], points[2 * i + 1]);
    }
}

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

void CDrawSurface::drawTextAligned(const char* text, int x1, int x2, int y1, int y2,
                                   int mode) const {
    if (!text) return;
    // Modes: 0 starts at x1, y1; 1 is right-aligned to x1; 2 centres on x1; 3 centres vertically
    // on y1; 4 does both. Mode 5 centres between x1 and x2, 6 centres vertically between y1 and
    // y2, and 7 does both. Anything else is treated as 0.
    if (mode < 0 || mode > 7) mode = 0;
    // Text routines draw with the screen's clip window, so it is set to this surface's clip until
    // the function returns.
    SSavedClip saved(*this);
    const int sx1 = x1 + originX, sx2 = x2 + originX;
    const int sy1 = y1 + originY, sy2 = y2 + originY;
    const bool centredOnX = mode == 2 || mode == 4;
    const bool centredBetweenX = mode == 5 || mode == 7;
    if (sFont) {
        const int h = sFont->lineHeight;
        // With y1 = 0, y2 = 99 and a height of 11, modes 6 and 7 give (99 - 11 + 1) / 2 = 44, so
        // the line covers rows 44 to 54.
        const int top = (mode == 3 || mode == 4)   ? sy1 - h / 2
                        : (mode == 6 || mode == 7) ? (sy1 + sy2 - h + 1) / 2
                                                   : sy1;
        // The font colour is shared by all CBitFont objects, so the previous one is put back after
        // drawing. This path takes the packed pixel, while the small font below takes the palette
        // index.
        const uint32_t savedPixel = CBitFont::getColorIndex();
        CBitFont::setColorIndex(sPixel);
        if (mode == 1) sFont->drawTextRight(sx1, top, FONT_TEXT_PIXEL, FONT_NO_SHADOW, text);
        else if (centredOnX)
            sFont->drawTextCentered(sx1, top, FONT_TEXT_PIXEL, FONT_NO_SHADOW, text);
        else if (centredBetweenX)
            sFont->drawTextCenteredIn(sx1, sx2, top, FONT_TEXT_PIXEL, FONT_NO_SHADOW, text);
        else sFont->drawText(text, sx1, top, FONT_TEXT_PIXEL, FONT_NO_SHADOW);
        CBitFont::setColorIndex(savedPixel);
        return;
    }
    const int top = (mode == 3 || mode == 4)   ? sy1 - SMALL_FONT_HALF_CELL
                    : (mode == 6 || mode == 7) ? (sy1 + sy2 - SMALL_FONT_CELL) / 2
                                               : sy1;
    const int32_t savedWrap = gScreen.textWrap, savedColour = gScreen.textColor;
    // Wrapping is turned off for the call, and both settings are restored for other users of the
    // screen's text functions.
    gScreen.textWrap = 0;
    gScreen.textColor = sIndex;
    if (mode == 1) drawStringColoredRight(text, sx1, top);
    else if (centredOnX) drawStringColoredCentered(text, sx1, top);
    else if (centredBetweenX) drawStringColoredCenteredIn(text, sx1, sx2, top);
    else drawStringColored(text, sx1, top);
    gScreen.textWrap = savedWrap;
    gScreen.textColor = savedColour;
}

void CDrawSurface::drawTextAt(const char* text, int x, int y) const {
    drawTextAligned(text, x, x, y, y, 0);
}
void CDrawSurface::drawTextAt(int x, int y, const char* text) const {
    drawTextAligned(text, x, x, y, y, 0);
}
void CDrawSurface::printTextAt(int x, int y, const char* format, ...) const {
    // The print variants format into a buffer sized by TEXT_BUFFER and then take the same route as
    // the plain ones. Literal text containing percent signs belongs in drawTextAt, which does no
    // formatting.
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y, y, 0);
}

void CDrawSurface::drawTextRightAt(const char* text, int x, int y) const {
    drawTextAligned(text, x, x, y, y, 1);
}
void CDrawSurface::drawTextRightAt(int x, int y, const char* text) const {
    drawTextAligned(text, x, x, y, y, 1);
}
void CDrawSurface::printTextRightAt(int x, int y, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y, y, 1);
}

void CDrawSurface::drawTextCenteredAt(const char* text, int x, int y) const {
    drawTextAligned(text, x, x, y, y, 2);
}
void CDrawSurface::drawTextCenteredAt(int x, int y, const char* text) const {
    drawTextAligned(text, x, x, y, y, 2);
}
void CDrawSurface::printTextCenteredAt(int x, int y, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y, y, 2);
}

void CDrawSurface::drawTextVCenteredAt(const char* text, int x, int y) const {
    drawTextAligned(text, x, x, y, y, 3);
}
void CDrawSurface::drawTextVCenteredAt(int x, int y, const char* text) const {
    drawTextAligned(text, x, x, y, y, 3);
}
void CDrawSurface::printTextVCenteredAt(int x, int y, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y, y, 3);
}

void CDrawSurface::drawTextCenteredVCenteredAt(const char* text, int x, int y) const {
    drawTextAligned(text, x, x, y, y, 4);
}
void CDrawSurface::drawTextCenteredVCenteredAt(int x, int y, const char* text) const {
    drawTextAligned(text, x, x, y, y, 4);
}
void CDrawSurface::printTextCenteredVCenteredAt(int x, int y, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y, y, 4);
}

void CDrawSurface::drawTextCenteredIn(const char* text, int x1, int x2, int y) const {
    drawTextAligned(text, x1, x2, y, y, 5);
}
void CDrawSurface::drawTextCenteredIn(int x1, int x2, int y, const char* text) const {
    drawTextAligned(text, x1, x2, y, y, 5);
}
void CDrawSurface::printTextCenteredIn(int x1, int x2, int y, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x1, x2, y, y, 5);
}

void CDrawSurface::drawTextVCenteredIn(const char* text, int x, int y1, int y2) const {
    drawTextAligned(text, x, x, y1, y2, 6);
}
void CDrawSurface::drawTextVCenteredIn(int x, int y1, int y2, const char* text) const {
    drawTextAligned(text, x, x, y1, y2, 6);
}
void CDrawSurface::printTextVCenteredIn(int x, int y1, int y2, const char* format, ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x, x, y1, y2, 6);
}

void CDrawSurface::drawTextCenteredInBox(const char* text, int x1, int x2, int y1, int y2) const {
    drawTextAligned(text, x1, x2, y1, y2, 7);
}
void CDrawSurface::drawTextCenteredInBox(int x1, int x2, int y1, int y2, const char* text) const {
    drawTextAligned(text, x1, x2, y1, y2, 7);
}
void CDrawSurface::printTextCenteredInBox(int x1, int x2, int y1, int y2, const char* format,
                                          ...) const {
    FORMAT_ARGS(text, TEXT_BUFFER, format);
    drawTextAligned(text, x1, x2, y1, y2, 7);
}

void CDrawSurface::drawTextCenteredH(const char* text, int y) const {
    // Centring uses the surface's full width and not its visible part, so text on a partly clipped
    // surface keeps its place and is cut.
    drawTextAligned(text, 0, width - 1, y, y, 5);
}

void CDrawSurface::drawTextVCenteredV(const char* text, int x) const {
    drawTextAligned(text, x, x, 0, height - 1, 6);
}

void CDrawSurface::drawTextCentered(const char* text) const {
    drawTextAligned(text, 0, width - 1, 0, height - 1, 7);
}

int CDrawSurface::getCharWidth(int ch) const {
    if (sFont) return sFont->getCharWidth(ch);
    // The small font is measured through strings, so the character is wrapped in one. The same 1
    // is subtracted as in getTextWidth, which keeps the two consistent.
    const char one[2] = {char(ch), 0};
    return textWidth(one) - 1;
}

int CDrawSurface::getTextWidth(const char* text) const {
    if (sFont) return sFont->getTextWidth(text);
    return textWidth(text) - 1;
}

// ---------------------------------------------------------------------------------------------
// Test pattern
// ---------------------------------------------------------------------------------------------

namespace {

// "A+A" in the nine placements of the text operations, each anchor marked by a dot in 251.
void drawPlacements(const CDrawSurface& s, int lineHeight) {
    const int h = s.height, hh = lineHeight;
    CDrawSurface::setColor(249);
    s.drawTextAt("A+A", 1, 1);
    s.drawTextRightAt("A+A", 199, 1);
    s.drawTextCenteredAt("A+A", 100, 1);
    s.drawTextVCenteredAt("A+A", 100, hh + 1);
    s.drawTextCenteredVCenteredAt("A+A", 100, 2 * hh + 1);
    s.drawTextCenteredIn("A+A", 50, 150, h - 3 * hh);
    s.drawTextVCenteredIn("A+A", 100, h - 2 * hh - 50, h - 2 * hh + 50);
    s.drawTextCenteredInBox("A+A", 50, 150, h - hh - 50, h - hh + 50);
    s.drawTextCentered("A+A");
    CDrawSurface::setColor(251);
    const int anchors[][2] = {{1, 1},           {199, 1},           {100, 1},
                              {100, hh + 1},    {100, 2 * hh + 1},  {50, h - 3 * hh},
                              {150, h - 3 * hh}, {100, h - 2 * hh - 50}, {100, h - 2 * hh + 50},
                              {50, h - hh - 50}, {150, h - hh + 50}, {s.width / 2, h / 2}};
    for (const auto& a : anchors) s.drawDot(a[0], a[1]);
}

} // namespace

// Draws a fixed pattern that exercises nested clipping, shapes and both text paths. The font may
// be null, which skips its part of the upper surface. The font selection and its partial clip
// setting are restored at the end, while the current colour is left at index 4.
void drawSurfaceTest(CBitFont* font) {
    // The layout needs this room: at 640 by 480 the left surface starts at column 118, the lower
    // ones at row 342, and 138 rows remain for them.
    if (gScreen.width < 640 || gScreen.height < 480) return;
    CBitFont* const savedFont = getDrawFont();
    const int savedPartial = font ? font->partialClip : 0;
    const int cx = gScreen.width / 2, cy = gScreen.height / 2;
    CDrawSurface screen, a, b, c;
    screen.initScreen();
    a.init(cx, cy, 201, 101, &screen);
    b.init(12, 8, 21, 11, &a);
    // Surface c reaches past its parent on purpose: a ends at column 200 and row 100, while c runs
    // to 209 and 104, so its right and bottom frame sides are clipped away.
    c.init(190, 95, 20, 10, &a);

    CDrawSurface::setColor(128, 128, 128);
    a.clear();
    CDrawSurface::setColor(7);
    a.drawFrame();
    CDrawSurface::setColorRed();
    b.clear();
    CDrawSurface::setColor(251);
    b.drawFrame();
    CDrawSurface::setColorBlue();
    c.clear();
    CDrawSurface::setColor(251);
    c.drawFrame();

    CDrawSurface::setColor(7);
    a.drawLine(0, 0, 200, 100);
    a.drawCircle(100, 50, 100);
    a.drawCircle(100, 50, 50);
    a.drawCircleTopLeft(0, 0, 50);
    a.drawCircleTopRight(200, 0, 50);
    a.drawCircleBottomLeft(0, 100, 50);
    a.drawCircleBottomRight(200, 100, 50);

    CDrawSurface::setColor(249);
    setDrawFont(nullptr);
    a.drawTextAt("Hello", 5, 2);
    // Starts left of the surface so that its edge cuts the text; the lines at x = 185 do the same
    // on the right.
    a.drawTextAt("Hello", -5, 17);
    a.drawTextAt("Hello\nworld\n...", 185, 17);
    a.drawTextCenteredAt("+", 100, 17);
    a.drawTextCenteredIn("+", 92, 108, 32);
    if (font) {
        setDrawFont(font);
        // The same crossings are drawn with partial clipping off and then on, so the two settings
        // can be compared.
        font->setPartialClip(0);
        a.drawTextAt("Hello", 5, 42);
        a.drawTextAt("Hello", -5, 57);
        a.drawTextAt("Hello", 185, 57);
        font->setPartialClip(1);
        a.drawTextAt("Hello", -5, 72);
        a.drawTextAt("Hello", 185, 72);
        a.drawTextCenteredAt("+", 100, 72);
        a.drawTextCenteredIn("+", 92, 108, 87);
    }
    CDrawSurface::setColor(255);
    // These dots sit in column 100, where the plus signs are centred; 100 is also the middle of
    // the range 92 to 108.
    a.drawDot(100, 20);
    a.drawDot(100, 35);
    a.drawDot(100, 79);
    a.drawDot(100, 94);

    CDrawSurface::setColor(251);
    // Both ends lie outside b, so clipSegment has to move each of them.
    b.drawLine(-21, -11, 41, 21);
    b.drawCircle(10, 5, 6);
    c.drawLine(0, 0, 19, 9);

    // The two lower surfaces: the given font on the right, the small font on the left.
    const int lineHeight = font ? font->lineHeight : SMALL_FONT_HEIGHT;
    // The upper surface ends at row cy + 100, which leaves one row free between it and the lower
    // pair.
    const int top = cy + 102, lowerHeight = gScreen.height - top;
    CDrawSurface right, left;
    right.init(cx, top, 201, lowerHeight, &screen);
    left.init(cx - 202, top, 201, lowerHeight, &screen);
    for (CDrawSurface* s : {&right, &left}) {
        CDrawSurface::setColor(128, 128, 128);
        s->clear();
        CDrawSurface::setColor(7);
        s->drawFrame();
    }
    setDrawFont(font);
    drawPlacements(right, lineHeight);
    setDrawFont(nullptr);
    drawPlacements(left, lineHeight);
    CDrawSurface::setColor(4);
    left.drawDashedFrame();

    if (font) font->setPartialClip(savedPartial);
    setDrawFont(savedFont);
}
