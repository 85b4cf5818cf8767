// window.cpp - the window-level services, forwarded to the backend in use: the window, message
// boxes, joystick, system cursor and key names.
#include "platform/backend.h"

#include <cstdio>

namespace plat {

namespace detail {

// Returns at once with the OK answer, whatever buttons the box would have offered. Both strings
// must be non-null, as they go straight to %s.
int boxOnStderr(const char* text, const char* caption) {
    std::fprintf(originalStderr(), "grimedit: message box \"%s\": %s\n", caption, text);
    return eAnswerOk;
}

} // namespace detail

bool createWindow(const char* className, const char* caption) {
    detail::nameWindowClass(className);
    detail::reopenWindow();
    caption = caption ? caption : "";
    if (detail::backendOps().createWindow(caption)) return true;
    detail::fallBackToHeadless("the window cannot be created");
    // The operations are fetched again, not kept from the first attempt, so the retry goes to
    // whichever backend is in use after the fallback.
    return detail::backendOps().createWindow(caption);
}

void destroyWindow() { detail::backendOpsIfChosen().destroyWindow(); }

bool isHeadless() { return detail::backendOps().headless; }

void raiseWindow() { detail::backendOpsIfChosen().raiseWindow(); }

void minimiseWindow() { detail::backendOpsIfChosen().minimiseWindow(); }

void focusWindow() { detail::backendOpsIfChosen().focusWindow(); }

void* windowHandle() { return detail::backendOpsIfChosen().windowHandle(); }

int hostKeyName(int code, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Emptied first, so the caller has a valid string even if the backend writes nothing.
    out[0] = 0;
    return detail::backendOps().keyName(code, out, size);
}

int messageBox(const char* text, const char* caption, int style) {
    // Backends receive empty strings in place of null, which boxOnStderr relies on.
    return detail::backendOps().messageBox(text ? text : "", caption ? caption : "", style);
}

bool joystickCaps(int index, SJoyCaps& caps) {
    // Preset before the call, so a backend that fails without writing leaves no stale capabilities
    // behind.
    caps = SJoyCaps{false, 0};
    return detail::backendOps().joystickCaps(index, caps);
}

bool joystickPosition(int index, SJoyPos& pos) {
    // These defaults likewise replace the caller's old values before the backend is asked.
    pos = SJoyPos{32767, 32767, 0, 0xFFFF};
    return detail::backendOps().joystickPosition(index, pos);
}

void setCursorPosition(int x, int y) { detail::backendOps().setCursorPosition(x, y); }

void showSystemCursor(bool show) { detail::backendOpsIfChosen().showCursor(show); }

} // namespace plat
