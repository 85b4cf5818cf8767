// hwdriver.h - the hardware driver library interface, as far as the screen device and the back
// end call it. Until driver libraries are supported no driver is ever loaded or active: every
// call here does nothing and returns 0, so callers never test for hardware themselves.
#pragma once

#include <cstdint>

// 1 while a driver library is loaded / while the driver has set a video mode and owns the
// display. Both stay 0 for now.
extern int32_t gRendererLoaded;
extern int32_t gRendererActive;

int loadRendererDllForWindow(void* window);   // 1 loaded and initialised, 0 not
int unloadRendererDllIfLoaded();              // 1
int setRendererVideoMode(int width, int height, int bitsPerPixel);  // 1 set, 0 refused
int restoreRendererVideoMode();
int rendererFlip(int noCopy);
int rendererClear();
int rendererResendColorTable();
int setRendererFogColor(int r, int g, int b);
