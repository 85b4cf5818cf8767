// hwdriver.cpp - the hardware driver library interface: the load with its information check and
// name binding, the init record, and the display, drawing, texture and card wrappers.
#include "raster/hwdriver.h"

#include <algorithm>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/texturecache.h"

// While this is 0, loadRendererDllForWindow returns 0 without touching a library. A failed bind or
// a refused init clears it, so later calls such as setRendererVideoMode do not retry until
// something sets it again. loadRendererDll does not consult it.
int32_t useDirect3D = 0;
int32_t useAGPFlag = 0;
// A bare file name, not a path: driverHostPath joins it to the drivers folder. switchRendererDll
// replaces it before loading the new driver.
char rendererDLLPath[RENDERER_DLL_PATH_SIZE] = "bwxd3d.dll";
// The card index handed to the driver right after its init succeeds. switchRendererDll stores the
// new index before it checks the file name, so the index changes even when the name is refused.
int32_t currentBoard = 0;

// Set once the required entry points are bound, which is before APIDLLinit runs. The card wrappers
// need only this flag.
int32_t gRendererLoaded = 0;
// Set once the driver accepts a video mode, cleared by a refused mode, a mode restore or an
// unload. The wrappers around required entry points test it instead of the pointer, since an
// active driver has them bound.
int32_t gRendererActive = 0;
int32_t gRendererDepthInUse = 0;

// The driver reaches these words through pointers in the init record, so they need static storage
// and must keep their addresses while it is loaded.
SDriverStateWords gDriverWords;

static_assert(offsetof(SDriverListEntry, fileName) == DRIVER_INFORMATION_BYTES,
              "a list entry's file name follows its information record");

