// customkeys.h - the names of the input codes that key bindings hold, as the key-binding screen,
// the inventory's usage hints and the quick help show them.
#pragma once

// Input codes beyond the keyboard's scan codes (below 512).
constexpr int INPUT_MOUSE_BUTTON1 = 512;
constexpr int INPUT_MOUSE_BUTTON2 = 513;
constexpr int INPUT_GAMEPAD_BUTTON1 = 514; // 514..523: gamepad buttons 1 to 10
constexpr int INPUT_GAMEPAD_BUTTON10 = 523;
constexpr int INPUT_MOUSE_BUTTON3 = 524;
constexpr int INPUT_GAMEPAD_LEFT = 593;
constexpr int INPUT_GAMEPAD_RIGHT = 594;
constexpr int INPUT_GAMEPAD_FORWARD = 595;
constexpr int INPUT_GAMEPAD_BACK = 596;
constexpr int INPUT_MOUSE_X_AXIS = 597;
constexpr int INPUT_MOUSE_Y_AXIS = 598;
constexpr int INPUT_NO_BINDING = 599;

constexpr int DEVICE_NAME_BUFFERS = 10;
constexpr int DEVICE_NAME_SIZE = 256; // bytes per buffer, terminator included

// The translated name of an input code: "(none)" for 599, the mouse's buttons and axes and the
// gamepad's buttons and directions by their own names, any other code the keyboard's name for it
// (keyName). The text lives in one of DEVICE_NAME_BUFFERS rotating buffers, so the last ten
// results stay valid at once. Main thread.
const char* deviceName(int code);
