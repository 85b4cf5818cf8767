// edcontrols.cpp - bevelled boxes, arrow glyphs, dotted frames, the scroll bar, the push button
// and the check box of the editor toolkit, with their one mouse capture.
#include "ui/edcontrols.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "platform/platform.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"

// Draws bevelled editor controls and turns mouse state into scroll positions, button clicks and
// check values. The controls share one capture record: a fresh press inside a control stores its
// address as the owner, and the others take no press until the owner lets go. Buttons and check
// boxes go through trackPress and report on release, while the scroll bar acts on the press itself
// and then repeats or drags. A control needs its rectangle set before it is tracked or drawn,
// since hit tests and drawing both work from the stored edges.
SEdControlState gEdControlState = {};

namespace {

// Stored in pressedPart when a press lands on the bar. draw() uses -1 for no part, so these values
// must stay non-negative.
enum EScrollPart {
    ePartThumb,
    ePartFirstArrow,
    ePartSecondArrow,
    ePartTrackBefore,
    ePartTrackAfter
};

bool leftButtonDown() { return (gMouseButtons & 1) != 0; }

// True when the left button is down and the press is new: first seen down in this frame (a
// press seen again after a frame without any control tracking counts as new).
bool freshPress() {
    SEdControlState& s = gEdControlState;
    if (!leftButtonDown()) {
        s.pressSeen = 0;
        return false;
    }
    // The frame is compared rather than a flag cleared, so several controls asking in the same
    // frame all get the same answer. A button held from frame 10 into frame 11 keeps pressFrame at
    // 10, and frame 11 returns false.
    const uint32_t frame = plat::frameCount();
    if (!s.pressSeen || (frame != s.lastDownFrame && frame != s.lastDownFrame + 1)) {
        s.pressSeen = 1;
        s.pressFrame = frame;
    }
    s.lastDownFrame = frame;
    return s.pressFrame == frame;
}

// Compares the owner first, so that destroying or releasing one control cannot end a press that
// belongs to another. The destructors call it because the capture is a bare address that must not
// outlive its control.
void releaseIfHeld(const void* control) {
    if (gEdControlState.capture == control) gEdControlState.capture = nullptr;
}

// The button and check-box rule: while the control holds the capture it shows pressed while
// the pointer is inside, and the release reports a click when it happens inside; a press inside
// while nobody holds the capture takes it.
int trackPress(const void* control, bool inside, int32_t& pressed) {
    // pressed follows the pointer in and out while the button is held, so sliding off before
    // letting go cancels the click. The capture ends on release wherever the pointer is.
    if (gEdControlState.capture == control) {
        pressed = inside ? 1 : 0;
        if (!leftButtonDown()) {
            gEdControlState.capture = nullptr;
            pressed = 0;
            return inside ? 1 : 0;
        }
        return 0;
    }
    // freshPress() is tested before inside on purpose: a press that starts elsewhere is still
    // recorded, so dragging the held pointer onto this control later does not press it.
    if (!gEdControlState.capture && freshPress() && inside) {
        gEdControlState.capture = control;
        pressed = 1;
    }
    return 0;
}

} // namespace

// Drops the capture whoever owns it, unlike the controls' own releaseCapture(), which checks the
// owner.
void releaseMouseCapture() { gEdControlState.capture = nullptr; }

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

int buttonWidth(const char* text) {
    return edtools::font().getTextWidth(text ? text : "") + gScreen.width / 40;
}

// Null text gives the height for the font's maxHeight; otherwise the text is measured. The margin
// follows the screen height, for example 6 pixels at 480.
int buttonHeight(const char* text) {
    CBitFont& font = edtools::font();
    const int textHeight = text ? font.getTextHeight(text) : font.maxHeight;
    return textHeight + gScreen.height / 80;
}

int scrollBarWidth() { return gScreen.width / 48; }

