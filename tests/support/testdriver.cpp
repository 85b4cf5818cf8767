// testdriver.cpp - a hardware driver library for the tests: every entry point of the driver
// interface (raster/driverabi.h), each of which records its call and scalar arguments as one
// line of text, and a frame of its own that the screen's rows point at while it is locked.
//
// The build compiles this one source in several variants (tests/support/CMakeLists.txt); the
// macros below make a variant fail one of the program's checks:
//   GRIM_DRIVER_NO_INFORMATION  no APIDLLInformation
//   GRIM_DRIVER_VERSION         the interface version it reports (0x0100)
//   GRIM_DRIVER_KIND            the driver kind it reports (1)
//   GRIM_DRIVER_WORD524         the word at offset 524 (16)
//   GRIM_DRIVER_NO_CLEARZBOX    no APIDLLclearZBox
//   GRIM_DRIVER_INIT_ANSWER     what APIDLLinit answers (1)
//   GRIM_DRIVER_NO_LISTS        none of the three list entry points
//   GRIM_DRIVER_MODE_ANSWER     what APIDLLsetVideoMode2 answers (1)
//
// Each line is "<entry point>" and its arguments separated by blanks; a vertex is written as
// "[screenX,screenY,z,u,v]" after the scalars. The lines collect in memory, read through the one
// extra export driverTestLog(), and are appended to "drivertest.log" in the current folder.
#include "raster/driverabi.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef GRIM_DRIVER_VERSION
// The guard lets a variant's own compile definition win; the values here apply only when the build
// gives none.
#define GRIM_DRIVER_VERSION 0x0100
#endif
#ifndef GRIM_DRIVER_KIND
#define GRIM_DRIVER_KIND 1
#endif
#ifndef GRIM_DRIVER_WORD524
#define GRIM_DRIVER_WORD524 16
#endif
#ifndef GRIM_DRIVER_INIT_ANSWER
// APIDLLinit returns this after it has stored the record and written its line, so a variant that
// refuses still shows in the log what it was given.
#define GRIM_DRIVER_INIT_ANSWER 1
#endif
#ifndef GRIM_DRIVER_MODE_ANSWER
// Only 0 makes a difference: APIDLLsetVideoMode2 tests for it and otherwise answers 1, whatever
// the value.
#define GRIM_DRIVER_MODE_ANSWER 1
#endif

// Answers the calls of a hardware driver with fixed results and turns each into one line of text.
// An entry point builds a CLine, whose destructor appends the line to the log in memory and to the
// log file. All state sits in the one SDriver that driver() returns. APIDLLsetVideoMode2 takes the
// caller's row table and makes the frame, and only then can APIDLLlockFrame point the rows into
// it. Unlocking, a new mode, restoring the mode or killing the driver puts the caller's row
// pointers back through restoreRows.
extern "C" const char* driverTestLog();