namespace {

constexpr const char* DRIVER_FOLDER = "drivers";
// Only the high byte is compared: 0x0123 gives 1 and passes, 0x0200 gives 2 and fails.
constexpr uint16_t REQUIRED_VERSION = 0x0100;
constexpr uint16_t REQUIRED_KIND = 1;
// A driver that reports this kind passes whatever kind is required.
constexpr uint16_t ANY_KIND = 0xFFFF;
constexpr uint32_t REQUIRED_CAPABILITIES = 1;
constexpr uint32_t REQUIRED_WORD_524 = 16;
constexpr int32_t CLEAR_WINDOW_MODE = 16; // flat
// Size of the corner arrays in the polygon fallbacks; a face with more corners must be turned away
// before it reaches drawPoolPolygon.
constexpr int UV_FACE_MAX_CORNERS = 4;

// Every entry point but APIDLLInformation (looked up first, on its own), in binding order, and
// whether the load fails without it.
constexpr bool REQUIRED = true;
// An optional entry may still be null after a successful load, so its wrapper has to test the
// pointer itself. A required one that is missing fails the whole load.
constexpr bool OPTIONAL = false;
// clang-format off
#define GRIM_DRIVER_ENTRIES(X)                                                                     \
    X(APIDLLinit, REQUIRED)                                                                        \
    X(APIDLLkill, REQUIRED)                                                                        \
    X(APIDLLtoggle, REQUIRED)                                                                      \
    X(APIDLLsetVideoMode, REQUIRED)                                                                \
    X(APIDLLsetVideoMode2, REQUIRED)                                                               \
    X(APIDLLrestoreVideoMode, REQUIRED)                                                            \
    X(APIDLLbeginScene, REQUIRED)                                                                  \
    X(APIDLLendScene, REQUIRED)                                                                    \
    X(APIDLLlockFrame, REQUIRED)                                                                   \
    X(APIDLLunlockFrame, REQUIRED)                                                                 \
    X(APIDLLselectTexture, REQUIRED)                                                               \
    X(APIDLLupdateTexture, REQUIRED)                                                               \
    X(APIDLLselectTextureBGRA, OPTIONAL)                                                           \
    X(APIDLLupdateTextureBGRA, OPTIONAL)                                                           \
    X(APIDLLsetMipMapLevel, REQUIRED)                                                              \
    X(APIDLLdrawPolygon, REQUIRED)                                                                 \
    X(APIDLLdrawPolygon2, REQUIRED)                                                                \
    X(APIDLLdrawPolyList, OPTIONAL)                                                                \
    X(APIDLLdrawPolyList2, OPTIONAL)                                                               \
    X(APIDLLdrawPolyList3, OPTIONAL)                                                               \
    X(APIDLLaddParticle, REQUIRED)                                                                 \
    X(APIDLLflushParticleList, REQUIRED)                                                           \
    X(APIDLLadd3dLine, REQUIRED)                                                                   \
    X(APIDLLflushLineList, REQUIRED)                                                               \
    X(APIDLLclear, REQUIRED)                                                                       \
    X(APIDLLsetFogColor, REQUIRED)                                                                 \
    X(APIDLLsync, REQUIRED)                                                                        \
    X(APIDLLclearZBuffer, REQUIRED)                                                                \
    X(APIDLLclearZBox, REQUIRED)                                                                   \
    X(APIDLLsetColorTable16, REQUIRED)                                                             \
    X(APIDLLGetDisplayContext, REQUIRED)                                                           \
    X(APIDLLReleaseDisplayContext, REQUIRED)                                                       \
    X(APIDLLmasterZBuffer, REQUIRED)                                                               \
    X(APIDLLrestoreZBuffer, REQUIRED)                                                              \
    X(APIDLLgetVideoMemory, REQUIRED)                                                              \
    X(APIDLLselectCard, REQUIRED)                                                                  \
    X(APIDLLbuildCardList, REQUIRED)                                                               \
    X(APIDLLlockHoldBuffer, OPTIONAL)                                                              \
    X(APIDLLunlockHoldBuffer, OPTIONAL)                                                            \
    X(APIDLLlockTexture, OPTIONAL)                                                                 \
    X(APIDLLunlockTexture, OPTIONAL)                                                               \
    X(APIDLLgetTextureInfo, REQUIRED)                                                              \
    X(APIDLLsetVideoModeX, OPTIONAL)                                                               \
    X(APIDLLrestoreVideoModeX, OPTIONAL)                                                           \
    X(APIDLLlockFrameX, OPTIONAL)                                                                  \
    X(APIDLLunlockFrameX, OPTIONAL)                                                                \
    X(APIDLLtoggleX, OPTIONAL)                                                                     \
    X(APIDLLsetViewport, OPTIONAL)                                                                 \
    X(APIDLLsetLightConstants, OPTIONAL)                                                           \
    X(APIDLLsetLightVector, OPTIONAL)                                                              \
    X(APIDLLsetAmbientLight, OPTIONAL)                                                             \
    X(APIDLLsetTransform, OPTIONAL)                                                                \
    X(APIDLLpolyList, OPTIONAL)                                                                    \
    X(APIDLLgetTextureHandle, OPTIONAL)                                                            \
    X(APIDLLselectTextureByHandle, OPTIONAL)                                                       \
    X(APIDLLenableCulling, OPTIONAL)                                                               \
    X(APIDLLenableClipping, OPTIONAL)                                                              \
    X(APIDLLsetTextureClamp, OPTIONAL)                                                             \
    X(APIDLLsetFog, OPTIONAL)

// One pointer per entry point, typed by its declaration in driverabi.h; all null while no
// library is loaded. Members are named after the entry points.
struct SEntryPoints {
// The :: makes decltype look at the global function declaration, because the member being declared
// has the same name. The required argument is unused here; the binding table takes it from the
// same list.
#define GRIM_DRIVER_ENTRY(name, required) decltype(&::name) name = nullptr;
    // Kept out of the list because bindDriver has to find and call it before it decides whether to
    // bind the rest.
    GRIM_DRIVER_ENTRY(APIDLLInformation, REQUIRED)
    GRIM_DRIVER_ENTRIES(GRIM_DRIVER_ENTRY)
#undef GRIM_DRIVER_ENTRY
};
// clang-format on

// Everything the interface keeps about its driver, apart from the two public flags.
struct SDriverState {
    // Set before the driver is checked, so that unloadRendererDll can free it when a check fails.
    void* library = nullptr;
    void* window = nullptr; // the window last given to loadRendererDllForWindow
    SEntryPoints entry;
    SDriverInitRecord init = {}; // the driver reads it while loaded
    int32_t driverDepth = 16;    // the depth of the driver's video mode
    // Meaningful only while depthSwapped is true.
    int32_t savedDepth = 0;      // the screen depth while the driver's frame is locked
    bool depthSwapped = false;   // the screen depth is the driver's (a lock succeeded)
    // An unlock with flag 0 leaves this at 1, which tells rendererFlip that the picture is already
    // in the driver's frame and must not be overwritten by the software rows. rendererFlip and an
    // unlock with a nonzero flag clear it.
    int32_t frameLocked = 0;     // the frame was drawn straight into the driver's memory
    int32_t modeXDepth = 0;      // 0 while no mode X is set
    // The screen depth from before a mode X lock; 0 means that no depth is held.
    int32_t savedDepthX = 0;
    // Kept here so that a colour set while no video mode is active still reaches the driver when
    // setRendererVideoMode sends it.
    int32_t fogRed = 0, fogGreen = 0, fogBlue = 0;
};
// The single instance. The binding functions below write into it directly, so they need no
// captures and convert to plain function pointers.
SDriverState sDriver;
// The record the driver's APIDLLInformation fills (7,624 bytes, kept off the stack).
SDriverInformation sInformation;

// One row of the binding table: the entry point's name, whether the load fails without it, and
// where its address goes.
struct SBinding {
    const char* name;
    bool required;
    void (*store)(void* address);
};

// clang-format off
#define GRIM_BIND(fn, required)                                                                \
    SBinding {                                                                                 \
        #fn, required, [](void* address) {                                                     \
            sDriver.entry.fn = reinterpret_cast<decltype(sDriver.entry.fn)>(address);          \
        }                                                                                      \
    },

// One row per list entry, in list order. bindDriver walks it and stops after the first required
// name it cannot find.
const SBinding BINDINGS[] = {GRIM_DRIVER_ENTRIES(GRIM_BIND)};
#undef GRIM_BIND
#undef GRIM_DRIVER_ENTRIES
// clang-format on

// The record a driver must match: version 1.0, kind 1, capability bit 0, the rest zero.
SDriverInformation requirement() {
    // Zeroing is part of the requirement: an empty name and a zero second version switch those two
    // tests off in informationPasses, while the zero requiredWords must be matched exactly.
    SDriverInformation r{};
    r.version = REQUIRED_VERSION;
    r.kind = REQUIRED_KIND;
    r.capabilities = REQUIRED_CAPABILITIES;
    return r;
}

