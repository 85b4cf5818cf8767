// headless.cpp - the headless backend: no window, the in-memory display, message boxes on the
// original stderr, and the replay of the input script named by GRIM_INPUT.
#include "platform/headless.h"

#include "platform/backend.h"
#include "platform/inputscript.h"
#include "platform/keymap.h"
#include "platform/pixelconvert.h"
#include "platform/png.h"
#include "platform/sysinfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

struct SHeadless {
    std::mutex lock;                 // boxes and joystick may be touched off the main thread
    bool refused[33] = {};
    bool failing[eDisplayCallCount] = {};
    int boxAnswer = eAnswerOk;
    int boxes = 0;
    HostString lastBox;
    bool joyPresent = false;
    SJoyCaps joyCaps{false, 0};
    SJoyPos joyPos{32767, 32767, 0, 0xFFFF};
    headless::SFrame frame;
    bool frameValid = false;
    HostVector<uint8_t> nextPixels;  // the frame being written through the primary surface
    HostVector<std::pair<int, HostString>> keyNames;
    int keyNameAsks = 0;
    HostVector<SScriptEvent> script;
    HostString scriptName;
    size_t next = 0;
    HostString typing; // the rest of a char line still to be typed
    headless::FrameHook frameHook = nullptr;
    void* frameHookContext = nullptr;
    uint64_t nextStill = 0;    // counter time the next still frame is due
    bool clipboardSet = false; // the in-memory clipboard, UTF-8
    HostString clipboard;
};

SHeadless& state() {
    static SHeadless s;
    return s;
}

void scriptNote(const SScriptEvent& ev, const char* what, const char* detail) {
    std::fprintf(originalStderr(), "%s:%d: %s%s%s\n", state().scriptName.c_str(), ev.line, what,
                 detail && *detail ? ": " : "", detail ? detail : "");
}

HostString shotPath(const HostString& name) {
    if (!name.empty() && name[0] == '/') return name;
    HostString p = programFolder();
    if (p != "/") p += '/';
    p += name;
    return p;
}

// The characters a script types in one frame: the program's typed-character queue holds 19, and
// it is read empty once a frame, so a longer text is typed over as many frames as it needs.
constexpr int CHARACTERS_PER_FRAME = 19;

// The character a key-down of the script types besides the key message, as the host's text
// input would for a US keyboard: none while Ctrl or Alt is held.
int typedCharacter(int code) {
    if (detail::keyHeld(eKeyLeftCtrl) || detail::keyHeld(eKeyRightCtrl) ||
        detail::keyHeld(eKeyLeftAlt) || detail::keyHeld(eKeyRightAlt))
        return 0;
    return usCharacterOfKeyCode(code,
                                detail::keyHeld(eKeyLeftShift) || detail::keyHeld(eKeyRightShift));
}

void runEvent(const SScriptEvent& ev) {
    switch (ev.verb) {
    case eVerbDown: {
        const int typed = typedCharacter(ev.a);
        detail::keyEvent(ev.a, true, usLetterOfKeyCode(ev.a));
        if (typed) detail::queueMessage(eMsgChar, uint32_t(typed), 0);
        break;
    }
    case eVerbUp: detail::keyEvent(ev.a, false, 0); break;
    case eVerbChar:
        state().typing = ev.text;
        break;
    case eVerbMouse: detail::mouseMoved(ev.a, ev.b); break;
    case eVerbPress: headless::injectButton(ev.a, true); break;
    case eVerbRelease: headless::injectButton(ev.a, false); break;
    case eVerbActivate: detail::queueMessage(eMsgActivateApp, uint32_t(ev.a), 0); break;
    case eVerbClose: detail::closeWindow(); break;
    case eVerbShot: {
        HostString path = shotPath(ev.text);
        if (!state().frameValid) {
            scriptNote(ev, "no frame has been shown yet; shot not saved", path.c_str());
            break;
        }
        headless::saveFrame(path.c_str());
        break;
    }
    default: break;
    }
}