// Corrects the bar width for the screen's shape relative to 4:3. The integer divisions run left to
// right, so each step rounds down: at 640 x 480 the width is 13, 13 * 480 / 640 is 9, and 9 * 4 /
// 3 gives 12.
int scrollBarArrowLength() { return scrollBarWidth() * gScreen.height / gScreen.width * 4 / 3; }

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void drawBevelBox(int x1, int y1, int x2, int y2, int sunken) {
    // x2 and y2 are exclusive here. A sunken box merely swaps the two edge colours.
    const int lit = sunken ? gEdColours.bevelDark : gEdColours.bevelLight;
    const int dark = sunken ? gEdColours.bevelLight : gEdColours.bevelDark;
    edtools::hLineInColour(x1, x2 - 1, y1, lit);
    edtools::vLineInColour(x1, y1, y2 - 1, lit);
    // Drawn after the lit edges, so the top-right and bottom-left corners, which both pairs cover,
    // end in the second colour.
    edtools::hLineInColour(x1, x2 - 1, y2 - 1, dark);
    edtools::vLineInColour(x2 - 1, y1, y2 - 1, dark);
    // The face needs at least one pixel between the edges, so boxes under 3 pixels in either
    // direction get edges alone.
    if (x1 + 1 <= x2 - 2 && y1 + 1 <= y2 - 2)
        fillRect(x1 + 1, y1 + 1, x2 - 2, y2 - 2, gEdColours.bevelFace);
}

// The glyph takes a third of the box, and offset moves it on both axes to follow a pressed box.
// For a box from 0 to 12 pointing up, th is 4 and cx is 5, so rows 5 to 8 are 1, 3, 5 and 7 pixels
// wide.
void drawArrowGlyph(int x1, int y1, int x2, int y2, int offset, int direction) {
    const int cx = offset + (x1 + x2 - 1) / 2;
    const int cy = offset + (y1 + y2 - 1) / 2;
    const int tw = (x2 - x1) / 3;
    const int th = (y2 - y1) / 3;
    const int colour = gEdColours.arrow;
    switch (direction) {
    case 0: // up: rows growing downwards
        for (int k = 0; k < th; ++k)
            edtools::hLineInColour(cx - k, cx + k, offset + y1 + th + 1 + k, colour);
        break;
    case 1: // down: rows growing upwards
        for (int k = 0; k < th; ++k)
            edtools::hLineInColour(cx - k, cx + k, offset + y2 - th - 2 - k, colour);
        break;
    case 2: // left: columns growing rightwards
        for (int k = 0; k < tw; ++k)
            edtools::vLineInColour(offset + x1 + tw + 1 + k, cy - k, cy + k, colour);
        break;
    default: // right: columns growing leftwards
        for (int k = 0; k < tw; ++k)
            edtools::vLineInColour(offset + x2 - tw - 2 - k, cy - k, cy + k, colour);
        break;
    }
}

void drawDottedRect(int x1, int y1, int x2, int y2, int dash) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (dash <= 0) return;
    int counter = 1;
    auto plot = [&](int x, int y) {
        // The counter starts at 1, so the pattern begins one pixel into its first run: a dash of 1
        // skips the first pixel and draws the second, and a dash of 2 draws one, skips two, then
        // draws two.
        if (counter % (2 * dash) < dash) edtools::plotPixel(x, y, gScreen.currentColor, false);
        ++counter;
    };
    // Each side stops short of its far corner, which the next side draws. On a proper rectangle
    // every corner is counted once and the pattern runs on unbroken around it.
    for (int x = x1; x < x2; ++x) plot(x, y1);
    for (int y = y1; y < y2; ++y) plot(x2, y);
    for (int x = x2; x > x1; --x) plot(x, y2);
    for (int y = y2; y > y1; --y) plot(x1, y);
}

// ---------------------------------------------------------------------------------------------
// Scroll bar
// ---------------------------------------------------------------------------------------------

CEdScrollBar::CEdScrollBar() = default;

CEdScrollBar::~CEdScrollBar() { releaseIfHeld(this); }

// right and bottom are stored exclusive, so the 1 taken off gives the same extent that
// setPosition() measured.
int CEdScrollBar::thickness() const { return horizontal ? bottom - 1 - top : right - 1 - left; }

