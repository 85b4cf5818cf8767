// hwdriver.cpp - stand-ins of the hardware driver interface: no driver library is loaded, so
// nothing is ever active and every wrapper does nothing.
//
// STAND-IN: the hardware driver library interface (loading a driver, its entry points and the
// wrappers that call them) replaces every function of this file.
#include "raster/hwdriver.h"

int32_t gRendererLoaded = 0;
int32_t gRendererActive = 0;
int32_t gRendererDepthInUse = 0;

int loadRendererDllForWindow(void*) { return 0; }

int unloadRendererDllIfLoaded() { return 1; }

int setRendererVideoMode(int, int, int) { return 0; }

int restoreRendererVideoMode() {
    gRendererActive = 0;
    return 0;
}

int rendererFlip(int) { return 0; }

int rendererClear() { return 0; }

int rendererSync() { return 0; }

int rendererResendColorTable() { return 0; }

int setRendererFogColor(int, int, int) { return 0; }

int rendererBeginScene() { return 0; }

int rendererEndScene() { return 0; }

int rendererClearZBuffer() { return 0; }

int rendererMasterZBuffer(int32_t) { return 0; }

int rendererRestoreZBuffer(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int lockRendererFrame() { return 0; }

int unlockRendererFrame(int) { return 0; }

int rendererLockHoldBuffer() { return 0; }

int rendererUnlockHoldBuffer() { return 0; }

int rendererClearWindow(int32_t) { return 0; }

int rendererClearZBox(int32_t, int32_t, int32_t, int32_t) { return 0; }

int rendererDrawPolygon(const SVertex48*, int, int32_t) { return 0; }

int rendererDrawPolygon2(const SVertex48* const*, int, int32_t) { return 0; }

int rendererDrawPolyList(SVertex48*, const int32_t* const*, int, int32_t) { return 0; }

int rendererDrawPolyList2(SVertex48*, const SPackedTriangle* const*, int, int32_t) { return 0; }

int rendererSelectTexture(int32_t) { return 0; }

int rendererUpdateTexture(int32_t) { return 0; }

int rendererUpdateTexturePalette(int32_t, const uint8_t*) { return 0; }

int lockRendererFrame() { return 0; }

int unlockRendererFrame(int) { return 0; }
