// headless.h - test controls of the headless backend: inject input, refuse display depths,
// answer message boxes, read the last presented frame, load an input script, reset.
//
// Only meaningful while the headless backend runs (GRIM_HEADLESS=1, or no display).
#pragma once

#include "platform/hostalloc.h"
#include "platform/platform.h"

#include <cstdint>

namespace plat::headless {

// Forgets everything a test changed: the message queue, held keys and mouse, the display mode
// and palette, the frame counter, the last presented frame, refused depths, failing display
// calls, the box answer, the box log, the joystick, the key names and their count of asks, the
// loaded script and the in-memory clipboard.
void reset();

// Refuses (or accepts again) display modes of the given depth.
void refuseDepth(int bitsPerPixel, bool refuse = true);
// Makes a display call (EDisplayCall) fail from now on, or succeed again.
void failDisplayCall(int call, bool fail = true);

// The answer of the next OK+Cancel boxes (eAnswerOk or eAnswerCancel); OK-only boxes answer OK.
void setBoxAnswer(int answer);
// Boxes shown so far and the text of the last one ("" when none).
int boxCount();
const char* lastBoxText();

// The name the host gives a key code (null: none, the default), as a keyboard layout would, and
// how many times the program has asked the host for a key name.
void setKeyName(int code, const char* name);
int keyNameAsks();

// Input as the host would deliver it (key messages with their characters; see keymap.h).
void injectKey(int code, bool down);
void injectText(const char* bytes);               // typed characters, Windows-1252 bytes
void injectMouse(int x, int y);
void injectButton(int button, bool down);          // 1 left, 2 right, 3 middle
void setJoystick(bool present, const SJoyCaps& caps, const SJoyPos& pos);

// The frame as it was last shown by present(true).
struct SFrame {
    int width = 0, height = 0, pitch = 0;
    SPixelFormat format{};
    HostVector<uint8_t> pixels;          // height rows of pitch bytes
    uint8_t palette[768] = {};           // the palette at that present
    uint32_t frame = 0;                  // frame number of that present
};
// Null until a frame was shown.
const SFrame* lastFrame();
// One pixel of the last shown frame as 0xRRGGBB (palette or masks applied); 0 outside.
uint32_t pixelRgb(int x, int y);
// The whole last shown frame as 0xRRGGBB rows; false when nothing was shown.
bool frameRgb(HostVector<uint32_t>& rgb, int* width, int* height);
// Saves the last shown frame as a PNG; false with a reason on the original stderr.
bool saveFrame(const char* path);

// Called at the start of every counted frame, after that frame's script events and before its
// messages are read, so that a test can answer what the program shows as it shows it (inject
// input from here). Null removes it; reset() removes it too.
using FrameHook = void (*)(uint32_t frame, void* context);
void setFrameHook(FrameHook hook, void* context);

// Loads an input script in place of the one named by GRIM_INPUT (a relative path is taken from
// the folder the process started in, as GRIM_INPUT's is); events of frames already counted
// arrive with the next frame. False when the file cannot be read.
bool loadScript(const char* path);

} // namespace plat::headless
