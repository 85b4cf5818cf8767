// sdlbackend.cpp - the SDL2 backend: one window (full-screen desktop with the frame letterboxed,
// or a plain window with GRIM_WINDOWED=1), host events to window messages, present through a
// streaming texture, message boxes, joysticks and the system cursor.
#include "platform/backend.h"
#include "platform/hostalloc.h"
#include "platform/keymap.h"
#include "platform/pixelconvert.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace plat::detail {
namespace {

struct SSdl {
    bool videoOpen = false;
    bool windowed = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;          // of the texture (the display mode)
    int bits = 0;                       // the depth of the mode its format follows
    bool hasFrame = false;
    bool vsync = false;     // the renderer waits for the display's refresh
    Uint64 nextPresent = 0; // performance-counter time the next frame is due
    // The frame last put into the texture (pixels, then the palette of an 8-bit frame), so that
    // the same frame again is not uploaded and drawn again; and the frame that a 16-, 24- or
    // 32-bit mode's primary surface is written into.
    HostVector<uint8_t> uploaded;
    HostVector<uint8_t> primary;
    int primaryPitch = 0;
    SDL_Joystick* joysticks[4] = {};
};

SSdl gSdl;

void copyError(char* why, int size) {
    if (why && size > 0) std::snprintf(why, size_t(size), "%s", SDL_GetError());
}

void redraw() {
    if (!gSdl.renderer) return;
    SDL_SetRenderDrawColor(gSdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(gSdl.renderer);
    if (gSdl.texture && gSdl.hasFrame)
        SDL_RenderCopy(gSdl.renderer, gSdl.texture, nullptr, nullptr);
    SDL_RenderPresent(gSdl.renderer);
}

// The display's refresh period in performance-counter ticks (60 Hz when it does not say).
Uint64 refreshPeriod() {
    SDL_DisplayMode mode;
    int hz = 60;
    const int display = gSdl.window ? SDL_GetWindowDisplayIndex(gSdl.window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    return SDL_GetPerformanceFrequency() / Uint64(hz);
}

// Shows a frame no faster than the display refreshes: the renderer's vsync waits where it was
// granted; where it was refused (or returns at once, as on a virtual display) the rest of the
// refresh period is slept, so that a program waiting at a still picture does not spin a core.
// A frame the same as the one on the screen is not drawn again (the window shows it already;
// exposure and resizing redraw it), only waited for.
void presentPaced(bool changed) {
    if (changed) redraw();
    const Uint64 period = refreshPeriod();
    // With vsync the wait is the renderer's; the sleep only catches a vsync that does not wait.
    const Uint64 floor = gSdl.vsync && changed ? period / 2 : period;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (gSdl.nextPresent > now && gSdl.nextPresent - now <= period) {
        const Uint64 ms = (gSdl.nextPresent - now) * 1000 / SDL_GetPerformanceFrequency();
        if (ms > 0) SDL_Delay(Uint32(ms));
    }
    gSdl.nextPresent = SDL_GetPerformanceCounter() + floor;
}

int clampTo(int v, int limit) {
    if (v < 0) return 0;
    if (limit > 0 && v >= limit) return limit - 1;
    return v;
}

int buttonBit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

SDL_Joystick* openJoystick(int index) {
    if (index < 0 || index >= 4) return nullptr;
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return nullptr;
    if (gSdl.joysticks[index] && SDL_JoystickGetAttached(gSdl.joysticks[index]))
        return gSdl.joysticks[index];
    if (index >= SDL_NumJoysticks()) return nullptr;
    gSdl.joysticks[index] = SDL_JoystickOpen(index);
    return gSdl.joysticks[index];
}

bool sdlOpenVideo(const char* className, char* why, int whySize) {
    if (gSdl.videoOpen) return true;
    // The window class shows as the X11 WM_CLASS; read by SDL when video starts.
    if (className && *className) setenv("SDL_VIDEO_X11_WMCLASS", className, 0);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a Wayland session, X11 is the only display worth trying (the other drivers
    // either print noise while failing or show nothing).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if ((!wayland || !*wayland) && (!chosen || !*chosen)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        copyError(why, whySize);
        return false;
    }
    // Without a display SDL settles on drivers that show nothing; that is the headless case.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::snprintf(why, size_t(whySize), "only the %s video driver is available", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    gSdl.videoOpen = true;
    return true;
}

bool openWindow(const char* caption) {
    const char* windowed = std::getenv("GRIM_WINDOWED");
    gSdl.windowed = windowed && *windowed && std::strcmp(windowed, "0") != 0;
    Uint32 flags = SDL_WINDOW_SHOWN |
                   (gSdl.windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The full-screen window is made at the desktop's size and place, so that it covers the
    // desktop also where no window manager acts on the full-screen request; the frame is then
    // letterboxed into the size the window really has.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 640, h = 480;
    SDL_Rect desktop;
    if (!gSdl.windowed && SDL_GetDisplayBounds(0, &desktop) == 0) {
        x = desktop.x, y = desktop.y, w = desktop.w, h = desktop.h;
    }
    gSdl.window = SDL_CreateWindow(caption, x, y, w, h, flags);
    if (!gSdl.window) return false;
    gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!gSdl.renderer) gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, 0);
    if (!gSdl.renderer) gSdl.renderer = SDL_CreateRenderer(gSdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!gSdl.renderer) {
        SDL_DestroyWindow(gSdl.window);
        gSdl.window = nullptr;
        return false;
    }
    SDL_RendererInfo info;
    gSdl.vsync = SDL_GetRendererInfo(gSdl.renderer, &info) == 0 &&
                 (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    gSdl.nextPresent = 0;
    // The program draws its own cursor over the window.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    redraw();
    return true;
}

void sdlDestroyWindow() {
    if (gSdl.texture) SDL_DestroyTexture(gSdl.texture);
    if (gSdl.renderer) SDL_DestroyRenderer(gSdl.renderer);
    if (gSdl.window) SDL_DestroyWindow(gSdl.window);
    gSdl.texture = nullptr;
    gSdl.renderer = nullptr;
    gSdl.window = nullptr;
    gSdl.width = gSdl.height = gSdl.bits = 0;
    gSdl.hasFrame = false;
}

// The texture holds 16-, 24- and 32-bit frames in the display's own format (red in the high
// bits, the byte above a 32-bit pixel's colour ignored), so that a frame is written into it as it
// is; 8-bit frames are converted through the palette.
Uint32 textureFormat(int bits) {
    switch (bits) {
    case 16: return SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;   // bytes blue, green, red in memory
    default: return SDL_PIXELFORMAT_RGB888;  // 0x??RRGGBB
    }
}

void sdlModeChanged(int width, int height) {
    if (!gSdl.renderer) return;
    const int bits = displayView().format.bitsPerPixel;
    if (gSdl.texture && (gSdl.width != width || gSdl.height != height || gSdl.bits != bits)) {
        SDL_DestroyTexture(gSdl.texture);
        gSdl.texture = nullptr;
    }
    if (!gSdl.texture) {
        gSdl.texture = SDL_CreateTexture(gSdl.renderer, textureFormat(bits),
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
        gSdl.width = gSdl.texture ? width : 0;
        gSdl.height = gSdl.texture ? height : 0;
        gSdl.bits = gSdl.texture ? bits : 0;
        gSdl.hasFrame = false;
    }
    // The frame keeps its aspect ratio on any window size: black bars fill the rest.
    SDL_RenderSetLogicalSize(gSdl.renderer, width, height);
    if (gSdl.windowed) SDL_SetWindowSize(gSdl.window, width, height);
    redraw();
}

bool sdlCreateWindow(const char* caption) {
    if (!gSdl.window && !openWindow(caption)) return false;
    // A mode set before the window opened gets its texture now.
    SDisplayView v = displayView();
    if (v.pixels) sdlModeChanged(v.width, v.height);
    return true;
}

// The texture for the mode of the view, made anew when the mode changed; false without one.
bool textureFor(const SDisplayView& view) {
    if (!gSdl.window) return false;
    if (!gSdl.texture || gSdl.width != view.width || gSdl.height != view.height ||
        gSdl.bits != view.format.bitsPerPixel)
        sdlModeChanged(view.width, view.height);
    return gSdl.texture != nullptr;
}

// True when the frame (rows of rowBytes, pitch apart, and the palette when given) differs from
// the one last uploaded into the texture; it is then kept as the last one.
bool frameChanged(const uint8_t* pixels, size_t rowBytes, size_t pitch, int height,
                  const uint8_t* palette) {
    const size_t bytes = rowBytes * size_t(height) + (palette ? 768 : 0);
    bool changed = !gSdl.hasFrame || gSdl.uploaded.size() != bytes;
    if (!changed) {
        for (int y = 0; y < height && !changed; ++y)
            changed = std::memcmp(gSdl.uploaded.data() + size_t(y) * rowBytes,
                                  pixels + size_t(y) * pitch, rowBytes) != 0;
        if (palette && !changed)
            changed =
                std::memcmp(gSdl.uploaded.data() + rowBytes * size_t(height), palette, 768) != 0;
    }
    if (changed) {
        gSdl.uploaded.resize(bytes);
        for (int y = 0; y < height; ++y)
            std::memcpy(gSdl.uploaded.data() + size_t(y) * rowBytes, pixels + size_t(y) * pitch,
                        rowBytes);
        if (palette) std::memcpy(gSdl.uploaded.data() + rowBytes * size_t(height), palette, 768);
    }
    return changed;
}

// Shows the display surface: copied into the texture row by row (8-bit pixels through the
// palette).
void sdlPresent(const SDisplayView& view, bool shown) {
    if (!shown || !view.pixels || !textureFor(view)) return;
    const size_t viewRowBytes = size_t(view.width) * size_t(view.format.bitsPerPixel / 8);
    if (!frameChanged(view.pixels, viewRowBytes, size_t(view.pitch), view.height,
                      view.format.bitsPerPixel == 8 ? view.palette : nullptr)) {
        presentPaced(false);
        return;
    }
    void* texels = nullptr;
    int texPitch = 0;
    if (SDL_LockTexture(gSdl.texture, nullptr, &texels, &texPitch) != 0) return;
    const size_t rowBytes = size_t(view.width) * size_t(view.format.bitsPerPixel / 8);
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* row = view.pixels + size_t(y) * size_t(view.pitch);
        uint8_t* target = static_cast<uint8_t*>(texels) + size_t(y) * size_t(texPitch);
        if (view.format.bitsPerPixel == 8)
            convertRowToRgb(row, view.width, view.format, view.palette,
                            reinterpret_cast<uint32_t*>(target));
        else
            std::memcpy(target, row, rowBytes);
    }
    SDL_UnlockTexture(gSdl.texture);
    gSdl.hasFrame = true;
    presentPaced(true);
}

// The frame on the screen once more: only the pace of the display.
void sdlPresentAgain() { presentPaced(false); }

// The primary surface of 16-, 24- and 32-bit modes is a frame in the texture's format, written
// whole before it is shown; presenting it uploads it into the texture when it changed. 8-bit
// frames go through the display surface and the palette.
bool sdlLockPrimary(const SDisplayView& view, void** pixels, int* pitch) {
    if (view.format.bitsPerPixel == 8 || !textureFor(view)) return false;
    gSdl.primaryPitch = view.width * (view.format.bitsPerPixel / 8);
    gSdl.primary.resize(size_t(gSdl.primaryPitch) * size_t(view.height));
    *pixels = gSdl.primary.data();
    *pitch = gSdl.primaryPitch;
    return true;
}

void sdlUnlockPrimary() {}

void sdlPresentPrimary(const SDisplayView& view, bool shown) {
    if (!shown || !gSdl.texture || gSdl.primary.empty()) return;
    const size_t pitch = size_t(gSdl.primaryPitch);
    const bool changed = frameChanged(gSdl.primary.data(), pitch, pitch, view.height, nullptr);
    if (changed) SDL_UpdateTexture(gSdl.texture, nullptr, gSdl.primary.data(), gSdl.primaryPitch);
    gSdl.hasFrame = true;
    presentPaced(changed);
}

void sdlPoll() {
    if (!gSdl.videoOpen) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closeWindow();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: closeWindow(); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: queueMessage(eMsgActivateApp, 1, 0); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: queueMessage(eMsgActivateApp, 0, 0); break;
            case SDL_WINDOWEVENT_EXPOSED:
                redraw();
                queueMessage(eMsgPaint, 0, 0);
                break;
            // The window got another size than asked (a window manager's choice): the frame is
            // letterboxed into the size it has.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                redraw();
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = keyCodeFromScancode(e.key.keysym.scancode);
            if (!code) break;
            SDL_Keycode sym = e.key.keysym.sym;
            int letter = (sym >= 'a' && sym <= 'z') ? int(sym) : 0;
            keyEvent(code, e.type == SDL_KEYDOWN, letter);
            break;
        }
        case SDL_TEXTINPUT: {
            // Left Alt (without Ctrl) makes system characters, which the program never reads.
            SDL_Keymod mods = SDL_GetModState();
            if ((mods & KMOD_LALT) && !(mods & KMOD_CTRL)) break;
            std::string bytes = cp1252FromUtf8(e.text.text);
            for (char c : bytes) queueMessage(eMsgChar, uint32_t(static_cast<unsigned char>(c)), 0);
            break;
        }
        case SDL_MOUSEMOTION:
            mouseMoved(clampTo(e.motion.x, gSdl.width), clampTo(e.motion.y, gSdl.height));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = buttonBit(e.button.button);
            if (bit)
                mouseButton(bit, e.type == SDL_MOUSEBUTTONDOWN, clampTo(e.button.x, gSdl.width),
                            clampTo(e.button.y, gSdl.height));
            break;
        }
        default:
            break;
        }
    }
}

