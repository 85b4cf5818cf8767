// screendevice.cpp - the screen device over the platform display: video modes with the 32-to-24
// fallback, the software frame and Z buffers, the palette, page present, and giving the
// display up and taking it back when the application is switched away.
#include "foundation/screendevice.h"

#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/winproc.h"
#include "platform/pixelconvert.h"
#include "platform/platform.h"
#include "raster/backend.h"
#include "raster/hwdriver.h"
#include "raster/palette.h"
#include "raster/screen.h"

int32_t gDisplay24Bit = 0;
int32_t gBackBufferFlag = 0;
int32_t gHardwareEntered = 0;

namespace {

// The software buffers and the size they were made for (the screen globals may be redirected
// by mapFrameBuffer meanwhile; present always copies the device's own frame).
struct SDeviceBuffers {
    uint8_t* frame = nullptr;          // width x height x bits / 8 bytes
    uint8_t* zBlock = nullptr;         // width x height x 4 + 64 bytes
    uint32_t* zRows = nullptr;         // zBlock + 16 rounded down to 16 bytes
    int width = 0, height = 0, bitsPerPixel = 0;
};
SDeviceBuffers gBuffers;

bool gSurfaces = false;      // a display mode is set and its surfaces can be locked
bool gPaletteSent = false;   // an 8-bit palette is attached to the display
// The last page present copied the frame to the display, and nothing changed the display since:
// pagePresentAgain may show that frame again as it is.
bool sFrameOnDisplay = false;

constexpr int SMALL_LINE_GAP = 11;

void freeBuffers() {
    if (gBuffers.frame != nullptr)
        DEBUG_FREE(gBuffers.frame);
    if (gBuffers.zBlock != nullptr)
        DEBUG_FREE(gBuffers.zBlock);
    gBuffers = SDeviceBuffers{};
}

// Frame and Z buffers for the current screen size; out of memory is fatal.
void allocateBuffers() {
    freeBuffers();
    const size_t pixels = size_t(gScreen.width) * size_t(gScreen.height);
    gBuffers.frame = static_cast<uint8_t*>(DEBUG_MALLOC(pixels * size_t(gScreen.bitsPerPixel / 8)));
    if (gBuffers.frame == nullptr)
        GTFO("WDDVMEM: Fatal - out of frame buffer memory");
    gBuffers.zBlock = static_cast<uint8_t*>(DEBUG_MALLOC(pixels * 4 + 64));
    if (gBuffers.zBlock == nullptr)
        GTFO("WDDVMEM: Fatal - out of Z buffer memory");
    gBuffers.zRows = reinterpret_cast<uint32_t*>(
        (reinterpret_cast<uintptr_t>(gBuffers.zBlock) + 16) & ~uintptr_t(15));
    gBuffers.width = gScreen.width;
    gBuffers.height = gScreen.height;
    gBuffers.bitsPerPixel = gScreen.bitsPerPixel;
}

// Points the screen's rows at the software frame buffer and Z buffer.
void pointRowsAtBuffers() {
    const size_t rowBytes = size_t(gBuffers.width) * size_t(gBuffers.bitsPerPixel / 8);
    for (int y = 0; y < gBuffers.height && y < MAX_SCREEN_HEIGHT; ++y) {
        gScreen.rowTable[y] = gBuffers.frame + size_t(y) * rowBytes;
        gScreen.zRowTable[y] = gBuffers.zRows + size_t(y) * size_t(gBuffers.width);
    }
}

// Releases the palette and the surfaces (the mode itself stays until the device goes).
void releaseSurfaces() {
    gPaletteSent = false;
    gSurfaces = false;
}

// Releases the surfaces and gives the display mode back. The platform display needs no device
// object of its own, so there is nothing to create again afterwards.
void releaseDevice() {
    releaseSurfaces();
    plat::restoreDisplayMode();
}

// The hardware driver refused its video mode: back to software drawing at the same size.
void fallBackToSoftware() {
    useDirect3D = 0;
    gRendererActive = 0;
    releaseDevice();
    setScreenResolution(gScreen.width, gScreen.height, gScreen.bitsPerPixel);
}

// Copies the 32-bit frame into the 24-bit display: the first three bytes of every pixel.
void present24(uint8_t* display, int pitch) {
    const int width = gBuffers.width;
    for (int y = 0; y < gBuffers.height; ++y)
        plat::packRow32To24(gBuffers.frame + size_t(y) * size_t(width) * 4, width,
                            display + size_t(y) * size_t(pitch));
}

// Copies the frame row by row to the display at its pitch.
void presentRows(uint8_t* display, int pitch) {
    const size_t rowBytes = size_t(gBuffers.width) * size_t(gBuffers.bitsPerPixel / 8);
    for (int y = 0; y < gBuffers.height; ++y)
        std::memcpy(display + size_t(y) * size_t(pitch), gBuffers.frame + size_t(y) * rowBytes,
                    rowBytes);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Buffers and modes
// ---------------------------------------------------------------------------------------------

int allocScreenBuffers(int, int) {
    sFrameOnDisplay = false;
    allocateBuffers();
    pointRowsAtBuffers();
    releaseDevice();
    loadRendererDllForWindow(plat::windowHandle());
    return 1;
}

void freeScreenBuffers() {
    sFrameOnDisplay = false;
    freeBuffers();
    for (int y = 0; y < MAX_SCREEN_HEIGHT; ++y) {
        gScreen.rowTable[y] = nullptr;
        gScreen.zRowTable[y] = nullptr;
    }
    unloadRendererDllIfLoaded();
    releaseDevice();
    gDisplay24Bit = 0;
    gBackBufferFlag = 0;
}

int setScreenResolution(int width, int height, int bitsPerPixel) {
    sFrameOnDisplay = false;
    releaseSurfaces();
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)
        return 0;
    // The row tables hold MAX_SCREEN_HEIGHT rows.
    if (width <= 0 || height <= 0 || height > MAX_SCREEN_HEIGHT)
        return 0;
    gScreen.width = width;
    gScreen.height = height;
    gScreen.bitsPerPixel = bitsPerPixel;
    gDisplay24Bit = 0;
    allocateBuffers();
    // Rows follow the new buffers at once, so that no row is left on a freed buffer when the
    // display refuses the mode.
    pointRowsAtBuffers();

    if (!plat::setDisplayMode(width, height, bitsPerPixel)) {
        if (bitsPerPixel != 32 || !plat::setDisplayMode(width, height, 24))
            return 0;
        gDisplay24Bit = 1;
    }
    if (!plat::attachBackSurface()) GTFO("setScreenResolution - Create back buffer failed!");
    gSurfaces = true;

    setWindow(0, 0, width - 1, height - 1);
    setPalette();
    // Every buffer the display shows starts black. Nothing reads input from these frames: they
    // are not frames of an input script.
    plat::holdScriptFrames(true);
    for (int i = 0; i < 3; ++i) {
        clearFrameBuffer();
        pagePresent();
    }
    plat::holdScriptFrames(false);
    return 1;
}

uint8_t* screenFrameBuffer() { return gBuffers.frame; }
uint32_t* screenZBuffer() { return gBuffers.zRows; }

// ---------------------------------------------------------------------------------------------
// Drawing straight into the display
// ---------------------------------------------------------------------------------------------

void openScreenDevice() {
    sFrameOnDisplay = false;
    if (gDisplay24Bit || gRendererActive)
        return;
    void* pixels = nullptr;
    int pitch = 0;
    if (!gSurfaces || !plat::lockDisplay(&pixels, &pitch) || pixels == nullptr)
        GTFO("openScreenDevice - Unable to lock screen!");
    for (int y = 0; y < gScreen.height && y < MAX_SCREEN_HEIGHT; ++y)
        gScreen.rowTable[y] = static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch);
}