namespace {

// The size of savedRows. APIDLLsetVideoMode2 cuts the height to it, which keeps the loops over the
// rows inside that array.
constexpr int MAX_ROWS = 1200;
constexpr uint8_t FRAME_FILL = 0x5A; // every byte of a new frame

// What must outlast a single call. The frame belongs to the driver, the row table to the caller;
// savedRows holds meaningful pointers only while locked is true.
struct SDriver {
    std::string log;
    const SDriverInitRecord* init = nullptr;
    // The caller's array of row pointers. Locking and restoring write into it, so it must stay
    // valid for as long as the frame is locked.
    uint8_t** rowTable = nullptr;
    std::vector<uint8_t> frame;
    int width = 0, height = 0, bitsPerPixel = 0;
    // True while the entries of rowTable point into frame. It keeps a second lock from saving
    // frame pointers and a second restore from writing old ones.
    bool locked = false;
    uint8_t* savedRows[MAX_ROWS] = {};
};

// Built on first use, so that whichever entry point is called first finds it ready.
SDriver& driver() {
    static SDriver d;
    return d;
}

// One line: the name, then each argument.
class CLine {
public:
    explicit CLine(const char* name) : mText(name) {}
    // The line is written when the object dies. An unnamed CLine dies at the end of its statement,
    // before the rest of the entry point runs; a named one dies at the return, which leaves time
    // to add to it in a loop.
    ~CLine() {
        mText += '\n';
        driver().log += mText;
        // Opened and closed for each line, so the file is up to date after every call even if the
        // process then crashes. The name is relative: the line lands in whatever folder is current
        // at that moment. If the file cannot be opened, the line is in memory only.
        if (std::FILE* f = std::fopen("drivertest.log", "a")) {
            std::fputs(mText.c_str(), f);
            std::fclose(f);
        }
    }
    // Narrower integers widen with their sign, so an int32_t of -1 is written as " -1".
    CLine& operator<<(long long value) {
        mText += ' ' + std::to_string(value);
        return *this;
    }
    // The text must not be null; callers pass a word such as "null" for a missing pointer.
    CLine& operator<<(const char* text) {
        mText += ' ';
        mText += text;
        return *this;
    }
    CLine& vertex(const SVertex48& v) {
        char text[96];
        // Five ints take at most 11 characters each, which with the blank, brackets and commas
        // makes 62, so the text is never cut.
        std::snprintf(text, sizeof text, " [%d,%d,%d,%d,%d]", v.screenX, v.screenY, v.z, v.u, v.v);
        mText += text;
        return *this;
    }

private:
    std::string mText;
};

// Does nothing unless the frame is locked, so callers need not check. It counts rows by the height
// in force at the lock, and must therefore run before height or rowTable change.
void restoreRows() {
    SDriver& d = driver();
    if (!d.locked) return;
    for (int y = 0; y < d.height; ++y) d.rowTable[y] = d.savedRows[y];
    d.locked = false;
}

// Logs the content a test can predict instead of addresses: the first texel byte (-1 for null) and
// whether palette and opacity were given. Texture 3 of side 64 whose first byte is 7, with a
// palette and no opacity, gives "APIDLLselectTexture 3 64 7 palette null". Texels that are not
// null must hold at least one byte.
int32_t textureCall(const char* name, int32_t texture, int32_t side, const uint8_t* texels,
                    const uint8_t* palette, const uint8_t* opacity) {
    CLine(name) << texture << side << (texels ? texels[0] : -1) << (palette ? "palette" : "null")
                << (opacity ? "opacity" : "null");
    return 1;
}

} // namespace

