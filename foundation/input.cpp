// input.cpp - keyboard object, character queue, key names, mouse helpers and joystick.
#include "foundation/input.h"

#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "platform/platform.h"

namespace {

CKeyboard sKeyboard;

// A ring: sQueueWrite is the next slot to fill and sQueueRead the oldest character. Equal indices
// mean empty, so at most KEY_QUEUE_SLOTS - 1 characters can wait.
int32_t sKeyQueue[KEY_QUEUE_SLOTS];
int sQueueRead = 0;     // equal to sQueueWrite when empty
int sQueueWrite = 0;

// Guards each index into gKeyDown made here: a code out of range reads as up, and setting or
// clearing it does nothing.
bool validCode(int code) { return code >= 0 && code < KEY_CODE_COUNT; }

// Built-in names of the scan codes 0..88 (null: no name).
const char* const LOW_KEY_NAMES[89] = {
    nullptr, "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=",   // 0-13
    "BackSpace", "Tab",                                                           // 14-15
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]",                   // 16-27
    "Enter", "LeftCtrl",                                                          // 28-29
    "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`",                   // 30-41
    "LeftShift", nullptr,                                                         // 42-43
    "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/",                             // 44-53
    "RightShift", "NumPad*", "LeftAlt", "Space", "CapsLock",                      // 54-58
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",                  // 59-68
    "Pause", "ScrollLock",                                                        // 69-70
    "NumPad7", "NumPad8", "NumPad9", "NumPad-", "NumPad4", "NumPad5", "NumPad6",  // 71-77
    "NumPad+", "NumPad1", "NumPad2", "NumPad3", "NumPad0", "NumPad.",             // 78-83
    nullptr, nullptr, nullptr, "F11", "F12"                                       // 84-88
};

struct SKeyName {
    int code;
    const char* name;
};
// Several codes are a low code plus 256: 28 is "Enter" and 284 "NumPadEnter", 29 is "LeftCtrl" and
// 285 "RightCtrl".
const SKeyName HIGH_KEY_NAMES[] = {
    {284, "NumPadEnter"}, {285, "RightCtrl"}, {309, "NumPad/"}, {312, "RightAlt"},
    {325, "NumLock"},     {327, "Home"},      {328, "Up"},      {329, "PgUp"},
    {331, "Left"},        {333, "Right"},     {335, "End"},     {336, "Down"},
    {337, "PgDn"},        {338, "Ins"},       {339, "Del"},
    {512, "Left Mouse Button"}, {513, "Right Mouse Button"},
};

constexpr int HOST_KEY_NAME_SIZE = 200;
// Shared by every keyName call, so a host name returned earlier is overwritten by the next
// look-up.
char sHostKeyName[HOST_KEY_NAME_SIZE];

} // namespace

CKeyboard* gKeyboard = &sKeyboard;

int CKeyboard::isDown(int code) { return validCode(code) && gKeyDown[code] ? 1 : 0; }

// Reading consumes the press: the entry is cleared, so a second call gives 0 until the key is
// marked down again.
int CKeyboard::wasPressed(int code) {
    if (!validCode(code)) return 0;
    int down = gKeyDown[code] ? 1 : 0;
    gKeyDown[code] = 0;
    return down;
}

// Drops the waiting characters only; the gKeyDown entries stay as they are.
void CKeyboard::flush() { flushKeyQueue(); }

void CKeyboard::pressKey(int code) {
    if (validCode(code)) gKeyDown[code] = 1;
}

void CKeyboard::releaseKey(int code) {
    if (validCode(code)) gKeyDown[code] = 0;
}

// Nine bits or seven: 284 & 511 stays 284, while 284 & 127 is 28, which merges the keypad Enter
// with the main one.
void CKeyboard::setExtendedKeyCodes(int flag) { gKeyCodeMask = flag ? 511 : 127; }

void pushKey(int character) {
    sKeyQueue[sQueueWrite] = character;
    sQueueWrite = (sQueueWrite + 1) % KEY_QUEUE_SLOTS;
    // When the ring is full the write index catches up with the read index; moving the latter on
    // gives up the oldest character, as equal indices would otherwise read as empty.
    if (sQueueWrite == sQueueRead) sQueueRead = (sQueueRead + 1) % KEY_QUEUE_SLOTS;
}