// Takes inclusive corners and stores right and bottom exclusive. The longer side sets the
// direction, and a square counts as vertical. Each arrow box is as long as the bar is thick: for
// (0, 0) to (100, 12) the track runs from 12 to 89 and the second arrow from 89 to 101.
void CEdScrollBar::setPosition(int newLeft, int newTop, int newRight, int newBottom) {
    left = newLeft;
    top = newTop;
    right = newRight + 1;
    bottom = newBottom + 1;
    const int width = newRight - newLeft;
    const int height = newBottom - newTop;
    horizontal = width > height ? 1 : 0;
    if (horizontal) {
        trackStart = newLeft + height;
        trackEnd = newRight - height + 1;
    } else {
        trackStart = newTop + width;
        trackEnd = newBottom - width + 1;
    }
    if (width <= 3 || height <= 3 || trackEnd - trackStart <= 3)
        GTFO("CEdScrollBar::setPosition - invalid dimensions.");
}

void CEdScrollBar::computeThumb() {
    // With everything in view the thumb fills the track. Returning here also keeps total - visible
    // above zero for the division below.
    if (visible >= total || total <= 0) {
        thumbStart = trackStart;
        thumbEnd = trackEnd;
        return;
    }
    const int length = trackEnd - trackStart;
    if (length <= 0) GTFO("CEdScrollBar::computeThumb - invalid dimensions");
    int thumb = int(int64_t(visible) * length / total);
    // The thumb is never shorter than the bar is thick, so a long list still leaves something to
    // grab. With a track from 12 to 89, thickness 12, total 100 and visible 20, the thumb is 15;
    // position 40 then puts it at 43 to 58.
    thumb = std::min(std::max(thumb, thickness()), length);
    thumbStart = trackStart + int(int64_t(length - thumb) * position / (total - visible));
    thumbStart = std::max(thumbStart, trackStart);
    thumbEnd = thumbStart + thumb;
    // draw() calls this without clamping position first, so a position past the end is pulled back
    // here and the thumb stays on the track.
    if (thumbEnd > trackEnd) {
        thumbEnd = trackEnd;
        thumbStart = thumbEnd - thumb;
    }
    thumbStart = std::max(thumbStart, trackStart);
}

void CEdScrollBar::draw() {
    computeThumb();
    fillRectFramed(left + 1, top + 1, right - 2, bottom - 2, gEdColours.scrollTrackFill,
                   gEdColours.scrollTrackFrame);
    const bool held = holdsCapture();
    // pressedPart keeps its old value after a release, so it counts only while this bar holds the
    // capture.
    const int part = held ? gEdControlState.pressedPart : -1;
    const int firstDirection = horizontal ? 2 : 0;
    const int secondDirection = horizontal ? 3 : 1;
    if (horizontal) {
        drawBevelBox(thumbStart, top, thumbEnd, bottom, part == ePartThumb);
        drawBevelBox(left, top, trackStart, bottom, part == ePartFirstArrow);
        drawBevelBox(trackEnd, top, right, bottom, part == ePartSecondArrow);
        drawArrowGlyph(left, top, trackStart, bottom, part == ePartFirstArrow, firstDirection);
        drawArrowGlyph(trackEnd, top, right, bottom, part == ePartSecondArrow, secondDirection);
    } else {
        drawBevelBox(left, thumbStart, right, thumbEnd, part == ePartThumb);
        drawBevelBox(left, top, right, trackStart, part == ePartFirstArrow);
        drawBevelBox(left, trackEnd, right, bottom, part == ePartSecondArrow);
        drawArrowGlyph(left, top, right, trackStart, part == ePartFirstArrow, firstDirection);
        drawArrowGlyph(left, trackEnd, right, bottom, part == ePartSecondArrow, secondDirection);
    }
}

// The lower bound is applied last, so a list shorter than the view gives 0: total 5 and visible 8
// make -3, which becomes 0.
void CEdScrollBar::clampPosition() { position = std::max(std::min(position, total - visible), 0); }

