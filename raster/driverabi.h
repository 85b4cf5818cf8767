// driverabi.h - the binary interface between grimedit and a hardware driver library: the records
// both sides share (the pool vertex, the packed triangle, the information and init records, the
// card arrays) and the entry points a driver exports, with C linkage, by exactly these names.
//
// A driver includes this header alone (it needs nothing else of the program) and defines the
// entry points below with exactly these signatures; an entry it lacks is one the program finds
// missing. The interface is 64-bit: handles, the window, the row table and every array are
// passed as pointers. Integers are 32-bit; every entry point returns an int32_t (0 for "no").
// Entry points are called on the program's main thread only.
//
// The program checks the information record (see SDriverInformation) before it binds anything;
// a driver that passes must export every entry point marked required below. Records keep their
// sizes and offsets (checked at compile time); a driver built against this header must keep the
// names, the argument orders and the layouts.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Records shared with the rasteriser
// ---------------------------------------------------------------------------------------------

// The transformed vertex of the rasteriser's pool (raster/pipeline3d.h): twelve 32-bit words,
// 48 bytes, in this order.
struct SVertex48 {
    int32_t x, y, z;    // camera-space position, 16.16 (z grows away from the eye)
    int32_t invZ;       // 0x7FFFFFFF / z, set when the vertex is projected
    int32_t screenX;    // 16.16 when projected; otherwise an outcode (pipeline3d.h)
    int32_t screenY;    // 16.16 when projected
    int32_t u, v;       // texture coordinates, 16.16 (256.0 spans the whole texture)
    int32_t shade;      // lit colour index, or the red light component
    int32_t lightGreen; // green light component (per-vertex RGB light)
    int32_t lightBlue;  // blue light component
    int32_t fog;        // fog or per-vertex alpha, 16.16
};
static_assert(sizeof(SVertex48) == 48, "SVertex48 must stay 48 bytes");
static_assert(offsetof(SVertex48, z) == 8 && offsetof(SVertex48, invZ) == 12 &&
                  offsetof(SVertex48, screenX) == 16 && offsetof(SVertex48, screenY) == 20 &&
                  offsetof(SVertex48, u) == 24 && offsetof(SVertex48, v) == 28 &&
                  offsetof(SVertex48, shade) == 32 && offsetof(SVertex48, lightGreen) == 36 &&
                  offsetof(SVertex48, lightBlue) == 40 && offsetof(SVertex48, fog) == 44,
              "drivers read SVertex48 at these byte offsets");

// Packed triangle, 18 bytes: three pool indices, three u and three v in 8.8 (loaded << 8).
struct SPackedTriangle {
    uint16_t index[3];
    uint16_t u[3];
    uint16_t v[3];
};
static_assert(sizeof(SPackedTriangle) == 18, "a packed triangle is 18 bytes");

// ---------------------------------------------------------------------------------------------
// The information record (filled by APIDLLInformation)
// ---------------------------------------------------------------------------------------------

constexpr int DRIVER_INFORMATION_BYTES = 7624;
constexpr int DRIVER_REQUIRED_WORDS = 16;

// 7,624 bytes. The program zeroes it, lets the driver fill it and reads only the fields named
// here; every other byte is the driver's. A driver passes when the high byte of version is 1,
// kind is 1 or 0xFFFF, bit 0 of capabilities is set, word524 is 16 and requiredWords are all 0.
struct SDriverInformation {
    uint8_t driverOwn[256];
    char name[256];         // offset 256: the driver's name (not checked)
    uint16_t version;       // 512: interface version, major in the high byte (0x01xx)
    uint16_t secondVersion; // 514: not checked
    uint16_t kind;          // 516: 1, or 0xFFFF for any
    uint16_t reserved518;
    uint32_t capabilities;                         // 520: bit 0 required
    uint32_t word524;                              // 524: must be 16
    uint32_t requiredWords[DRIVER_REQUIRED_WORDS]; // 528: must be 0
    uint8_t rest[DRIVER_INFORMATION_BYTES - 592];
};
static_assert(sizeof(SDriverInformation) == DRIVER_INFORMATION_BYTES, "7,624 bytes");
static_assert(offsetof(SDriverInformation, name) == 256 &&
                  offsetof(SDriverInformation, version) == 512 &&
                  offsetof(SDriverInformation, secondVersion) == 514 &&
                  offsetof(SDriverInformation, kind) == 516 &&
                  offsetof(SDriverInformation, capabilities) == 520 &&
                  offsetof(SDriverInformation, word524) == 524 &&
                  offsetof(SDriverInformation, requiredWords) == 528,
              "the information record's fields sit at fixed offsets");

