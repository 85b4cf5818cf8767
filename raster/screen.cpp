// screen.cpp - the screen state, its start-up, redirection into a caller's buffer, and the
// pixel, line and rectangle primitives.
#include "raster/screen.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/gtfo.h"
#include "foundation/screendevice.h"
#include "raster/hwdriver.h"
#include "raster/palette.h"

// Holds the one global drawing target and draws pixels, lines and rectangles into it through a
// table of row pointers, which can be pointed at a caller's buffer and back. Start-up comes first,
// because drawing needs the rows and colour tables filled. setWindow then gives the clip bounds
// and the projection used by the camera-space dots. Runs and rectangles end in fillSpan, dots and
// general lines in putPixel, and both turn a colour index into a pixel of the current depth. The
// colour travels in gScreen.currentColor, which the fills swap through CColorScope.
const SResolution gResolutionTable[RESOLUTION_COUNT] = {
    {320, 200}, {320, 240}, {320, 400}, {512, 384}, {640, 480},
    {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
int32_t gResolutionIndex = 0;

constinit SScreen gScreen;
uint32_t gReciprocalTable[RECIPROCAL_COUNT];

namespace {

// 16.16 from an integer; the shift is done unsigned so negative values keep their bits.
int32_t toFixed(int32_t value) { return int32_t(uint32_t(value) << 16); }

// memcpy lets a pixel go to any byte address, since mapFrameBuffer does not ask for an aligned
// buffer or stride.
void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Writes count pixels of colour index color starting at row + x * bytes per pixel.
void fillSpan(uint8_t* row, int x, int count, int color, const char* invalidDepth) {
    switch (gScreen.bitsPerPixel) {
    case 8:
        std::memset(row + x, color & 255, size_t(count));
        break;
    case 16: {
        const uint16_t pixel = gScreen.colorTable16[color & 255];
        for (uint8_t* p = row + x * 2; count > 0; --count, p += 2)
            store16(p, pixel);
        break;
    }
    case 32: {
        const uint32_t pixel = gScreen.colorTable32[color & 255];
        for (uint8_t* p = row + x * 4; count > 0; --count, p += 4)
            store32(p, pixel);
        break;
    }
    default:
        GTFO("%s", invalidDepth);
    }
}

// Points rows 0 .. height - 1 of the row table at first + i x stride (stride may be negative).
void setRows(void* first, intptr_t stride) {
    // Unsigned arithmetic lets a negative stride wrap to the right lower address. gScreen.height
    // must already hold the new height, as it decides how many rows are filled; later entries keep
    // their old pointers.
    const uintptr_t base = reinterpret_cast<uintptr_t>(first);
    for (int i = 0; i < gScreen.height; ++i)
        gScreen.rowTable[i] = reinterpret_cast<uint8_t*>(base + uintptr_t(intptr_t(i) * stride));
}

// Cohen-Sutherland outcode of a point against the clip window.
int outcode(int x, int y) {
    // The result is 0 only inside the window. Two ends that share a bit lie beyond the same side,
    // so nothing between them can show.
    const SClipWindow& clip = gScreen.clipWindow;
    int code = 0;
    if (y > clip.bottom)
        code |= 1;
    else if (y < clip.top)
        code |= 2;
    if (x > clip.right)
        code |= 4;
    else if (x < clip.left)
        code |= 8;
    return code;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and device glue
// ---------------------------------------------------------------------------------------------

void init2D() {
    if (!allocScreenBuffers(0, 0))
        GTFO("No room for frame buffer.  Please run SETUP");
    const SResolution& r = gResolutionTable[gResolutionIndex];
    setScreenResolution(r.width, r.height, 8);
    // The palette must be loaded before the quick map, which is built from it when its file is
    // absent, and before setPalette sends it.
    loadVgaPalette("vga.act");
    loadLightTable("vga.lte");
    loadQuickMap("vga.map");
    loadColorMap("vga.act");
    setPalette();
    fillReciprocalTable();
    loadDefaultPalette();
}

void freeScreen() { freeScreenBuffers(); }

void forceAccelDepth() { forceAccel16bpp(); }

void loadLightTable(const char*) {}

void loadColorMap(const char*) {}

void fillReciprocalTable() {
    // Entry 0 is set by hand because the loop's division has no result for it. The rest round
    // down: [2] = 0x7FFFFFFF, [3] = 0x55555555.
    gReciprocalTable[0] = 0xFFFFFFFFu;
    for (uint32_t i = 1; i < RECIPROCAL_COUNT; ++i)
        gReciprocalTable[i] = 0xFFFFFFFFu / i;
}

void setFogColor(int r, int g, int b) {
    // The packed word follows the depth in force now, so a later change of depth needs a new call.
    // Below 32 bits, components 1, 2, 3 give 0x010203.
    const uint32_t pixel = gScreen.bitsPerPixel == 32
                               ? packPixel32(r, g, b)
                               : uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    gScreen.fogColor = {r, g, b, pixel};
    if (gRendererActive)
        setRendererFogColor(r, g, b);
}

// ---------------------------------------------------------------------------------------------
// Redirection
// ---------------------------------------------------------------------------------------------

void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride) {
    if (gScreen.mappedState.mapped)
        GTFO("mapFrameBuffer - already mapped!");
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)
        GTFO("mapFrameBuffer - invalid bits/pixel");
    // 64 bits keep a huge width from overflowing. A width of 320 at 16 bits needs 640 bytes:
    // strides 640 and -640 pass, 600 is refused.
    const int64_t rowBytes = int64_t(width) * bitsPerPixel / 8;
    if (stride == 0)
        stride = int(rowBytes);
    if ((stride < 0 ? -int64_t(stride) : int64_t(stride)) < rowBytes)
        GTFO("mapFrameBuffer - invalid stride");
    if (width <= 0 || height <= 0)
        GTFO("mapFrameBuffer - invalid size");
    if (height > MAX_SCREEN_HEIGHT)
        GTFO("mapFrameBuffer - ySize too big!");
    if (buffer == nullptr)
        GTFO("mapFrameBuffer - invalid buffer!");

    // Must be taken before the fields below change. There is room for one mapping only, and the
    // rows are reduced to a start and a distance, so only evenly spaced rows come back as they
    // were. The Z rows are not redirected.
    gScreen.mappedState = {
        .mapped = 1,
        .width = gScreen.width,
        .height = gScreen.height,
        .clipWindow = gScreen.clipWindow,
        .bitsPerPixel = gScreen.bitsPerPixel,
        .firstRow = gScreen.rowTable[0],
        .rowStride = intptr_t(reinterpret_cast<uintptr_t>(gScreen.rowTable[1]) -
                              reinterpret_cast<uintptr_t>(gScreen.rowTable[0])),
    };

    gScreen.width = width;
    gScreen.height = height;
    gScreen.bitsPerPixel = bitsPerPixel;
    gScreen.clipWindow = {0, 0, width - 1, height - 1};
    setRows(buffer, stride);
}

void unmapFrameBuffer() {
    SMappedState& saved = gScreen.mappedState;
    if (!saved.mapped)
        GTFO("unmapFrameBuffer - frame buffer was not mapped!");
    saved.mapped = 0;
    gScreen.width = saved.width;
    gScreen.height = saved.height;
    gScreen.clipWindow = saved.clipWindow;
    gScreen.bitsPerPixel = saved.bitsPerPixel;
    setRows(saved.firstRow, saved.rowStride);
}

// ---------------------------------------------------------------------------------------------
// Window and pixels
// ---------------------------------------------------------------------------------------------

void setWindow(int left, int top, int right, int bottom) {
    gScreen.clipWindow = {left, top, right, bottom};
    gScreen.windowWidth = right - left + 1;
    gScreen.windowHeight = bottom - top + 1;
    const int16_t hw = int16_t(gScreen.windowWidth / 2);
    const int16_t hh = int16_t(gScreen.windowHeight / 2);
    // The y scale is negative, so a larger camera y lands higher on the screen. A full 320x200
    // window gets scales 159 and -99 and centres 160 and 100: x / z from -1 to 1 maps to columns
    // 1..319, y / z to rows 199..1.
    gScreen.projection = {toFixed(hw - 1), toFixed(1 - hh), toFixed(left + hw), toFixed(top + hh)};
}

void putPixel(int x, int y) {
    uint8_t* row = gScreen.rowTable[y];
    switch (gScreen.bitsPerPixel) {
    case 8:
        row[x] = uint8_t(gScreen.currentColor);
        break;
    case 16:
        store16(row + x * 2, gScreen.colorTable16[gScreen.currentColor & 255]);
        break;
    default:
        store32(row + x * 4, gScreen.colorTable32[gScreen.currentColor & 255]);
        break;
    }
}

void putPixelZ(int x, int y, uint32_t z) {
    uint32_t& depth = gScreen.zRowTable[y][x];
    // The strict test keeps the earlier pixel when depths are equal, and a z of 0 can never draw.
    if (z > depth) {
        depth = z;
        putPixel(x, y);
    }
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

namespace {

// Bresenham walk from (x1, y1) to (x2, y2) with y2 >= y1, both ends included; calls plot(x, y)
// for every pixel in order. Returns nothing; the caller knows the count (longer axis + 1).
template <typename Plot>
void walkLine(int x1, int y1, int x2, int y2, Plot plot) {
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int dy = y2 - y1;
    const int sx = x2 >= x1 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        // Starting at half the long axis centres the short-axis steps. From (0,0) to (4,2) err
        // goes 2, 0, -2; y then steps and err returns to 2, giving (0,0), (1,0), (2,1), (3,1),
        // (4,2).
        int err = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            plot(x, y);
            err -= dy;
            if (err < 0) {
                ++y;
                err += dx;
            }
            x += sx;
        }
    } else {
        int err = dy / 2;
        for (int i = 0; i <= dy; ++i) {
            plot(x, y);
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
            ++y;
        }
    }
}

} // namespace

void drawLine(int x1, int y1, int x2, int y2) {
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    walkLine(x1, y1, x2, y2, [](int x, int y) { putPixel(x, y); });
}

void drawLineZ(int x1, int y1, uint32_t z1, int x2, int y2, uint32_t z2) {
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(z1, z2);
    }
    const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int n = dx > y2 - y1 ? dx : y2 - y1;
    // Dividing by the pixel count avoids a zero divisor for a single point and leaves the last
    // pixel a step short of z2: 1000 to 2000 over four pixels gives 1000, 1250, 1500, 1750. The
    // signed difference lets depth fall too.
    const int64_t step = (int64_t(z2) - int64_t(z1)) / (n + 1);
    int64_t z = z1;
    walkLine(x1, y1, x2, y2, [&](int x, int y) {
        putPixelZ(x, y, uint32_t(z));
        z += step;
    });
}

