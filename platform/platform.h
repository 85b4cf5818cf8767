// platform.h - the host layer: the only door from the program to the operating system for its
// window, input, display, time, message boxes, threads, libraries and the other host services.
//
// Two backends stand behind this interface: SDL2 (a real window) and headless (an in-memory
// display, input injected by tests or replayed from the script named by GRIM_INPUT). The
// headless backend is chosen when GRIM_HEADLESS=1 or when no display can be opened.
//
// Everything here runs on the main thread unless a function says otherwise (the mutex, thread,
// sleep and time functions are thread-safe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/hostalloc.h"

namespace plat {

// ---------------------------------------------------------------------------------------------
// Program folder and process
// ---------------------------------------------------------------------------------------------

// The program folder as a host path without a trailing slash: GRIM_HOME when set, else the
// folder of the executable. Valid from the first call of the process (static initialisation
// included); the answer never changes during a run.
const char* programFolder();

// Host path of a file directly in the program folder ("memdbg.txt" -> "<folder>/memdbg.txt").
// Used for the program's own log and report files, which never follow the current folder.
// Returns a pointer to a thread-local buffer that the next call overwrites (a path longer than
// PATH_MAX is cut).
const char* programFile(const char* name);

// Makes the program folder the process's current folder. Returns false when that fails.
bool enterProgramFolder();

// Tests only: makes `path` the program folder from now on (a test's own temporary folder).
// The one exception to "the answer never changes"; not for the program itself.
void overrideProgramFolder(const char* path);

// The standard error the process started with, duplicated before start-up redirects stderr to
// stderr.txt. Message boxes of the headless backend and single-instance notes are written here.
std::FILE* originalStderr();

// The original standard error when it is a terminal or a pipe (someone reads it) and standard
// error has been redirected away from it since; null otherwise. The fatal stop writes its reason
// here as well, so that it is not only in stderr.txt.
std::FILE* userTerminal();

// Ends the process at once with the code (no static destructors, no atexit handlers).
[[noreturn]] void exitNow(int code);

// Starts a program as a separate process with the argument vector (argv[0] is the program,
// searched on PATH when it has no "/"; the vector ends with null), never through a shell, and
// does not wait for it. False when it cannot be started.
bool startProgram(const char* const* argv);

// ---------------------------------------------------------------------------------------------
// Single instance (one per program folder)
// ---------------------------------------------------------------------------------------------

enum EInstance {
    eInstanceFirst,    // this process is the only instance; it holds the lock until it exits
    eInstanceRaised,   // another instance runs in this program folder and was asked to raise
    eInstanceError     // the lock could not be taken or checked (treated as first by callers)
};

// Claims the program folder for this process. When another grimedit already runs there it is
// asked to raise its window (it logs "raise" handling on its original stderr when headless).
EInstance claimSingleInstance();

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

// Opens the one window (class name and caption as given). Full-screen-desktop with the frame
// letterboxed, or a plain window when GRIM_WINDOWED=1. Falls back to the headless backend when
// no display can be opened (and says so on the console, i.e. stderr). Returns false on failure.
bool createWindow(const char* className, const char* caption);
void destroyWindow();
bool isHeadless();
void raiseWindow();      // bring to the front, restore when minimised
void minimiseWindow();
void focusWindow();
// An opaque handle of the one window, for a hardware driver library that draws into it. Never
// null while the window is open (the headless backend answers a token of its own); null while
// none is.
void* windowHandle();

// ---------------------------------------------------------------------------------------------
// Window messages: host events in the form the window procedure reads
// ---------------------------------------------------------------------------------------------

enum EMessage {
    eMsgDestroyed = 1,     // the window was closed or destroyed
    eMsgPaint,
    eMsgQueryNewPalette,
    eMsgPaletteChanged,    // param1: 1 when another window changed the palette
    eMsgActivateApp,       // param1: 1 active, 0 inactive
    eMsgSetCursor,
    eMsgKeyDown,           // param2: key message word, see below
    eMsgKeyUp,
    eMsgSysKeyDown,        // a key pressed while Alt is held (Alt itself included)
    eMsgSysKeyUp,
    eMsgChar,              // param1: the character byte (Windows-1252)
    eMsgSysCommand,        // param1: 0xF140 screen saver, 0xF170 monitor power
    eMsgMouseMove,         // param2: x | y << 16 (client coordinates of the frame)
    eMsgButtonDown,        // param1: 1 left, 2 right, 4 middle; param2 as for mouse move
    eMsgButtonUp,
    eMsgVideoNotify        // the video player's notification
};
// The backends produce the destroyed, paint (SDL), activation, key, character, mouse-move and
// button kinds. This host never sends the palette, set-cursor or system-command kinds: the SDL
// window hides the system cursor itself and keeps the screen saver off while it runs. The video
// notification arrives through postMessage.

// Key message word: bits 16..24 hold the key code: the PC set-1 make code in bits 16..23 and
// the extended-key flag in bit 24 (so (word >> 16) & 511 is the extended code, & 127 the plain
// scan code). Bit 29 is set while Alt is held, bit 30 when the key was already down (repeat).
constexpr uint32_t keyWord(int code, bool alt = false, bool repeat = false) {
    return (uint32_t(code & 511) << 16) | (alt ? 1u << 29 : 0u) | (repeat ? 1u << 30 : 0u);
}

// Well-known key codes (extended codes include the 256 of the extended flag).
enum EKeyCode {
    eKeyEscape = 1, eKeyBackspace = 14, eKeyTab = 15, eKeyEnter = 28, eKeyLeftCtrl = 29,
    eKeyLeftShift = 42, eKeyRightShift = 54, eKeyLeftAlt = 56, eKeySpace = 57, eKeyF4 = 62,
    eKeyPause = 69, eKeyPadEnter = 284, eKeyRightCtrl = 285, eKeyPadSlash = 309,
    eKeyRightAlt = 312, eKeyNumLock = 325, eKeyHome = 327, eKeyUp = 328, eKeyPageUp = 329,
    eKeyLeft = 331, eKeyRight = 333, eKeyEnd = 335, eKeyDown = 336, eKeyPageDown = 337,
    eKeyInsert = 338, eKeyDelete = 339
};

struct SMessage {
    int kind;          // EMessage
    uint32_t param1;
    uint32_t param2;
};

// Takes the oldest waiting message off the queue; false when the queue is empty. Polls the host
// (and the input script) first, so new host events are queued in arrival order.
bool peekMessage(SMessage& out);

// Default handling of a message the window procedure did not consume. Alt+F4 (a system key
// down of code 62) closes the window here, which queues eMsgDestroyed.
void defaultHandling(const SMessage& msg);

// Queues a message as if the host had sent it (tests and the video player use it).
void postMessage(const SMessage& msg);

// Host name of a key code (empty when the host has none). Returns the length written.
int hostKeyName(int code, char* out, int size);

// ---------------------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------------------

struct SPixelFormat {
    int bitsPerPixel;                   // 8, 16, 24 or 32
    uint32_t redMask, greenMask, blueMask;
};

// Sets a full-screen mode of width x height x bits (8, 16, 24 or 32). False when refused.
bool setDisplayMode(int width, int height, int bitsPerPixel);
void restoreDisplayMode();          // give the display back (the device is released)
bool displayModeSet();
SPixelFormat displayFormat();       // of the current mode

// The back surface of the current mode; false when the display gives none (no mode set).
bool attachBackSurface();

// Locks the display surface as plain memory with its pitch in bytes; false when that fails.
bool lockDisplay(void** pixels, int* pitch);
// Ends a lock; false when the display refused to unlock.
bool unlockDisplay();

// Locks the surface that the next present(true) shows, for a whole new frame in the display's
// format (every row of the mode's width written, at the pitch), and unlocks it. Where the
// backend shows frames from memory of its own (the headless backend's frame, the SDL texture),
// that memory, so that a frame is written once on its way to the screen; otherwise the display
// surface of lockDisplay. The display surface itself is left as it was. False when no mode is
// set.
bool lockPrimarySurface(void** pixels, int* pitch);
// False when the backend could not unlock it (the frame is then not shown as written).
bool unlockPrimarySurface();

// The 256-entry palette of 8-bit modes, red, green, blue per entry (768 bytes). Returns which
// step failed: the palette could not be made, or not attached to the display.
enum EPaletteResult { ePaletteSet, ePaletteNotCreated, ePaletteNotAttached };
EPaletteResult setDisplayPalette(const uint8_t* rgb768);

// The display calls above that a backend may fail (the headless backend on a test's request).
enum EDisplayCall {
    eCallBackSurface,   // attachBackSurface
    eCallLock,          // lockDisplay
    eCallUnlock,        // unlockDisplay
    eCallPaletteCreate, // setDisplayPalette: making the palette
    eCallPaletteAttach, // setDisplayPalette: attaching it to the display
    eDisplayCallCount
};

// Shows what was last written to the primary surface since the last present, else to the
// display surface. Every page present of the program calls
// this exactly once, also when it skips the frame (shown = false: nothing new is shown). Each
// call counts one frame of the input script: that frame's events are queued before it returns.
void present(bool shown = true);

// Shows again the frame that the last present showed, when nothing was written to the display
// or the primary surface since (a still picture): nothing is copied, compared or uploaded, and
// the call waits out the display's refresh period (about 60 a second; the headless backend keeps
// the same pace), so that a program showing a still picture takes next to no processor time.
// Counts one frame of the input script, as present does.
void presentAgain();

// One 20 ms idle pass of the inactive pump: sleeps 20 ms and counts one script frame.
void idlePass();

// Between holdScriptFrames(true) and holdScriptFrames(false) (they nest) presents show their
// frames but count no frame of the input script and deliver none of its events: the black
// frames a display mode starts with, which nothing reads input from, so that a script's frame 1
// is the program's first picture.
void holdScriptFrames(bool hold);

// Number of present() and idlePass() calls so far that counted (the script's frame counter).
uint32_t frameCount();

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------

uint64_t counter();                 // high-resolution counter
uint64_t counterFrequency();        // its ticks per second (0 when there is none)
uint32_t milliseconds();            // since the host started (boot); wraps at 32 bits
void sleepMilliseconds(uint32_t ms); // 0 yields the rest of the time slice
bool beginTimerPeriod(uint32_t ms); // may be a no-op that succeeds
void endTimerPeriod(uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------------------------

enum EBoxStyle { eBoxOk = 0, eBoxOkCancel = 1, eBoxWarning = 0x10 };
enum EBoxAnswer { eAnswerOk = 1, eAnswerCancel = 2 };

// Shows a modal box; returns the button pressed. Headless: writes caption and text to the
// original stderr and answers what the test set (eAnswerOk by default).
int messageBox(const char* text, const char* caption, int style);

// ---------------------------------------------------------------------------------------------
// System information
// ---------------------------------------------------------------------------------------------

// Total physical memory and memory that can still be committed (available memory plus free
// swap), in bytes, each clamped to 0xFFFFFFFF. The headless backend takes both figures from
// GRIM_MEMORY ("TOTAL,FREE" in bytes, for tests of the memory warnings) when it is set; a
// malformed value is ignored with a line on the original stderr.
void memoryStatus(uint32_t* totalPhysical, uint32_t* freePageFile);

// Login name and host name; empty strings when unknown. Return the length written.
int userName(char* out, int size);
int computerName(char* out, int size);
// The host name itself, whatever a test set (the stand-in for COMPUTERNAME when it is unset).
int hostName(char* out, int size);
// Tests only: userName and computerName answer these texts (empty ones too) from now on; null
// gives that name back to the host.
void overrideNames(const char* user, const char* computer);

// A registry-like store of string values kept in a text file in the program folder's system
// folder. readValue returns 0 on success, a non-zero error code when the key or value is
// missing; writeValue returns false when the store could not be written.
int readValue(const char* keyPath, const char* valueName, char* out, int size);
bool writeValue(const char* keyPath, const char* valueName, const char* text);

// ---------------------------------------------------------------------------------------------
// Clipboard (text)
// ---------------------------------------------------------------------------------------------

// Puts the text (Windows-1252 bytes; null counts as "") on the clipboard, converted to UTF-8.
// The headless backend keeps a clipboard of its own in memory. False when the host refused.
bool setClipboardText(const char* text);
// The clipboard's text as Windows-1252 bytes: characters the code page lacks are dropped, tab,
// line feed and carriage return are kept. False, with out empty, when the clipboard holds no
// text or cannot be read.
bool getClipboardText(HostString& out);

// ---------------------------------------------------------------------------------------------
// Libraries, mutexes, threads
// ---------------------------------------------------------------------------------------------

void* loadLibrary(const char* hostPath);
void* findSymbol(void* library, const char* name);
void freeLibrary(void* library);

// The C heap keeps freed memory for reuse (blocks under 32 MB from the heap, up to 128 MB of
// free space kept), so that loading after loading does not fault in fresh pages each time. The
// debug allocator sets it before the program's first block.
void keepFreedHeapMemory();

// Recursive mutexes: the owning thread may lock again. timeoutMs < 0 waits without a limit.
void* createMutex();
bool lockMutex(void* mutex, int timeoutMs);
bool unlockMutex(void* mutex);
void destroyMutex(void* mutex);

enum EPriority { ePriorityIdle, ePriorityBelowNormal, ePriorityNormal, ePriorityAboveNormal,
                 ePriorityHighest };

// Starts a thread at once with the default stack size; null on failure.
void* createThread(void (*start)(void*), void* param);
// Requests a priority; a refusal is not an error (it is logged once).
bool setThreadPriority(void* thread, int priority);
bool setCurrentThreadPriority(int priority);
// Test support: while set, every priority request is refused as the host refuses an
// unprivileged user's (and logged once like one).
void setPriorityRefusalForTest(bool refuse);

// ---------------------------------------------------------------------------------------------
// Joystick and system cursor
// ---------------------------------------------------------------------------------------------

struct SJoyCaps { bool hasPov; int buttons; };
struct SJoyPos { uint32_t x, y, buttons; uint32_t pov; }; // pov in 1/100 degree, 0xFFFF centred

bool joystickCaps(int index, SJoyCaps& caps);
bool joystickPosition(int index, SJoyPos& pos);

void setCursorPosition(int x, int y);   // frame coordinates
void showSystemCursor(bool show);

} // namespace plat
