// hwdriver.h - the hardware driver library interface: loading a driver library, checking and
// binding its entry points (raster/driverabi.h), and the wrappers through which the screen
// device, the back end, the polygon drawers and the texture cache reach it.
//
// Three flags describe the state: hardware wanted (the setting useDirect3D, cleared whenever
// loading or the driver fails and never written back), loaded (gRendererLoaded: the library is
// loaded and every required entry point bound) and active (gRendererActive: the driver has set
// a video mode and owns the display). Every display, drawing and texture wrapper does nothing
// and returns 0 unless the driver is active, and every card wrapper unless it is loaded, so
// callers never test for hardware themselves; the fog colour is remembered in any state.
//
// A driver is loaded only by a plain file name (no separator, "..", or drive) from the program
// folder's "drivers" folder: rendererDLLPath "x.dll" is the program path drivers\x.dll. Any
// other name, or a library elsewhere, fails as a missing file does. Every failure of loading is
// silent: hardware wanted is cleared and drawing stays in software. Main thread only.
#pragma once

#include <cstdint>

#include "raster/driverabi.h"

// ---------------------------------------------------------------------------------------------
// Settings (section Graphics of the settings file; loadSettings and saveSettings move them)
// ---------------------------------------------------------------------------------------------

constexpr int RENDERER_DLL_PATH_SIZE = 250;

extern int32_t useDirect3D; // hardware wanted: read from the file, never written back
extern int32_t useAGPFlag;  // texture memory mode of the driver (start-up sets 2)
extern char rendererDLLPath[RENDERER_DLL_PATH_SIZE]; // plain file name of the driver library
extern int32_t currentBoard; // the card index sent after every load (0 before it is read)

// 1 while a driver library is loaded / while the driver owns the display.
extern int32_t gRendererLoaded;
extern int32_t gRendererActive;
// The driver-depth flag: 1 while the driver's own depth buffer serves as the master depth (the
// scene camera then asks the driver to clear, take and restore depth instead of copying rows).
// No driver interface call sets it: the driver is given no depth-buffer mode, so it stays 0.
extern int32_t gRendererDepthInUse;

// Rasteriser state words that only the driver reads, through its init record (the word numbers
// of driverabi.h's EDriverInitWord). The rest of the record points at state other modules own.
struct SDriverStateWords {
    int32_t textureWord = 1;   // 17: a texture-cache word
    int32_t textureWord2 = 0;  // 19: a texture-cache word
    int32_t depthConstant = 0; // 20: 16.16 depth of rendererClearWindow's corners
    int32_t option21 = 1;      // 21..23: driver option words
    int32_t option22 = 64;
    int32_t option23 = 0;
    int32_t option24 = 0;   // 24: a driver option word
    int32_t scanOption = 0; // 26: the scan-conversion option word
    int32_t rasterFlag = 1; // 27: a rasteriser flag
};
extern SDriverStateWords gDriverWords;

// Start-up's first step: scan-conversion option word := 0, depth constant := 0x10000 (1.0),
// option word 24 := 1.
void initDriverStateWords();

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

// An entry of a driver list (the graphics options build one per driver found): the driver's
// information record, then its file name.
struct SDriverListEntry {
    SDriverInformation information;
    char fileName[RENDERER_DLL_PATH_SIZE];
};

// Loads rendererDLLPath when hardware is wanted: checks the information record, binds every
// entry point, sends APIDLLinit (window and init record) and then the card index. A window of
// null means the one remembered from the last call; any other is remembered. 1 loaded and
// initialised; 0 not (hardware wanted cleared; when only APIDLLinit refused, the library stays
// loaded). A library already loaded is unloaded first (APIDLLkill), so no handle is leaked.
int loadRendererDllForWindow(void* window);
// The same check and binding without the window, APIDLLinit, the card index or the test of
// hardware wanted. 1 loaded.
int loadRendererDll();
// loaded := 0, active := 0, the library freed, every entry point forgotten.
void unloadRendererDll();
// When loaded: APIDLLkill, then unloadRendererDll. Returns 1.
int unloadRendererDllIfLoaded();
// Unloads, stores the card index and the file name (a name that does not fit the setting loads
// nothing) and loads for the remembered window; returns the load's result.
int switchRendererDll(const char* fileName, int cardIndex);
int switchRendererDllFromList(const SDriverListEntry* entry, int cardIndex);
// The current file name; the card index into *cardIndex when it is not null.
const char* getRendererDll(int32_t* cardIndex);
int isRendererDllLoaded();

// ---------------------------------------------------------------------------------------------
// Display (0 without effect while not active)
// ---------------------------------------------------------------------------------------------