// An empty list gives index 0, not -1.
int CEdScrollBar::clampIndex(int index) { return std::max(std::min(index, total - 1), 0); }

// Scrolls as little as possible. With 10 rows visible from position 0, index 12 moves position to
// 3, which makes it the last visible row.
void CEdScrollBar::scrollToIndex(int index) {
    if (index - visible >= position) position = index - visible + 1;
    if (index < position) position = index;
    clampPosition();
}

// The reverse of scrollToIndex(): the view stays and the index moves to its nearest edge.
int CEdScrollBar::clampIndexToView(int index) {
    clampPosition();
    if (index >= position + visible) index = position + visible - 1;
    if (index < position) index = position;
    return index;
}

// The order matters: the view first follows the index, then the mouse may scroll it, and last the
// index is drawn into the new view. With 10 rows from position 3 and index 12, a page back gives
// position 0 and index 9.
int CEdScrollBar::trackIndex(int index) {
    index = clampIndex(index);
    scrollToIndex(index);
    track();
    return clampIndexToView(index);
}

void CEdScrollBar::releaseCapture() { releaseIfHeld(this); }

bool CEdScrollBar::holdsCapture() const { return gEdControlState.capture == this; }

// One step of the pressed arrow or track part.
void CEdScrollBar::act(int part) {
    SEdControlState& s = gEdControlState;
    const int mouse = along(gMouseX, gMouseY);
    switch (part) {
    case ePartTrackBefore:
        // Paging stops once the thumb reaches the pointer. Clearing the button bit makes
        // freshPress() fail for the rest of this call; lastDownFrame stands still during a
        // capture, so the held button could otherwise count as a new press and grab the thumb.
        if (mouse >= thumbStart) {
            s.capture = nullptr;
            gMouseButtons &= ~1;
        } else {
            position -= visible;
        }
        break;
    case ePartFirstArrow:
        position -= step;
        break;
    case ePartTrackAfter:
        if (thumbEnd >= mouse) {
            s.capture = nullptr;
            gMouseButtons &= ~1;
        } else {
            position += visible;
        }
        break;
    case ePartSecondArrow:
        position += step;
        break;
    default:
        break;
    }
}

