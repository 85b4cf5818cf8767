// fog_fuzz.cpp - fuzz target of the fog file reader: the input's first byte chooses still fog
// (even) or drifting fog of 16 frames (odd), the rest is backdrop\case.fog. A file that loads
// is blended frame by frame; a refused one stops with its report (the end of that input).
#include <cstdint>
#include <string>
#include <vector>

#include "scene/fog.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/scene/fogtestwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const bool drifting = input.u8() & 1;
    fuzz::putFile("backdrop/case.fog", input.rest());
    fuzz::runInput([drifting] {
        SFogParams record;
        record.density = 0.5f;
        record.velocity[1] = drifting ? 1.0f : 0.0f;
        setFog(record);
        loadFogFile("case.fog");
        for (int f = 0; f < FOG_MAX_FRAMES; ++f) blendFogFrames(f, 30000);
    });
    return 0;
}

// Still fog coded (with and without its recorded size) and as it is, drifting fog coded, and
// the volume alone.
std::vector<std::string> fuzzSeeds() {
    auto frame = [](int shift) {
        std::vector<uint8_t> f(FOG_FRAME_BYTES);
        for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(((i % 320) / 40 + shift) * 16);
        return f;
    };
    std::vector<uint8_t> volume(FOG_VOLUME_BYTES);
    for (size_t i = 0; i < volume.size(); ++i) volume[i] = uint8_t(i * 31);
    fogtest::Frames drifting;
    for (int f = 0; f < FOG_MAX_FRAMES; ++f) drifting.push_back(frame(f % 4));
    const std::string volumeOnly(volume.begin(), volume.end());
    return {std::string(1, '\0') + fogtest::fogFile(volume, {frame(0)}, "EFD"),
            std::string(1, '\0') + fogtest::fogFile(volume, {frame(3)}, "EFS", 256, 192),
            std::string(1, '\0') + fogtest::fogFile(volume, {frame(1)}, "LZW"),
            std::string(1, '\1') + fogtest::fogFile(volume, drifting, "EFD"),
            std::string(1, '\0') + volumeOnly};
}