// ---------------------------------------------------------------------------------------------
// The init record (given to APIDLLinit)
// ---------------------------------------------------------------------------------------------

// Words 0 to 27: pointers into the program's rasteriser state, valid while the driver is loaded;
// the driver reads them whenever it needs them (it may write the channel words 0 to 8 before
// it answers APIDLLsetColorTable16 with non-zero, after which the program rebuilds its colour
// tables from them).
enum EDriverInitWord {
    eInitRedShift,
    eInitRedDivisor,
    eInitRedDrop,
    eInitGreenShift,
    eInitGreenDivisor,
    eInitGreenDrop,
    eInitBlueShift,
    eInitBlueDivisor,
    eInitBlueDrop,
    eInitAdditiveFlag, // 9: translucent spans add instead of mixing
    eInitFlatShade,    // 10: the current flat shade of the 3D drawers
    eInitShadeLevel,   // 11: the shade level L, 0..255
    eInitCurrentColor, // 12: the screen's current colour
    eInitClipLeft,
    eInitClipTop,
    eInitClipRight,
    eInitClipBottom,    // 13..16
    eInitTextureWord,   // 17: a texture-cache word (initially 1)
    eInitTextureSide,   // 18: the current texture's side in texels
    eInitTextureWord2,  // 19: a texture-cache word
    eInitDepthConstant, // 20: the depth of cleared corners (0x10000 after start-up)
    eInitOption21,
    eInitOption22,
    eInitOption23,   // driver option words (1, 64, 0)
    eInitOption24,   // 24: a driver option word (1 after start-up)
    eInitAgpFlag,    // 25: the useAGPFlag setting (2 after start-up)
    eInitScanOption, // 26: the scan-conversion option word (0 after start-up)
    eInitRasterFlag, // 27: a rasteriser flag (initially 1)
    DRIVER_INIT_POINTERS
};

// 28 pointers, then seven numbers describing SVertex48: its size, then the byte offsets of the
// fog word, invZ, the shade (red light), light blue, light green and the fog word again (which
// also carries per-vertex alpha).
struct SDriverInitRecord {
    int32_t* words[DRIVER_INIT_POINTERS];
    int32_t vertexBytes;      // 48
    int32_t fogOffset;        // 44
    int32_t invZOffset;       // 12
    int32_t shadeOffset;      // 32
    int32_t lightBlueOffset;  // 40
    int32_t lightGreenOffset; // 36
    int32_t alphaOffset;      // 44
};
static_assert(offsetof(SDriverInitRecord, vertexBytes) == DRIVER_INIT_POINTERS * sizeof(void*),
              "the numbers follow the 28 pointers");

// The card arrays of APIDLLbuildCardList: at most 16 display adapters, one pointer-sized word
// each per array. The second array carries the address of the adapter's description text, the
// third its PCI vendor number, the fourth its PCI device number; the first is the driver's.
constexpr int DRIVER_CARD_WORDS = 16;

// ---------------------------------------------------------------------------------------------
// Entry points (exported by the driver; "required" ones must exist)
// ---------------------------------------------------------------------------------------------

extern "C" {

// Required. Fills the information record; called with the library's own handle.
int32_t APIDLLInformation(void* library, SDriverInformation* information);
// Required. window: the platform layer's opaque handle of the program's one window. The record
// stays valid while the driver is loaded. 0 refuses.
int32_t APIDLLinit(void* window, const SDriverInitRecord* init);
int32_t APIDLLkill();   // required
int32_t APIDLLtoggle(); // required: show the frame
int32_t APIDLLsetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel); // required
// Required. rowTable: the screen's row pointers (1,200 entries), which the driver points at its
// own frame while the frame is locked and back when it is unlocked.
int32_t APIDLLsetVideoMode2(int32_t width, int32_t height, int32_t bitsPerPixel,
                            uint8_t** rowTable);
int32_t APIDLLrestoreVideoMode(int32_t flag); // required
int32_t APIDLLbeginScene();                   // required
int32_t APIDLLendScene();                     // required
int32_t APIDLLlockFrame();                    // required
int32_t APIDLLunlockFrame(int32_t flag);      // required
// Required. texels: side x side palette indices; palette: 768 bytes; opacity: side x side bytes
// or null.
int32_t APIDLLselectTexture(int32_t texture, int32_t side, const uint8_t* texels,
                            const uint8_t* palette, const uint8_t* opacity);
int32_t APIDLLupdateTexture(int32_t texture, int32_t side, const uint8_t* texels,
                            const uint8_t* palette, const uint8_t* opacity);
