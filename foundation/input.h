// input.h - the keyboard object, the typed-character queue, key names, the mouse position and
// buttons, and the joystick.
//
// The window procedure (winproc.h) captures raw key and mouse state into gKeyDown,
// gKeyReleased, gMouseX/Y and gMouseButtons; everything here reads those tables. Key codes:
// 0..511 scan codes (bit 8 marks an extended key when extended codes are on), 512 left, 513
// right and 524 middle mouse button. Main thread only.
#pragma once

#include <cstdint>

// The one keyboard object; everything that asks whether a key is held goes through it.
class CKeyboard {
public:
    // 1 while the key is down, else 0 (also for a code outside 0..599).
    virtual int isDown(int code);
    // The key-down entry, which is then cleared: a held key is reported once until the next
    // key-down message (such as an auto-repeat) sets it again.
    virtual int wasPressed(int code);
    // Empties the character queue.
    virtual void flush();

    // Set or clear a key-down entry (the player controls map the joystick onto keys).
    void pressKey(int code);
    void releaseKey(int code);
    // Non-zero: key codes keep the extended-key bit (mask 511); zero: mask 127.
    void setExtendedKeyCodes(int flag);
};
extern CKeyboard* gKeyboard;

// The typed-character queue: 20 slots, so at most 19 characters; a character typed into a full
// queue drops the oldest.
constexpr int KEY_QUEUE_SLOTS = 20;
void pushKey(int character);
void flushKeyQueue();
// 1 when a character is queued.
int keyWaiting();
// The next character; presents frames while none is queued: the first shows what the caller
// drew (pagePresent), the rest show that still picture again (pagePresentAgain). Returns 0 at
// once when the program is quitting and nothing is queued.
int waitKey();
// waitKey's low byte; getKeyUpper upper-cases a-z.
int getKey();
int getKeyUpper();

// A text naming the key: the host's name when it has one (codes below 512), else the built-in
// name, else "(invalid key)". The text stays valid until the next call.
const char* keyName(int code);
// The built-in name of a key code, "(invalid key)" when there is none.
const char* builtInKeyName(int code);

// Moves the system cursor and stores the position (frame coordinates).
void setMousePos(int x, int y);
// Clears the mouse button bits.
void clearMouseButtons();

// Joystick. The mode is 0 when no joystick answered at start; the player controls set it to 2
// before each poll.
struct SJoystick {
    int32_t x, y;           // raw stick position in device units
    uint32_t buttons;       // bit i set while button i + 1 is down
    int32_t hat;            // 0 centred or diagonal, 1 up, 2 down, 3 left, 4 right
    int32_t hasPov;         // the device has a point-of-view hat
    int32_t buttonCount;    // at most 8; 4 until a device is found
};
extern int32_t gJoystickMode;
extern SJoystick gJoystick;

// Queries joystick 0. Returns 0 when it answered (hat flag and button count taken from it);
// otherwise sets the joystick mode to 0 and returns 1.
int initJoystick();
// Reads joystick 0 into gJoystick; nothing when the joystick mode is 0.
void pollJoystick();
// The joystick's end hook at shutdown; there is nothing to release.
void endJoystick();
// Direction of a point-of-view reading in 1/100 degree: 0 up 1, 9000 right 4, 18000 down 2,
// 27000 left 3; anything else (centred, diagonals) 0.
int joystickHatDirection(uint32_t pov);
