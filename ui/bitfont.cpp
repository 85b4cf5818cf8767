// bitfont.cpp - bitmap fonts: loading glyphs by marker rows, drawing them at every depth and
// colour mode, measuring and wrapping text.
#include "ui/bitfont.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/formatargs.h"
#include "foundation/gtfo.h"
#include "foundation/osfont.h"
#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "ui/bitmaputil.h"

namespace {

// Class-wide text colours (the text pixel is the screen's: gTextPixel).
int sTrueRed = 0, sTrueGreen = 0, sTrueBlue = 0;
// setTrueColor fills only the pixel of the current depth. After a depth change it must be called
// again, or colourPixel hands out the value left from an earlier call at that depth, or 0.
uint32_t sTruePixel16 = 0, sTruePixel32 = 0;

constexpr int SPACE_WIDTH = 8;
// load numbers the first glyph of a sheet 33, since the space has no picture of its own: it is
// only a width, set in reset and loadDescription.
constexpr int FIRST_CHARACTER = 33;
// What a font description may set: wider spaces or farther shadows are damage, not design.
constexpr int MAX_SPACE_WIDTH = 255;
constexpr int MAX_SHADOW_OFFSET = 16;

// A newline is not a blank here because wrapText treats it as a forced line end. The unsigned
// parameter keeps characters above 127 from reaching std::isspace as negative values, which is
// undefined.
inline bool isBlank(unsigned char c) { return c != '\n' && std::isspace(c); }

// Pen positions and widths are summed in 64 bits and handed back cut to the int range, so that
// no sum of widths, spacings and offsets wraps around (a wrapped position would pass the clip).
inline int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

uint32_t packColorScaled(int r, int g, int b) { return packPixel16(r, g, b); }

// Below 32 bits the result is plain 0xRRGGBB, not a screen pixel: 255, 128, 0 gives 0xFF8000. The
// parts are not masked there, so each must lie in 0 to 255 or it spills into its neighbour.
uint32_t packColor(int r, int g, int b) {
    if (gScreen.bitsPerPixel == 32) return packPixel32(r, g, b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The members hold no valid values yet, so this goes through reset and not through free, which
// would release whatever the uninitialised pointers contain.
CBitFont::CBitFont() {
    std::memset(bitmapPixels, 0, sizeof bitmapPixels);
    reset();
}

CBitFont::~CBitFont() { free(); }

// Forgets the bitmaps without releasing them, so on a loaded font it may only run after free has
// done so. It also puts blend, partialClip, the spacings, the shadow and the OS font back to their
// defaults. Since loadChars gets here through free, such settings must be made after loading, not
// before.
void CBitFont::reset() {
    bitmapCount = 0;
    std::memset(bitmapName, 0, sizeof bitmapName);
    std::memset(bitmapPixels, 0, sizeof bitmapPixels);
    std::memset(bitmapWidth, 0, sizeof bitmapWidth);
    std::memset(bitmapPalette, 0, sizeof bitmapPalette);
    std::memset(screenPalette, 0, sizeof screenPalette);
    blend = 0;
    std::memset(glyphPixels, 0, sizeof glyphPixels);
    std::memset(glyphBitmap, 0, sizeof glyphBitmap);
    std::memset(glyphWidth, 0, sizeof glyphWidth);
    std::memset(glyphHeight, 0, sizeof glyphHeight);
    std::memset(glyphYOffset, 0, sizeof glyphYOffset);
    glyphWidth[' '] = SPACE_WIDTH;
    maxWidth = maxHeight = lineHeight = 0;
    charSpacing = 1;
    lineSpacing = 2;
    shadowX = 2;
    shadowY = 1;
    partialClip = 0;
    background = 0;
    useOSFont = 0;
    osFont = nullptr;
}

// The glyphs point into these blocks, so the reset that follows is what keeps drawGlyph from
// reading released memory. A second call finds null pointers and does no harm.
void CBitFont::free() {
    for (uint8_t*& pixels : bitmapPixels) {
        if (pixels) DEBUG_FREE(pixels);
        pixels = nullptr;
    }
    reset();
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void CBitFont::load(const char* name, int width, int height, int newBackground) {
    loadChars(name, width, height, FIRST_CHARACTER, 255, newBackground);
}

// The last character is ignored: the number of glyphs follows from the marker runs in the bitmap.
// The background has to be set before loadBitmap, because extractGlyphs tells empty pixels from
// ink by it.
void CBitFont::loadChars(const char* name, int width, int height, int first, int /*last*/,
                         int newBackground) {
    free();
    background = newBackground;
    loadBitmap(name, width, height, first);
}

void CBitFont::loadBitmap(const char* name, int width, int height, int first) {
    // The lines after this and the other GTFO calls rely on them not returning: the slot index,
    // the pixel pointer and the glyph codes are used without another test.
    if (bitmapCount > FONT_MAX_BITMAPS - 1) GTFO("Too many bitmaps");
    const int b = bitmapCount;
    copyString(bitmapName[b], FONT_NAME_SIZE, name);
    upperAsciiInPlace(bitmapName[b]);
    bitmapWidth[b] = width;

    // The product is taken in 64 bits so that it cannot wrap: 65536 x 65536 would become 0 in 32
    // bits and pass the file size test. A negative file size also fails that test, and a file
    // longer than needed is accepted.
    const int64_t size = int64_t(width) * int64_t(height);
    const int32_t fileSize = getFileSize("art", name);
    if (width <= 0 || height <= 0 || size > 0x7FFFFFFF || fileSize < size) {
        CFailReasonFile reading("art", name);
        if (width <= 0 || height <= 0 || size > 0x7FFFFFFF)
            failReason("a %d x %d bitmap is not a size of 1 to 2 GB - 1 bytes", width, height);
        else if (fileSize < 0)
            failReason("not found in a mounted archive or on the disk");
        else
            failReason("the file holds %d bytes, a %d x %d bitmap needs %lld", int(fileSize),
                       width, height, (long long)size);
        GTFO("Invalid font file size (%s).", name);
    }
    uint8_t* pixels = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(size)));
    if (!pixels) GTFO("Unable to allocate memory for font bitmap (%s).", name);
    bitmapPixels[b] = pixels;
    readBitmapFile(name, pixels, uint32_t(size));

    // The palette, one byte at a time: past the end of a short file every byte reads as 255.
    char actName[MAX_PATH_SIZE];
    // The palette has the bitmap's name with the extension "act". When it cannot be opened, the
    // palette keeps the zeros from reset and loading goes on.
    copyString(actName, sizeof actName, name);
    changeExtension(actName, "act");
    if (std::FILE* act = openInDir("art", actName, "rb")) {
        for (int i = 0; i < 256 * 3; ++i) bitmapPalette[b][i] = uint8_t(std::fgetc(act));
        DEBUG_FCLOSE(act);
    }

    extractGlyphs(b, height, first);
    // The count goes up only once the glyphs are in place, and before remapPalette, which converts
    // just the palettes below bitmapCount and would otherwise leave out the new one.
    ++bitmapCount;
    remapPalette();
}

// The first pixel that is not background sets the marker index. Each row holding that index is a
// marker row, and each run of it marks the columns of one glyph, whose cell is the rows down to
// the next marker row. With marker rows 0 and 6, runs at columns 1-3 and 5-6 and first 33,
// character 33 is 3 wide, character 34 is 2 wide, and both have rows 1 to 5.
void CBitFont::extractGlyphs(int b, int height, int first) {
    const uint8_t* pixels = bitmapPixels[b];
    const int width = bitmapWidth[b];
    int32_t* markerRows = static_cast<int32_t*>(DEBUG_MALLOC(size_t(height) * sizeof(int32_t)));
    if (!markerRows) GTFO("Out of memory");

    const size_t total = size_t(width) * size_t(height);
    size_t firstMarker = 0;
    while (firstMarker < total && pixels[firstMarker] == background) ++firstMarker;
    if (firstMarker == total) {
        CFailReasonFile reading("art", bitmapName[b]);
        failReason("every pixel is the background index %d: no marker row", background);
        GTFO("No character markers found in font file (%s).", bitmapName[b]);
    }
    const uint8_t marker = pixels[firstMarker];

    int markerCount = 0;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = pixels + size_t(r) * size_t(width);
        // One marker pixel is enough to make a marker row, so the marker index must not occur
        // inside the glyph pictures; it would cut the cells above it short there.
        if (std::find(row, row + width, marker) != row + width) markerRows[markerCount++] = r;
    }

    int glyphs = 0;
    // The last marker row only closes the cells above it and its own runs are not read. A bitmap
    // with a single marker row therefore gives no glyphs.
    for (int m = 0; m + 1 < markerCount; ++m) {
        const int markerRow = markerRows[m];
        const int top = markerRow + 1;
        const int rowsAvailable = markerRows[m + 1] - top;
        const uint8_t* row = pixels + size_t(markerRow) * size_t(width);
        for (int c = 0; c < width;) {
            if (row[c] != marker) {
                ++c;
                continue;
            }
            const int left = c;
            while (c < width && row[c] == marker) ++c;
            const int w = c - left;
            const int code = first + glyphs;
            ++glyphs;
            if (code > 255) {
                CFailReasonFile reading("art", bitmapName[b]);
                failReason("the glyph at column %d under the marker row %d would be character "
                           "%d, past 255",
                           left, markerRow, code);
                GTFO("Too many chars: fontfile %s, chars %d", bitmapName[b], glyphs);
            }
            // A negative first character skips the leading glyphs of the sheet, but they are still
            // counted, so the following ones get their right codes.
            if (code < 0) continue;
            // Empty rows at the bottom are trimmed; empty rows on top stay.
            int h = 0;
            // Searches upwards for the lowest row with ink. With 5 rows available and the last ink
            // in row 2, h becomes 3. A cell without ink gets height 0: drawGlyph skips it, yet its
            // width still moves the pen.
            for (int rr = rowsAvailable - 1; rr >= 0 && h == 0; --rr) {
                const uint8_t* line = pixels + size_t(top + rr) * size_t(width) + size_t(left);
                for (int k = 0; k < w; ++k) {
                    if (line[k] != background) {
                        h = rr + 1;
                        break;
                    }
                }
            }
            // The glyph is not copied. It stays a window into the bitmap, to be stepped through by
            // the bitmap's width and not the glyph's, and it is valid until free.
            glyphPixels[code] = pixels + size_t(top) * size_t(width) + size_t(left);
            glyphBitmap[code] = b;
            glyphWidth[code] = w;
            glyphHeight[code] = h;
            maxWidth = std::max(maxWidth, w);
            maxHeight = std::max(maxHeight, h);
        }
    }
    DEBUG_FREE(markerRows);
    // maxHeight covers the bitmaps loaded so far, so another loadBitmap can raise the line height
    // but not lower it.
    lineHeight = maxHeight;
}

// Reads six pairs of lines, a label that is dropped and then its value. A description that cannot
// be opened leaves the font as it was, without a message; one that is damaged or out of range ends
// in GTFO before the old font is released.
void CBitFont::loadDescription(const char* name) {
    std::FILE* file = openInDir("art", name, "rt");
    if (!file) return;
    char lines[6][256];
    bool ok = true;
    int valuesRead = 0;
    for (int i = 0; i < 6 && ok; ++i) {
        char label[256];
        ok = std::fgets(label, sizeof label, file) && std::fgets(lines[i], sizeof lines[i], file);
        if (ok) ++valuesRead;
    }
    DEBUG_FCLOSE(file);
    char bitmap[FONT_NAME_SIZE] = {};
    int w = 0, h = 0, first = 0, last = 0, bg = 0, space = 0, sx = 0, sy = 0;
    // The first value that does not scan (valuesRead when the file ended before it).
    int bad = ok ? -1 : valuesRead;
    // The scan stops at the first bad value, so bad names the earliest one. The 79 in the name's
    // format needs a buffer of at least 80 characters and has to follow its size.
    if (bad < 0) {
        if (std::sscanf(lines[0], "%79s", bitmap) != 1) bad = 0;
        else if (std::sscanf(lines[1], "%d,%d", &w, &h) != 2) bad = 1;
        else if (std::sscanf(lines[2], "%d,%d", &first, &last) != 2) bad = 2;
        else if (std::sscanf(lines[3], "%d", &bg) != 1) bad = 3;
        else if (std::sscanf(lines[4], "%d", &space) != 1) bad = 4;
        else if (std::sscanf(lines[5], "%d,%d", &sx, &sy) != 2) bad = 5;
    }
    ok = bad < 0;
    const bool spaceOk = space >= 0 && space <= MAX_SPACE_WIDTH;
    const auto inShadowRange = [](int v) {
        return v >= -MAX_SHADOW_OFFSET && v <= MAX_SHADOW_OFFSET;
    };
    const bool shadowOk = inShadowRange(sx) && inShadowRange(sy);
    // The bitmap's name comes from content: a plain name in the art folder.
    if (!ok || first < 0 || first > 255 || !isPlainName(bitmap) || !spaceOk || !shadowOk) {
        static const char* const VALUES[6] = {
            "the bitmap name", "the bitmap size \"width,height\"", "the character range",
            "the background colour", "the space width", "the shadow offset \"x,y\""};
        CFailReasonFile reading("art", name);
        if (bad >= 0)
            failReason("line %d: %s %s", 2 * bad + 2, VALUES[bad],
                       bad == valuesRead ? "is missing" : "cannot be read");
        else if (!isPlainName(bitmap))
            failReason("line 2: the bitmap name \"%s\" is not a plain file name", bitmap);
        else if (first < 0 || first > 255)
            failReason("line 6: the first character %d lies outside 0 to 255", first);
        else if (!spaceOk)
            failReason("line 10: the space width %d lies outside 0 to %d", space, MAX_SPACE_WIDTH);
        else
            failReason("line 12: the shadow offset %d,%d lies outside -%d to %d", sx, sy,
                       MAX_SHADOW_OFFSET, MAX_SHADOW_OFFSET);
        GTFO("Error reading font description (%s).", name);
    }
    // The range 32,255 goes to load, which gives the sheet's first glyph the code 33. With another
    // range, such as 32,254, the first glyph gets exactly the first code given.
    if (first == 32 && last == 255) load(bitmap, w, h, bg);
    else loadChars(bitmap, w, h, first, last, bg);
    // These come after loading because the reset inside it puts back a space width of 8 and the
    // shadow offset 2,1. The width given here also replaces that of a glyph the sheet may hold for
    // the space.
    glyphWidth[' '] = space;
    shadowX = sx;
    shadowY = sy;
}

// A last of -129 stands for the single character first. The range is then cut to 0 to 255, so 250
// to 300 sets 250 to 255, and a range left empty changes nothing. A positive offset moves the
// glyphs down.
void CBitFont::setCharYOffset(int offset, int first, int last) {
    if (last == -129) last = first;
    first = std::max(first, 0);
    last = std::min(last, 255);
    for (int c = first; c <= last; ++c) glyphYOffset[c] = offset;
}

// screenPalette holds pixels ready for one depth, so this has to run again when the depth changes.
// At 8 bits the glyphs' indices are written directly and no table is needed.
void CBitFont::remapPalette() {
    if (gScreen.bitsPerPixel == 8) return;
    if (gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)
        GTFO("CBitFont::remapPalette - Invalid bitsPerPixel");
    for (int b = 0; b < bitmapCount; ++b) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* rgb = bitmapPalette[b] + i * 3;
            screenPalette[b][i] = gScreen.bitsPerPixel == 16
                                      ? packColorScaled(rgb[0], rgb[1], rgb[2])
                                      : packPixel32(rgb[0], rgb[1], rgb[2]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

void CBitFont::setTrueColor(int r, int g, int b) {
    // The true colour belongs to the file and not to one font, so setting it through one font
    // changes it for the others too. At 8 bits no pixel is prepared, because drawGlyph writes
    // index 0 for this mode.
    sTrueRed = r;
    sTrueGreen = g;
    sTrueBlue = b;
    switch (gScreen.bitsPerPixel) {
    case 8:
        break;
    case 16:
        sTruePixel16 = packColorScaled(r, g, b);
        break;
    case 32:
        sTruePixel32 = packColor(r, g, b);
        break;
    default:
        GTFO("Invalid bitsPerPixel in CBitFont::setTrueColor");
    }
}

uint32_t CBitFont::getColorIndex() { return gTextPixel; }
// The value is stored as it is, so the caller must pass a pixel already in the form of the current
// depth. Every font draws its FONT_TEXT_PIXEL text with it.
void CBitFont::setColorIndex(uint32_t pixel) { gTextPixel = pixel; }

// Serves the 16 and 32 bit branches of drawGlyph. The two special codes are tested first; then a
// colour from 0 up is an index into the screen's colour table, cut to 8 bits (300 becomes 44), and
// any other negative value keeps the bitmap's own colours.
uint32_t CBitFont::colourPixel(int colour, int bitmap, uint8_t index) const {
    switch (colour) {
    case FONT_TRUE_COLOUR:
        return gScreen.bitsPerPixel == 16 ? sTruePixel16 : sTruePixel32;
    case FONT_TEXT_PIXEL:
        return gTextPixel;
    default:
        if (colour >= 0) {
            const uint8_t c = uint8_t(colour);
            return gScreen.bitsPerPixel == 16 ? gScreen.colorTable16[c] : gScreen.colorTable32[c];
        }
        return screenPalette[bitmap][index];
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

int CBitFont::drawChar(int code, int x, int y, int colour, int shadow) {
    if (code < 0 || code > 255) return 0;
    // The shadow goes first so that the glyph covers it where the two overlap. The advance is
    // returned even if clipping left nothing to draw, which keeps the pen moving.
    if (shadow != FONT_NO_SHADOW)
        drawGlyph(code, int64_t(x) + shadowX, int64_t(y) + shadowY, shadow);
    drawGlyph(code, x, y, colour);
    return clampToInt(advanceOf(code));
}

// The code is not checked here. Callers pass an unsigned char or, like drawChar, have tested for 0
// to 255.
int64_t CBitFont::advanceOf(int code) const {
    return int64_t(glyphWidth[code]) + int64_t(charSpacing);
}

void CBitFont::drawGlyph(int code, int64_t glyphX, int64_t glyphY, int colour) {
    const uint8_t* glyph = glyphPixels[code];
    const int w = glyphWidth[code], h = glyphHeight[code];
    if (!glyph || w <= 0 || h <= 0) return;
    glyphY += glyphYOffset[code];

    // The clip test in 64 bits; what passes lies inside the clip window and fits an int.
    int c0 = 0, c1 = w - 1, r0 = 0, r1 = h - 1;
    const SClipWindow& clip = gScreen.clipWindow;
    // The clip bounds are inclusive, hence the - 1: a glyph 8 wide at x 10 ends at column 17.
    const bool inside = glyphX >= clip.left && glyphY >= clip.top && glyphX + w - 1 <= clip.right &&
                        glyphY + h - 1 <= clip.bottom;
    if (!inside) {
        // Without partialClip, a glyph that crosses the edge is left out whole.
        if (!partialClip) return;
        // The limits are chosen so that a glyph wholly outside gives an empty range. With
        // clip.left 10 and a width of 8, a glyph at 7 starts at column 3, while one at -20 gets c0
        // = 8, which is past c1 = 7 and returns.
        c0 = int(std::clamp<int64_t>(clip.left - glyphX, 0, w));
        c1 = int(std::clamp<int64_t>(clip.right - glyphX, -1, w - 1));
        r0 = int(std::clamp<int64_t>(clip.top - glyphY, 0, h));
        r1 = int(std::clamp<int64_t>(clip.bottom - glyphY, -1, h - 1));
        if (c0 > c1 || r0 > r1) return;
    }
    const int x = int(glyphX), y = int(glyphY);

    const int b = glyphBitmap[code];
    const int stride = bitmapWidth[b];
    const uint8_t* palette = bitmapPalette[b];
    // Cut to 0 to 255 so that the weights below stay within a byte and 255 minus a weight cannot
    // wrap in unsigned arithmetic.
    const uint32_t shade = uint32_t(std::clamp(gRaster.shadeLevel, 0, 255));
    for (int r = r0; r <= r1; ++r) {
        const uint8_t* src = glyph + size_t(r) * size_t(stride);
        uint8_t* dest = gScreen.rowTable[y + r];
        for (int c = c0; c <= c1; ++c) {
            const uint8_t index = src[c];
            const int sx = x + c;
            if (gScreen.bitsPerPixel == 8) {
                // At 8 bits blend has no effect: pixels are either skipped as background or
                // written whole.
                if (index == background) continue;
                uint8_t out = index;
                if (colour == FONT_TRUE_COLOUR)
                    out = 0;
                else if (colour == FONT_TEXT_PIXEL)
                    out = uint8_t(gTextPixel);
                else if (colour >= 0)
                    out = uint8_t(colour);
                dest[sx] = out;
            } else if (gScreen.bitsPerPixel == 16) {
                uint16_t* p = reinterpret_cast<uint16_t*>(dest) + sx;
                if (!blend) {
                    if (index != background) *p = uint16_t(colourPixel(colour, b, index));
                    continue;
                }
                // In blend mode the palette's red value serves as coverage, scaled by the shade:
                // 128 at shade 128 gives 64. The background index plays no part here.
                const uint32_t e = uint32_t(palette[index * 3]) * shade / 256;
                // The mix divides by 256 while its weights add up to 255, so even coverage 0 would
                // darken the screen a little: 200 would become 200 * 255 / 256 = 199. Skipping
                // keeps uncovered pixels exact.
                if (e == 0) continue;
                const uint32_t fg = expandPixel16(colourPixel(colour, b, index));
                const uint32_t bg = expandPixel16(*p);
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t f = (fg >> shift) & 0xFF, s = (bg >> shift) & 0xFF;
                    // With e 64, a text channel of 200 over a screen channel of 100 gives (64 *
                    // 200 + 191 * 100) / 256 = 124.
                    out |= (((e * f + (255 - e) * s) >> 8) & 0xFF) << shift;
                }
                *p = packPixel16From24(out);
            } else if (gScreen.bitsPerPixel == 32) {
                uint32_t* p = reinterpret_cast<uint32_t*>(dest) + sx;
                if (!blend) {
                    if (index != background) *p = colourPixel(colour, b, index);
                    continue;
                }
                // At 32 bits index 0 is what leaves the screen untouched, whatever the background
                // index is. As at 16 bits, mixing with coverage 0 would take a level off most
                // channels.
                if (index == 0) continue;
                const uint32_t coverage = screenPalette[b][index];
                const uint32_t fg = colourPixel(colour, b, index);
                uint32_t out = 0;
                // Four byte lanes at once in the packed form: coverage, then the mix.
                for (int shift = 0; shift < 32; shift += 8) {
                    // Each byte has its own coverage, taken from the matching byte of the bitmap's
                    // palette colour, so a coloured palette weights the channels differently.
                    const uint32_t cov = (((coverage >> shift) & 0xFF) * shade) >> 8;
                    const uint32_t f = (fg >> shift) & 0xFF, s = (*p >> shift) & 0xFF;
                    out |= (((f * cov + s * (255 - cov)) >> 8) & 0xFF) << shift;
                }
                *p = out;
            }
        }
    }
}

// Every line starts at the same x, and the result is that of the last line alone. Use getTextWidth
// for the widest line.
int CBitFont::drawText(const char* text, int x, int y, int colour, int shadow) {
    if (!text) return 0;
    if (useOSFont && !osFont) GTFO("CBitFont::drawText - OSFont not set before DrawText called");
    int result = 0;
    for (const char* line = text;;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        // The OS font draws whole lines; a line it declines (-1) is drawn with the glyphs.
        result = -1;
        if (useOSFont)
            result = osFont->drawText(std::string(line, end).c_str(), x, y, colour, shadow);
        if (result == -1) result = drawLine(line, end, x, y, colour, shadow);
        if (!*end) break;
        line = end + 1;
        // The step is the bitmap font's even when the OS font draws the lines: a line height of 12
        // and a spacing of 2 move y by 14.
        y = clampToInt(int64_t(y) + lineHeight + lineSpacing);
    }
    return result;
}

// The returned width includes the spacing after the last character, which getTextWidth leaves out.
// Two glyphs 5 and 6 wide with spacing 1 return 13 here and measure 12 there.
int CBitFont::drawLine(const char* line, const char* end, int x, int y, int colour, int shadow) {
    int64_t pen = x;
    for (const char* p = line; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\r') continue;
        drawChar(c, clampToInt(pen), y, colour, shadow);
        pen += advanceOf(c);
    }
    return clampToInt(pen - x);
}

int CBitFont::drawTextXY(int x, int y, int colour, int shadow, const char* text) {
    return drawText(text, x, y, colour, shadow);
}

int CBitFont::drawTextRight(int x, int y, int colour, int shadow, const char* text) {
    // The + 1 puts the last column on x itself: width 12 at x 100 starts at 89 and covers 89 to
    // 100. Text of several lines is shifted as one block by its widest line, so shorter lines are
    // not right-aligned.
    return drawText(text, clampToInt(int64_t(x) - getTextWidth(text) + 1), y, colour, shadow);
}

int CBitFont::drawTextCentered(int x, int y, int colour, int shadow, const char* text) {
    return drawText(text, clampToInt(int64_t(x) - getTextWidth(text) / 2), y, colour, shadow);
}

int CBitFont::drawTextCenteredIn(int x1, int x2, int y, int colour, int shadow, const char* text) {
    // Both bounds are inclusive. For 0 to 319 and a width of 100 the left edge is (319 - 100 + 1)
    // / 2 = 110, which leaves 110 columns free on either side.
    const int64_t left = (int64_t(x1) + x2 - getTextWidth(text) + 1) / 2;
    return drawText(text, clampToInt(left), y, colour, shadow);
}

int CBitFont::drawTextInWindow(int y, int colour, int shadow, const char* text) {
    return drawTextCenteredIn(gScreen.clipWindow.left, gScreen.clipWindow.right, y, colour, shadow,
                              text);
}

// The print calls format first and pass the result to the matching draw call. Text that may
// contain a percent sign of its own belongs in the draw calls or behind "%s".
int CBitFont::print(int x, int y, int colour, int shadow, const char* format, ...) {
    FORMAT_ARGS(text, FONT_PRINT_BUFFER, format);
    return drawText(text, x, y, colour, shadow);
}

int CBitFont::printRight(int x, int y, int colour, int shadow, const char* format, ...) {
    FORMAT_ARGS(text, FONT_PRINT_BUFFER, format);
    return drawTextRight(x, y, colour, shadow, text);
}

int CBitFont::printCentered(int x, int y, int colour, int shadow, const char* format, ...) {
    FORMAT_ARGS(text, FONT_PRINT_BUFFER, format);
    return drawTextCentered(x, y, colour, shadow, text);
}

int CBitFont::printCenteredIn(int x1, int x2, int y, int colour, int shadow, const char* format,
                              ...) {
    FORMAT_ARGS(text, FONT_PRINT_BUFFER, format);
    return drawTextCenteredIn(x1, x2, y, colour, shadow, text);
}

int CBitFont::printInWindow(int y, int colour, int shadow, const char* format, ...) {
    FORMAT_ARGS(text, FONT_PRINT_BUFFER, format);
    return drawTextInWindow(y, colour, shadow, text);
}

// ---------------------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------------------

int CBitFont::getCharWidth(int code) const { return code < 0 || code > 255 ? 0 : glyphWidth[code]; }

int CBitFont::getCharBottom(int code) const {
    // A glyph 10 high with an offset of -2 ends 8 rows below the line's y.
    return code < 0 || code > 255 ? 0 : glyphHeight[code] + glyphYOffset[code];
}

int CBitFont::getCharYOffset(int code) const {
    return code < 0 || code > 255 ? 0 : glyphYOffset[code];
}

// Returns the widest line, measured with the OS font when one is in use and set, otherwise with
// the glyphs. Unlike drawText, a missing OS font is no error here.
int CBitFont::getTextWidth(const char* text) const {
    if (!text) return 0;
    int widest = 0;
    const char* line = text;
    for (;;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        int64_t width = 0;
        if (useOSFont && osFont) {
            width = osFont->getTextWidth(std::string(line, size_t(end - line)).c_str());
        } else {
            for (const char* p = line; p < end; ++p)
                width += advanceOf(static_cast<unsigned char>(*p));
            // The spacing after the last character is not part of the text. The test keeps an
            // empty line at 0 instead of going negative.
            if (width > 0) width -= charSpacing;
        }
        widest = std::max(widest, clampToInt(width));
        if (!*end) break;
        line = end + 1;
    }
    return widest;
}

// Text with newlines counts full line steps: with line height 12 and spacing 2, two lines give 12
// + 14 = 26. A single line drawn with glyphs gives only the lowest bottom of its characters, so it
// can be lower than lineHeight.
int CBitFont::getTextHeight(const char* text) const {
    if (!text) return 0;
    const int newlines = int(std::count(text, text + std::strlen(text), '\n'));
    if (newlines > 0)
        return clampToInt(lineHeight + int64_t(newlines) * (int64_t(lineHeight) + lineSpacing));
    if (useOSFont && osFont) return osFont->getTextHeight(text);
    int bottom = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        bottom = std::max(bottom, getCharBottom(*p));
    return bottom;
}

// Fills a table of maxLines cells of lineSize bytes each, which the caller must provide in full
// because all of it is cleared first. Text beyond maxLines is dropped. The parameter maxWidth
// hides the font's member of the same name.
int CBitFont::wrapText(const char* text, char* lines, int maxLines, int lineSize,
                       int maxWidth) const {
    if (maxLines <= 0 || lineSize <= 0) return 0;
    std::memset(lines, 0, size_t(maxLines) * size_t(lineSize));
    if (!text) return 0;
    // A line has to fit both the caller's cell and the scratch buffer, each with its closing zero,
    // hence the limit - 1 below.
    const int limit = std::min(lineSize, FONT_WRAP_LINE);
    char scratch[FONT_WRAP_LINE];
    int count = 0;
    const char* p = text;
    while (count < maxLines) {
        while (*p && isBlank(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        int lastBlank = -1, j = 0, breakAt = -1;
        for (; p[j] && p[j] != '\n'; ++j) {
            std::memcpy(scratch, p, size_t(j));
            scratch[j] = 0;
            if (getTextWidth(scratch) > maxWidth || j >= limit - 1) {
                // Breaking at the last blank carries the unfinished word over whole; a word
                // without a blank before it is split. With glyphs and space 9 wide, spacing 1 and
                // maxWidth 30, "ab cd" breaks when "ab c" measures 39, giving "ab" and "cd".
                breakAt = lastBlank >= 0 ? lastBlank : j;
                break;
            }
            if (isBlank(static_cast<unsigned char>(p[j]))) lastBlank = j;
        }
        // Only a line that really ran up to its newline steps over it. A second newline in a row
        // then forms an empty line of its own, so "a\n\nb" gives three lines.
        const bool endedAtNewline = breakAt < 0 && p[j] == '\n';
        if (breakAt < 0) breakAt = j;
        int length = std::min(breakAt, limit - 1);
        while (length > 0 && isBlank(static_cast<unsigned char>(p[length - 1]))) --length;
        // No zero is written: the cleared table supplies it, as length stays below lineSize. The
        // trimmed blanks are missing from the copy only, since p moves on by breakAt.
        std::memcpy(lines + size_t(count) * size_t(lineSize), p, size_t(length));
        ++count;
        p += breakAt;
        if (endedAtNewline) ++p;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Glyph chart
// ---------------------------------------------------------------------------------------------

void CBitFont::drawGlyphChart(int width, int height) {
    const SClipWindow& clip = gScreen.clipWindow;
    fillRect(clip.left, clip.top, clip.right, clip.bottom, 0);
    // The extra gap grows with the screen: 12 rows at a height of 480, 15 at 600.
    const int rowStep = maxHeight + lineSpacing + height * 12 / 480;
    struct SPlaced {
        int code, x, y;
    };
    std::vector<SPlaced> placed;
    std::vector<std::pair<int, int>> rows;   // top y and the first code of each row
    int x = 10, y = 10;
    rows.push_back({y, 0});
    for (int code = 0; code <= 126; ++code) {
        placed.push_back({code, x, y});
        const int advance = glyphWidth[code] + charSpacing;
        // Wraps as soon as a glyph of the greatest width might not fit next. The test on 126
        // avoids opening a row that would stay empty.
        if (x + advance + maxWidth + charSpacing + 2 > width && code < 126) {
            x = 10;
            y += rowStep;
            rows.push_back({y, code + 1});
        } else {
            x += advance + 1;
        }
    }
    // The first of these rows holds the 17 codes 127 to 143, the others 16 each from 144 up to
    // 240. The switch at the end finds its rows by these first codes.
    for (int start = 127; start <= 255; start = start == 127 ? 144 : start + 16) {
        const int end = start == 127 ? 143 : start + 15;
        x = 10;
        y += rowStep;
        rows.push_back({y, start});
        for (int code = start; code <= end; ++code) {
            placed.push_back({code, x, y});
            x += glyphWidth[code] + charSpacing + 1;
        }
    }

    {
        // The guide lines are drawn before the glyphs so that the glyphs lie on top, and the block
        // ends the colour scope before they are drawn.
        const CColorScope guides(4);
        for (const auto& row : rows) {
            const int top = row.first;
            if (top + maxHeight >= height) continue;
            hLine(3, top - 1, width - 1);
            // The middle guide marks the bottom of character 197; in a font without that glyph or
            // an offset for it, the guide falls on the row's top.
            hLine(3, top + getCharBottom(197), width - 1);
            hLine(3, top + maxHeight, width - 1);
        }
    }
    for (const SPlaced& g : placed) drawChar(g.code, g.x, g.y, 6, FONT_NO_SHADOW);

    // Sample lines beside the accented rows, and the font's measures.
    static const char* const SAMPLES[3] = {
        "\xC0\xC1\xC2\xC3\xC4\xC5 \xC7\xC8\xC9\xCA\xCB \xCC\xCD\xCE\xCF",
        "\xD1\xD2\xD3\xD4\xD5\xD6 \xD9\xDA\xDB\xDC \xDD\xDF",
        "\xE0\xE1\xE2\xE3\xE4\xE5 \xE7\xE8\xE9\xEA\xEB \xF1\xF6\xFC\xFF"};
    for (const auto& row : rows) {
        const int top = row.first;
        // Rows wrapped in the first part start at 126 at most, so they cannot match one of these
        // cases.
        switch (row.second) {
        case 127:
            drawText(SAMPLES[0], width / 2, top, 6, FONT_NO_SHADOW);
            break;
        case 144:
            drawText(SAMPLES[1], width / 2, top, 6, FONT_NO_SHADOW);
            break;
        case 160:
            drawText(SAMPLES[2], width / 2, top, 6, FONT_NO_SHADOW);
            break;
        case 176:
            print(width / 2, top, 1, 6, "maxCharHght: %d", maxHeight);
            break;
        case 240:
            // The blanks after \xFF are needed: a hexadecimal escape takes in every hex digit that
            // follows, and the c of "cW" is one.
            print(width / 2, top, 1, 6, "\xFF  cW:%d  cH:%d  cYO:%d", getCharWidth(255),
                  getCharBottom(255), getCharYOffset(255));
            break;
        default:
            break;
        }
    }
}
