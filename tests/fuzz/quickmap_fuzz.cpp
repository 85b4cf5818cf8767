// quickmap_fuzz.cpp - fuzz target of the quick colour map's cache: each input is fog\vga.map.
// A file of exactly 32,768 bytes is taken as the map; any other is rebuilt from the sample's
// screen palette and written back, and must then read back as it was built.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/palette.h"
#include "raster/screen.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("fog/vga.map", bytes);
    static const std::string palette = fuzz::sampleFile("art/vga.act");
    fuzz::runInput([&] {
        if (palette.size() == 768) std::memcpy(gScreen.screenPalette, palette.data(), 768);
        loadQuickMap("vga.act");
        const std::string stored = testhome::readFile("fog/vga.map");
        if (stored.size() != size_t(QUICK_MAP_SIZE) ||
            std::memcmp(stored.data(), gScreen.quickMap, QUICK_MAP_SIZE) != 0)
            std::abort();
        if (size == size_t(QUICK_MAP_SIZE) && stored != bytes) std::abort();
    });
    return 0;
}

// The map the sample's palette gives, and one cut short and one too long (rebuilt).
std::vector<std::string> fuzzSeeds() {
    std::string map;
    fuzz::runInput([&] {
        const std::string palette = fuzz::sampleFile("art/vga.act");
        if (palette.size() == 768) std::memcpy(gScreen.screenPalette, palette.data(), 768);
        buildQuickMap();
        map.assign(reinterpret_cast<const char*>(gScreen.quickMap), QUICK_MAP_SIZE);
    });
    return {map, map.substr(0, 1000), map + "x"};
}
