// hwdriver.h - the hardware driver library interface, as far as the screen device, the back
// end, the polygon drawers and the texture cache call it. Until driver libraries are supported
// no driver is ever loaded or active: every call here does nothing and returns 0, so callers
// never test for hardware themselves.
//
// STAND-IN: the hardware driver library interface replaces these declarations' bodies
// (raster/hwdriver.cpp) and sets the two flags.
#pragma once

#include <cstdint>

struct SVertex48;
struct SPackedTriangle;

// 1 while a driver library is loaded / while the driver has set a video mode and owns the
// display. Both stay 0 for now.
extern int32_t gRendererLoaded;
extern int32_t gRendererActive;
// The driver-depth flag: 1 while the driver's own depth buffer serves as the master depth (the
// scene camera then asks the driver to clear, take and restore depth instead of copying rows).
// Stays 0 for now.
extern int32_t gRendererDepthInUse;

int loadRendererDllForWindow(void* window);   // 1 loaded and initialised, 0 not
int unloadRendererDllIfLoaded();              // 1
int setRendererVideoMode(int width, int height, int bitsPerPixel);  // 1 set, 0 refused
int restoreRendererVideoMode();
int rendererFlip(int noCopy);
int rendererClear();
// Lets the driver catch up with the polygons sent so far.
int rendererSync();
int rendererResendColorTable();
int setRendererFogColor(int r, int g, int b);

// Scenes and the driver's depth buffer: a driver scene opened and closed around the drawing of a
// frame, the driver's depth cleared, taken as the master depth (value) and restored from it
// (five values, passed on unchanged).
int rendererBeginScene();
int rendererEndScene();
int rendererClearZBuffer();
int rendererMasterZBuffer(int32_t value);
int rendererRestoreZBuffer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// The driver's frame locked for software drawing (the screen's rows point at it until the
// unlock; flag 1 ends the lock), and the driver's hold buffer of screens over 480 lines. 1 when
// locked.
int lockRendererFrame();
int unlockRendererFrame(int flag);
int rendererLockHoldBuffer();
int rendererUnlockHoldBuffer();

// The clip window filled with `colour` (a flat quad at the depth constant); 1 when drawn.
int rendererClearWindow(int32_t colour);
// Z cleared over the box, in the argument order of clearZRect.
int rendererClearZBox(int32_t left, int32_t right, int32_t top, int32_t bottom);

// One polygon: `count` consecutive vertices / `count` vertex pointers; `mode` is the mode word.
int rendererDrawPolygon(const SVertex48* vertices, int count, int32_t mode);
int rendererDrawPolygon2(const SVertex48* const* vertices, int count, int32_t mode);
// Lists over the vertex pool: UV faces (vertex count, then index, u, v per vertex) and packed
// triangles; both add `count` to the polygon counter when a driver draws them.
int rendererDrawPolyList(SVertex48* pool, const int32_t* const* faces, int count, int32_t mode);
int rendererDrawPolyList2(SVertex48* pool, const SPackedTriangle* const* triangles, int count,
                          int32_t mode);

// The texture of a cache slot made current / sent again with the texels, palette and opacity
// of the texture currently selected in the texture cache, or with the given 768-byte palette.
int rendererSelectTexture(int32_t texture);
int rendererUpdateTexture(int32_t texture);
int rendererUpdateTexturePalette(int32_t texture, const uint8_t* palette);

// The driver's frame as plain memory: lockRendererFrame points the screen's row table at it (1
// when locked); unlockRendererFrame gives it back (flag 1: the frame was written to).
int lockRendererFrame();
int unlockRendererFrame(int flag);
