// customkeys.cpp - the names of the input codes: fixed names for the mouse, the gamepad and no
// binding, the keyboard's own name for every other code.
#include "game/customkeys.h"

#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"

#include <cstdio>

namespace {

char sDeviceNames[DEVICE_NAME_BUFFERS][DEVICE_NAME_SIZE];
int sNextDeviceName = 0;

// The fixed name of a code, or nullptr when the keyboard names it.
const char* fixedName(int code) {
    switch (code) {
    case INPUT_NO_BINDING:
        return "(none)";
    case INPUT_MOUSE_X_AXIS:
        return "Mouse X-Axis";
    case INPUT_MOUSE_Y_AXIS:
        return "Mouse Y-Axis";
    case INPUT_MOUSE_BUTTON1:
        return "Mouse B1";
    case INPUT_MOUSE_BUTTON2:
        return "Mouse B2";
    case INPUT_MOUSE_BUTTON3:
        return "Mouse B3";
    case INPUT_GAMEPAD_LEFT:
        return "Gamepad left";
    case INPUT_GAMEPAD_RIGHT:
        return "Gamepad right";
    case INPUT_GAMEPAD_FORWARD:
        return "Gamepad forward";
    case INPUT_GAMEPAD_BACK:
        return "Gamepad back";
    default:
        return nullptr;
    }
}

} // namespace

const char* deviceName(int code) {
    char* name = sDeviceNames[sNextDeviceName];
    sNextDeviceName = (sNextDeviceName + 1) % DEVICE_NAME_BUFFERS;
    if (const char* fixed = fixedName(code)) {
        copyString(name, DEVICE_NAME_SIZE, translate(fixed));
    } else if (code >= INPUT_GAMEPAD_BUTTON1 && code <= INPUT_GAMEPAD_BUTTON10) {
        char english[16];
        std::snprintf(english, sizeof english, "Button %d", code - INPUT_GAMEPAD_BUTTON1 + 1);
        copyString(name, DEVICE_NAME_SIZE, translate(english));
    } else {
        copyString(name, DEVICE_NAME_SIZE, keyName(code));
    }
    return name;
}