void sdlRaise() {
    if (!gSdl.window) return;
    SDL_RestoreWindow(gSdl.window);
    SDL_RaiseWindow(gSdl.window);
}

void sdlMinimise() {
    if (gSdl.window) SDL_MinimizeWindow(gSdl.window);
}

void sdlFocus() {
    if (gSdl.window) SDL_SetWindowInputFocus(gSdl.window);
}

int sdlMessageBox(const char* text, const char* caption, int style) {
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, eAnswerOk, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, eAnswerCancel, "Cancel"}};
    bool okCancel = (style & eBoxOkCancel) != 0;
    if (!okCancel) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxData data{};
    data.flags = (style & eBoxWarning) ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    data.window = gSdl.window;
    data.title = caption;
    data.message = text;
    data.numbuttons = okCancel ? 2 : 1;
    data.buttons = buttons;
    int pressed = -1;
    // No box could be shown: the text must not be lost.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return boxOnStderr(text, caption);
    // Closing the box without a button counts as its escape button.
    if (pressed != eAnswerOk && pressed != eAnswerCancel)
        pressed = okCancel ? eAnswerCancel : eAnswerOk;
    return pressed;
}

bool sdlJoystickCaps(int index, SJoyCaps& caps) {
    SDL_Joystick* j = openJoystick(index);
    if (!j) return false;
    caps.hasPov = SDL_JoystickNumHats(j) > 0;
    caps.buttons = SDL_JoystickNumButtons(j);
    return true;
}

