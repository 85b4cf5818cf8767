// alphabitmap_fuzz.cpp - fuzz target of the alpha bitmap reader. Input: a 16-bit width and
// height, a byte of flags (bit 0: the .act is present, bit 1: the .opa), the length-prefixed
// .raw and .act files, then the .opa. What loads is drawn at 16 and 32 bits per pixel at places
// that cut it on every side, drawn clipped to rectangles inside and outside it, and shrunk.
#include <cstdint>
#include <string>

#include "raster/alphabitmap.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr int64_t MAX_PIXELS = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int width = input.u16(), height = input.u16(), flags = input.u8();
    const std::string raw = input.part(), act = input.part(), opa = input.rest();
    if (int64_t(width) * height > MAX_PIXELS) return 0;
    fuzz::putFile("art/pic.raw", raw);
    fuzz::putFile("art/pic.act", act, flags & 1);
    fuzz::putFile("art/pic.opa", opa, flags & 2);
    for (int bits : {16, 32}) {
        fuzz::runInput([&] {
            fuzz::CScreen screen(64, 48, bits);
            CAlphaBitmap picture;
            picture.load("pic", width, height);
            const int places[4][2] = {{-10, -7}, {50, 40}, {-width, 0}, {63, 47}};
            for (const auto& at : places) picture.draw(at[0], at[1], 0xC000);
            picture.drawClipped(3, 4, 1, 1, width - 2, height - 2, 0xFFFF);
            picture.drawClipped(-5, 30, -3, -3, width + 9, height + 9, 0x8000);
            picture.drawClipped(0, 0, width, height, 2 * width, 2 * height, 0x8000);
            picture.shrink(2, 3);
            picture.draw(1, 1, 0xFFFF);
        });
    }
    return 0;
}

// The sample folder's cursor frames (with and without an opacity file) and its loading picture.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {{"crsr2", 54, 55}, {"flame1", 54, 55}, {"fangs", 640, 480}};
    for (const auto& p : pictures) {
        const std::string base = std::string("art/") + p.name;
        const std::string opa = fuzz::sampleFile(base + ".opa");
        seeds.push_back(fuzz::COutput()
                            .u16(p.width)
                            .u16(p.height)
                            .u8(opa.empty() ? 1 : 3)
                            .part(fuzz::sampleFile(base + ".raw"))
                            .part(fuzz::sampleFile(base + ".act"))
                            .rest(opa)
                            .bytes());
    }
    return seeds;
}
