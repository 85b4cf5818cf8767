// text.cpp - text in the small built-in font: glyphs, strings with and without wrapping, the
// aligned and printf forms, greedy word wrap and the one-line text prompt.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/formatargs.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "raster/smallfont.h"

namespace {

constexpr int PRINT_BUFFER_SIZE = 4096;
constexpr int PROMPT_LINE_SIZE = 256;
constexpr int WRAP_LINE_SIZE = 256;

// Has no bounds check of its own: the glyph drawers call it only for positions that placedGlyph
// accepted. Any depth other than 8 or 16 is written as four bytes per pixel, and pixelOf makes the
// same choice, so the two switches must stay in step.
void storePixel(uint8_t* row, int x, uint32_t pixel) {
    switch (gScreen.bitsPerPixel) {
    case 8:
        row[x] = uint8_t(pixel);
        break;
    case 16: {
        const uint16_t p = uint16_t(pixel);
        std::memcpy(row + x * 2, &p, 2);
        break;
    }
    default:
        std::memcpy(row + x * 4, &pixel, 4);
        break;
    }
}

// The pixel value of a colour index at the current depth.
uint32_t pixelOf(int color) {
    switch (gScreen.bitsPerPixel) {
    case 8:
        return uint32_t(color & 255);
    case 16:
        return gScreen.colorTable16[color & 255];
    default:
        return gScreen.colorTable32[color & 255];
    }
}

// The glyph of a character when it lies wholly inside the clip window at (x, y), else null.
const SSmallGlyph* placedGlyph(int code, int x, int y) {
    const SSmallGlyph* glyph = smallGlyph(code);
    if (glyph == nullptr)
        return nullptr;
    const SClipWindow& clip = gScreen.clipWindow;
    // The window's right and bottom are inclusive, hence the - 1. With right = 319 a glyph 5 wide
    // is accepted up to x = 315, covering columns 315 to 319; at 316 it is dropped whole, not cut.
    if (x < clip.left || y < clip.top || x + glyph->width - 1 > clip.right ||
        y + SMALL_FONT_ROWS - 1 > clip.bottom)
        return nullptr;
    return glyph;
}

using GlyphDrawer = int (*)(int code, int x, int y);

// Fits drawGlyphColored to the GlyphDrawer signature, taking the colour from gScreen at each
// glyph.
int drawGlyphInTextColor(int code, int x, int y) {
    return drawGlyphColored(code, x, y, gScreen.textColor);
}

// A glyph's set pixels in their own colours; the background stays.
int drawGlyphTransparent(int code, int x, int y) {
    const SSmallGlyph* glyph = placedGlyph(code, x, y);
    if (glyph == nullptr)
        return 0;
    const int w = glyph->width;
    const uint8_t* source = glyph->pixels;
    for (int r = 0; r < SMALL_FONT_ROWS; ++r) {
        uint8_t* row = gScreen.rowTable[y + r];
        for (int c = 0; c < w; ++c, ++source)
            if (*source)
                storePixel(row, x + c, pixelOf(*source));
    }
    // The advance is the glyph's width plus one blank column. The drawers return 0 when nothing
    // was drawn, and callers that add up the result then stay where they are.
    return w + 1;
}

// The two wrap modes shared by drawString and drawStringColored.
void drawText(const char* text, int x, int y, GlyphDrawer draw) {
    const int startX = x;
    // Read as unsigned so that character codes above 127 do not turn negative.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\n') {
            y += SMALL_FONT_LINE;
            x = startX;
        } else if (gScreen.textWrap) {
            // With wrapping on, the pen moves by what the drawer reports, so a glyph that was not
            // drawn takes no room.
            x += draw(*p, x, y);
            if (x > gScreen.clipWindow.right) {
                y += SMALL_FONT_LINE;
                x = startX;
            }
        } else {
            draw(*p, x, y);
            // Without wrapping the advance does not depend on clipping: text that starts left of
            // the window still has its later glyphs in the right columns. Codes below 32 take no
            // room, the same rule as in textWidth, on which the alignment helpers rely.
            x += *p >= 32 ? glyphWidth(*p) + 1 : 0;
        }
        // y only grows from here on, so no later glyph could lie inside the window.
        if (gScreen.textWrap && y > gScreen.clipWindow.bottom)
            break;
    }
}