// Optional. texels: side x side pixels of four bytes, blue, green, red, alpha.
int32_t APIDLLselectTextureBGRA(int32_t texture, int32_t side, const uint8_t* texels);
int32_t APIDLLupdateTextureBGRA(int32_t texture, int32_t side, const uint8_t* texels);
int32_t APIDLLsetMipMapLevel(int32_t level); // required
// Required. count consecutive vertices / count vertex pointers; mode: the rasteriser's mode word.
int32_t APIDLLdrawPolygon(const SVertex48* vertices, int32_t count, int32_t mode);
int32_t APIDLLdrawPolygon2(const SVertex48* const* vertices, int32_t count, int32_t mode);
// Optional lists over the vertex pool: UV faces (words 0..5 a face header with the vertex count
// in word 1, then (index, u, v) per vertex), packed triangles, and triangles of three 16-bit
// indices (3 x count words).
int32_t APIDLLdrawPolyList(SVertex48* pool, const int32_t* const* faces, int32_t count,
                           int32_t mode);
int32_t APIDLLdrawPolyList2(SVertex48* pool, const SPackedTriangle* const* triangles, int32_t count,
                            int32_t mode);
int32_t APIDLLdrawPolyList3(SVertex48* pool, const uint16_t* triangles, int32_t count,
                            int32_t mode);
// Required; their arguments are passed through as the caller gave them.
int32_t APIDLLaddParticle(intptr_t a, intptr_t b);
int32_t APIDLLflushParticleList(intptr_t x);
int32_t APIDLLadd3dLine(intptr_t a, intptr_t b, intptr_t c);
int32_t APIDLLflushLineList(intptr_t x);
int32_t APIDLLclear();                                               // required
int32_t APIDLLsetFogColor(int32_t red, int32_t green, int32_t blue); // required, 0..255 each
int32_t APIDLLsync();                                                // required
int32_t APIDLLclearZBuffer();                                        // required
int32_t APIDLLclearZBox(int32_t left, int32_t right, int32_t top, int32_t bottom); // required
// Required. palette: 768 bytes; colorTable: the 256 16-bit pixels of the palette indices.
// Non-zero: the program rebuilds its colour tables from the channel words.
int32_t APIDLLsetColorTable16(const uint8_t* palette, uint16_t* colorTable);
int32_t APIDLLGetDisplayContext(intptr_t x);     // required, never called
int32_t APIDLLReleaseDisplayContext(intptr_t x); // required, never called
int32_t APIDLLmasterZBuffer(int32_t value);      // required
int32_t APIDLLrestoreZBuffer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e); // required
int32_t APIDLLgetVideoMemory(int32_t* a, int32_t* b, int32_t* c);                    // required
int32_t APIDLLselectCard(int32_t index);                                             // required
// Required. count: the number of adapters (at most 16); four arrays of DRIVER_CARD_WORDS words.
int32_t APIDLLbuildCardList(int32_t* count, intptr_t* cards0, intptr_t* cards1, intptr_t* cards2,
                            intptr_t* cards3);
int32_t APIDLLlockHoldBuffer();           // optional, never called
int32_t APIDLLunlockHoldBuffer();         // optional, never called
int32_t APIDLLlockTexture(intptr_t x);    // optional, never called
int32_t APIDLLunlockTexture(intptr_t x);  // optional, never called
int32_t APIDLLgetTextureInfo(intptr_t x); // required
// Optional: a second display mode of the driver.
int32_t APIDLLsetVideoModeX(int32_t a, int32_t b, int32_t bitsPerPixel, int32_t d);
int32_t APIDLLrestoreVideoModeX(int32_t x);
int32_t APIDLLlockFrameX(int32_t x);
int32_t APIDLLunlockFrameX(int32_t x);
int32_t APIDLLtoggleX(int32_t x);
// Optional, bound but never called; their one argument is the driver's.
int32_t APIDLLsetViewport(intptr_t x);
int32_t APIDLLsetLightConstants(intptr_t x);
int32_t APIDLLsetLightVector(intptr_t x);
int32_t APIDLLsetAmbientLight(intptr_t x);
int32_t APIDLLsetTransform(intptr_t x);
int32_t APIDLLpolyList(intptr_t x);
int32_t APIDLLgetTextureHandle(intptr_t x);
int32_t APIDLLselectTextureByHandle(intptr_t x);
int32_t APIDLLenableCulling(intptr_t x);
int32_t APIDLLenableClipping(intptr_t x);
int32_t APIDLLsetTextureClamp(intptr_t x);
int32_t APIDLLsetFog(intptr_t x);

} // extern "C"
