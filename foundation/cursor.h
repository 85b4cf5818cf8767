// cursor.h - the animated mouse cursor: 30 alpha bitmaps of 54 x 55 pixels drawn at the mouse
// position, idle, or playing a click animation (with an additive flame) or a skull animation.
//
// Frames (art folder): slots 0-7 "crsr1".."crsr8", 8-14 "flame1".."flame7", 15-21
// "crsrskll1".."crsrskll7", 22-29 all "crsrskll7". The animation runs at 32 frames per second
// of the game's frame time (foundation/frametime.h). Main thread only.
#pragma once

#include <cstdint>

#include "raster/alphabitmap.h"

constexpr int CURSOR_FRAME_COUNT = 30;
constexpr int CURSOR_WIDTH = 54;
constexpr int CURSOR_HEIGHT = 55;

enum ECursorMode { eCursorIdle = 0, eCursorClick = 1, eCursorSkull = 2 };

class CMouse {
public:
    CAlphaBitmap frames[CURSOR_FRAME_COUNT];
    int32_t timer = 0;            // animation time in frames, 16.16
    int32_t mode = eCursorIdle;   // ECursorMode

    // Draws the current frame at (mouse x - 13, mouse y - 12) with the full factor: slot 0
    // idle, 1 + frame in the click mode (with the flame 8 + frame added on top at half
    // factor), 15 + frame in the skull mode. A running animation then advances by the frame
    // time x 32 and returns to idle after 7 frames (click) or 15 frames (skull).
    void draw();
    // Starts the click animation when a button of the mask is held and the cursor is idle.
    // Returns 0.
    int press(int32_t buttonMask);
    // When a button of the mask is held: starts the skull (skull != 0) or click animation
    // unless one is running, clears those button bits and returns 1; otherwise returns 0.
    int click(int32_t buttonMask, int32_t skull);
    void getPosition(int32_t* x, int32_t* y) const;
};

extern CMouse gMouse;

// Loads the 30 frames (a missing picture is fatal, as for any alpha bitmap).
void initCursor(CMouse& cursor);
// The cursor's release at shutdown: there is nothing to do (the frames are freed with the
// object).
void releaseCursor(CMouse& cursor);