bool loadScriptFile(const char* path) {
    SHeadless& s = state();
    s.script.clear();
    s.next = 0;
    s.typing.clear();
    s.scriptName = path ? path : "";
    HostString host = s.scriptName;
    if (!host.empty() && host[0] != '/' && *detail::launchFolder())
        host = HostString(detail::launchFolder()) + "/" + host;
    std::FILE* f = path ? std::fopen(host.c_str(), "rb") : nullptr;
    if (!f) {
        std::fprintf(originalStderr(), "grimedit: cannot open the input script %s\n",
                     s.scriptName.c_str());
        return false;
    }
    HostString text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    bool readOk = !std::ferror(f);
    std::fclose(f);
    if (!readOk) {
        std::fprintf(originalStderr(), "grimedit: cannot read the input script %s\n",
                     s.scriptName.c_str());
        return false;
    }
    parseInputScript(std::string_view(text.data(), text.size()), s.scriptName.c_str(),
                     originalStderr(), s.script);
    return true;
}

// The backend was chosen: the input script named by GRIM_INPUT loads.
bool headlessStarted(const char*, char*, int) {
    const char* script = std::getenv("GRIM_INPUT");
    if (script && *script) loadScriptFile(script);
    return true;
}

// The headless window's handle: a token of its own while the window is open.
char sWindowToken;
bool sWindowOpen = false;

void* headlessWindowHandle() { return sWindowOpen ? &sWindowToken : nullptr; }

void headlessWindowDestroyed() { sWindowOpen = false; }

bool headlessWindowCreated(const char*) {
    sWindowOpen = true;
    // The host activates a newly shown window.
    detail::queueMessage(eMsgActivateApp, 1, 0);
    return true;
}

// Without a window to raise, the request is noted where tests can see it.
void headlessRaiseRequested() { std::fprintf(originalStderr(), "grimedit: raise requested\n"); }

bool headlessRefusesDepth(int bits) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return bits >= 0 && bits <= 32 && s.refused[bits];
}

bool headlessDisplayCallFails(int call) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return call >= 0 && call < eDisplayCallCount && s.failing[call];
}

// The frame whose pixels were just put into the last frame record is shown: its size, format
// and palette, and the frame number.
void recordShownFrame(const detail::SDisplayView& view) {
    SHeadless& s = state();
    headless::SFrame& f = s.frame;
    f.width = view.width;
    f.height = view.height;
    f.pitch = view.pitch;
    f.format = view.format;
    std::memcpy(f.palette, view.palette, sizeof(f.palette));
    f.frame = frameCount() + 1;   // present() counts this frame right after
    s.frameValid = true;
}

void headlessPresented(const detail::SDisplayView& view, bool shown) {
    if (!shown || !view.pixels) return;
    state().frame.pixels.assign(view.pixels,
                                view.pixels + size_t(view.pitch) * size_t(view.height));
    recordShownFrame(view);
}

// The primary surface is the memory of the next shown frame: presenting it swaps it in.
bool headlessLockPrimary(const detail::SDisplayView& view, void** pixels, int* pitch) {
    HostVector<uint8_t>& next = state().nextPixels;
    next.resize(size_t(view.pitch) * size_t(view.height));   // written whole before it is shown
    *pixels = next.data();
    *pitch = view.pitch;
    return true;
}

void headlessPresentPrimary(const detail::SDisplayView& view, bool shown) {
    if (!shown) return;
    state().frame.pixels.swap(state().nextPixels);
    recordShownFrame(view);
}

// A still picture is shown again at the pace of a 60 Hz display, as a real one would keep it,
// so that a program waiting at one does not spin a core; frames that change run at once.
constexpr uint64_t STILL_FRAMES_PER_SECOND = 60;

void headlessPresentAgain() {
    SHeadless& s = state();
    const uint64_t frequency = counterFrequency();
    if (frequency == 0) return;
    const uint64_t period = frequency / STILL_FRAMES_PER_SECOND;
    const uint64_t now = counter();
    if (s.nextStill > now && s.nextStill - now <= period)
        sleepMilliseconds(uint32_t(((s.nextStill - now) * 1000 + frequency - 1) / frequency));
    s.nextStill = counter() + period;
}