// The driver's information record against the requirement, field by field.
bool informationPasses(const SDriverInformation& info, const SDriverInformation& required) {
    // The length limit keeps the comparison inside the field even if the driver filled it without
    // a terminator.
    if (required.name[0] != '\0' && std::strncmp(info.name, required.name, sizeof info.name) != 0)
        return false;
    if ((info.version >> 8) != (required.version >> 8)) return false;
    if (required.secondVersion != 0 && (info.secondVersion >> 8) != (required.secondVersion >> 8))
        return false;
    // The wildcard works one way: the driver may claim it, the requirement may not.
    if (info.kind != required.kind && info.kind != ANY_KIND) return false;
    // The driver may offer more than is asked. With 1 required, capabilities of 3 pass (3 & 1 = 1)
    // and 2 fail (2 & 1 = 0).
    if ((info.capabilities & required.capabilities) != required.capabilities) return false;
    if (info.word524 != REQUIRED_WORD_524) return false;
    return std::equal(std::begin(info.requiredWords), std::end(info.requiredWords),
                      std::begin(required.requiredWords));
}

// Pointers into the rasteriser's state and the vertex record's shape.
void buildInitRecord(SDriverInitRecord& init) {
    // clang-format off
    int32_t* const words[DRIVER_INIT_POINTERS] = {
        &gRedShift,   &gRedDivisor,   &gRedDrop,
        &gGreenShift, &gGreenDivisor, &gGreenDrop,
        &gBlueShift,  &gBlueDivisor,  &gBlueDrop,
        &gRaster.additiveFlag,
        &gRaster.shade,
        &gRaster.shadeLevel,
        &gScreen.currentColor,
        &gScreen.clipWindow.left, &gScreen.clipWindow.top,
        &gScreen.clipWindow.right, &gScreen.clipWindow.bottom,
        &gDriverWords.textureWord,
        &gCurrentTextureSide,
        &gDriverWords.textureWord2,
        &gDriverWords.depthConstant,
        &gDriverWords.option21, &gDriverWords.option22, &gDriverWords.option23,
        &gDriverWords.option24,
        &useAGPFlag,
        &gDriverWords.scanOption,
        &gDriverWords.rasterFlag,
    };
    // clang-format on
    std::copy(std::begin(words), std::end(words), init.words);
    // The size and the offsets are taken from SVertex48 itself, so the driver finds the fields
    // after a change of layout. This record must be filled before APIDLLinit receives it.
    init.vertexBytes = int32_t(sizeof(SVertex48));
    init.fogOffset = int32_t(offsetof(SVertex48, fog));
    init.invZOffset = int32_t(offsetof(SVertex48, invZ));
    init.shadeOffset = int32_t(offsetof(SVertex48, shade));
    init.lightBlueOffset = int32_t(offsetof(SVertex48, lightBlue));
    init.lightGreenOffset = int32_t(offsetof(SVertex48, lightGreen));
    // The same field as fogOffset: one vertex member serves both purposes.
    init.alphaOffset = int32_t(offsetof(SVertex48, fog));
}

// The host path of drivers\<rendererDLLPath>; false for a name that is not plain.
bool driverHostPath(char* out, size_t size) {
    char programPath[MAX_PATH_SIZE];
    if (!contentPath(programPath, DRIVER_FOLDER, rendererDLLPath)) return false;
    // A host path always holds a separator, so the library loader never searches elsewhere.
    return hostPath(programPath, out, size) && std::strchr(out, '/') != nullptr;
}

// Loads the library, checks its information record and binds its entry points. On any failure
// nothing stays loaded and hardware wanted is cleared.
bool bindDriver() {
    // A driver already loaded gets its APIDLLkill call and is freed first; otherwise its handle
    // and entry points would be overwritten below.
    if (gRendererLoaded) unloadRendererDllIfLoaded();
    char path[MAX_PATH_SIZE * 2];
    // An unusable path and a failed load both end as null and share one failure exit.
    void* library = driverHostPath(path, sizeof path) ? loadLibrary(path) : nullptr;
    if (library == nullptr) {
        useDirect3D = 0;
        return false;
    }
    // Recorded before the checks because unloadRendererDll frees whatever handle is stored here.
    sDriver.library = library;
    // Stays false when the library has no information entry, so such a library is rejected without
    // being called.
    bool passes = false;
    if (void* information = getProcAddress(library, "APIDLLInformation")) {
        sDriver.entry.APIDLLInformation =
            reinterpret_cast<decltype(sDriver.entry.APIDLLInformation)>(information);
        // Cleared first, so that a field this driver leaves unwritten reads as zero and not as the
        // answer of the driver before it.
        sInformation = SDriverInformation{};
        sDriver.entry.APIDLLInformation(library, &sInformation);
        passes = informationPasses(sInformation, requirement());
    }
    // A missing optional entry stores null and the loop goes on. A missing required one clears
    // passes, and the next round breaks before another look-up.
    for (const SBinding& b : BINDINGS) {
        if (!passes) break;
        void* address = getProcAddress(library, b.name);
        if (address == nullptr && b.required) passes = false;
        b.store(address);
    }
    if (!passes) {
        // unloadRendererDllIfLoaded would do nothing here, since gRendererLoaded is still 0. It
        // would also be wrong to call APIDLLkill on a driver that has not been initialised.
        unloadRendererDll();
        useDirect3D = 0;
        return false;
    }
    gRendererLoaded = 1;
    return true;
}

