// packedbitmap_fuzz.cpp - fuzz target of the packed bitmap readers: each input is written as a
// .pbm and as a .pbg and read by both (the .pbg also with headers only); whatever loads is
// drawn, sampled and copied, which must stay inside the bitmap and the screen.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"
#include "ui/packedbitmap.h"
#include "ui/packedbitmapset.h"

namespace {

void exercise(const CPackedBitmap& b) {
    b.drawClipped(-5, -3, 0, 0, 63, 47);
    b.drawClipped(50, 40, 0, 0, 63, 47);
    for (int y = -1; y <= b.height && y < 64; ++y)
        for (int x = -1; x <= b.width && x < 64; ++x) (void)b.getPixel(x, y);
    if (int64_t(b.width) * b.height > (1 << 20)) return;
    std::vector<uint8_t> copy(size_t(std::max(b.width, 1)) * size_t(std::max(b.height, 1)));
    b.copyNoClip(copy.data(), b.width, 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("art/case.pbm", bytes);
    fuzz::putFile("art/case.pbg", bytes);
    fuzz::runInput([] {
        fuzz::CScreen screen(64, 48, 32);
        CPackedBitmap b;
        b.loadPBM("case.pbm", 0);
        exercise(b);
    });
    fuzz::runInput([] {
        fuzz::CScreen screen(64, 48, 16);
        CPackedBitmapSet set;
        set.loadPBG("case.pbg", 0, 2, 0);
        for (int f = 0; f < set.count; ++f) exercise(set.frames[f]);
        set.loadPBG("case.pbg", 0, 1, 1);
    });
    return 0;
}

// The sample folder's cursor frames packed: one as a .pbm, three as a .pbg.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> pbms;
    for (const char* name : {"crsr1", "crsrskll3", "flame5"}) {
        const std::string raw = fuzz::sampleFile(std::string("art/") + name + ".raw");
        if (raw.size() != 54 * 55) continue;
        fuzz::runInput([&] {
            CPackedBitmap b;
            b.load(reinterpret_cast<const uint8_t*>(raw.data()), 54, 55, 0, 0);
            b.savePBM("seed.pbm");
            pbms.push_back(testhome::readFile("seed.pbm"));
        });
    }
    std::string pbg = fuzz::COutput().rest("PBG\x1A").u32(uint32_t(pbms.size())).bytes();
    for (const std::string& p : pbms) pbg += p;
    std::vector<std::string> seeds = pbms;
    seeds.push_back(pbg);
    return seeds;
}
