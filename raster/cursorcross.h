// cursorcross.h - the editors' mouse cursor: a small cross drawn at the mouse position.
#pragma once

// Draws the current colour at (x, y) only when it lies strictly inside the clip window
// (left < x < right and top < y < bottom).
void putPixelInWindow(int x, int y);

// The empty operation the editors call before drawCursorCross at the end of each frame.
void noOpHook();

// Draws an 11 x 11 cross in colour index 1 centred on the mouse position, each pixel only when
// strictly inside the clip window; advances the cursor's pulse (0..255, in steps of 8).
void drawCursorCross();

// The pulse value of the cursor (0..255) after the last drawCursorCross.
int cursorPulse();
