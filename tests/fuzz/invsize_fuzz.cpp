// invsize_fuzz.cpp - fuzz target of the inventory HUD's panel size file: the input is
// data\invsize.txt, read into the panel sizes, which must come out between 1 and 1024 each.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/inventoryhud.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("data/invsize.txt", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        readInventoryPanelSize();
        const int width = inventoryPanelWidth(), height = inventoryPanelHeight();
        if (width < 1 || width > 1024 || height < 1 || height > 1024) std::abort();
    });
    return 0;
}

// The sample's file, a wider panel, the largest, and one with CRLF and no line end.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds = {"320,128\n", "1024,1024\n", "208,96\r\n", "240,100"};
    const std::string sample = fuzz::sampleFile("data/invsize.txt");
    if (!sample.empty()) seeds.push_back(sample);
    return seeds;
}