// textWidth counts the blank column after the last glyph, so the last glyph column is start +
// width - 2, and the + 2 puts it exactly on x. Two glyphs 5 wide measure 12; for x = 100 they
// start at 90 and end at 100.
int rightX(const char* text, int x) { return x - textWidth(text) + 2; }
// The - 1 leaves out the trailing blank column. A measured width of 12 at x = 100 starts at 95 and
// covers 95 to 105, five columns on either side of x.
int centredX(const char* text, int x) { return x - (textWidth(text) - 1) / 2; }
// Both x1 and x2 belong to the range. For 0 to 99 and a measured width of 12 the start is 89 / 2 =
// 44, so the glyphs cover 44 to 54, with 44 columns free on the left and 45 on the right.
int centredInX(const char* text, int x1, int x2) { return (x1 + x2 - textWidth(text) + 2) / 2; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Glyphs
// ---------------------------------------------------------------------------------------------

int glyphWidth(int code) {
    const SSmallGlyph* glyph = smallGlyph(code);
    return glyph ? glyph->width : 0;
}

// The opaque drawer: zero pixels are written too, in the colour of index 0, so the glyph's whole
// cell replaces what was there.
int drawGlyph(int code, int x, int y) {
    const SSmallGlyph* glyph = placedGlyph(code, x, y);
    if (glyph == nullptr)
        return 0;
    const int w = glyph->width;
    // The blank column after each row is written only where it lies inside the window, so a
    // glyph ending on the right edge never writes past it.
    const bool trailingColumn = x + w <= gScreen.clipWindow.right;
    const uint8_t* source = glyph->pixels;
    for (int r = 0; r < SMALL_FONT_ROWS; ++r) {
        uint8_t* row = gScreen.rowTable[y + r];
        for (int c = 0; c < w; ++c)
            storePixel(row, x + c, pixelOf(*source++));
        if (trailingColumn)
            storePixel(row, x + w, 0);
    }
    return w + 1;
}

int drawGlyphColored(int code, int x, int y, int color) {
    const SSmallGlyph* glyph = placedGlyph(code, x, y);
    if (glyph == nullptr)
        return 0;
    const int w = glyph->width;
    // The glyph's own pixel values serve only as a mask here, so one lookup does for the whole
    // glyph.
    const uint32_t pixel = pixelOf(color);
    const uint8_t* source = glyph->pixels;
    for (int r = 0; r < SMALL_FONT_ROWS; ++r) {
        uint8_t* row = gScreen.rowTable[y + r];
        for (int c = 0; c < w; ++c)
            if (*source++)
                storePixel(row, x + c, pixel);
    }
    return w + 1;
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------

void drawString(const char* text, int x, int y) {
    // The opaque setting is read once per string, and only here: the coloured forms leave the
    // background alone whatever it says.
    drawText(text, x, y, gScreen.textOpaque ? drawGlyph : drawGlyphTransparent);
}

void drawStringColored(const char* text, int x, int y) {
    drawText(text, x, y, drawGlyphInTextColor);
}

// Unlike drawText this has no line breaks and no wrapping: a newline goes to the drawer like any
// other code, and a glyph outside the window does not advance x.
void drawStringInColor(const char* text, int x, int y, int color) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        x += drawGlyphColored(*p, x, y, color);
}

// Measures the string as a single line: a newline adds nothing but does not restart the count, so
// "AB\nCD" is as wide as "ABCD". The right-aligned and centred forms place their text by this
// total.
int textWidth(const char* text) {
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 32)
            width += glyphWidth(*p) + 1;
    return width;
}

// The At forms differ from their namesakes only in taking the position before the text.
void drawStringAt(int x, int y, const char* text) { drawString(text, x, y); }
void drawStringRight(const char* text, int x, int y) { drawString(text, rightX(text, x), y); }
void drawStringRightAt(int x, int y, const char* text) { drawStringRight(text, x, y); }
void drawStringCentered(const char* text, int x, int y) {
    drawString(text, centredX(text, x), y);
}
void drawStringCenteredAt(int x, int y, const char* text) { drawStringCentered(text, x, y); }
void drawStringCenteredIn(const char* text, int x1, int x2, int y) {
    drawString(text, centredInX(text, x1, x2), y);
}
void drawStringCenteredInAt(int x1, int x2, int y, const char* text) {
    drawStringCenteredIn(text, x1, x2, y);
}

void drawStringColoredAt(int x, int y, const char* text) { drawStringColored(text, x, y); }
void drawStringColoredRight(const char* text, int x, int y) {
    drawStringColored(text, rightX(text, x), y);
}
void drawStringColoredRightAt(int x, int y, const char* text) {
    drawStringColoredRight(text, x, y);
}
void drawStringColoredCentered(const char* text, int x, int y) {
    drawStringColored(text, centredX(text, x), y);
}
void drawStringColoredCenteredAt(int x, int y, const char* text) {
    drawStringColoredCentered(text, x, y);
}
void drawStringColoredCenteredIn(const char* text, int x1, int x2, int y) {
    drawStringColored(text, centredInX(text, x1, x2), y);
}
void drawStringColoredSpan(int x1, int x2, int y, const char* text) {
    drawStringColoredCenteredIn(text, x1, x2, y);
}

// ---------------------------------------------------------------------------------------------
// printf forms
// ---------------------------------------------------------------------------------------------