void drawLineInWindow(int x1, int y1, int x2, int y2) {
    const SClipWindow& clip = gScreen.clipWindow;
    int c1 = outcode(x1, y1);
    int c2 = outcode(x2, y2);
    int passes = 0;
    while (c1 | c2) {
        if (c1 & c2)
            return;
        if (++passes > 100)
            GTFO("2d line clipping exceeded max iterations");
        const int code = c1 ? c1 : c2;
        int x, y;
        if (code & 3) {
            y = (code & 1) ? clip.bottom : clip.top;
            // The divisor cannot be zero: this end is beyond the top or bottom and the other is
            // not beyond the same side. t is the 16.16 fraction of the way from end 1, whichever
            // end moves. Clipping (0,-100)-(100,100) at top 0 gives t = 32768 and x = 50.
            const int64_t t = (int64_t(y - y1) << 16) / (y2 - y1);
            x = int(x1 + ((t * (x2 - x1)) >> 16));
        } else {
            x = (code & 4) ? clip.right : clip.left;
            const int64_t t = (int64_t(x - x1) << 16) / (x2 - x1);
            y = int(y1 + ((t * (y2 - y1)) >> 16));
        }
        if (c1) {
            x1 = x, y1 = y;
            c1 = outcode(x1, y1);
        } else {
            x2 = x, y2 = y;
            c2 = outcode(x2, y2);
        }
    }
    drawLine(x1, y1, x2, y2);
}