// The screen's depth back after a lock of the driver's frame.
void restoreLockedDepth() {
    // The flag guards against writing a stale or zero savedDepth into the screen when no lock was
    // made, and makes a second call harmless.
    if (sDriver.depthSwapped) gScreen.bitsPerPixel = sDriver.savedDepth;
    sDriver.depthSwapped = false;
}

// Draws pool vertices through the driver's second polygon call; false for an index outside the
// pool.
template <typename Index>
bool drawPoolPolygon(SVertex48* pool, const Index* indices, int n, int32_t mode) {
    // n must not exceed UV_FACE_MAX_CORNERS; the callers pass 3 or 4.
    const SVertex48* corners[UV_FACE_MAX_CORNERS];
    for (int k = 0; k < n; ++k) {
        // Widening first lets one test serve both index types: an int32_t of -1 stays -1 and is
        // refused, and a uint16_t keeps its value.
        if (int64_t(indices[k]) < 0 || int64_t(indices[k]) >= GLOBAL_VERTEX_COUNT) return false;
        corners[k] = &pool[indices[k]];
    }
    // Reached only after every corner has passed, so a polygon with one bad index is dropped
    // whole. The pointer array is local and lasts only for this call.
    sDriver.entry.APIDLLdrawPolygon2(corners, n, mode);
    return true;
}

} // namespace

