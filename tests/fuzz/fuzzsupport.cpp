// fuzzsupport.cpp - the fuzz targets' shared support: the fatal stop as the end of an input,
// input fields, program-folder files, a mapped screen and the seeds written on request.
#include "tests/fuzz/fuzzsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/gtfo.h"
#include "foundation/screendevice.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"
#include "tests/support/fatalstop.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"
#include "ui/edtools.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace fuzz {
namespace {

SRunCounts sCounts;

} // namespace

bool runInput(const std::function<void()>& body, const std::function<void()>& afterStop) {
    rastertest::resetRasterState();
    const bool finished = fatalstop::runUntilStop(body, afterStop);
    ++(finished ? sCounts.finished : sCounts.stopped);
    return finished;
}

SRunCounts runCounts() { return sCounts; }

// ---- Input fields ----

uint8_t CInput::u8() { return mPosition < mSize ? mData[mPosition++] : 0; }

uint16_t CInput::u16() {
    const uint16_t low = u8();
    return uint16_t(low | uint16_t(u8()) << 8);
}

uint32_t CInput::u32() {
    const uint32_t low = u16();
    return low | uint32_t(u16()) << 16;
}

std::string CInput::part() {
    size_t length = u32();
    if (length > mSize - mPosition) length = mSize - mPosition;
    std::string out(reinterpret_cast<const char*>(mData) + mPosition, length);
    mPosition += length;
    return out;
}

std::string CInput::rest() {
    std::string out(reinterpret_cast<const char*>(mData) + mPosition, mSize - mPosition);
    mPosition = mSize;
    return out;
}

COutput& COutput::u8(uint32_t v) {
    mBytes += char(v & 0xFF);
    return *this;
}

COutput& COutput::u16(uint32_t v) { return u8(v).u8(v >> 8); }

COutput& COutput::u32(uint32_t v) { return u16(v).u16(v >> 16); }

COutput& COutput::part(const std::string& bytes) {
    u32(uint32_t(bytes.size()));
    mBytes += bytes;
    return *this;
}

COutput& COutput::rest(const std::string& bytes) {
    mBytes += bytes;
    return *this;
}

// ---- Files ----

void putFile(const std::string& path, const std::string& bytes, bool present) {
    if (present) {
        testhome::writeFile(path, bytes);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(testhome::hostFile(path), ignored);
}

void readText(const char* path, const std::function<void(std::FILE*)>& read) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    read(in);
    DEBUG_FCLOSE(in);
}

std::string writtenText(const char* path, const std::function<void(std::FILE*)>& write) {
    std::FILE* out = DEBUG_FOPEN(path, "wt");
    if (!out) std::abort();
    write(out);
    DEBUG_FCLOSE(out);
    std::FILE* in = DEBUG_FOPEN(path, "rb");
    if (!in) std::abort();
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    DEBUG_FCLOSE(in);
    return text;
}

std::string sampleFile(const std::string& path) {
    return testhome::readFile(std::string(GRIM_TEST_SAMPLE) + "/" + path);
}

// ---- Screen ----

CScreen::CScreen(int width, int height, int bitsPerPixel)
    : mPixels(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8)) {
    for (int i = 0; i < 768; ++i) gScreen.screenPalette[i] = uint8_t(i / 3);
    mapFrameBuffer(mPixels.data(), width, height, bitsPerPixel, 0);
    if (bitsPerPixel == 16)
        setPixelFormat(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    buildPixelTables16();
    buildTextureColorTables(gScreen.screenPalette);
    setWindow(0, 0, width - 1, height - 1);
}

CScreen::~CScreen() { unmapFrameBuffer(); }

// ---- Toolkit ----

namespace {

CBitFont* sToolkitFont = nullptr;

} // namespace

void CToolkit::prepare() {
    // Deleted when the process exits, before the debug allocator's leak check.
    static struct SFont {
        ~SFont() {
            if (gEdFont == sToolkitFont) gEdFont = nullptr;
            delete sToolkitFont;
        }
    } sFont;
    if (sToolkitFont) return;
    uitest::writeFont("edfont.raw", uitest::blendedTestFont());
    sToolkitFont = edtest::loadTestEdFont();
}

CToolkit::CToolkit() {
    if (!sToolkitFont) {
        std::fprintf(stderr, "fuzz::CToolkit: prepare() was not called before the input\n");
        std::abort();
    }
    if (!setScreenResolution(320, 240, 8)) {
        std::fprintf(stderr, "fuzz::CToolkit: the headless display refused 320 x 240\n");
        std::abort();
    }
    gEdFont = sToolkitFont;
}

CToolkit::~CToolkit() {
    while (gEdToolsState.windowCount > 0) gEdTools->popWindow();
    freeScreenBuffers();
}

} // namespace fuzz

// libFuzzer calls this once before the first input (the replay driver does too). With
// GRIM_FUZZ_SEEDS_TO=<folder> the program writes its seeds there as files and ends: `make fuzz`
// starts each run from them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("GRIM_FUZZ_SEEDS_TO");
    if (!folder || !*folder) return 0;
    const std::vector<std::string> seeds = fuzzSeeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(i);
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(seeds[i].data(), 1, seeds[i].size(), out);
            std::fclose(out);
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), folder);
    // Ends without the exit handlers: libFuzzer's would take the end for a crash of the empty
    // input and write it as a finding into the current folder.
    std::fflush(stdout);
    std::_Exit(0);
}
