// window.cpp - the choice of backend and the window-level services that forward to it: the
// window, message boxes, joystick, system cursor and key names.
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::atomic<int> gBackend{0};
std::mutex gChoice;
const char* gClassName = "Grimholt Editor";

bool headlessRequested() {
    const char* v = std::getenv("GRIM_HEADLESS");
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

namespace detail {

EBackend backend() {
    int b = gBackend.load();
    if (b) return EBackend(b);
    std::lock_guard<std::mutex> g(gChoice);
    if (gBackend.load()) return EBackend(gBackend.load());
    if (headlessRequested()) {
        gBackend = eBackendHeadless;
        headlessStarted();
        return eBackendHeadless;
    }
    char why[256] = "";
    if (sdlOpenVideo(gClassName, why, sizeof(why))) {
        gBackend = eBackendSdl;
        return eBackendSdl;
    }
    std::fprintf(stderr, "grimedit: no display can be opened (%s); running headless\n", why);
    gBackend = eBackendHeadless;
    headlessStarted();
    return eBackendHeadless;
}

void fallBackToHeadless(const char* reason) {
    std::lock_guard<std::mutex> g(gChoice);
    if (gBackend.load() == eBackendHeadless) return;
    std::fprintf(stderr, "grimedit: %s; running headless\n", reason);
    gBackend = eBackendHeadless;
    headlessStarted();
}

} // namespace detail

bool createWindow(const char* className, const char* caption) {
    if (className && *className && !gBackend.load()) gClassName = className;
    detail::reopenWindow();
    if (detail::backend() == detail::eBackendSdl) {
        if (detail::sdlCreateWindow(caption ? caption : "")) {
            detail::SDisplayView v = detail::displayView();
            if (v.pixels) detail::sdlModeChanged(v.width, v.height);
            return true;
        }
        detail::fallBackToHeadless("the window cannot be created");
    }
    detail::headlessWindowCreated();
    return true;
}

void destroyWindow() {
    if (gBackend.load() == detail::eBackendSdl) detail::sdlDestroyWindow();
}

bool isHeadless() { return detail::backend() == detail::eBackendHeadless; }

void raiseWindow() {
    if (gBackend.load() == detail::eBackendSdl) detail::sdlRaise();
}

void minimiseWindow() {
    if (gBackend.load() == detail::eBackendSdl) detail::sdlMinimise();
}

void focusWindow() {
    if (gBackend.load() == detail::eBackendSdl) detail::sdlFocus();
}

int hostKeyName(int code, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (detail::backend() != detail::eBackendSdl) return 0;
    return detail::sdlKeyName(code, out, size);
}

int messageBox(const char* text, const char* caption, int style) {
    text = text ? text : "";
    caption = caption ? caption : "";
    if (detail::backend() == detail::eBackendSdl) {
        bool shown = false;
        int answer = detail::sdlMessageBox(text, caption, style, &shown);
        if (shown) return answer;
        // No box could be shown: the text must not be lost.
        std::fprintf(originalStderr(), "grimedit: message box \"%s\": %s\n", caption, text);
        return eAnswerOk;
    }
    return detail::headlessMessageBox(text, caption, style);
}

bool joystickCaps(int index, SJoyCaps& caps) {
    caps = SJoyCaps{false, 0};
    if (detail::backend() == detail::eBackendSdl) return detail::sdlJoystickCaps(index, caps);
    return detail::headlessJoystickCaps(index, caps);
}

bool joystickPosition(int index, SJoyPos& pos) {
    pos = SJoyPos{32767, 32767, 0, 0xFFFF};
    if (detail::backend() == detail::eBackendSdl) return detail::sdlJoystickPosition(index, pos);
    return detail::headlessJoystickPosition(index, pos);
}

void setCursorPosition(int x, int y) {
    if (detail::backend() == detail::eBackendSdl) {
        detail::sdlSetCursorPosition(x, y);
    } else {
        // The host reports a moved cursor as a mouse move, as a real pointer would be.
        detail::mouseMoved(x, y);
    }
}

void showSystemCursor(bool show) {
    if (gBackend.load() == detail::eBackendSdl) detail::sdlShowCursor(show);
}

} // namespace plat
