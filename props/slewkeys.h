// slewkeys.h - the keyboard scan codes that the props' editor slewing reads (gKeyboard->isDown).
#pragma once

constexpr int SLEW_KEY_CTRL = 29;
constexpr int SLEW_KEY_SHIFT = 42;
constexpr int SLEW_KEY_ALT = 56;
constexpr int SLEW_KEY_Q = 16;
constexpr int SLEW_KEY_A = 30;
constexpr int SLEW_KEY_UP = 72;
constexpr int SLEW_KEY_LEFT = 75;
constexpr int SLEW_KEY_RIGHT = 77;
constexpr int SLEW_KEY_DOWN = 80;