void CEdScrollBar::track() {
    SEdControlState& s = gEdControlState;
    // The second pass runs after a new press. It clamps the position that the press changed,
    // recomputes the thumb and then leaves, because the capture is now held.
    for (int pass = 0; pass < 2; ++pass) {
        clampPosition();
        computeThumb();
        if (holdsCapture() && leftButtonDown()) {
            if (s.pressedPart != ePartThumb) {
                const uint32_t now = readClock();
                // The unsigned subtraction survives a wrap of the clock, and a negative difference
                // counts as no time.
                const int32_t elapsed = std::max(int32_t(now - s.lastTime), int32_t(0));
                s.lastTime = now;
                s.repeatCountdown -= elapsed;
                if (s.repeatCountdown <= 0) {
                    // The countdown restarts from the full interval instead of carrying the
                    // overshoot, so a slow frame yields one step rather than a burst.
                    s.repeatCountdown = int32_t(EDCONTROL_REPEAT);
                    act(s.pressedPart);
                }
                // Holds the pointer at the press point while an arrow or track part repeats.
                setMousePos(s.pressX, s.pressY);
            } else {
                const int length = thumbEnd - thumbStart;
                const int pressAlong = along(s.pressX, s.pressY);
                // Measured from the state saved at the press, not from the last frame, so rounding
                // does not build up during a drag.
                int start = s.thumbStartAtPress + (along(gMouseX, gMouseY) - pressAlong);
                start = std::max(std::min(start, trackEnd - length), trackStart);
                // The pointer is moved by the same clamped distance as the thumb and kept on its
                // press line, so the two stay together at the ends of the track.
                const int moved = start - s.thumbStartAtPress;
                if (horizontal)
                    setMousePos(s.pressX + moved, s.pressY);
                else
                    setMousePos(s.pressX, s.pressY + moved);
                if (visible >= total || total <= 0) {
                    position = 0;
                } else if (start == s.thumbStartAtPress) {
                    // Converting pixels back would lose precision when many positions share a
                    // pixel. With room 65, total 1000 and visible 20, position 500 lies 33 pixels
                    // in, and 33 converts back to 497, so an unmoved thumb restores the saved
                    // value.
                    position = s.positionAtPress;
                } else if (start + length < trackEnd) {
                    const int room = trackEnd - trackStart - length;
                    position =
                        room > 0 ? int(int64_t(start - trackStart) * (total - visible) / room) : 0;
                } else {
                    // A thumb touching the track's end selects the last position directly, free of
                    // rounding.
                    position = total - visible;
                }
                if (start == trackStart) position = 0;
            }
            clampPosition();
            computeThumb();
        }
        if (holdsCapture() && !leftButtonDown()) s.capture = nullptr;
        if (s.capture || !freshPress() || gMouseX < left || gMouseX >= right || gMouseY < top ||
            gMouseY >= bottom)
            return;
        // A press on the bar: take the capture, act once, and track once more.
        s.capture = this;
        // Saved before position changes below, because dragging works from these values.
        s.pressX = gMouseX;
        s.pressY = gMouseY;
        s.positionAtPress = position;
        s.thumbStartAtPress = thumbStart;
        const int mouse = along(gMouseX, gMouseY);
        // The tests run along the bar from start to end, so each one relies on those before it
        // having failed. The position may leave its range here; the next pass clamps it.
        if (mouse < trackStart) {
            s.pressedPart = ePartFirstArrow;
            position -= step;
        } else if (mouse >= trackEnd) {
            s.pressedPart = ePartSecondArrow;
            position += step;
        } else if (mouse < thumbStart) {
            s.pressedPart = ePartTrackBefore;
            position -= visible;
        } else if (mouse < thumbEnd) {
            s.pressedPart = ePartThumb;
        } else {
            s.pressedPart = ePartTrackAfter;
            position += visible;
        }
        // The wait before the first repeat has its own length; track() uses EDCONTROL_REPEAT after
        // that.
        s.repeatCountdown = int32_t(EDCONTROL_FIRST_REPEAT);
        s.lastTime = readClock();
    }
}

// ---------------------------------------------------------------------------------------------
// Button
// ---------------------------------------------------------------------------------------------

CEdButton::CEdButton() = default;

CEdButton::~CEdButton() { releaseIfHeld(this); }

void CEdButton::setRect(int newLeft, int newTop, int newRight, int newBottom, const char* label) {
    copyString(text, sizeof text, label);
    left = newLeft;
    top = newTop;
    right = newRight + 1;
    bottom = newBottom + 1;
}

// The 1 is taken off because setRect() expects inclusive corners, so the button comes out exactly
// buttonWidth() by buttonHeight() pixels.
void CEdButton::place(int x, int y, const char* label) {
    setRect(x, y, x + buttonWidth(label) - 1, y + buttonHeight(label) - 1, label);
}

void CEdButton::draw(int focused) {
    CBitFont& font = edtools::font();
    drawBevelBox(left, top, right, bottom, pressed);
    // pressed is 0 or 1 and doubles as a one-pixel shift, so the label moves with the sunken box.
    const int textX = (left + right - font.getTextWidth(text)) / 2 + pressed;
    const int textY =
        (top + bottom - font.getTextHeight(text) - font.getCharYOffset('A')) / 2 + pressed;
    edtools::drawText(text, textX, textY, gEdColours.buttonText);
    if (focused) {
        const CColorScope focusFrame(gEdColours.buttonText);
        drawDottedRect(left + 3, top + 3, right - 4, bottom - 3, 1);
    }
    if (!hotKey) return;
    const unsigned char key = upperAscii(static_cast<unsigned char>(hotKey));
    int at = -1;
    // Finds the first letter matching the hot key, ignoring case. A label without it gets no
    // underline.
    for (int i = 0; text[i]; ++i) {
        if (upperAscii(static_cast<unsigned char>(text[i])) == key) {
            at = i;
            break;
        }
    }
    if (at < 0) return;
    int x = textX;
    // The underline starts after the measured text before the letter plus one character gap. A
    // match on the first letter needs neither.
    if (static_cast<unsigned char>(text[0]) != key) {
        char before[EDCONTROL_TEXT_SIZE];
        copyStringN(before, sizeof before, text, size_t(at));
        x = textX + font.getTextWidth(before) + font.charSpacing;
    }
    const int width = font.getCharWidth(static_cast<unsigned char>(text[at]));
    if (width > 0)
        edtools::hLineInColour(x, x + width - 1, textY + font.getCharBottom('A') + 1,
                               gEdColours.buttonText);
}

