// texture_fuzz.cpp - fuzz target of the texture cache's file reader. Input: a byte of flags
// (bit 0: the .act is present, bit 1: the .opa), the length-prefixed .raw and .act files, then
// the .opa. The texture is loaded into a small cache, made current and read across; a second
// load of the same name and a reference selected through the global cache follow.
#include <cstdint>
#include <cstring>
#include <string>

#include "raster/texturecache.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int flags = input.u8();
    const std::string raw = input.part(), act = input.part(), opa = input.rest();
    fuzz::putFile("art/tex.raw", raw);
    fuzz::putFile("art/tex.act", act, flags & 1);
    fuzz::putFile("art/tex.opa", opa, flags & 2);
    fuzz::runInput([] {
        fuzz::CScreen screen(16, 16, 32);
        CTextureCache cache(2);
        for (int round = 0; round < 3; ++round) {
            const int32_t slot = cache.load("tex.raw");
            setCurrentTexture(&cache, slot);
            uint32_t sum = 0;
            for (int32_t u = -(1 << 20); u < (1 << 20); u += 77777)
                for (int32_t v = -(1 << 20); v < (1 << 20); v += 99991) {
                    const uint32_t at = texelOffset(u, v);
                    sum += gCurrentTexels[at] + (gCurrentOpacity ? gCurrentOpacity[at] : 0);
                }
            (void)sum;
        }
        setCurrentTexture(nullptr, -1);
    });
    fuzz::runInput(
        [] {
            allocTextureCache();
            STextureRef ref{TEXTURE_REF_TYPE, 7, "tex.raw"};
            selectTexture72(reinterpret_cast<int32_t*>(&ref));
            freeTextureCache();
        },
        freeTextureCache);
    return 0;
}

// The sample folder's cursor frames and loading picture cut to texture sizes, with their
// palettes and opacity.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const std::string cursor = fuzz::sampleFile("art/crsr3.raw");
    const std::string opa = fuzz::sampleFile("art/crsr3.opa");
    const std::string picture = fuzz::sampleFile("art/load3.raw");
    seeds.push_back(fuzz::COutput()
                        .u8(3)
                        .part(cursor.substr(0, 1024))
                        .part(fuzz::sampleFile("art/crsr3.act"))
                        .rest(opa.substr(0, 1024))
                        .bytes());
    seeds.push_back(fuzz::COutput()
                        .u8(1)
                        .part(picture.substr(0, 65536))
                        .part(fuzz::sampleFile("art/load3.act"))
                        .bytes());
    seeds.push_back(fuzz::COutput().u8(0).part(picture.substr(0, 4096)).bytes());
    return seeds;
}