// Types up to `budget` characters of the pending char line; returns what is left of the budget.
int typeSome(int budget) {
    HostString& typing = state().typing;
    const size_t count = std::min(typing.size(), size_t(budget));
    for (size_t i = 0; i < count; ++i)
        detail::queueMessage(eMsgChar, static_cast<unsigned char>(typing[i]), 0);
    typing.erase(0, count);
    return budget - int(count);
}

// The events of the frame in script order. An event waits while an earlier char line is still
// being typed, and a key that types a character waits for room in this frame's characters.
void headlessFrameCounted(uint32_t frame) {
    SHeadless& s = state();
    int budget = typeSome(CHARACTERS_PER_FRAME);
    while (s.typing.empty() && s.next < s.script.size() && s.script[s.next].frame <= frame) {
        const SScriptEvent& ev = s.script[s.next];
        if (ev.verb == eVerbDown && typedCharacter(ev.a)) {
            if (budget == 0) break;
            --budget;
        }
        ++s.next;
        runEvent(ev);
        if (ev.verb == eVerbChar) budget = typeSome(budget);
    }
    if (s.frameHook) s.frameHook(frame, s.frameHookContext);
}

int headlessMessageBox(const char* text, const char* caption, int style) {
    SHeadless& s = state();
    int answer;
    {
        std::lock_guard<std::mutex> g(s.lock);
        ++s.boxes;
        s.lastBox = text;
        answer = (style & eBoxOkCancel) ? s.boxAnswer : eAnswerOk;
    }
    detail::boxOnStderr(text, caption);
    return answer;
}

int headlessKeyName(int code, char* out, int size) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    ++s.keyNameAsks;
    for (const auto& name : s.keyNames) {
        if (name.first != code) continue;
        std::snprintf(out, size_t(size), "%s", name.second.c_str());
        return int(std::strlen(out));
    }
    return 0;
}

bool headlessJoystickCaps(int index, SJoyCaps& caps) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (index != 0 || !s.joyPresent) return false;
    caps = s.joyCaps;
    return true;
}

bool headlessJoystickPosition(int index, SJoyPos& pos) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (index != 0 || !s.joyPresent) return false;
    pos = s.joyPos;
    return true;
}

bool headlessSetClipboard(const char* utf8) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.clipboard = utf8;
    s.clipboardSet = true;
    return true;
}

bool headlessGetClipboard(HostString& utf8) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    utf8 = s.clipboard;
    return s.clipboardSet;
}

} // namespace

namespace detail {

constinit const SBackendOps HEADLESS_BACKEND{
    .headless = true,
    .start = headlessStarted,
    .createWindow = headlessWindowCreated,
    .destroyWindow = headlessWindowDestroyed,
    .windowHandle = headlessWindowHandle,
    .raiseRequested = headlessRaiseRequested,
    .refusesDepth = headlessRefusesDepth,
    .displayCallFails = headlessDisplayCallFails,
    .present = headlessPresented,
    .lockPrimary = headlessLockPrimary,
    .presentPrimary = headlessPresentPrimary,
    .presentAgain = headlessPresentAgain,
    .frameCounted = headlessFrameCounted,
    .messageBox = headlessMessageBox,
    .joystickCaps = headlessJoystickCaps,
    .joystickPosition = headlessJoystickPosition,
    // The host reports a moved cursor as a mouse move, as a real pointer would be.
    .setCursorPosition = mouseMoved,
    .keyName = headlessKeyName,
    .setClipboard = headlessSetClipboard,
    .getClipboard = headlessGetClipboard,
    .memoryFigures = memoryOverrideFromEnvironment,
};

} // namespace detail

