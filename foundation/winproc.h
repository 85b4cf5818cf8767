// winproc.h - the window procedure, the message pump and the raw input tables they fill.
//
// The program has one window. Every interactive loop presents its frame once per pass and then
// calls pumpMessages, which releases the keys let go since the last pass, dispatches every
// waiting message to windowProc and, while the application is inactive, idles in 20 ms passes.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Number of key codes: 0..511 scan codes (bit 8 = extended key when extended codes are on),
// 512 left, 513 right and 524 middle mouse button.
constexpr int KEY_CODE_COUNT = 600;
constexpr int KEY_MOUSE_LEFT = 512;
constexpr int KEY_MOUSE_RIGHT = 513;
constexpr int KEY_MOUSE_MIDDLE = 524;

// Key-down table: 1 while the key is down. A key released between two pumps stays down until
// the start of the following pump, so it is seen for exactly one pass.
extern uint8_t gKeyDown[KEY_CODE_COUNT];
// Key-released table: 1 when a key-up arrived for the code since the last pump.
extern int32_t gKeyReleased[KEY_CODE_COUNT];
// Mask applied to (key word >> 16): 127 by default, 511 when extended key codes are on.
extern int32_t gKeyCodeMask;

// Mouse position in client coordinates and button bits (1 left, 2 right, 4 middle).
extern int32_t gMouseX, gMouseY, gMouseButtons;

// Application activation: -1 not yet known, 1 active, 0 inactive; and the value before it.
extern int32_t gAppActive;
extern int32_t gAppActivePrev;
// 1 once the window was destroyed (or the user gave up waiting); never goes back to 0.
extern int32_t gQuitting;
// 1 after the application became active again; the game loop reads and clears it.
extern int32_t gReactivated;
// 1 (default): the pump idles while the application is inactive; 0: it returns at once.
extern int32_t gInactiveSleep;

// A message hook: returns non-zero when it handled the message.
using WindowsMessageHook = int32_t (*)(const plat::SMessage& msg);
constexpr int MAX_WINDOWS_MESSAGE_HOOKS = 3;

// The window procedure: offers the message to the hooks, then handles it. Returns the
// message's result (0 for handled input, 1 for the cursor message).
int32_t windowProc(const plat::SMessage& msg);

// Pumps every waiting message; while the application is inactive (and gInactiveSleep is set)
// keeps pumping in 20 ms idle passes until it is active again or the program quits. Returns 0.
int pumpMessages();

// Registers a hook and returns its index (0, 1 or 2); a fourth is fatal.
int addWindowsMessageHook(WindowsMessageHook hook);

// Test support: forgets every hook and resets every table and flag to its start value.
void resetWindowProcState();