void closeScreenDevice() {
    if (gDisplay24Bit)
        return;
    if (!gRendererActive) {
        pointRowsAtBuffers();
        if (!plat::unlockDisplay()) GTFO("closeScreenDevice - Unable to unlock");
    }
    gBackBufferFlag = 1;
}

// ---------------------------------------------------------------------------------------------
// Present
// ---------------------------------------------------------------------------------------------

int pagePresent() {
    sFrameOnDisplay = false;
    if (gAppActive == 0) {
        plat::present(false);
    } else if (gRendererActive) {
        rendererFlip(0);
        plat::present(false);
    } else if (gBackBufferFlag) {
        plat::present(true);
    } else if (gDisplay24Bit && gSurfaces && gBuffers.frame != nullptr) {
        // The frame is converted straight into the surface that is shown next.
        void* pixels = nullptr;
        int pitch = 0;
        if (!plat::lockPrimarySurface(&pixels, &pitch) || pixels == nullptr)
            GTFO("openScreenDevice - Unable to lock screen!");
        present24(static_cast<uint8_t*>(pixels), pitch);
        if (!plat::unlockPrimarySurface()) GTFO("closeScreenDevice - Unable to unlock");
        plat::present(true);
        sFrameOnDisplay = true;
    } else if (!gDisplay24Bit) {
        void* pixels = nullptr;
        int pitch = 0;
        if (gSurfaces && gBuffers.frame != nullptr && plat::lockPrimarySurface(&pixels, &pitch) &&
            pixels != nullptr) {
            presentRows(static_cast<uint8_t*>(pixels), pitch);
            if (!plat::unlockPrimarySurface()) GTFO("Unable to unlock front buffer");
            plat::present(true);
            sFrameOnDisplay = true;
        } else {
            // No display to copy to (no mode set, or the lock failed): skip this frame.
            plat::present(false);
        }
    } else {
        plat::present(false);
    }
    gBackBufferFlag = 0;
    return pumpMessages();
}