namespace headless {

void reset() {
    SHeadless& s = state();
    detail::clearQueue();
    detail::resetKeys();
    detail::reopenWindow();
    detail::resetDisplay();
    detail::resetFrameCount();
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (bool& r : s.refused) r = false;
        for (bool& f : s.failing) f = false;
        s.boxAnswer = eAnswerOk;
        s.boxes = 0;
        s.lastBox.clear();
        s.joyPresent = false;
        s.joyCaps = SJoyCaps{false, 0};
        s.joyPos = SJoyPos{32767, 32767, 0, 0xFFFF};
        s.clipboard.clear();
        s.clipboardSet = false;
        s.keyNames.clear();
        s.keyNameAsks = 0;
    }
    s.frame = SFrame{};
    s.frameValid = false;
    s.nextPixels.clear();
    s.script.clear();
    s.scriptName.clear();
    s.next = 0;
    s.typing.clear();
    s.frameHook = nullptr;
    s.frameHookContext = nullptr;
}

void setFrameHook(FrameHook hook, void* context) {
    SHeadless& s = state();
    s.frameHook = hook;
    s.frameHookContext = context;
}

void refuseDepth(int bits, bool refuse) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (bits >= 0 && bits <= 32) s.refused[bits] = refuse;
}

void failDisplayCall(int call, bool fail) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (call >= 0 && call < eDisplayCallCount) s.failing[call] = fail;
}

void setBoxAnswer(int answer) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.boxAnswer = answer;
}

int boxCount() {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.boxes;
}

const char* lastBoxText() { return state().lastBox.c_str(); }

void injectKey(int code, bool down) {
    detail::keyEvent(code, down, down ? usLetterOfKeyCode(code) : 0);
}

void injectText(const char* bytes) {
    if (!bytes) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p)
        detail::queueMessage(eMsgChar, *p, 0);
}

void injectMouse(int x, int y) { detail::mouseMoved(x, y); }

void injectButton(int button, bool down) {
    static const int BITS[4] = {0, 1, 2, 4};
    if (button < 1 || button > 3) return;
    int x, y;
    detail::lastMousePosition(&x, &y);
    detail::mouseButton(BITS[button], down, x, y);
}

void setJoystick(bool present, const SJoyCaps& caps, const SJoyPos& pos) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.joyPresent = present;
    s.joyCaps = caps;
    s.joyPos = pos;
}

void setKeyName(int code, const char* name) {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (size_t i = 0; i < s.keyNames.size(); ++i)
        if (s.keyNames[i].first == code) s.keyNames.erase(s.keyNames.begin() + ptrdiff_t(i));
    if (name) s.keyNames.emplace_back(code, HostString(name));
}

int keyNameAsks() {
    SHeadless& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.keyNameAsks;
}

const SFrame* lastFrame() { return state().frameValid ? &state().frame : nullptr; }

uint32_t pixelRgb(int x, int y) {
    const SFrame* f = lastFrame();
    if (!f || x < 0 || y < 0 || x >= f->width || y >= f->height) return 0;
    uint32_t out = 0;
    const uint8_t* row = f->pixels.data() + size_t(y) * size_t(f->pitch);
    convertRowToRgb(row + size_t(x) * size_t(f->format.bitsPerPixel / 8), 1, f->format, f->palette,
                    &out);
    return out;
}

bool frameRgb(HostVector<uint32_t>& rgb, int* width, int* height) {
    const SFrame* f = lastFrame();
    if (!f) return false;
    rgb.resize(size_t(f->width) * size_t(f->height));
    for (int y = 0; y < f->height; ++y)
        convertRowToRgb(f->pixels.data() + size_t(y) * size_t(f->pitch), f->width, f->format,
                        f->palette, rgb.data() + size_t(y) * size_t(f->width));
    if (width) *width = f->width;
    if (height) *height = f->height;
    return true;
}

bool saveFrame(const char* path) {
    HostVector<uint32_t> rgb;
    int w = 0, h = 0;
    if (!frameRgb(rgb, &w, &h)) {
        std::fprintf(originalStderr(), "grimedit: no frame to save as %s\n", path ? path : "");
        return false;
    }
    HostString error;
    if (!writePng(path, w, h, rgb.data(), &error)) {
        std::fprintf(originalStderr(), "grimedit: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool loadScript(const char* path) { return loadScriptFile(path); }

} // namespace headless
} // namespace plat
