// controls.h - SPlayerControls, the control record of one player: filled from the local input
// each frame, carried by the network game and read by the player's hero. 44 bytes.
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
