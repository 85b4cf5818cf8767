// screen.h - the global drawing target (the screen) and the plain 2D primitives on it.
//
// Every software drawer writes through the row tables of gScreen below: rowTable[y] is the
// first byte of pixel row y (rows need not be contiguous or ascending), zRowTable[y] the first
// depth value of Z row y. Pixels are 8-bit palette indices, or at 16/32 bits per pixel the
// entries of the colour tables for those indices. The clip window is inclusive on all four
// sides. The screen device (foundation/screendevice.h) allocates the frame and Z buffers and
// fills the row tables; this module never allocates pixel memory. Main thread only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Screen state
// ---------------------------------------------------------------------------------------------

constexpr int MAX_SCREEN_HEIGHT = 1200;     // rows of the row tables
constexpr int RESOLUTION_COUNT = 9;
constexpr int RECIPROCAL_COUNT = 1600;      // entries of gReciprocalTable
constexpr int QUICK_MAP_SIZE = 32768;       // one entry per 15-bit colour
constexpr int SMALL_FONT_LINE = 11;         // pixel rows of a small-font line
constexpr int DEFAULT_TEXT_COLOR = 248;

struct SResolution {
    int32_t width, height;
};
// 320x200, 320x240, 320x400, 512x384, 640x480, 800x600, 1024x768, 1280x1024, 1600x1200.
extern const SResolution gResolutionTable[RESOLUTION_COUNT];
extern int32_t gResolutionIndex;            // index into gResolutionTable used by init2D

// Clip window, inclusive on all four sides.
struct SClipWindow {
    int32_t left, top, right, bottom;
};

// Projection of the current 3D window, 16.16 (see setWindow).
struct SProjection {
    int32_t xScale, yScale, xCentre, yCentre;
};

// Fog colour: components 0..255 and the packed pixel word read by the fog span fillers.
struct SFogColor {
    int32_t red, green, blue;
    uint32_t pixel;
};

// What mapFrameBuffer replaces and unmapFrameBuffer puts back: the size, depth and clip window
// of the target and its rows as the first row and the distance between rows 0 and 1.
struct SMappedState {
    int32_t mapped;                         // 1 while a caller's buffer is mapped
    int32_t width, height;
    SClipWindow clipWindow;
    int32_t bitsPerPixel;
    uint8_t* firstRow;
    intptr_t rowStride;                     // bytes from row 0 to row 1 (may be negative)
};

// The screen: one record, one instance (gScreen). Fields hold their start values below until
// the screen device sets a mode.
struct SScreen {
    int32_t width = 320;                    // pixels
    int32_t height = 200;                   // pixels, at most MAX_SCREEN_HEIGHT
    int32_t bitsPerPixel = 8;               // 8, 16 or 32
    uint8_t* rowTable[MAX_SCREEN_HEIGHT] = {};
    uint32_t* zRowTable[MAX_SCREEN_HEIGHT] = {};    // 0 = nothing drawn, larger = nearer
    SClipWindow clipWindow = {0, 0, 319, 199};
    int32_t windowWidth = 320;              // clip right - left + 1
    int32_t windowHeight = 200;             // clip bottom - top + 1
    SProjection projection = {};
    int32_t currentColor = 0;               // 8-bit colour index of the primitives
    uint16_t colorTable16[256] = {};        // pixel of each palette index at 16 bpp
    uint32_t colorTable32[256] = {};        // pixel of each palette index at 32 bpp
    uint8_t screenPalette[768] = {};        // art\vga.act: red, green, blue per entry
    uint8_t defaultPalette[768] = {};       // art\default.act when present
    uint8_t quickMap[QUICK_MAP_SIZE] = {};  // nearest palette index of (r/8)<<10|(g/8)<<5|b/8
    float paletteBrightness[256] = {};      // scratch of the quick-map builder
    SFogColor fogColor = {};
    int32_t textWrap = 1;                   // 1: drawString wraps at the window
    int32_t textOpaque = 1;                 // 1: drawString fills the glyph cells' background
    int32_t textColor = DEFAULT_TEXT_COLOR; // colour of coloured text
    SMappedState mappedState = {};
};
extern SScreen gScreen;

// Sets gScreen.currentColor for the life of the object and puts the previous colour back, so
// that a drawer can draw in a colour of its own without changing its caller's.
class CColorScope {
public:
    explicit CColorScope(int color) : mSaved(gScreen.currentColor) { gScreen.currentColor = color; }
    ~CColorScope() { gScreen.currentColor = mSaved; }
    CColorScope(const CColorScope&) = delete;
    CColorScope& operator=(const CColorScope&) = delete;

private:
    int32_t mSaved;
};

// Constant after start-up: [i] = 0xFFFFFFFF / i, [0] = 0xFFFFFFFF (fillReciprocalTable).
extern uint32_t gReciprocalTable[RECIPROCAL_COUNT];

// ---------------------------------------------------------------------------------------------
// Start-up and device glue
// ---------------------------------------------------------------------------------------------

// Opens the screen device, sets the resolution of gResolutionIndex at 8 bits per pixel, loads
// art\vga.act (fatal when missing) and the quick map fog\vga.map (built and written when
// missing), sends the palette, fills the reciprocal table and reads art\default.act if present.
void init2D();
// Releases the frame and Z buffers and the display (safe to call twice).
void freeScreen();
// Switches the display over to the hardware driver at 16 bits per pixel.
void forceAccelDepth();
// Leaves hardware drawing: sets the software mode at the current width, height and depth.
void resetVideoMode();