// Gives three of the words their start values and leaves the others alone. depthConstant is also
// the z that rendererClearWindow puts on its corners. The words are read through the init record,
// so a change made here is visible to a driver that is already loaded.
void initDriverStateWords() {
    gDriverWords.scanOption = 0;
    gDriverWords.depthConstant = 0x10000;
    gDriverWords.option24 = 1;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

int loadRendererDllForWindow(void* window) {
    // The window is remembered even when the load stops at the next test, so a later call with
    // null, as from setRendererVideoMode or switchRendererDll, can still use it.
    if (window != nullptr)
        sDriver.window = window;
    else
        window = sDriver.window;
    if (!useDirect3D) return 0;
    if (!bindDriver()) return 0;
    // Has to follow bindDriver and precede APIDLLinit, which is given the record's address. The
    // record lives in sDriver because a local one would be gone when the driver reads it later.
    buildInitRecord(sDriver.init);
    if (sDriver.entry.APIDLLinit(window, &sDriver.init) == 0) {
        useDirect3D = 0;
        return 0;
    }
    // Works at this point because bindDriver has already set gRendererLoaded. The answer is
    // ignored: a refused card does not fail the load.
    rendererSelectCard(currentBoard);
    return 1;
}

// Binds the driver and fills the init record but does not call APIDLLinit, select a card or look
// at useDirect3D. A caller that needs an initialised driver uses loadRendererDllForWindow.
int loadRendererDll() {
    if (!bindDriver()) return 0;
    buildInitRecord(sDriver.init);
    return 1;
}

// Releases the library without telling the driver; unloadRendererDllIfLoaded makes the APIDLLkill
// call first. The window, fog colour and init record are kept, so a driver can be loaded again
// with a null window.
void unloadRendererDll() {
    // The depths go back before the state that holds them is cleared; otherwise the screen would
    // keep the depth of a driver that is gone.
    restoreLockedDepth();
    if (sDriver.modeXDepth != 0 && sDriver.savedDepthX != 0)
        gScreen.bitsPerPixel = sDriver.savedDepthX;
    gRendererLoaded = 0;
    gRendererActive = 0;
    if (sDriver.library != nullptr) freeLibrary(sDriver.library);
    sDriver.library = nullptr;
    // The old pointers lead into freed code. Null lets the wrappers that test a pointer, such as
    // the mode X ones, refuse the call.
    sDriver.entry = SEntryPoints{};
    sDriver.frameLocked = 0;
    sDriver.modeXDepth = 0;
    sDriver.savedDepthX = 0;
}

// Answers 1 whether or not there was anything to unload. APIDLLkill must come first because its
// code is in the library that is about to be freed.
int unloadRendererDllIfLoaded() {
    if (gRendererLoaded) {
        sDriver.entry.APIDLLkill();
        unloadRendererDll();
    }
    return 1;
}

// The old driver is released before the name is examined, so a refused name leaves no driver
// loaded, useDirect3D at 0 and the old name still in rendererDLLPath. With useDirect3D already 0,
// a good name is stored but not loaded, and the answer is 0.
int switchRendererDll(const char* fileName, int cardIndex) {
    unloadRendererDllIfLoaded();
    currentBoard = cardIndex;
    // Equal length is refused too, because the terminator needs the last byte: the longest name
    // accepted is one character shorter than the array.
    if (fileName == nullptr || std::strlen(fileName) >= sizeof rendererDLLPath) {
        useDirect3D = 0;
        return 0;
    }
    copyString(rendererDLLPath, sizeof rendererDLLPath, fileName);
    return loadRendererDllForWindow(nullptr);
}

// A null entry is passed on as a null name, which still unloads the current driver and records the
// card. Otherwise the name is copied to a local buffer and takes the ordinary route.
int switchRendererDllFromList(const SDriverListEntry* entry, int cardIndex) {
    if (entry == nullptr) return switchRendererDll(nullptr, cardIndex);
    char name[RENDERER_DLL_PATH_SIZE];
    copyStringN(name, sizeof name, entry->fileName, sizeof entry->fileName);
    return switchRendererDll(name, cardIndex);
}

// Hands out the live array, not a copy, so the text behind the pointer changes with the next
// accepted switchRendererDll. cardIndex may be null.
const char* getRendererDll(int32_t* cardIndex) {
    if (cardIndex != nullptr) *cardIndex = currentBoard;
    return rendererDLLPath;
}

int isRendererDllLoaded() { return gRendererLoaded; }

// ---------------------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------------------

int setRendererVideoMode(int width, int height, int bitsPerPixel) {
    // A request for 8 bits becomes 16, and the raised value is what driverDepth records below.
    if (bitsPerPixel < 16) bitsPerPixel = 16;
    // Loads the driver on demand, using the window remembered from an earlier load call.
    if (!gRendererLoaded && !loadRendererDllForWindow(nullptr)) return 0;
    if (sDriver.entry.APIDLLsetVideoMode2(width, height, bitsPerPixel, gScreen.rowTable) == 0) {
        // The library stays loaded, so the caller can try another mode without a new load.
        gRendererActive = 0;
        return 0;
    }
    sDriver.entry.APIDLLsetColorTable16(gScreen.screenPalette, gScreen.colorTable16);
    // Runs after the driver has handled the 16-bit colour table, as rendererResendColorTable does
    // too.
    buildPixelTables16();
    // Sends the stored colour, since setRendererFogColor only records it while no mode is active.
    sDriver.entry.APIDLLsetFogColor(sDriver.fogRed, sDriver.fogGreen, sDriver.fogBlue);
    // This flag and driverDepth must both be set before the lock below: lockRendererFrame refuses
    // while inactive and copies driverDepth into the screen depth.
    gRendererActive = 1;
    sDriver.driverDepth = bitsPerPixel;
    // A test write into the first pixel of the driver's frame, the old value put back.
    if (lockRendererFrame()) {
        uint8_t* first = gScreen.rowTable[0];
        if (first != nullptr && gScreen.bitsPerPixel == 16) {
            uint16_t old;
            // memcpy reads and writes the pixel without assuming that the row pointer is aligned
            // for a wider type.
            std::memcpy(&old, first, sizeof old);
            const uint16_t probe = 0xABCD;
            std::memcpy(first, &probe, sizeof probe);
            std::memcpy(first, &old, sizeof old);
        } else if (first != nullptr && gScreen.bitsPerPixel == 32) {
            uint32_t old;
            std::memcpy(&old, first, sizeof old);
            const uint32_t probe = 0xAABBCCDD;
            std::memcpy(first, &probe, sizeof probe);
            std::memcpy(first, &old, sizeof old);
        }
        unlockRendererFrame(0);
    }
    return 1;
}

// Clears the active flag first, so the drawing wrappers stop calling the driver. The pointer is
// tested because this may run with no library loaded. The answer is 0 in either case.
int restoreRendererVideoMode() {
    gRendererActive = 0;
    if (sDriver.entry.APIDLLrestoreVideoMode != nullptr) sDriver.entry.APIDLLrestoreVideoMode(0);
    return 0;
}

int rendererResendColorTable() {
    if (!gRendererActive) return 0;
    const int32_t answer =
        sDriver.entry.APIDLLsetColorTable16(gScreen.screenPalette, gScreen.colorTable16);
    // An answer of 0 leaves the pixel tables as they were.
    if (answer != 0) buildPixelTables16();
    return answer;
}

int lockRendererFrame() {
    // The active test comes first because APIDLLlockFrame may be null while no driver is loaded.
    if (!gRendererActive || sDriver.entry.APIDLLlockFrame() == 0) return 0;
    // Saves the depth on the first lock only. With an 8-bit screen and a 16-bit driver, a second
    // lock would otherwise save 16, and the unlock would leave the screen at 16 instead of 8.
    if (!sDriver.depthSwapped) sDriver.savedDepth = gScreen.bitsPerPixel;
    sDriver.depthSwapped = true;
    gScreen.bitsPerPixel = sDriver.driverDepth;
    sDriver.frameLocked = 1;
    return 1;
}

int unlockRendererFrame(int flag) {
    if (!gRendererActive) return 0;
    // Puts the screen depth back on the first unlock, whatever the flag and whatever the driver
    // answers afterwards.
    restoreLockedDepth();
    if (flag != 0) sDriver.frameLocked = 0;
    return sDriver.entry.APIDLLunlockFrame(flag);
}

int rendererFlip(int noCopy) {
    if (!gRendererActive) return 0;
    // The copy is for frames drawn in software. It is skipped on request, or when a lock has
    // already let the caller draw into the driver's frame.
    if (noCopy == 0 && sDriver.frameLocked == 0) {
        // The software rows lie one after the other from row 0.
        const uint8_t* software = gScreen.rowTable[0];
        // The depth and the address of row 0 are read before the lock, which sets bitsPerPixel to
        // the driver's depth; the row table is read afresh inside the loop.
        const int32_t softwareDepth = gScreen.bitsPerPixel;
        if (software != nullptr && lockRendererFrame()) {
            // Source rows advance by the software depth, while the bytes copied follow the smaller
            // of the two depths, so neither row is overrun. At 640 pixels, a 32-bit source and a
            // 16-bit frame give a stride of 2560 and 1280 bytes copied.
            const size_t stride = size_t(gScreen.width) * size_t(softwareDepth / 8);
            const size_t bytes =
                size_t(gScreen.width) * size_t(std::min(softwareDepth, gScreen.bitsPerPixel) / 8);
            for (int y = 0; y < gScreen.height && y < MAX_SCREEN_HEIGHT; ++y) {
                uint8_t* row = gScreen.rowTable[y];
                const uint8_t* from = software + size_t(y) * stride;
                // A row that is its own source is left out, since memcpy must not be given
                // overlapping areas.
                if (row != nullptr && row != from) std::memcpy(row, from, bytes);
            }
            unlockRendererFrame(0);
        }
        closeScreenDevice();
    }
    // The lock taken for the copy set this to 1 and its unlock with flag 0 left it there. Without
    // this reset the next flip would take its frame for one drawn directly and skip the copy.
    sDriver.frameLocked = 0;
    return sDriver.entry.APIDLLtoggle();
}

// In this group 0 is also the answer when no mode is active, so a caller cannot tell that from a
// driver's own 0.
int rendererBeginScene() { return gRendererActive ? sDriver.entry.APIDLLbeginScene() : 0; }
int rendererEndScene() { return gRendererActive ? sDriver.entry.APIDLLendScene() : 0; }
int rendererClear() { return gRendererActive ? sDriver.entry.APIDLLclear() : 0; }
int rendererSync() { return gRendererActive ? sDriver.entry.APIDLLsync() : 0; }
int rendererClearZBuffer() { return gRendererActive ? sDriver.entry.APIDLLclearZBuffer() : 0; }

// The order is left, right, top, bottom, unlike the left, top, right, bottom order of the clip
// words in the init record.
int rendererClearZBox(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    return gRendererActive ? sDriver.entry.APIDLLclearZBox(left, right, top, bottom) : 0;
}

int rendererMasterZBuffer(int32_t value) {
    return gRendererActive ? sDriver.entry.APIDLLmasterZBuffer(value) : 0;
}

int rendererRestoreZBuffer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    return gRendererActive ? sDriver.entry.APIDLLrestoreZBuffer(a, b, c, d, e) : 0;
}

