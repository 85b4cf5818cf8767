// display.cpp - the in-memory display surface both backends share, present and the frame
// counter of the input script.
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// Bounds the sizes setDisplayMode accepts: at 32 bits the widest row is 65536 bytes, so the int
// pitch arithmetic cannot overflow.
constexpr int MAX_SIDE = 16384;

struct SDisplay {
    bool set = false;
    int width = 0, height = 0, bits = 0, pitch = 0;
    uint8_t* pixels = nullptr;     // C heap: see hostalloc.h
    uint8_t palette[768] = {};
};

SDisplay gDisplay;
std::atomic<uint32_t> gFrames{0};
int gUncountedHolds = 0; // holdScriptFrames: while above 0 presents count no script frame

// Where the frame that the next present shows was written: the display surface, or memory of
// the backend's own (through lockPrimarySurface).
bool gFrameInBackend = false;

// 16 bits means 5-6-5; an 8-bit mode has zero masks because its pixels are indices into the
// palette.
SPixelFormat formatOf(int bits) {
    switch (bits) {
    case 16: return {16, 0xF800, 0x07E0, 0x001F};
    case 24: return {24, 0xFF0000, 0x00FF00, 0x0000FF};
    case 32: return {32, 0xFF0000, 0x00FF00, 0x0000FF};
    default: return {bits, 0, 0, 0};
    }
}

// Pointers handed out by lockDisplay or displayView dangle after this. The palette is left alone,
// so it carries over from one mode to the next.
void freeSurface() {
    gFrameInBackend = false;
    std::free(gDisplay.pixels);
    gDisplay.pixels = nullptr;
    gDisplay.set = false;
    gDisplay.width = gDisplay.height = gDisplay.bits = gDisplay.pitch = 0;
}

} // namespace

bool setDisplayMode(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return false;
    const detail::SBackendOps& backend = detail::backendOps();
    if (backend.refusesDepth(bitsPerPixel)) return false;
    // Rows are padded to 16 bytes so that callers must honour the pitch.
    int pitch = (width * (bitsPerPixel / 8) + 15) & ~15;
    // For example, 635 pixels at 8 bits give (635 + 15) & ~15 = 640 bytes a row. The new surface
    // is allocated before the old one is freed, so a failure leaves the current mode intact.
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(size_t(pitch) * size_t(height), 1));
    if (!pixels) return false;
    freeSurface();
    gDisplay.pixels = pixels;
    gDisplay.set = true;
    gDisplay.width = width;
    gDisplay.height = height;
    gDisplay.bits = bitsPerPixel;
    gDisplay.pitch = pitch;
    // Called last, because the backend may rely on the new surface being in place.
    backend.modeChanged(width, height);
    return true;
}

void restoreDisplayMode() { freeSurface(); }

bool displayModeSet() { return gDisplay.set; }

SPixelFormat displayFormat() {
    return gDisplay.set ? formatOf(gDisplay.bits) : SPixelFormat{0, 0, 0, 0};
}

bool attachBackSurface() {
    return gDisplay.set && !detail::backendOps().displayCallFails(eCallBackSurface);
}

bool lockDisplay(void** pixels, int* pitch) {
    if (!gDisplay.set || detail::backendOps().displayCallFails(eCallLock)) return false;
    if (pixels) *pixels = gDisplay.pixels;
    if (pitch) *pitch = gDisplay.pitch;
    return true;
}

bool unlockDisplay() { return !detail::backendOps().displayCallFails(eCallUnlock); }

bool lockPrimarySurface(void** pixels, int* pitch) {
    if (!gDisplay.set) return false;
    void* memory = gDisplay.pixels;
    int memoryPitch = gDisplay.pitch;
    // The answer is kept in gFrameInBackend, which later steers unlockPrimarySurface and the next
    // present to the matching backend operation.
    gFrameInBackend =
        detail::backendOps().lockPrimary(detail::displayView(), &memory, &memoryPitch);
    // Both values are set again in case the backend changed them before it declined.
    if (!gFrameInBackend) {
        memory = gDisplay.pixels;
        memoryPitch = gDisplay.pitch;
    }
    if (pixels) *pixels = memory;
    if (pitch) *pitch = memoryPitch;
    return true;
}

bool unlockPrimarySurface() {
    const detail::SBackendOps& backend = detail::backendOps();
    // The backend's writing is ended even when the call is then reported as failed.
    if (gFrameInBackend) backend.unlockPrimary();
    return !backend.displayCallFails(eCallUnlock);
}

// On either failure the palette in use stays unchanged. No display mode needs to be set.
EPaletteResult setDisplayPalette(const uint8_t* rgb768) {
    const detail::SBackendOps& backend = detail::backendOps();
    if (!rgb768 || backend.displayCallFails(eCallPaletteCreate)) return ePaletteNotCreated;
    if (backend.displayCallFails(eCallPaletteAttach)) return ePaletteNotAttached;
    std::memcpy(gDisplay.palette, rgb768, sizeof(gDisplay.palette));
    return ePaletteSet;
}

void present(bool shown) {
    const detail::SBackendOps& backend = detail::backendOps();
    if (gFrameInBackend) backend.presentPrimary(detail::displayView(), shown);
    else backend.present(detail::displayView(), shown);
    // The choice holds for one frame; the next one comes from the display surface unless
    // lockPrimarySurface is called again.
    gFrameInBackend = false;
    // Counted after the backend has presented: the headless backend records frameCount() + 1 as
    // the shown frame's number. The first frame counted is 1.
    if (gUncountedHolds == 0) backend.frameCounted(++gFrames);
}

void presentAgain() {
    detail::backendOps().presentAgain();
    gFrameInBackend = false;
    if (gUncountedHolds == 0) detail::backendOps().frameCounted(++gFrames);
}

// Holds nest: after two holds and one release, presents are still uncounted. A release without a
// hold is ignored.
void holdScriptFrames(bool hold) { gUncountedHolds += hold ? 1 : (gUncountedHolds > 0 ? -1 : 0); }

// Counts a script frame even while holds are in force, so the input script still advances.
void idlePass() {
    sleepMilliseconds(20);
    uint32_t frame = ++gFrames;
    detail::backendOps().frameCounted(frame);
}

uint32_t frameCount() { return gFrames.load(); }

namespace detail {

// Without a mode the view is empty, with null pixels and palette. Otherwise its pointers are
// borrowed and the pixels last only until the surface is freed.
SDisplayView displayView() {
    SDisplayView v;
    if (!gDisplay.set) return v;
    v.width = gDisplay.width;
    v.height = gDisplay.height;
    v.pitch = gDisplay.pitch;
    v.format = formatOf(gDisplay.bits);
    v.pixels = gDisplay.pixels;
    v.palette = gDisplay.palette;
    return v;
}

// Unlike restoreDisplayMode, this also blanks the palette.
void resetDisplay() {
    freeSurface();
    std::memset(gDisplay.palette, 0, sizeof(gDisplay.palette));
}

// Outstanding holds are dropped too, so the next present counts as frame 1.
void resetFrameCount() {
    gFrames = 0;
    gUncountedHolds = 0;
}

} // namespace detail
} // namespace plat