int pagePresentAgain() {
    if (!sFrameOnDisplay || gAppActive == 0 || gRendererActive || gBackBufferFlag)
        return pagePresent();
    plat::presentAgain();
    return pumpMessages();
}

// ---------------------------------------------------------------------------------------------
// Palette and pixel format
// ---------------------------------------------------------------------------------------------

void setPalette() {
    sFrameOnDisplay = false;
    if (gRendererActive) {
        rendererResendColorTable();
        buildPixelTables16();
        return;
    }
    gPaletteSent = false;
    if (gScreen.bitsPerPixel == 8) {
        switch (plat::setDisplayPalette(gScreen.screenPalette)) {
        case plat::ePaletteNotCreated:
            GTFO("setpal - Unable to create palette object");
        case plat::ePaletteNotAttached:
            GTFO("setpal - Unable to set front buffer palette");
        case plat::ePaletteSet:
            break;
        }
        gPaletteSent = true;
    } else {
        setColorTable16();
    }
}

void setColorTable16() {
    void* pixels = nullptr;
    int pitch = 0;
    if (!gSurfaces || !plat::lockDisplay(&pixels, &pitch))
        GTFO("setColorTable16 - Unable to lock back buffer!");
    const plat::SPixelFormat format = plat::displayFormat();
    if (!plat::unlockDisplay()) GTFO("setColorTable16 - Unable to unlock back buffer!");
    setPixelFormat(format.redMask, format.greenMask, format.blueMask);
    buildPixelTables16();
}

// ---------------------------------------------------------------------------------------------
// Losing and restoring the display
// ---------------------------------------------------------------------------------------------

void videoLose() {
    sFrameOnDisplay = false;
    if (useDirect3D && gHardwareEntered) {
        restoreRendererVideoMode();
        plat::minimiseWindow();
    }
}

void videoRestore() {
    sFrameOnDisplay = false;
    if (useDirect3D && gHardwareEntered) {
        if (!setRendererVideoMode(gScreen.width, gScreen.height, gScreen.bitsPerPixel))
            fallBackToSoftware();
        plat::focusWindow();
    } else if (gSurfaces && gPaletteSent) {
        if (plat::setDisplayPalette(gScreen.screenPalette) != plat::ePaletteSet)
            GTFO("videoRestore - Unable to set front buffer palette");
    }
}

void forceAccel16bpp() {
    sFrameOnDisplay = false;
    gHardwareEntered = 1;
    if (!useDirect3D)
        return;
    if (gScreen.bitsPerPixel < 16) {
        setScreenResolution(gScreen.width, gScreen.height, 16);
        clearFrameBuffer();
        drawString("You have hit a kludge in the program.", 0, 0);
        drawString("You are setting acceleration mode without setting", 0, 2 * SMALL_LINE_GAP);
        drawString("the appropriate bit depth first.", 0, 3 * SMALL_LINE_GAP);
        drawString("I am forcing the screen to switch to 16bpp mode.", 0, 4 * SMALL_LINE_GAP);
        drawString("Press any key to continue.", 0, 6 * SMALL_LINE_GAP);
        pagePresent();
        waitKey();
    }
    clearFrameBuffer();
    releaseDevice();
    if (setRendererVideoMode(gScreen.width, gScreen.height, gScreen.bitsPerPixel))
        return;
    fallBackToSoftware();
}

void resetVideoMode() {
    gHardwareEntered = 0;
    if (!useDirect3D)
        return;
    restoreRendererVideoMode();
    releaseDevice();
    setScreenResolution(gScreen.width, gScreen.height, gScreen.bitsPerPixel);
}

void screenPaintHook() {}

// ---------------------------------------------------------------------------------------------
// Libraries
// ---------------------------------------------------------------------------------------------

void* loadLibrary(const char* hostPath) { return plat::loadLibrary(hostPath); }
void* getProcAddress(void* library, const char* name) {
    return plat::findSymbol(library, name);
}
void freeLibrary(void* library) { plat::freeLibrary(library); }
