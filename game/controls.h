// controls.h - SPlayerControls, the control record of one player: filled from the local input
// each frame, carried by the network game and read by the player's hero (44 bytes); and what
// the controls pass keeps between passes. The reading itself is CGame's (game/controls.cpp);
// the input codes are those of game/customkeys.h.
#pragma once

#include <cstdint>

// The buttons are flags (non-zero pressed); the axes run from -1.0 to 1.0.
struct SPlayerControls {
    int32_t forward = 0;
    int32_t back = 0;
    int32_t run = 0;
    int32_t fire = 0;
    int32_t useItem = 0;
    int32_t light = 0;
    int32_t draw = 0;
    int32_t jump = 0;
    float strafe = 0.0f;
    float turn = 0.0f;
    float pitch = 0.0f;
};
static_assert(sizeof(SPlayerControls) == 44, "the control record is 44 bytes");

// The key-down table as the last controls pass left it (600 codes), the set's camera of that
// pass, and the mouse buttons it saw.
extern uint8_t gPrevKeys[600];
extern int32_t gControlCamera;
extern int32_t gPrevMouseButtons;
