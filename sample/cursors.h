// cursors.h - the 22 mouse-cursor frames of the sample folder, 54 x 55 pixels each, drawn
// procedurally: "crsr1" (the pointer at rest) and "crsr2".."crsr8" (a click), "flame1".."flame7"
// (the click's flame, added onto the screen), "crsrskll1".."crsrskll7" (the skull animation).
//
// The cursor is drawn with its hot spot, the pointer's tip, at (13, 12) of the frame. Frames
// with dark outlines carry an .opa (black must stay opaque, edges are soft); the flames are
// added onto the screen, so their black is simply nothing and they need none. Each animation
// shares one palette over its frames.
#pragma once

#include "sample/samplefiles.h"

constexpr int CURSOR_WIDTH = 54;
constexpr int CURSOR_HEIGHT = 55;
constexpr int CURSOR_HOT_X = 13;
constexpr int CURSOR_HOT_Y = 12;

void addCursors(SampleFiles& files);
