// screendevice.h - the display side of the screen: video mode, frame and Z buffers, palette,
// and the page present that every interactive loop calls once per pass.
//
// The renderer always draws into the software frame buffer described by the screen globals
// (raster/screen.h); this module sets the display mode through the platform layer, points the
// row tables at its buffers, copies each finished frame to the display (converting 32-bit
// frames to 24-bit pixels when the display refused 32 bits) and sends the palette. Main thread
// only.
#pragma once

#include <cstdint>

// 1 while the display runs at 24 bits per pixel under a 32-bit frame buffer.
extern int32_t gDisplay24Bit;
// 1 when the current frame was drawn straight into the display (openScreenDevice ...
// closeScreenDevice), so that the next pagePresent only shows it.
extern int32_t gBackBufferFlag;
// The display switched over to the hardware driver. Hardware rendering wanted is the setting
// useDirect3D of the driver interface (raster/hwdriver.h), cleared whenever the driver fails.
extern int32_t gHardwareEntered;

// Sets width x height at 8, 16 or 32 bits per pixel: new frame and Z buffers, row tables, the
// whole-screen window, the palette, and three black frames presented (not counted as frames of
// an input script). A 32-bit request that
// the display refuses runs the display at 24 bits. Returns 1, or 0 when refused (any other
// depth, or the display refuses the mode).
int setScreenResolution(int width, int height, int bitsPerPixel);

// Start-up of the device for the current screen size (called by init2D): allocates the frame
// and Z buffers (fatal when out of memory) and loads the hardware driver for the main window
// (nothing happens unless hardware rendering is wanted). Both arguments are ignored. Returns 1.
int allocScreenBuffers(int unused1, int unused2);
// Frees the buffers, unloads the hardware driver and gives the display back. Safe twice.
void freeScreenBuffers();

// Between these two calls the row tables point at the display itself.
void openScreenDevice();
void closeScreenDevice();

// Shows the frame (exactly one platform present per call, also when the frame is skipped
// because the application is inactive) and pumps the window messages; returns pumpMessages().
int pagePresent();
// pagePresent for a still picture: the caller drew nothing into the frame since the last page
// present. While the display still shows that frame, it is shown again as it is (no copy, no
// comparison; one platform present at the display's pace) and the messages are pumped;
// otherwise (the display changed, the application is inactive, a hardware driver renders) this
// is pagePresent. Returns pumpMessages().
int pagePresentAgain();

// Sends gScreen.screenPalette to the display (8 bpp) or rebuilds the colour tables (16/32 bpp).
void setPalette();
// Reads the display's channel masks, derives shift, divisor and drop count per channel and
// rebuilds the colour tables.
void setColorTable16();

// Application deactivated / activated (or display lost): give up and take back the display.
void videoLose();
void videoRestore();
// Switches the display over to the hardware driver (hardware rendering only).
void forceAccel16bpp();
// Called by the window procedure for paint and palette messages; does nothing.
void screenPaintHook();

// Thin wrappers over the platform's library loading, for the hardware driver interface.
void* loadLibrary(const char* hostPath);
void* getProcAddress(void* library, const char* name);
void freeLibrary(void* library);

// Test support: the software Z buffer block and the frame buffer (null when freed).
uint8_t* screenFrameBuffer();
uint32_t* screenZBuffer();
