// cursor.cpp - the animated mouse cursor.
#include "foundation/cursor.h"

#include <cstdio>

#include "foundation/frametime.h"
#include "foundation/winproc.h"
#include "raster/pipeline3d.h"

// Picks a bitmap from the mode and a 16.16 timer, draws it at the mouse position and advances the
// timer. press and click start an animation only from idle; draw alone moves it on and returns it
// to idle, so it should run once per game frame. initCursor loads the bitmaps that draw uses.
CMouse gMouse;

namespace {

constexpr int32_t FULL_FACTOR = 0xFFFF;
constexpr int32_t FLAME_FACTOR = 0x8000;
constexpr int32_t CLICK_FRAMES = 0x70000;    // 7 frames, 16.16
constexpr int32_t SKULL_FRAMES = 0xF0000;    // 15 frames
constexpr int SLOT_CLICK = 1;
constexpr int SLOT_FLAME = 8;
constexpr int SLOT_SKULL = 15;
constexpr int HOT_X = 13, HOT_Y = 12;

} // namespace

void CMouse::draw() {
    const int32_t frame = timer >> 16;
    // With timer 0x48000 the frame is 4: a click shows slot 5 and flame slot 12, a skull shows
    // slot 19.
    const int slot = mode == eCursorClick   ? SLOT_CLICK + frame
                     : mode == eCursorSkull ? SLOT_SKULL + frame
                                            : 0;
    const int32_t x = gMouseX - HOT_X, y = gMouseY - HOT_Y;
    if (slot >= 0 && slot < CURSOR_FRAME_COUNT) frames[slot].draw(x, y, FULL_FACTOR);
    if (mode == eCursorClick) {
        const int flame = SLOT_FLAME + frame;
        if (flame >= 0 && flame < CURSOR_FRAME_COUNT) {
            setAdditiveFlag(1);
            frames[flame].draw(x, y, FLAME_FACTOR);
            setAdditiveFlag(0);
        }
    }
    if (mode == eCursorIdle) return;
    // The 64-bit sum cannot overflow before the end test. A gFrameTime of 0x800 adds 0x10000, one
    // frame.
    const int64_t next = int64_t{timer} + int64_t{gFrameTime} * 32;
    const int32_t end = mode == eCursorSkull ? SKULL_FRAMES : CLICK_FRAMES;
    if (next >= end) {
        mode = eCursorIdle;
        timer = 0;
    } else {
        timer = static_cast<int32_t>(next);
    }
}

int CMouse::press(int32_t buttonMask) {
    if ((gMouseButtons & buttonMask) != 0 && mode == eCursorIdle) {
        mode = eCursorClick;
        timer = 0;
    }
    return 0;
}

int CMouse::click(int32_t buttonMask, int32_t skull) {
    if ((gMouseButtons & buttonMask) == 0) return 0;
    if (mode == eCursorIdle) {
        mode = skull ? eCursorSkull : eCursorClick;
        timer = 0;
    }
    // Clears the bits even when an animation was already running, so a second call does not report
    // the same press again.
    gMouseButtons &= ~buttonMask;
    return 1;
}

void CMouse::getPosition(int32_t* x, int32_t* y) const {
    *x = gMouseX;
    *y = gMouseY;
}

void initCursor(CMouse& cursor) {
    char name[32];
    for (int slot = 0; slot < CURSOR_FRAME_COUNT; ++slot) {
        // Picture names count from 1 within each group: slot 10 loads flame3, and slots past 21
        // repeat skull picture 7.
        if (slot < SLOT_FLAME)
            std::snprintf(name, sizeof name, "crsr%d", slot + 1);
        else if (slot < SLOT_SKULL)
            std::snprintf(name, sizeof name, "flame%d", slot - SLOT_FLAME + 1);
        else
            std::snprintf(name, sizeof name, "crsrskll%d", slot < 22 ? slot - SLOT_SKULL + 1 : 7);
        cursor.frames[slot].load(name, CURSOR_WIDTH, CURSOR_HEIGHT);
    }
}

void releaseCursor(CMouse&) {}