// Clears by drawing the clip window as one flat four-cornered polygon. It answers 1 whenever a
// mode is active, whatever the draw call returned, and leaves currentColor set to the given
// colour.
int rendererClearWindow(int32_t colour) {
    if (!gRendererActive) return 0;
    const SClipWindow& clip = gScreen.clipWindow;
    // The corners run around the edge; listing them row by row would make the quad cross itself.
    const int32_t corners[4][2] = {{clip.left, clip.top},
                                   {clip.right, clip.top},
                                   {clip.right, clip.bottom},
                                   {clip.left, clip.bottom}};
    SVertex48 quad[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Pixels become 16.16: 640 gives 41943040. The shift is done unsigned so that a negative
        // coordinate shifts as a bit pattern, -1 becoming -65536.
        quad[i].screenX = int32_t(uint32_t(corners[i][0]) << 16);
        quad[i].screenY = int32_t(uint32_t(corners[i][1]) << 16);
        quad[i].z = gDriverWords.depthConstant;
    }
    // The driver reads the colour through the init record's pointer to this word, so it has to be
    // set before the draw call.
    gScreen.currentColor = colour;
    rendererDrawPolygon(quad, 4, CLEAR_WINDOW_MODE);
    return 1;
}

// Stores the colour even while inactive, when it answers 0; the next successful
// setRendererVideoMode sends it.
int setRendererFogColor(int r, int g, int b) {
    sDriver.fogRed = r;
    sDriver.fogGreen = g;
    sDriver.fogBlue = b;
    return gRendererActive ? sDriver.entry.APIDLLsetFogColor(r, g, b) : 0;
}

int setRendererFogColorIndex(int index) {
    if (index < 0 || index > 255) return 0;
    // Palette entries are three bytes each, so index 10 starts at byte 30. An index outside 0..255
    // leaves the stored fog colour untouched.
    const uint8_t* entry = gScreen.screenPalette + index * 3;
    return setRendererFogColor(entry[0], entry[1], entry[2]);
}

int setRendererVideoModeX(int32_t a, int32_t b, int32_t bitsPerPixel, int32_t d) {
    // The mode X calls do not depend on gRendererActive. Their entries are optional and null
    // without a library, so the pointer test covers both cases.
    if (sDriver.entry.APIDLLsetVideoModeX == nullptr ||
        sDriver.entry.APIDLLsetVideoModeX(a, b, bitsPerPixel, d) == 0)
        return 0;
    // A nonzero depth is what marks mode X as set for the lock, unlock, toggle and restore calls
    // below.
    sDriver.modeXDepth = bitsPerPixel;
    return 1;
}

