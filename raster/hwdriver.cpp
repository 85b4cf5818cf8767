// hwdriver.cpp - stand-ins of the hardware driver interface: no driver library is loaded, so
// nothing is ever active and every wrapper does nothing.
#include "raster/hwdriver.h"

int32_t gRendererLoaded = 0;
int32_t gRendererActive = 0;

int loadRendererDllForWindow(void*) { return 0; }

int unloadRendererDllIfLoaded() { return 1; }

int setRendererVideoMode(int, int, int) { return 0; }

int restoreRendererVideoMode() {
    gRendererActive = 0;
    return 0;
}

int rendererFlip(int) { return 0; }

int rendererClear() { return 0; }

int rendererResendColorTable() { return 0; }

int setRendererFogColor(int, int, int) { return 0; }
