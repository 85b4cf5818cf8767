// palette_fuzz.cpp - fuzz target of the palette readers: each input is a palette file, read as
// the screen palette (art\vga.act), the default palette (art\default.act) and a bitmap's .ACT,
// which is then mapped to the screen palette and installed as the cockpit palette.
#include <cstdint>
#include <string>

#include "raster/palette.h"
#include "raster/screen.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/bitmaputil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"art/vga.act", "art/default.act", "art/pal.ACT"})
        fuzz::putFile(name, bytes);
    fuzz::runInput([] { loadVgaPalette("vga.act"); });
    fuzz::runInput([] { loadDefaultPalette(); });
    fuzz::runInput([] {
        fuzz::CScreen screen(4, 4, 16);
        uint8_t palette[768];
        readACTPalette("pal.raw", palette);
        uint8_t map[256];
        buildACTMap("pal.raw", map);
        installCockpitPalette(palette);
    });
    return 0;
}

// The sample folder's palettes.
std::vector<std::string> fuzzSeeds() {
    return {fuzz::sampleFile("art/vga.act"), fuzz::sampleFile("art/fangs.act"),
            fuzz::sampleFile("art/zyrfont.act")};
}