bool sdlJoystickPosition(int index, SJoyPos& pos) {
    SDL_Joystick* j = openJoystick(index);
    if (!j) return false;
    SDL_JoystickUpdate();
    pos.x = uint32_t(int(SDL_JoystickGetAxis(j, 0)) + 32768);
    pos.y = uint32_t(int(SDL_JoystickGetAxis(j, 1)) + 32768);
    pos.buttons = 0;
    int n = SDL_JoystickNumButtons(j);
    for (int b = 0; b < n && b < 32; ++b)
        if (SDL_JoystickGetButton(j, b)) pos.buttons |= 1u << b;
    pos.pov = 0xFFFF;
    if (SDL_JoystickNumHats(j) > 0) {
        switch (SDL_JoystickGetHat(j, 0)) {
        case SDL_HAT_UP: pos.pov = 0; break;
        case SDL_HAT_RIGHTUP: pos.pov = 4500; break;
        case SDL_HAT_RIGHT: pos.pov = 9000; break;
        case SDL_HAT_RIGHTDOWN: pos.pov = 13500; break;
        case SDL_HAT_DOWN: pos.pov = 18000; break;
        case SDL_HAT_LEFTDOWN: pos.pov = 22500; break;
        case SDL_HAT_LEFT: pos.pov = 27000; break;
        case SDL_HAT_LEFTUP: pos.pov = 31500; break;
        default: break;
        }
    }
    return true;
}