int restoreRendererVideoModeX(int32_t x) {
    if (sDriver.modeXDepth == 0 || sDriver.entry.APIDLLrestoreVideoModeX == nullptr) return 0;
    // Cleared before the driver is called, so the mode counts as gone whatever the driver answers.
    sDriver.modeXDepth = 0;
    return sDriver.entry.APIDLLrestoreVideoModeX(x);
}

int lockRendererFrameX(int32_t x) {
    if (sDriver.modeXDepth == 0 || sDriver.entry.APIDLLlockFrameX == nullptr ||
        sDriver.entry.APIDLLlockFrameX(x) == 0)
        return 0;
    // Repeated locks keep the first saved depth, as in lockRendererFrame, but here a zero value
    // takes the place of a separate flag.
    if (sDriver.savedDepthX == 0) sDriver.savedDepthX = gScreen.bitsPerPixel;
    gScreen.bitsPerPixel = sDriver.modeXDepth;
    return 1;
}

int unlockRendererFrameX(int32_t x) {
    if (sDriver.modeXDepth == 0 || sDriver.entry.APIDLLunlockFrameX == nullptr) return 0;
    if (sDriver.savedDepthX != 0) gScreen.bitsPerPixel = sDriver.savedDepthX;
    // Back to 0, so that the next lock saves the screen depth afresh.
    sDriver.savedDepthX = 0;
    return sDriver.entry.APIDLLunlockFrameX(x);
}

