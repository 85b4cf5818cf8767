// edcontrols.h - the toolkit's small immediate-mode controls: bevelled boxes, arrow glyphs and
// dotted focus frames, the scroll bar, the push button and the check box.
//
// A control has no window of its own: its owner places it, calls its track operation once per
// pass to feed it the mouse (gMouseX, gMouseY and the left-button bit of gMouseButtons) and its
// draw operation to paint it, in the toolkit's colours (gEdColours). At most one control at a
// time holds the mouse capture: the one in which the left button went down keeps receiving the
// mouse until the button is released, and no other control reacts meanwhile. An owner must track
// a visible control every pass, or a held capture is never released; a destroyed control gives
// the capture up. A press counts for a control only in the frame in which the controls first see
// the button down: a press that began outside every control does not become a press of the
// control the pointer is then moved over. Pixels that would fall off the screen or outside the
// clip window are skipped.
// Texts are measured in gEdFont (fatal when it is null). Main thread only.
#pragma once

#include <cstdint>

constexpr int EDCONTROL_TEXT_SIZE = 200;            // label bytes (199 characters)
constexpr uint32_t EDCONTROL_FIRST_REPEAT = 294912; // clock ticks (0.25 s)
constexpr uint32_t EDCONTROL_REPEAT = 39321;        // clock ticks (1/30 s)

// The controls' shared state.
struct SEdControlState {
    const void* capture;    // the control holding the mouse capture, or null
    int32_t pressedPart;    // of the scroll bar holding it: 0 thumb, 1 first arrow,
                            // 2 second arrow, 3 track before the thumb, 4 track after it
    int32_t pressX, pressY; // mouse position when the scroll bar was pressed
    int32_t positionAtPress, thumbStartAtPress;
    int32_t repeatCountdown; // clock ticks until the next auto-repeat
    uint32_t lastTime;       // clock ticks of the last auto-repeat pass
    // The press of the left button: the frame (plat::frameCount) in which a control first saw
    // it down and the last frame in which one saw it down (pressSeen 0: up when last seen).
    int32_t pressSeen;
    uint32_t pressFrame, lastDownFrame;
};
extern SEdControlState gEdControlState;

// No control holds the mouse capture any more.
void releaseMouseCapture();

// Layout (integer arithmetic in gEdFont's metrics).
int buttonWidth(const char* text);  // text width (null: "") + screen width / 40
int buttonHeight(const char* text); // text height (null: tallest glyph) + screen height / 80
int scrollBarWidth();               // screen width / 48
int scrollBarArrowLength();         // scrollBarWidth * height / width * 4 / 3; the height of
                                    // horizontal scroll bars

// A box over x1 .. x2 - 1, y1 .. y2 - 1: light top and left edges, dark bottom and right ones
// (swapped when sunken), the inside in the bevel face colour.
void drawBevelBox(int x1, int y1, int x2, int y2, int sunken);
// A filled triangle in the arrow colour inside the box, shifted right and down by offset;
// direction 0 up, 1 down, 2 left, anything else right.
void drawArrowGlyph(int x1, int y1, int x2, int y2, int offset, int direction);
// Every pixel of the perimeter whose running count (from 1) mod 2 x dash is below dash, in
// the screen's current colour; corners in any order.
void drawDottedRect(int x1, int y1, int x2, int y2, int dash);

class CEdScrollBar {
public:
    CEdScrollBar();
    ~CEdScrollBar();
    CEdScrollBar(const CEdScrollBar&) = delete;
    CEdScrollBar& operator=(const CEdScrollBar&) = delete;

    // The bar over (left, top)-(right, bottom), both inclusive; horizontal when it is wider
    // than high. Fatal "CEdScrollBar::setPosition - invalid dimensions." for a bar 3 pixels or
    // less across either way, or with a track of 3 pixels or less.
    void setPosition(int left, int top, int right, int bottom);
    // Thumb start and end from position, total and visible (fatal "CEdScrollBar::computeThumb
    // - invalid dimensions" for an empty track).
    void computeThumb();
    void draw();
    // Feeds the bar the mouse: arrows step, the track pages, the thumb drags; the owner reads
    // position afterwards.
    void track();
    void clampPosition();            // 0 .. total - visible
    int clampIndex(int index);       // 0 .. total - 1
    void scrollToIndex(int index);   // scrolls the least that shows the index
    int clampIndexToView(int index); // into position .. position + visible - 1
    // clampIndex, scrollToIndex, track, clampIndexToView: a list's current line stays visible
    // while the user scrolls.
    int trackIndex(int index);
    void releaseCapture();
    bool holdsCapture() const;

    int32_t position = 0; // first item shown
    int32_t total = 1;    // items in all
    int32_t visible = 1;  // items shown at once
    int32_t step = 1;     // items per arrow press
    int32_t horizontal = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int32_t trackStart = 0, trackEnd = 0;             // along the bar's long axis
    int32_t thumbStart = 0, thumbEnd = 0;

private:
    int thickness() const;
    int along(int x, int y) const { return horizontal ? x : y; }
    void act(int part);
};

class CEdButton {
public:
    CEdButton();
    ~CEdButton();
    CEdButton(const CEdButton&) = delete;
    CEdButton& operator=(const CEdButton&) = delete;

    // The rectangle (right and bottom inclusive) and the label (cut to 199 characters).
    void setRect(int left, int top, int right, int bottom, const char* text);
    // At (x, y), as large as buttonWidth and buttonHeight of the label.
    void place(int x, int y, const char* text);
    // Bevelled, sunken while pressed, the label centred, the hot key underlined; with focused a
    // dotted focus frame.
    void draw(int focused);
    // 1 when the button was clicked: pressed and released inside.
    int track();
    void releaseCapture();
    bool holdsCapture() const;

    int32_t disabled = 0;                             // a disabled button ignores the mouse
    char hotKey = 0;                                  // 0: none
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int32_t pressed = 0;
    char text[EDCONTROL_TEXT_SIZE] = {};
};

class CEdCheck {
public:
    CEdCheck();
    ~CEdCheck();
    CEdCheck(const CEdCheck&) = delete;
    CEdCheck& operator=(const CEdCheck&) = delete;

    // At (x, y) with the label (null: ""); the box is as high as 7/8 of the label.
    void set(int x, int y, const char* label);
    // The label in textColour and the box, crossed when the value is 1.
    void draw();
    // 1 when clicked; a click steps the value: 0, 1 (three-state: 0, 1, 2).
    int track();
    void releaseCapture();
    bool holdsCapture() const;

    int32_t threeState = 0;
    int32_t value = 0;
    int32_t disabled = 0;
    int32_t textColour = 0;
    int32_t x = 0, y = 0, right = 0, bottom = 0; // right and bottom inclusive
    int32_t pressed = 0;
    char label[EDCONTROL_TEXT_SIZE] = {};
};
