// winproc.cpp - the window procedure, the message pump and the hook table.
#include "foundation/winproc.h"

#include <cerrno>

#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/video.h"
#include "raster/keyboardclear.h"

uint8_t gKeyDown[KEY_CODE_COUNT];
int32_t gKeyReleased[KEY_CODE_COUNT];
int32_t gKeyCodeMask = 127;
int32_t gMouseX = 0, gMouseY = 0, gMouseButtons = 0;
int32_t gAppActive = -1;
int32_t gAppActivePrev = -1;
int32_t gQuitting = 0;
int32_t gReactivated = 0;
int32_t gInactiveSleep = 1;

namespace {

constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;
constexpr int KEY_F4 = 62;

WindowsMessageHook sHooks[MAX_WINDOWS_MESSAGE_HOOKS];
int sHookCount = 0;

// Key code of a key message: (word >> 16, arithmetic) & mask; bit 8 is the extended flag when
// the mask lets it through.
int keyCode(uint32_t word) {
    return (int32_t(word) >> 16) & gKeyCodeMask;
}

void storeMousePosition(uint32_t word) {
    gMouseX = int32_t(word & 0xFFFF);
    gMouseY = int32_t(word >> 16);
}

// Key code of a button bit (1 left, 2 right, 4 middle); -1 for anything else.
int buttonCode(uint32_t bit) {
    switch (bit) {
    case 1: return KEY_MOUSE_LEFT;
    case 2: return KEY_MOUSE_RIGHT;
    case 4: return KEY_MOUSE_MIDDLE;
    default: return -1;
    }
}

int32_t defaultResult(const plat::SMessage& msg) {
    plat::defaultHandling(msg);
    return 0;
}

void onActivateApp(const plat::SMessage& msg) {
    gAppActivePrev = gAppActive;
    gAppActive = msg.param1 != 0 ? 1 : 0;
    if (gAppActive == gAppActivePrev) return;
    if (gAppActive) {
        plat::setCurrentThreadPriority(plat::ePriorityAboveNormal);
        videoRestore();
        // The first activation after creation is not a re-activation.
        if (gAppActivePrev != -1) {
            clearKeyboard();
            gReactivated = 1;
        }
    } else {
        videoLose();
        plat::setCurrentThreadPriority(plat::ePriorityIdle);
        gReactivated = 0;
    }
}

} // namespace

int32_t windowProc(const plat::SMessage& msg) {
    for (int i = 0; i < sHookCount; ++i) {
        if (sHooks[i](msg)) return 0;
    }

    switch (msg.kind) {
    case plat::eMsgDestroyed:
        gQuitting = 1;
        return defaultResult(msg);

    case plat::eMsgPaletteChanged:
        if (msg.param1 == 0) return defaultResult(msg);   // our own palette change
        [[fallthrough]];
    case plat::eMsgPaint:
    case plat::eMsgQueryNewPalette:
        screenPaintHook();
        return defaultResult(msg);

    case plat::eMsgActivateApp:
        onActivateApp(msg);
        return defaultResult(msg);

    case plat::eMsgSetCursor:
        plat::showSystemCursor(false);   // the program draws its own cursor
        return 1;

    case plat::eMsgKeyDown:
    case plat::eMsgSysKeyDown: {
        int code = keyCode(msg.param2);
        gKeyDown[code] = 1;
        if (code == KEY_F4) return 0;    // Alt+F4 never closes the window
        return defaultResult(msg);
    }

    case plat::eMsgKeyUp:
    case plat::eMsgSysKeyUp:
        gKeyReleased[keyCode(msg.param2)] = 1;
        return defaultResult(msg);

    case plat::eMsgChar:
        if ((msg.param1 & 0xFF) != 0) pushKey(int(msg.param1 & 0xFF));
        return defaultResult(msg);

    case plat::eMsgSysCommand:
        if (msg.param1 == SC_SCREENSAVE || msg.param1 == SC_MONITORPOWER) return 0;
        return defaultResult(msg);

    case plat::eMsgMouseMove:
        storeMousePosition(msg.param2);
        return 0;

    case plat::eMsgButtonDown: {
        storeMousePosition(msg.param2);
        int code = buttonCode(msg.param1);
        if (code >= 0) {
            gMouseButtons |= int32_t(msg.param1);
            gKeyDown[code] = 1;
        }
        return 0;
    }

    case plat::eMsgButtonUp: {
        storeMousePosition(msg.param2);
        int code = buttonCode(msg.param1);
        if (code >= 0) {
            gMouseButtons &= ~int32_t(msg.param1);
            gKeyReleased[code] = 1;
        }
        return 0;
    }

    case plat::eMsgVideoNotify:
        closeMovie();
        return defaultResult(msg);

    default:
        return defaultResult(msg);
    }
}

int pumpMessages() {
    // Keys released since the last pump go up now, before the new messages are read, so a key
    // pressed and released between two frames is seen as down for one whole frame.
    for (int i = 0; i < KEY_CODE_COUNT; ++i) {
        if (gKeyReleased[i] == 1) gKeyDown[i] = 0;
        gKeyReleased[i] = 0;
    }

    // A new frame: an error number left by an earlier frame's calls belongs to no failure now.
    errno = 0;
    for (;;) {
        plat::SMessage msg;
        while (plat::peekMessage(msg)) windowProc(msg);

        if (gAppActive != 0 || gQuitting || gInactiveSleep == 0) return 0;
        // Inactive: keep dispatching, but let the frame loop stand still.
        plat::idlePass();
    }
}

int addWindowsMessageHook(WindowsMessageHook hook) {
    if (sHookCount >= MAX_WINDOWS_MESSAGE_HOOKS) {
        GTFO("addWindowsMessageHook - too many!");
    }
    sHooks[sHookCount] = hook;
    return sHookCount++;
}

void resetWindowProcState() {
    for (int i = 0; i < KEY_CODE_COUNT; ++i) {
        gKeyDown[i] = 0;
        gKeyReleased[i] = 0;
    }
    gKeyCodeMask = 127;
    gMouseX = gMouseY = gMouseButtons = 0;
    gAppActive = gAppActivePrev = -1;
    gQuitting = 0;
    gReactivated = 0;
    gInactiveSleep = 1;
    sHookCount = 0;
}