extern "C" {

// The entry points that only record their call (and their one argument) and answer 1.
#define GRIM_LOGGED_ENTRY(name)                                                                    \
    int32_t name() {                                                                               \
        CLine(#name);                                                                              \
        return 1;                                                                                  \
    }
// The name is spelled once and serves as both the exported function and the logged text, so the
// two cannot differ.
#define GRIM_LOGGED_INT_ENTRY(name)                                                                \
    int32_t name(int32_t x) {                                                                      \
        CLine(#name) << x;                                                                         \
        return 1;                                                                                  \
    }
#define GRIM_LOGGED_POINTER_ENTRY(name)                                                            \
    int32_t name(intptr_t x) {                                                                     \
        CLine(#name) << (long long)x;                                                              \
        return 1;                                                                                  \
    }

// The pointer is into the growing log: any later logged call may move the text, so copy it before
// calling the driver again. APIDLLkill does not empty the log.
const char* driverTestLog() { return driver().log.c_str(); }

#ifndef GRIM_DRIVER_NO_INFORMATION
int32_t APIDLLInformation(void* library, SDriverInformation* information) {
    CLine("APIDLLInformation") << (library ? 1 : 0);
    // Bounded by the size of the field, so a longer name would be cut and still end in a zero.
    std::snprintf(information->name, sizeof information->name, "%s", "grimholt test driver");
    information->version = GRIM_DRIVER_VERSION;
    information->kind = GRIM_DRIVER_KIND;
    information->capabilities = 1;
    information->word524 = GRIM_DRIVER_WORD524;
    return 1;
}
#endif

int32_t APIDLLinit(void* window, const SDriverInitRecord* init) {
    driver().init = init;
    CLine line("APIDLLinit");
    line << (window ? "window=1" : "window=0");
    for (int i = 0; i < DRIVER_INIT_POINTERS; ++i) {
        // Each word is a pointer, and the value behind it is what gets logged: if words[2] points
        // at 5 the field is "w2=5", and a null pointer gives "w2=null".
        const std::string key = "w" + std::to_string(i) + "=";
        line << (key + (init->words[i] ? std::to_string(*init->words[i]) : "null")).c_str();
    }
    line << init->vertexBytes << init->fogOffset << init->invZOffset << init->shadeOffset
         << init->lightBlueOffset << init->lightGreenOffset << init->alphaOffset;
    return GRIM_DRIVER_INIT_ANSWER;
}

int32_t APIDLLkill() {
    CLine("APIDLLkill");
    // The rows must leave the frame before it is emptied, or the caller's table would keep
    // pointers to memory the frame no longer holds. With the frame empty, APIDLLlockFrame answers
    // 0 until a new mode is set.
    restoreRows();
    driver().frame.clear();
    driver().init = nullptr;
    return 1;
}

GRIM_LOGGED_ENTRY(APIDLLtoggle)

int32_t APIDLLsetVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    // Logging only: no row table comes with this call, so no frame is made and locking still
    // depends on the last APIDLLsetVideoMode2.
    CLine("APIDLLsetVideoMode") << width << height << bitsPerPixel;
    return 1;
}

int32_t APIDLLsetVideoMode2(int32_t width, int32_t height, int32_t bitsPerPixel,
                            uint8_t** rowTable) {
    CLine("APIDLLsetVideoMode2") << width << height << bitsPerPixel;
    // A refusal is logged but leaves the previous mode, its frame and any lock as they were.
    if (GRIM_DRIVER_MODE_ANSWER == 0) return 0;
    SDriver& d = driver();
    // Has to come before the fields below change, since it writes through the old table and over
    // the old height.
    restoreRows();
    d.rowTable = rowTable;
    d.width = width;
    // A request for 1300 rows is logged as 1300 but gets a frame of 1200, and later locks redirect
    // only those rows.
    d.height = height > MAX_ROWS ? MAX_ROWS : height;
    d.bitsPerPixel = bitsPerPixel;
    // For 640 by 480 at 16 bits this is 640 * 480 * 2 = 614400 bytes. Setting a mode refills the
    // whole frame, so nothing drawn earlier survives it.
    d.frame.assign(size_t(width) * size_t(d.height) * size_t(bitsPerPixel / 8), FRAME_FILL);
    return 1;
}

int32_t APIDLLrestoreVideoMode(int32_t flag) {
    CLine("APIDLLrestoreVideoMode") << flag;
    // Same order as in APIDLLkill, but the init record is kept: a new mode can follow without
    // another APIDLLinit.
    restoreRows();
    driver().frame.clear();
    return 1;
}

GRIM_LOGGED_ENTRY(APIDLLbeginScene)
GRIM_LOGGED_ENTRY(APIDLLendScene)

int32_t APIDLLlockFrame() {
    CLine("APIDLLlockFrame");
    SDriver& d = driver();
    // No mode has been set, or it was restored or killed since: there is nothing to point the rows
    // at.
    if (d.frame.empty() || d.rowTable == nullptr) return 0;
    // A repeated lock answers 1 and changes nothing. Saving again would replace the caller's
    // pointers in savedRows with frame pointers and lose them.
    if (!d.locked) {
        const size_t rowBytes = size_t(d.width) * size_t(d.bitsPerPixel / 8);
        for (int y = 0; y < d.height; ++y) {
            d.savedRows[y] = d.rowTable[y];
            // Rows lie one after another without padding: at 640 pixels of 16 bits a row is 1280
            // bytes, so row 2 starts at byte 2560.
            d.rowTable[y] = d.frame.data() + size_t(y) * rowBytes;
        }
        d.locked = true;
    }
    return 1;
}

int32_t APIDLLunlockFrame(int32_t flag) {
    CLine("APIDLLunlockFrame") << flag;
    // Locks are not counted: one unlock undoes any number of them, and an unlock without a lock
    // still answers 1.
    restoreRows();
    return 1;
}

int32_t APIDLLselectTexture(int32_t texture, int32_t side, const uint8_t* texels,
                            const uint8_t* palette, const uint8_t* opacity) {
    return textureCall("APIDLLselectTexture", texture, side, texels, palette, opacity);
}

int32_t APIDLLupdateTexture(int32_t texture, int32_t side, const uint8_t* texels,
                            const uint8_t* palette, const uint8_t* opacity) {
    return textureCall("APIDLLupdateTexture", texture, side, texels, palette, opacity);
}

int32_t APIDLLselectTextureBGRA(int32_t texture, int32_t side, const uint8_t* texels) {
    // This form has no palette or opacity, so its lines end in "null null".
    return textureCall("APIDLLselectTextureBGRA", texture, side, texels, nullptr, nullptr);
}

int32_t APIDLLupdateTextureBGRA(int32_t texture, int32_t side, const uint8_t* texels) {
    return textureCall("APIDLLupdateTextureBGRA", texture, side, texels, nullptr, nullptr);
}

GRIM_LOGGED_INT_ENTRY(APIDLLsetMipMapLevel)

int32_t APIDLLdrawPolygon(const SVertex48* vertices, int32_t count, int32_t mode) {
    // Named so that the loop can add the vertices; the finished line is logged when the function
    // returns.
    CLine line("APIDLLdrawPolygon");
    line << count << mode;
    for (int i = 0; i < count; ++i) line.vertex(vertices[i]);
    return 1;
}

int32_t APIDLLdrawPolygon2(const SVertex48* const* vertices, int32_t count, int32_t mode) {
    CLine line("APIDLLdrawPolygon2");
    line << count << mode;
    // The array holds pointers here, not vertices. Following them gives the same bracketed text as
    // APIDLLdrawPolygon for the same corners.
    for (int i = 0; i < count; ++i) line.vertex(*vertices[i]);
    return 1;
}

#ifndef GRIM_DRIVER_NO_LISTS
int32_t APIDLLdrawPolyList(SVertex48*, const int32_t* const*, int32_t count, int32_t mode) {
    // Only the count and mode are logged; the vertices and the list are never read, here or in the
    // two variants below.
    CLine("APIDLLdrawPolyList") << count << mode;
    return 1;
}

int32_t APIDLLdrawPolyList2(SVertex48*, const SPackedTriangle* const*, int32_t count,
                            int32_t mode) {
    CLine("APIDLLdrawPolyList2") << count << mode;
    return 1;
}

int32_t APIDLLdrawPolyList3(SVertex48*, const uint16_t*, int32_t count, int32_t mode) {
    CLine("APIDLLdrawPolyList3") << count << mode;
    return 1;
}
#endif

int32_t APIDLLaddParticle(intptr_t a, intptr_t b) {
    CLine("APIDLLaddParticle") << (long long)a << (long long)b;
    return 1;
}

GRIM_LOGGED_POINTER_ENTRY(APIDLLflushParticleList)

int32_t APIDLLadd3dLine(intptr_t a, intptr_t b, intptr_t c) {
    CLine("APIDLLadd3dLine") << (long long)a << (long long)b << (long long)c;
    return 1;
}

GRIM_LOGGED_POINTER_ENTRY(APIDLLflushLineList)
GRIM_LOGGED_ENTRY(APIDLLclear)

int32_t APIDLLsetFogColor(int32_t red, int32_t green, int32_t blue) {
    CLine("APIDLLsetFogColor") << red << green << blue;
    return 1;
}

GRIM_LOGGED_ENTRY(APIDLLsync)
GRIM_LOGGED_ENTRY(APIDLLclearZBuffer)

#ifndef GRIM_DRIVER_NO_CLEARZBOX
int32_t APIDLLclearZBox(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    CLine("APIDLLclearZBox") << left << right << top << bottom;
    return 1;
}
#endif

int32_t APIDLLsetColorTable16(const uint8_t* palette, uint16_t* colorTable) {
    // Reads byte 3, so a palette that is not null needs at least 4 bytes. The colour table is
    // tested for null and never filled.
    CLine("APIDLLsetColorTable16") << (palette ? palette[3] : -1) << (colorTable ? 1 : 0);
    return 1;
}

int32_t APIDLLGetDisplayContext(intptr_t x) {
    // Answers 0, as its release counterpart does, which is why the logging macros, answering 1, do
    // not serve here.
    CLine("APIDLLGetDisplayContext") << (long long)x;
    return 0;
}

int32_t APIDLLReleaseDisplayContext(intptr_t x) {
    CLine("APIDLLReleaseDisplayContext") << (long long)x;
    return 0;
}

GRIM_LOGGED_INT_ENTRY(APIDLLmasterZBuffer)

int32_t APIDLLrestoreZBuffer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    CLine("APIDLLrestoreZBuffer") << a << b << c << d << e;
    return 1;
}

int32_t APIDLLgetVideoMemory(int32_t* a, int32_t* b, int32_t* c) {
    CLine("APIDLLgetVideoMemory");
    // The caller may pass null for any value it does not want. The second and third numbers add up
    // to the first: 6 + 2 = 8, each times 1048576.
    if (a) *a = 8 << 20;
    if (b) *b = 6 << 20;
    if (c) *c = 2 << 20;
    return 1;
}

GRIM_LOGGED_INT_ENTRY(APIDLLselectCard)

int32_t APIDLLbuildCardList(int32_t* count, intptr_t* cards0, intptr_t* cards1, intptr_t* cards2,
                            intptr_t* cards3) {
    // Static because their addresses are handed out as integers and must stay valid after the
    // return.
    static const char* const DESCRIPTIONS[] = {"test card one", "test card two"};
    CLine("APIDLLbuildCardList");
    *count = 2;
    for (int i = 0; i < 2; ++i) {
        // The caller's four arrays must each have room for two entries; index i describes the same
        // card in all of them.
        cards0[i] = i;
        cards1[i] = reinterpret_cast<intptr_t>(DESCRIPTIONS[i]);
        cards2[i] = 0x10DE;
        cards3[i] = 0x0020 + i;
    }
    return 1;
}

GRIM_LOGGED_ENTRY(APIDLLlockHoldBuffer)
GRIM_LOGGED_ENTRY(APIDLLunlockHoldBuffer)
GRIM_LOGGED_POINTER_ENTRY(APIDLLlockTexture)
GRIM_LOGGED_POINTER_ENTRY(APIDLLunlockTexture)
GRIM_LOGGED_POINTER_ENTRY(APIDLLgetTextureInfo)

int32_t APIDLLsetVideoModeX(int32_t a, int32_t b, int32_t bitsPerPixel, int32_t d) {
    // Like APIDLLsetVideoMode, this makes no frame and touches no rows.
    CLine("APIDLLsetVideoModeX") << a << b << bitsPerPixel << d;
    return 1;
}

// These four keep no state either: APIDLLlockFrameX redirects no rows and APIDLLunlockFrameX
// restores none.
GRIM_LOGGED_INT_ENTRY(APIDLLrestoreVideoModeX)
GRIM_LOGGED_INT_ENTRY(APIDLLlockFrameX)
GRIM_LOGGED_INT_ENTRY(APIDLLunlockFrameX)
GRIM_LOGGED_INT_ENTRY(APIDLLtoggleX)

#define GRIM_UNCALLED_ENTRY(name)                                                                  \
    int32_t name(intptr_t x) {                                                                     \
        CLine(#name) << (long long)x;                                                              \
        return 0;                                                                                  \
    }
GRIM_UNCALLED_ENTRY(APIDLLsetViewport)
GRIM_UNCALLED_ENTRY(APIDLLsetLightConstants)
GRIM_UNCALLED_ENTRY(APIDLLsetLightVector)
GRIM_UNCALLED_ENTRY(APIDLLsetAmbientLight)
GRIM_UNCALLED_ENTRY(APIDLLsetTransform)
GRIM_UNCALLED_ENTRY(APIDLLpolyList)
GRIM_UNCALLED_ENTRY(APIDLLgetTextureHandle)
GRIM_UNCALLED_ENTRY(APIDLLselectTextureByHandle)
GRIM_UNCALLED_ENTRY(APIDLLenableCulling)
GRIM_UNCALLED_ENTRY(APIDLLenableClipping)
GRIM_UNCALLED_ENTRY(APIDLLsetTextureClamp)
GRIM_UNCALLED_ENTRY(APIDLLsetFog)
#undef GRIM_UNCALLED_ENTRY
#undef GRIM_LOGGED_ENTRY
#undef GRIM_LOGGED_INT_ENTRY
#undef GRIM_LOGGED_POINTER_ENTRY

} // extern "C"