int CEdButton::track() {
    // A disabled button counts as never inside. It takes no press, and if disabled while held it
    // still gives up the capture on release without a click.
    const bool inside =
        !disabled && gMouseX >= left && gMouseX < right && gMouseY >= top && gMouseY < bottom;
    return trackPress(this, inside, pressed);
}

void CEdButton::releaseCapture() { releaseIfHeld(this); }

bool CEdButton::holdsCapture() const { return gEdControlState.capture == this; }

// ---------------------------------------------------------------------------------------------
// Check box
// ---------------------------------------------------------------------------------------------

namespace {

// The box of a check box: height, width and the gap before the label.
struct SCheckBox {
    int height, width, gap;
};

SCheckBox checkBox(const CEdCheck& check) {
    SCheckBox box;
    box.height = (check.bottom - check.y) * 7 / 8;
    // Widens the box by the screen's shape relative to 4:3, multiplying before dividing to keep
    // precision. A height of 14 gives a width of 14 at 640 x 480 and 18 at 1280 x 720.
    box.width = box.height * gScreen.width * 3 / 4 / gScreen.height;
    box.gap = box.width / 2;
    return box;
}

} // namespace

CEdCheck::CEdCheck() = default;

CEdCheck::~CEdCheck() { releaseIfHeld(this); }

void CEdCheck::set(int newX, int newY, const char* newLabel) {
    CBitFont& font = edtools::font();
    copyString(label, sizeof label, newLabel);
    x = newX;
    y = newY;
    // Must be set before checkBox() is called, which derives the box size from y and bottom.
    bottom = y + font.getTextHeight(label);
    const SCheckBox box = checkBox(*this);
    right = x + box.width + box.gap + font.getTextWidth(label);
}

void CEdCheck::draw() {
    CBitFont& font = edtools::font();
    const SCheckBox box = checkBox(*this);
    edtools::drawText(label, x + box.width + box.gap, (y + bottom - font.getTextHeight(label)) / 2,
                      textColour);
    const int t = (y + bottom - box.height) / 2;
    drawBevelBox(x, t, x + box.width, t + box.height, pressed);
    // The cross stands for value 1 alone; 0 and 2 show the bare box.
    if (value != 1) return;
    const CColorScope cross(0);
    const int x1 = x + 1 + pressed, x2 = x + box.width - 2 + pressed;
    const int y1 = t + 1 + pressed, y2 = t + box.height - 2 + pressed;
    drawLineInWindow(x1, y1, x2, y2);
    drawLineInWindow(x2, y1, x1, y2);
}

int CEdCheck::track() {
    // The right and bottom edges are inclusive here, unlike those of the button and scroll bar.
    // The label is part of the target, since right lies past its text.
    const bool inside =
        !disabled && gMouseX >= x && gMouseX <= right && gMouseY >= y && gMouseY <= bottom;
    if (!trackPress(this, inside, pressed)) return 0;
    // Three-state boxes go 0, 1, 2 and back to 0; otherwise any nonzero value becomes 0 and zero
    // becomes 1.
    value = threeState ? (value + 1) % 3 : !value;
    return 1;
}

void CEdCheck::releaseCapture() { releaseIfHeld(this); }

bool CEdCheck::holdsCapture() const { return gEdControlState.capture == this; }