void loadVgaPalette(const char* name);      // art\<name>, 768 bytes; fatal when it does not open
void loadLightTable(const char* name);      // accepted, does nothing
void loadColorMap(const char* name);        // accepted, does nothing
void loadQuickMap(const char* name);        // fog\<name with extension .map>; built when missing
void loadDefaultPalette();                  // art\default.act into the default palette if present
// Builds the quick map from the screen palette (palette indices 10..229, entry 0 -> index 0).
void buildQuickMap();
void fillReciprocalTable();
void setFogColor(int r, int g, int b);

// ---------------------------------------------------------------------------------------------
// Redirection into a caller's buffer
// ---------------------------------------------------------------------------------------------

// Makes every drawer draw into buffer (stride 0 = width * bits / 8; negative = bottom-up). The
// clip window becomes the whole buffer; window size and projection stay. Must pair with
// unmapFrameBuffer; misuse is fatal.
void mapFrameBuffer(void* buffer, int width, int height, int bitsPerPixel, int stride);
void unmapFrameBuffer();

// ---------------------------------------------------------------------------------------------
// Window, pixels, lines and rectangles
// ---------------------------------------------------------------------------------------------

// Sets the clip window and the projection: hw = width / 2, hh = height / 2;
// xScale = (hw - 1) << 16, xCentre = (left + hw) << 16, yScale = (1 - hh) << 16,
// yCentre = (top + hh) << 16.
void setWindow(int left, int top, int right, int bottom);

void putPixel(int x, int y);                // current colour, no clipping
void putPixelZ(int x, int y, uint32_t z);   // drawn only when z > stored depth (unsigned)
void drawLine(int x1, int y1, int x2, int y2);            // both ends, no clipping
void drawLineZ(int x1, int y1, uint32_t z1, int x2, int y2, uint32_t z2);
void drawLineInWindow(int x1, int y1, int x2, int y2);    // clipped to the window
void hLine(int x1, int y, int x2);          // clipped
void vLine(int x, int y1, int y2);          // clipped
void drawRect(int x1, int y1, int x2, int y2);
void fillRect(int x1, int y1, int x2, int y2, int color);
void fillRectFramed(int x1, int y1, int x2, int y2, int fill, int frame);
// Camera-space point (16.16): plotted when inside the view pyramid.
void plotPoint3D(int32_t x, int32_t y, int32_t z);
void draw320x200SizeDot(int32_t x, int32_t y, int32_t z);

// ---------------------------------------------------------------------------------------------
// Small built-in font: 224 glyphs for codes 32..255, 11 rows, 1..12 columns
// ---------------------------------------------------------------------------------------------

int glyphWidth(int code);                   // w of the glyph (0 for codes below 32)
// Opaque glyph plus one column of 0 after each row; returns w + 1, or 0 when the glyph does
// not lie wholly inside the clip window (then nothing is drawn).
int drawGlyph(int code, int x, int y);
int drawGlyphColored(int code, int x, int y, int color);  // only the glyph's set pixels

void drawString(const char* text, int x, int y);
void drawStringColored(const char* text, int x, int y);   // in gScreen.textColor
void drawStringInColor(const char* text, int x, int y, int color); // one line, no wrapping
int textWidth(const char* text);            // sum of w + 1 over the codes >= 32

void drawStringAt(int x, int y, const char* text);
void drawStringRight(const char* text, int x, int y);     // x - textWidth + 2
void drawStringRightAt(int x, int y, const char* text);
void drawStringCentered(const char* text, int x, int y);  // x - (textWidth - 1) / 2
void drawStringCenteredAt(int x, int y, const char* text);
void drawStringCenteredIn(const char* text, int x1, int x2, int y); // (x1+x2-textWidth+2)/2
void drawStringCenteredInAt(int x1, int x2, int y, const char* text);

void drawStringColoredAt(int x, int y, const char* text);
void drawStringColoredRight(const char* text, int x, int y);
void drawStringColoredRightAt(int x, int y, const char* text);
void drawStringColoredCentered(const char* text, int x, int y);
void drawStringColoredCenteredAt(int x, int y, const char* text);
void drawStringColoredCenteredIn(const char* text, int x1, int x2, int y);
void drawStringColoredSpan(int x1, int x2, int y, const char* text);

// printf forms: the text is formatted into a 4096-byte buffer (at most 4095 characters).
void printAt(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printRight(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printCentered(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printCenteredIn(int x1, int x2, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void printColoredAt(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void printColoredRight(int x, int y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void printColoredCentered(int x, int y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void printColoredCenteredIn(int x1, int x2, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int printWidth(const char* format, ...) __attribute__((format(printf, 1, 2)));

int getTextWrap();
void setTextWrap(int flag);
void enableTextWrap();
void clearTextWrap();
// The small font's opaque flag (set at start): while it is clear, drawString and its forms draw
// only the glyphs' set pixels and leave the background as it is.
int getTextOpaque();
void setTextOpaque(int flag);
int getTextColor();
void setTextColor(int color);
void resetTextColor();

// Copies text to out (which must hold strlen(text) + 1 bytes) and breaks it greedily into
// lines no wider than width pixels by turning spaces into '\n'.
void wrapText(const char* text, int width, char* out);

// One-line text input at (x, y): returns 13 (Enter, text kept) or 27 (Escape, text emptied).
// buffer needs maxLength + 1 bytes. Returns 0 when the program quits while waiting.
int promptString(char* buffer, int maxLength, int x, int y, const char* prompt);
