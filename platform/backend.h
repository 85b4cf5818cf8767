// backend.h - the layer's inside: how the shared parts (queue, display, frame counter) reach the
// SDL2 and headless backends. Only platform/ includes this header.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace plat::detail {

enum EBackend { eBackendHeadless = 1, eBackendSdl = 2 };

// The backend in use. Decided on the first call: headless when GRIM_HEADLESS=1 or when SDL
// cannot open the video subsystem (a note goes to stderr), else SDL.
EBackend backend();
// Switches to the headless backend for the rest of the run (the window could not be opened).
void fallBackToHeadless(const char* reason);

// The current folder when the process started ("" when unknown): relative paths the user gave
// in the environment (GRIM_INPUT) resolve against it, whatever start-up made current later.
const char* launchFolder();

// --- the message queue (messages.cpp); thread-safe -------------------------------------------
void queueMessage(int kind, uint32_t param1, uint32_t param2);
// A key going down or up with the messages the host produces for it: key or system key message
// (system while Alt is held without Ctrl), the repeat flag when the key was already down, and
// the control character of the key (see controlCharacter). `letter` is the lower-case letter the
// key types on the current layout ('a'..'z') or 0.
void keyEvent(int code, bool down, int letter);
bool keyHeld(int code);
void resetKeys();
void clearQueue();
// Mouse position last queued (frame coordinates).
void lastMousePosition(int* x, int* y);
void mouseMoved(int x, int y);
// A button going down or up at (x, y); button: 1 left, 2 right, 4 middle.
void mouseButton(int button, bool down, int x, int y);
// The window was closed: queues eMsgDestroyed once per window.
void closeWindow();
void reopenWindow();

// --- the in-memory display (display.cpp) ------------------------------------------------------
struct SDisplayView {
    int width = 0, height = 0, pitch = 0;
    SPixelFormat format{};
    const uint8_t* pixels = nullptr;
    const uint8_t* palette = nullptr;   // 768 bytes
};
SDisplayView displayView();
void resetDisplay();
void resetFrameCount();

// --- SDL2 backend (sdlbackend.cpp) -----------------------------------------------------------
bool sdlOpenVideo(const char* className, char* why, int whySize);
bool sdlCreateWindow(const char* caption);
void sdlDestroyWindow();
void sdlModeChanged(int width, int height);
void sdlPresent(const SDisplayView& view);
void sdlPoll();
void sdlRaise();
void sdlMinimise();
void sdlFocus();
int sdlMessageBox(const char* text, const char* caption, int style, bool* shown);
bool sdlJoystickCaps(int index, SJoyCaps& caps);
bool sdlJoystickPosition(int index, SJoyPos& pos);
void sdlSetCursorPosition(int x, int y);
void sdlShowCursor(bool show);
int sdlKeyName(int code, char* out, int size);
bool sdlHasWindow();

// --- headless backend (headless.cpp) ---------------------------------------------------------
void headlessStarted();          // the headless backend was chosen: the input script loads
void headlessWindowCreated();
bool headlessRefusesDepth(int bitsPerPixel);
void headlessPresented(const SDisplayView& view, bool shown);
void headlessFrameCounted(uint32_t frame);
int headlessMessageBox(const char* text, const char* caption, int style);
bool headlessJoystickCaps(int index, SJoyCaps& caps);
bool headlessJoystickPosition(int index, SJoyPos& pos);

// --- single instance (instance.cpp) ----------------------------------------------------------
// Takes pending raise requests off the instance socket; called from peekMessage.
void pollRaiseRequests();

} // namespace plat::detail