// Sets the driver's video mode (a depth below 16 asks for 16), loading the library first when
// it is not loaded; sends the palette, the colour table and the remembered fog colour. 1 when
// the driver took the mode (it is then active), 0 when it refused.
int setRendererVideoMode(int width, int height, int bitsPerPixel);
// active := 0, then APIDLLrestoreVideoMode(0) when a library is bound. Returns 0.
int restoreRendererVideoMode();
// APIDLLsetColorTable16 with the screen palette and the 16-bit colour table; when the driver
// answers non-zero the colour tables are rebuilt. Returns the driver's answer.
int rendererResendColorTable();
// Points the screen's rows at the driver's frame (the driver does that) and the screen's depth
// at the driver's depth; 1 when the driver locked its frame.
int lockRendererFrame();
// The screen's depth back; flag non-zero also ends the frame-locked state, after which the next
// rendererFlip copies the software frame again. Returns APIDLLunlockFrame(flag). (A caller whose
// drawing into the driver's frame the next present must show, such as the lighting composite,
// unlocks with 0; one that only copied between the frames, such as the toolkit, with 1.)
int unlockRendererFrame(int flag = 1);
// Shows the frame: unless noCopy is set or the driver's frame was locked since the last flip,
// the software frame (rows following each other from row 0) is copied into the driver's frame
// first. Returns APIDLLtoggle's answer.
int rendererFlip(int noCopy);
int rendererBeginScene();
int rendererEndScene();
int rendererClear();
int rendererSync();
int rendererClearZBuffer();
// The depth cleared over the box, in the argument order of clearZRect.
int rendererClearZBox(int32_t left, int32_t right, int32_t top, int32_t bottom);
int rendererMasterZBuffer(int32_t value);
int rendererRestoreZBuffer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
// The clip window filled with `colour` (the screen's current colour becomes it): one flat quad
// (mode word 16) at the depth constant. 1 when drawn.
int rendererClearWindow(int32_t colour);
// Remembers the fog colour (components 0..255) in any state and sends it while active; the
// index form takes the screen palette's entry (0 and nothing remembered outside 0..255).
int setRendererFogColor(int r, int g, int b);
int setRendererFogColorIndex(int index);

// Mode X, a second display mode of some drivers (optional entry points; nothing calls these).
// setRendererVideoModeX remembers the depth when the driver took the mode; the other four act
// only while a mode X is set.
int setRendererVideoModeX(int32_t a, int32_t b, int32_t bitsPerPixel, int32_t d);
int restoreRendererVideoModeX(int32_t x);
int lockRendererFrameX(int32_t x);
int unlockRendererFrameX(int32_t x);
int rendererToggleX(int32_t x);

// ---------------------------------------------------------------------------------------------
// Drawing (0 without effect while not active)
// ---------------------------------------------------------------------------------------------

// One polygon: `count` consecutive vertices / `count` vertex pointers; `mode` is the mode word.
int rendererDrawPolygon(const SVertex48* vertices, int count, int32_t mode);
int rendererDrawPolygon2(const SVertex48* const* vertices, int count, int32_t mode);
// Lists over the vertex pool (GLOBAL_VERTEX_COUNT entries): UV faces, packed triangles,
// triangles of three 16-bit indices (3 x count words). Each adds `count` to gPolygonsDrawn and
// calls the driver's list entry point; a driver without it gets one APIDLLdrawPolygon2 per face
// (a UV face's u and v, a packed triangle's u and v shifted left by 8, are written into the
// pool vertices first). A face whose vertex count is not 3 or 4 (UV faces) or that names a
// vertex outside the pool is left out of the fallback.
int rendererDrawPolyList(SVertex48* pool, const int32_t* const* faces, int count, int32_t mode);
int rendererDrawPolyList2(SVertex48* pool, const SPackedTriangle* const* triangles, int count,
                          int32_t mode);
int rendererDrawPolyList3(SVertex48* pool, const uint16_t* triangles, int count, int32_t mode);
int rendererAddParticle(intptr_t a, intptr_t b);
int rendererFlushParticles(intptr_t x);
int rendererAdd3dLine(intptr_t a, intptr_t b, intptr_t c);
int rendererFlushLines(intptr_t x);

// ---------------------------------------------------------------------------------------------
// Textures (0 without effect while not active)
// ---------------------------------------------------------------------------------------------

// The texture of a cache slot made current / sent again, with the side, texels, palette and
// opacity of the texture currently selected in the texture cache, or with the given 768-byte
// palette instead of its own.
int rendererSelectTexture(int32_t texture);
int rendererUpdateTexture(int32_t texture);
int rendererSelectTexturePalette(int32_t texture, const uint8_t* palette);
int rendererUpdateTexturePalette(int32_t texture, const uint8_t* palette);
// The same with BGRA texels of the current side; 0 when the driver lacks these entry points.
int rendererSelectTextureBGRA(int32_t texture, const uint8_t* texels);
int rendererUpdateTextureBGRA(int32_t texture, const uint8_t* texels);
int rendererSetMipMapLevel(int32_t level);
int rendererGetTextureInfo(intptr_t x);
// 1 when the driver has the optional entry point (it is not called).
int rendererLockTexture(intptr_t x);
int rendererUnlockTexture(intptr_t x);
int rendererLockHoldBuffer();
int rendererUnlockHoldBuffer();

// ---------------------------------------------------------------------------------------------
// Cards (0 without effect while not loaded)
// ---------------------------------------------------------------------------------------------

// The driver fills the number of display adapters (kept to 0..16) and four arrays of
// DRIVER_CARD_WORDS words (see driverabi.h).
int rendererBuildCardList(int32_t* count, intptr_t* cards0, intptr_t* cards1, intptr_t* cards2,
                          intptr_t* cards3);
int rendererGetVideoMemory(int32_t* a, int32_t* b, int32_t* c);
int rendererSelectCard(int32_t index);