void hLine(int x1, int y, int x2) {
    const SClipWindow& clip = gScreen.clipWindow;
    if (x2 < x1)
        std::swap(x1, x2);
    // Rejection has to precede the clamping: a line wholly right of the window would otherwise
    // reach fillSpan with a negative count, which memset takes as a huge size.
    if (y < clip.top || y > clip.bottom || x2 < clip.left || x1 > clip.right)
        return;
    if (x1 < clip.left)
        x1 = clip.left;
    if (x2 > clip.right)
        x2 = clip.right;
    fillSpan(gScreen.rowTable[y], x1, x2 - x1 + 1, gScreen.currentColor,
             "hLine - invalid bitsPerPixel");
}

void vLine(int x, int y1, int y2) {
    const SClipWindow& clip = gScreen.clipWindow;
    if (y2 < y1)
        std::swap(y1, y2);
    if (x < clip.left || x > clip.right || y2 < clip.top || y1 > clip.bottom)
        return;
    if (y1 < clip.top)
        y1 = clip.top;
    if (y2 > clip.bottom)
        y2 = clip.bottom;
    for (int y = y1; y <= y2; ++y)
        fillSpan(gScreen.rowTable[y], x, 1, gScreen.currentColor, "vLine - invalid bitsPerPixel");
}

