// backend.h - the layer's inside: the shared parts (queue, display, frame counter) and the record
// of operations through which they reach the SDL2 or headless backend. Only platform/ includes
// this header.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace plat::detail {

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

// --- message boxes (window.cpp) -------------------------------------------------------------
// Writes a box that cannot be shown to the original stderr, so that its text is not lost, and
// returns eAnswerOk.
int boxOnStderr(const char* text, const char* caption);

// --- the backends: one record of operations each (backend.cpp chooses) -----------------------
// The operations of one backend. Each backend fills one record in its own file (SDL2 in
// sdlbackend.cpp, headless in headless.cpp); an operation a backend does not have keeps the
// default entry given here: nothing happens, or the answer of a host without that device. The
// shared parts of the layer call through the record of the backend in use and never ask which
// backend it is; a further backend is one more file with its record, tried in backend.cpp.
struct SBackendOps {
    // No window: isHeadless() answers true.
    bool headless = false;
    // Called once when the backend is chosen (windowClass: the class its window will carry).
    // False, with the reason in `why`, when the backend cannot run on this host.
    bool (*start)(const char* windowClass, char* why, int whySize) =
        [](const char*, char*, int) { return true; };
    // Opens the one window (the caption as given). False when it cannot be opened: the layer
    // then falls back to the headless backend.
    bool (*createWindow)(const char* caption) = [](const char*) { return true; };
    void (*destroyWindow)() = [] {};
    void (*raiseWindow)() = [] {};
    void (*minimiseWindow)() = [] {};
    void (*focusWindow)() = [] {};
    // The opaque handle of the open window; null while none is open.
    void* (*windowHandle)() = []() -> void* { return nullptr; };
    // Another instance in this program folder asked this one to come to the front.
    void (*raiseRequested)() = [] {};
    // Queues the host events that arrived since the last call (peekMessage calls it first).
    void (*poll)() = [] {};
    // True when the display refuses modes of this depth.
    bool (*refusesDepth)(int bitsPerPixel) = [](int) { return false; };
    // True when the display call (EDisplayCall) fails this time.
    bool (*displayCallFails)(int call) = [](int) { return false; };
    // The display mode became width x height (its surface is in place).
    void (*modeChanged)(int width, int height) = [](int, int) {};
    // Shows the display surface (shown = false: the frame is skipped, nothing new is shown).
    void (*present)(const SDisplayView& view, bool shown) = [](const SDisplayView&, bool) {};
    // Memory of the backend's own where a whole frame of the mode in `view` (its size and
    // format) is written to be shown as it is; false when it has none for this mode (the
    // display surface stands in). unlockPrimary ends the writing; presentPrimary shows the frame
    // written there (shown = false: it is skipped and the frame shown before stays).
    bool (*lockPrimary)(const SDisplayView& view, void** pixels, int* pitch) =
        [](const SDisplayView&, void**, int*) { return false; };
    void (*unlockPrimary)() = [] {};
    void (*presentPrimary)(const SDisplayView& view, bool shown) = [](const SDisplayView&, bool) {};
    // Shows the frame last shown again: nothing was written to the display or the primary
    // surface since. Nothing is copied, compared or uploaded; only the display's pace is kept.
    void (*presentAgain)() = [] {};
    // A frame of the input script was counted (present or idle pass); frames count from 1.
    void (*frameCounted)(uint32_t frame) = [](uint32_t) {};
    // A modal box; returns the button pressed. Without boxes the text goes to the original
    // stderr and the answer is OK.
    int (*messageBox)(const char* text, const char* caption, int style) =
        [](const char* text, const char* caption, int) { return boxOnStderr(text, caption); };
    // Joystick `index`; false when there is none (the caller has set the idle answer).
    bool (*joystickCaps)(int index, SJoyCaps& caps) = [](int, SJoyCaps&) { return false; };
    bool (*joystickPosition)(int index, SJoyPos& pos) = [](int, SJoyPos&) { return false; };
    // Moves the system cursor (frame coordinates); shows or hides it.
    void (*setCursorPosition)(int x, int y) = [](int, int) {};
    void (*showCursor)(bool show) = [](bool) {};
    // The host name of a key code into out (size > 0, out[0] already 0); returns the length
    // written, 0 when the host has none.
    int (*keyName)(int code, char* out, int size) = [](int, char*, int) { return 0; };
    // Puts UTF-8 text on the clipboard; false when refused (without a clipboard: always).
    bool (*setClipboard)(const char* utf8) = [](const char*) { return false; };
    // The clipboard's UTF-8 text into out; false when it holds none.
    bool (*getClipboard)(HostString& utf8) = [](HostString&) { return false; };
    // Memory figures in bytes that replace the host's (total physical, committable); false when
    // the host's count.
    bool (*memoryFigures)(uint64_t* total, uint64_t* committable) = [](uint64_t*, uint64_t*) {
        return false;
    };
};

extern const SBackendOps SDL_BACKEND;        // sdlbackend.cpp
extern const SBackendOps HEADLESS_BACKEND;   // headless.cpp

// The record of the backend in use. Chosen on the first call: headless when GRIM_HEADLESS=1 or
// when SDL cannot open the video subsystem (a note goes to stderr), else SDL. Thread-safe.
const SBackendOps& backendOps();
// The record of the backend in use without making the choice: before it, a record of default
// entries (no window, nothing happens).
const SBackendOps& backendOpsIfChosen();
// Before the choice: the window class the chosen backend's start receives. Ignored afterwards.
void nameWindowClass(const char* className);
// Switches to the headless backend for the rest of the run (the window could not be opened).
void fallBackToHeadless(const char* reason);

// --- audio (audio*.cpp, platform/audiobackend.h) ------------------------------------------------
// True when the environment asks for the headless backend (GRIM_HEADLESS set and not "0"); the
// audio backend follows it without making the display's choice.
bool headlessRequested();

// --- single instance (instance.cpp) ----------------------------------------------------------
// Takes pending raise requests off the instance socket; called from peekMessage.
void pollRaiseRequests();

} // namespace plat::detail