void sdlSetCursorPosition(int x, int y) {
    if (!gSdl.window || !gSdl.renderer) return;
    int wx = x, wy = y;
    if (gSdl.texture) SDL_RenderLogicalToWindow(gSdl.renderer, float(x), float(y), &wx, &wy);
    SDL_WarpMouseInWindow(gSdl.window, wx, wy);
}

void sdlShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

int sdlKeyName(int code, char* out, int size) {
    int sc = scancodeFromKeyCode(code);
    if (!sc) return 0;
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_Scancode(sc)));
    if (!name || !*name) return 0;
    std::snprintf(out, size_t(size), "%s", name);
    return int(std::strlen(out));
}

bool sdlSetClipboard(const char* utf8) { return SDL_SetClipboardText(utf8) == 0; }

bool sdlGetClipboard(HostString& utf8) {
    utf8.clear();
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    utf8 = text;
    SDL_free(text);
    return true;
}

} // namespace

// Every operation is a host call: SDL and the video driver it loads (Mesa's, with its C++
// compiler library) allocate through the program's operator new.
constinit const SBackendOps SDL_BACKEND{
    .start = SHostCallOf<sdlOpenVideo>::call,
    .createWindow = SHostCallOf<sdlCreateWindow>::call,
    .destroyWindow = SHostCallOf<sdlDestroyWindow>::call,
    .raiseWindow = SHostCallOf<sdlRaise>::call,
    .minimiseWindow = SHostCallOf<sdlMinimise>::call,
    .focusWindow = SHostCallOf<sdlFocus>::call,
    .windowHandle = []() -> void* { return gSdl.window; },
    .raiseRequested = SHostCallOf<sdlRaise>::call,
    .poll = SHostCallOf<sdlPoll>::call,
    .modeChanged = SHostCallOf<sdlModeChanged>::call,
    .present = SHostCallOf<sdlPresent>::call,
    .lockPrimary = SHostCallOf<sdlLockPrimary>::call,
    .unlockPrimary = SHostCallOf<sdlUnlockPrimary>::call,
    .presentPrimary = SHostCallOf<sdlPresentPrimary>::call,
    .presentAgain = SHostCallOf<sdlPresentAgain>::call,
    .messageBox = SHostCallOf<sdlMessageBox>::call,
    .joystickCaps = SHostCallOf<sdlJoystickCaps>::call,
    .joystickPosition = SHostCallOf<sdlJoystickPosition>::call,
    .setCursorPosition = SHostCallOf<sdlSetCursorPosition>::call,
    .showCursor = SHostCallOf<sdlShowCursor>::call,
    .keyName = SHostCallOf<sdlKeyName>::call,
    .setClipboard = SHostCallOf<sdlSetClipboard>::call,
    .getClipboard = SHostCallOf<sdlGetClipboard>::call,
};

} // namespace plat::detail
