// bitmap_fuzz.cpp - fuzz target of the raw bitmap reader and what is built from its bytes.
// Input: a 16-bit width and height, a 16-bit transparent index (valid only below 256), a
// length-prefixed .raw file, then the .ACT palette (absent when empty). The bitmap is loaded
// with its span table (remapped to the screen), its edges traced, drawn through the span table
// and read again rotated.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/bitmaputil.h"

namespace {

constexpr int64_t MAX_PIXELS = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int width = input.u16(), height = input.u16(), transparent = input.u16();
    const std::string raw = input.part(), act = input.rest();
    if (int64_t(width) * height > MAX_PIXELS) return 0;
    fuzz::putFile("art/pic.raw", raw);
    fuzz::putFile("art/pic.ACT", act, !act.empty());
    fuzz::runInput([&] {
        fuzz::CScreen screen(96, 64, 32);
        std::vector<SSpanRow> spans(size_t(height) + 1);
        uint8_t* pixels =
            loadBitmapFile("pic.raw", width, height, spans.data(), nullptr, transparent);
        if (!pixels) return;
        int32_t edgeCount = 0;
        SEdge* edges = traceEdges(1, spans.data(), nullptr, &edgeCount, width, height, 3, 3, 8);
        drawSpanBitmapAt(pixels, spans.data(), -3, 5, width, height < 40 ? height : 40);
        drawAAEdges(pixels, edges, edgeCount, 2, 2, width, height);
        if (edges) DEBUG_FREE(edges);
        reloadBitmapFile("pic.raw", pixels, uint32_t(width) * uint32_t(height), transparent);
        DEBUG_FREE(pixels);
        uint8_t* turned = loadRotatedBitmap("pic.raw", nullptr, width, height, 1, transparent);
        if (turned) DEBUG_FREE(turned);
        uint8_t palette[768];
        readACTPalette("pic.raw", palette);
        installCockpitPalette(palette);
    });
    return 0;
}

// The sample folder's cursor frames and pictures with their palettes.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const struct {
        const char* name;
        int width, height, transparent;
    } pictures[] = {{"crsr1", 54, 55, 0},
                    {"flame3", 54, 55, 0},
                    {"crsrskll7", 54, 55, 256},
                    {"load2", 640, 480, 0}};
    for (const auto& p : pictures)
        seeds.push_back(fuzz::COutput()
                            .u16(p.width)
                            .u16(p.height)
                            .u16(p.transparent)
                            .part(fuzz::sampleFile(std::string("art/") + p.name + ".raw"))
                            .rest(fuzz::sampleFile(std::string("art/") + p.name + ".act"))
                            .bytes());
    return seeds;
}
