// freeviewer.cpp - the free-fly viewer's key handling.
#include "skeletal/freeviewer.h"

#include <cmath>

#include "foundation/input.h"
#include "game/game.h"

namespace {
// Steers a free camera from the keys held during one frame. update scales the frame time by the
// modifier keys, derives the turn, move and lens steps from it, and applies them to the public
// fields that owners read.
constexpr float PI_VALUE = 3.1415926535f;
constexpr float HALF_PI = 1.57079632675f;

enum : int {
    eKeyMinus = 12,
    eKeyEquals = 13,
    eKeyQ = 16,
    eKeyA = 30,
    eKeyLeftShift = 42,
    eKeyAlt = 56,
    eKeyF5 = 63,
    eKeyF8 = 66,
    eKeyPad7 = 71,
    eKeyPad8 = 72,
    eKeyPad9 = 73,
    eKeyPad4 = 75,
    eKeyPad5 = 76,
    eKeyPad6 = 77,
    eKeyPad1 = 79,
    eKeyPad2 = 80,
    eKeyPad3 = 81,
};
} // namespace

CFreeViewer::CFreeViewer()
    : x(0.0f), y(0.0f), z(0.0f), pitch(0.0f), heading(0.0f), roll(0.0f), viewAngle(28.0f) {}

void CFreeViewer::update() {
    const float dt = gGame->getFrameTime();
    float k = dt;
    // Alt is tested first, so it wins when both modifiers are held.
    if (gKeyboard->isDown(eKeyAlt)) {
        k = dt * 0.05f;
    } else if (gKeyboard->isDown(eKeyLeftShift)) {
        k = dt * 10.0f;
    }
    // In a frame of 0.02 s without modifiers, turn is about 0.063 radians, move 0.16 units and
    // step 0.6.
    const float turn = k * PI_VALUE;
    const float move = k * 8.0f;
    const float step = k * 30.0f;

    if (gKeyboard->isDown(eKeyPad1)) heading -= turn;
    if (gKeyboard->isDown(eKeyPad3)) heading += turn;
    if (gKeyboard->isDown(eKeyPad8)) {
        // Heading 0 travels along +z and a quarter turn along +x. Pitch plays no part, so y stays
        // as it is.
        x += std::sin(heading) * move;
        z += std::cos(heading) * move;
    }
    if (gKeyboard->isDown(eKeyPad2)) {
        x -= std::sin(heading) * move;
        z -= std::cos(heading) * move;
    }
    if (gKeyboard->isDown(eKeyPad4)) {
        x += std::sin(heading - HALF_PI) * move;
        z += std::cos(heading - HALF_PI) * move;
    }
    if (gKeyboard->isDown(eKeyPad6)) {
        x += std::sin(heading + HALF_PI) * move;
        z += std::cos(heading + HALF_PI) * move;
    }
    if (gKeyboard->isDown(eKeyQ)) y += move;
    if (gKeyboard->isDown(eKeyA)) y -= move;
    if (gKeyboard->isDown(eKeyF5)) pitch -= turn;
    if (gKeyboard->isDown(eKeyF8)) pitch += turn;
    if (gKeyboard->isDown(eKeyPad7)) roll -= turn;
    if (gKeyboard->isDown(eKeyPad9)) roll += turn;
    if (gKeyboard->isDown(eKeyMinus)) viewAngle -= step;
    if (gKeyboard->isDown(eKeyEquals)) viewAngle += step;
    if (gKeyboard->isDown(eKeyPad5)) {
        // Coming last, the reset also cancels this frame's turns; position and viewAngle are kept.
        pitch = 0.0f;
        heading = 0.0f;
        roll = 0.0f;
    }
}