// ---------------------------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------------------------

void drawRect(int x1, int y1, int x2, int y2) {
    hLine(x1, y1, x2);
    hLine(x1, y2, x2);
    vLine(x1, y1, y2);
    vLine(x2, y1, y2);
}

void fillRect(int x1, int y1, int x2, int y2, int color) {
    const SClipWindow& clip = gScreen.clipWindow;
    if (x1 < clip.left)
        x1 = clip.left;
    if (y1 < clip.top)
        y1 = clip.top;
    if (x2 > clip.right)
        x2 = clip.right;
    if (y2 > clip.bottom)
        y2 = clip.bottom;
    // Corners are not sorted here as they are for drawRect, so swapped ones draw nothing. The test
    // also catches a rectangle outside the window, whose clamped sides cross.
    if (x1 > x2 || y1 > y2)
        return;
    const CColorScope filling(color);
    for (int y = y1; y <= y2; ++y) hLine(x1, y, x2);
}

void fillRectFramed(int x1, int y1, int x2, int y2, int fill, int frame) {
    fillRect(x1, y1, x2, y2, fill);
    const CColorScope framing(frame);
    drawRect(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
}

// ---------------------------------------------------------------------------------------------
// Points in camera space
// ---------------------------------------------------------------------------------------------

namespace {

// Projects a camera-space point; false when it lies outside the view pyramid.
bool projectToScreen(int32_t x, int32_t y, int32_t z, int& sx, int& sy) {
    // A point is visible when |x| and |y| are at most z. Refusing z <= 0 also keeps zero out of
    // the divisions below. On false, sx and sy stay unset.
    if (z <= 0 || x < -z || x > z || y < -z || y > z)
        return false;
    sx = int((int64_t(x) * gScreen.projection.xScale / z + gScreen.projection.xCentre) >> 16);
    sy = int((int64_t(y) * gScreen.projection.yScale / z + gScreen.projection.yCentre) >> 16);
    return true;
}

} // namespace

void plotPoint3D(int32_t x, int32_t y, int32_t z) {
    int sx, sy;
    // putPixel does not clip, so the projection must suit the target. After mapFrameBuffer the old
    // projection applies until setWindow is called.
    if (projectToScreen(x, y, z, sx, sy))
        putPixel(sx, sy);
}

void draw320x200SizeDot(int32_t x, int32_t y, int32_t z) {
    int sx, sy;
    if (!projectToScreen(x, y, z, sx, sy))
        return;
    // The dot is one pixel at 200 rows, two stacked at 400 and 2x2 at 480. Another height is fatal
    // once a point passes the projection.
    switch (gScreen.height) {
    case 200:
        putPixel(sx, sy);
        break;
    case 400:
        if (sx >= 0 && sx <= 319 && sy >= 0 && sy <= 398) {
            putPixel(sx, sy);
            putPixel(sx, sy + 1);
        }
        break;
    case 480:
        if (sx >= 0 && sx <= 638 && sy >= 0 && sy <= 478) {
            putPixel(sx, sy);
            putPixel(sx + 1, sy);
            putPixel(sx, sy + 1);
            putPixel(sx + 1, sy + 1);
        }
        break;
    default:
        GTFO("draw320x200SizeDot: unknown graphics option");
    }
}