int rendererToggleX(int32_t x) {
    if (sDriver.modeXDepth == 0 || sDriver.entry.APIDLLtoggleX == nullptr) return 0;
    return sDriver.entry.APIDLLtoggleX(x);
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

int rendererDrawPolygon(const SVertex48* vertices, int count, int32_t mode) {
    return gRendererActive ? sDriver.entry.APIDLLdrawPolygon(vertices, count, mode) : 0;
}

// Takes an array of pointers to corners rather than an array of vertices, so corners can stay in a
// shared pool without being copied together.
int rendererDrawPolygon2(const SVertex48* const* vertices, int count, int32_t mode) {
    return gRendererActive ? sDriver.entry.APIDLLdrawPolygon2(vertices, count, mode) : 0;
}

int rendererDrawPolyList(SVertex48* pool, const int32_t* const* faces, int count, int32_t mode) {
    if (!gRendererActive) return 0;
    // Without the clamp, a count of -1 would add 4294967295 to the polygon counter.
    count = std::max(count, 0);
    // Counts the faces asked for, including those the fallback below skips.
    gPolygonsDrawn += uint32_t(count);
    if (sDriver.entry.APIDLLdrawPolyList != nullptr)
        return sDriver.entry.APIDLLdrawPolyList(pool, faces, count, mode);
    // Fallback for a driver without the list call: the faces go out one at a time through
    // APIDLLdrawPolygon2.
    for (int i = 0; i < count; ++i) {
        const int32_t* face = faces[i];
        const int n = face[FACE_COUNT];
        // Other corner counts are passed over, which also keeps the loops within the four-element
        // index array.
        if (n != 3 && n != 4) continue;
        int32_t indices[UV_FACE_MAX_CORNERS];
        bool inside = true;
        for (int k = 0; k < n; ++k) {
            // A corner takes FACE_TEX_STRIDE words, of which the first three are the pool index, u
            // and v.
            indices[k] = face[FACE_CORNERS + k * FACE_TEX_STRIDE];
            inside = inside && indices[k] >= 0 && indices[k] < GLOBAL_VERTEX_COUNT;
        }
        // The indices are checked in a pass of their own, so a bad face is dropped before it has
        // written to the pool.
        if (!inside) continue;
        for (int k = 0; k < n; ++k) {
            // Texture coordinates belong to the face, but the driver reads them from the vertex. A
            // vertex shared by two faces is therefore overwritten for each, and a face must be
            // drawn before the next one is prepared.
            pool[indices[k]].u = face[FACE_CORNERS + k * FACE_TEX_STRIDE + 1];
            pool[indices[k]].v = face[FACE_CORNERS + k * FACE_TEX_STRIDE + 2];
        }
        drawPoolPolygon(pool, indices, n, mode);
    }
    return 1;
}

int rendererDrawPolyList2(SVertex48* pool, const SPackedTriangle* const* triangles, int count,
                          int32_t mode) {
    if (!gRendererActive) return 0;
    count = std::max(count, 0);
    gPolygonsDrawn += uint32_t(count);
    if (sDriver.entry.APIDLLdrawPolyList2 != nullptr)
        return sDriver.entry.APIDLLdrawPolyList2(pool, triangles, count, mode);
    for (int i = 0; i < count; ++i) {
        const SPackedTriangle& t = *triangles[i];
        // The indices are unsigned, so the upper bound is the only test needed. It comes before
        // the writes to the pool below.
        if (!std::all_of(t.index, t.index + 3,
                         [](uint16_t index) { return index < GLOBAL_VERTEX_COUNT; }))
            continue;
        for (int k = 0; k < 3; ++k) {
            // The packed coordinates are scaled by 256 for the vertex: 128 becomes 32768.
            pool[t.index[k]].u = int32_t(t.u[k]) << 8;
            pool[t.index[k]].v = int32_t(t.v[k]) << 8;
        }
        drawPoolPolygon(pool, t.index, 3, mode);
    }
    return 1;
}

int rendererDrawPolyList3(SVertex48* pool, const uint16_t* triangles, int count, int32_t mode) {
    if (!gRendererActive) return 0;
    count = std::max(count, 0);
    gPolygonsDrawn += uint32_t(count);
    if (sDriver.entry.APIDLLdrawPolyList3 != nullptr)
        return sDriver.entry.APIDLLdrawPolyList3(pool, triangles, count, mode);
    // Three consecutive indices make a triangle, so triangle 2 starts at element 6. The vertices
    // keep the u and v already in the pool, and a triangle with an index outside it is skipped
    // without changing the answer.
    for (int i = 0; i < count; ++i) drawPoolPolygon(pool, triangles + 3 * i, 3, mode);
    return 1;
}

int rendererAddParticle(intptr_t a, intptr_t b) {
    return gRendererActive ? sDriver.entry.APIDLLaddParticle(a, b) : 0;
}

int rendererFlushParticles(intptr_t x) {
    return gRendererActive ? sDriver.entry.APIDLLflushParticleList(x) : 0;
}

int rendererAdd3dLine(intptr_t a, intptr_t b, intptr_t c) {
    return gRendererActive ? sDriver.entry.APIDLLadd3dLine(a, b, c) : 0;
}

int rendererFlushLines(intptr_t x) {
    return gRendererActive ? sDriver.entry.APIDLLflushLineList(x) : 0;
}

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

int rendererSelectTexture(int32_t texture) {
    return rendererSelectTexturePalette(texture, gCurrentTexturePalette);
}

int rendererUpdateTexture(int32_t texture) {
    return rendererUpdateTexturePalette(texture, gCurrentTexturePalette);
}

int rendererSelectTexturePalette(int32_t texture, const uint8_t* palette) {
    if (!gRendererActive) return 0;
    // Apart from the palette, the driver gets the side, texels and opacity from the
    // current-texture globals, so these must describe this texture before the call.
    return sDriver.entry.APIDLLselectTexture(texture, gCurrentTextureSide, gCurrentTexels, palette,
                                             gCurrentOpacity);
}

int rendererUpdateTexturePalette(int32_t texture, const uint8_t* palette) {
    if (!gRendererActive) return 0;
    return sDriver.entry.APIDLLupdateTexture(texture, gCurrentTextureSide, gCurrentTexels, palette,
                                             gCurrentOpacity);
}

int rendererSelectTextureBGRA(int32_t texture, const uint8_t* texels) {
    if (!gRendererActive || sDriver.entry.APIDLLselectTextureBGRA == nullptr) return 0;
    // The texels come from the caller, not from gCurrentTexels, and no palette or opacity goes
    // with them; the side is still the current global one.
    return sDriver.entry.APIDLLselectTextureBGRA(texture, gCurrentTextureSide, texels);
}

int rendererUpdateTextureBGRA(int32_t texture, const uint8_t* texels) {
    if (!gRendererActive || sDriver.entry.APIDLLupdateTextureBGRA == nullptr) return 0;
    return sDriver.entry.APIDLLupdateTextureBGRA(texture, gCurrentTextureSide, texels);
}

int rendererSetMipMapLevel(int32_t level) {
    return gRendererActive ? sDriver.entry.APIDLLsetMipMapLevel(level) : 0;
}

int rendererGetTextureInfo(intptr_t x) {
    return gRendererActive ? sDriver.entry.APIDLLgetTextureInfo(x) : 0;
}

int rendererLockTexture(intptr_t) {
    return gRendererActive && sDriver.entry.APIDLLlockTexture != nullptr ? 1 : 0;
}

int rendererUnlockTexture(intptr_t) {
    return gRendererActive && sDriver.entry.APIDLLunlockTexture != nullptr ? 1 : 0;
}

int rendererLockHoldBuffer() {
    return gRendererActive && sDriver.entry.APIDLLlockHoldBuffer != nullptr ? 1 : 0;
}

int rendererUnlockHoldBuffer() {
    return gRendererActive && sDriver.entry.APIDLLunlockHoldBuffer != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Cards
// ---------------------------------------------------------------------------------------------

int rendererBuildCardList(int32_t* count, intptr_t* cards0, intptr_t* cards1, intptr_t* cards2,
                          intptr_t* cards3) {
    // Needs a loaded driver but no video mode, so the cards can be listed before a mode is chosen.
    if (!gRendererLoaded) return 0;
    const int32_t answer = sDriver.entry.APIDLLbuildCardList(count, cards0, cards1, cards2, cards3);
    // The count comes back from the driver and is limited to 0..DRIVER_CARD_WORDS, whatever the
    // answer, so a caller looping over it stays within that many words: -3 becomes 0.
    if (count != nullptr) *count = std::clamp(*count, 0, DRIVER_CARD_WORDS);
    return answer;
}

int rendererGetVideoMemory(int32_t* a, int32_t* b, int32_t* c) {
    return gRendererLoaded ? sDriver.entry.APIDLLgetVideoMemory(a, b, c) : 0;
}

// Testing loaded rather than active is what lets loadRendererDllForWindow pick the card before a
// video mode exists.
int rendererSelectCard(int32_t index) {
    return gRendererLoaded ? sDriver.entry.APIDLLselectCard(index) : 0;
}