void flushKeyQueue() { sQueueRead = sQueueWrite; }

int keyWaiting() { return sQueueRead != sQueueWrite ? 1 : 0; }

int waitKey() {
    // The first pass shows what the caller drew; the picture then stands still until a key.
    for (bool first = true; sQueueRead == sQueueWrite && !gQuitting; first = false)
        first ? pagePresent() : pagePresentAgain();
    // Still empty here means that gQuitting ended the wait. A character already queued is
    // delivered even while quitting, because the loop does not run then.
    if (sQueueRead == sQueueWrite) return 0;
    int character = sKeyQueue[sQueueRead];
    sQueueRead = (sQueueRead + 1) % KEY_QUEUE_SLOTS;
    return character;
}

// Keeps the low byte, so a queued 0x148 comes back as 0x48; 0 also comes back when the program is
// quitting.
int getKey() { return waitKey() & 0xFF; }

int getKeyUpper() {
    int character = getKey();
    return upperAscii((unsigned char)character);
}

const char* builtInKeyName(int code) {
    if (code >= 0 && code < int(sizeof LOW_KEY_NAMES / sizeof LOW_KEY_NAMES[0])) {
        // A null slot falls through to the second table, which holds no code below 284, so code 43
        // ends as "(invalid key)".
        if (LOW_KEY_NAMES[code]) return LOW_KEY_NAMES[code];
    }
    for (const SKeyName& k : HIGH_KEY_NAMES) {
        if (k.code == code) return k.name;
    }
    return "(invalid key)";
}

const char* keyName(int code) {
    if (code >= 0 && code < 512) {
        // Emptied first, so that a name left by an earlier call cannot pass the test below. The
        // mouse codes 512 and 513 skip the host and use the built-in table.
        sHostKeyName[0] = 0;
        int length = plat::hostKeyName(code, sHostKeyName, HOST_KEY_NAME_SIZE);
        if (length > 0 && sHostKeyName[0]) return sHostKeyName;
    }
    return builtInKeyName(code);
}

void setMousePos(int x, int y) {
    plat::setCursorPosition(x, y);
    // Stored at once, so that readers of gMouseX and gMouseY see the new position as soon as this
    // returns.
    gMouseX = x;
    gMouseY = y;
}

void clearMouseButtons() { gMouseButtons = 0; }

// ---------------------------------------------------------------------------------------------
// Joystick
// ---------------------------------------------------------------------------------------------

int32_t gJoystickMode = 1;   // until initJoystick finds no device
SJoystick gJoystick = {0, 0, 0, 0, 0, 4};

// Only the four exact values count: 9000 gives 4, but 4500 gives 0, the same as a centred hat.
int joystickHatDirection(uint32_t pov) {
    switch (pov) {
    case 0: return 1;
    case 9000: return 4;
    case 18000: return 2;
    case 27000: return 3;
    default: return 0;
    }
}

// Returns 0 on success and 1 without a device; mode 0 then turns pollJoystick into a no-op.
int initJoystick() {
    plat::SJoyCaps caps{};
    if (!plat::joystickCaps(0, caps)) {
        gJoystickMode = 0;
        return 1;
    }
    gJoystick.hasPov = caps.hasPov ? 1 : 0;
    // Held to 0..8: a reported 12 becomes 8 and -1 becomes 0.
    gJoystick.buttonCount = caps.buttons < 0 ? 0 : (caps.buttons > 8 ? 8 : caps.buttons);
    return 0;
}

void pollJoystick() {
    if (gJoystickMode == 0) return;
    plat::SJoyPos pos{};
    // A failed read leaves the previous state in gJoystick.
    if (!plat::joystickPosition(0, pos)) return;
    gJoystick.x = int32_t(pos.x);
    gJoystick.y = int32_t(pos.y);
    gJoystick.buttons = pos.buttons;
    // Without a hat the position must not be looked up, since a pov of 0 would count as direction
    // 1.
    gJoystick.hat = gJoystick.hasPov ? joystickHatDirection(pos.pov) : 0;
}

void endJoystick() {}