void printAt(int x, int y, const char* format, ...) {
    // The local text comes from this macro. Variadic arguments can be started only in the function
    // that declares them, so the line is repeated in each print form.
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawString(text, x, y);
}

void printRight(int x, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringRight(text, x, y);
}

void printCentered(int x, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringCentered(text, x, y);
}

void printCenteredIn(int x1, int x2, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringCenteredIn(text, x1, x2, y);
}

void printColoredAt(int x, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringColored(text, x, y);
}

void printColoredRight(int x, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringColoredRight(text, x, y);
}

void printColoredCentered(int x, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringColoredCentered(text, x, y);
}

void printColoredCenteredIn(int x1, int x2, int y, const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    drawStringColoredCenteredIn(text, x1, x2, y);
}

// Uses the same measure as the aligned forms, so the same format and arguments give the width they
// align by.
int printWidth(const char* format, ...) {
    FORMAT_ARGS(text, PRINT_BUFFER_SIZE, format);
    return textWidth(text);
}

// ---------------------------------------------------------------------------------------------
// Text settings
// ---------------------------------------------------------------------------------------------

int getTextWrap() { return gScreen.textWrap; }
// Any nonzero flag turns wrapping on. The setting lives in gScreen and holds for later drawString
// and drawStringColored calls until it is changed.
void setTextWrap(int flag) { gScreen.textWrap = flag; }
void enableTextWrap() { gScreen.textWrap = 1; }
void clearTextWrap() { gScreen.textWrap = 0; }
int getTextOpaque() { return gScreen.textOpaque; }
void setTextOpaque(int flag) { gScreen.textOpaque = flag; }
int getTextColor() { return gScreen.textColor; }
// Affects only the drawStringColored family; drawString uses the glyphs' own colours.
void setTextColor(int color) { gScreen.textColor = color; }
void resetTextColor() { gScreen.textColor = DEFAULT_TEXT_COLOR; }

// ---------------------------------------------------------------------------------------------
// Word wrap
// ---------------------------------------------------------------------------------------------

void wrapText(const char* text, int width, char* out) {
    // The copy is edited in place, a space becoming a newline, so the length never changes: out
    // needs strlen(text) + 1 bytes and must not overlap text.
    std::strcpy(out, text);
    if (textWidth(out) <= width)
        return;
    int lineStart = 0;
    for (int i = 0;; ++i) {
        const char c = out[i];
        if (c != 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            continue;
        // A word ends at i: measure the line so far.
        char line[WRAP_LINE_SIZE];
        copyStringN(line, sizeof line, out + lineStart, size_t(i - lineStart));
        // The line became too wide with the word ending at i, so the last space before that word
        // turns into the break. If each character measures 6 and width is 30, "aa bb cc" passes at
        // "aa bb" (30), fails at 48, and becomes "aa bb\ncc". A line with no space is left too
        // wide; tabs end a word but are never replaced.
        if (textWidth(line) > width) {
            for (int j = i - 1; j >= lineStart; --j) {
                if (out[j] == ' ') {
                    out[j] = '\n';
                    lineStart = j + 1;
                    break;
                }
            }
        }
        // A newline already in the text starts a fresh line, whatever break was just made before
        // it.
        if (c == '\n')
            lineStart = i + 1;
        // Tested last so that the final word is measured as well.
        if (c == 0)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Text prompt
// ---------------------------------------------------------------------------------------------

int promptString(char* buffer, int maxLength, int x, int y, const char* prompt) {
    // The buffer needs maxLength + 1 bytes. Throughout the loop buffer[length] is the terminator,
    // which lets every pass print it as a string.
    buffer[0] = 0;
    int length = 0;
    clearKeyboard();
    int key;
    for (;;) {
        char line[PROMPT_LINE_SIZE];
        // The loop does not clear the old line. After a backspace the spaces behind the cursor
        // cover its tail, which works only while text is drawn opaque. A long prompt is cut in
        // line alone, not in buffer.
        std::snprintf(line, sizeof line, "%s%s_    ", prompt, buffer);
        drawString(line, x, y);
        pagePresent();
        key = waitKey();
        if (key == 13)
            break;
        // Escape discards the input, whereas Enter and key 0 keep what was typed; the caller tells
        // them apart by the returned key.
        if (key == 27) {
            buffer[0] = 0;
            break;
        }
        if (key == 0)   // the program is quitting: no key will come
            break;
        if (key == 8) {
            // Backspace on an empty input does nothing, which keeps length from going below 0.
            if (length > 0)
                buffer[--length] = 0;
        } else if (key >= 32 && key <= 127 && length < maxLength) {
            buffer[length++] = char(key);
            buffer[length] = 0;
        }
    }
    pagePresent();
    clearKeyboard();
    return key;
}
