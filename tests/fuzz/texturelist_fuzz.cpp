// texturelist_fuzz.cpp - fuzz target of the texture list reader: each input is data\case.tex,
// loaded for the ground file case.gnd. A list that loads holds 0..1000 entries with names that
// fit, selects every entry, saves, and loads again with the same count; a refused one stops
// with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene/texturelist.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("data/case.tex", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        auto list = std::make_unique<CTextureList>();
        list->load("case.gnd");
        if (list->count < 0 || list->count > TEXTURE_LIST_SIZE) std::abort();
        for (int e = 0; e < TEXTURE_LIST_SIZE; ++e)
            if (std::strlen(list->entries[e].name) >= sizeof list->entries[e].name) std::abort();
        for (int e = 0; e < list->count; ++e) list->addTextureSelection(list->entries[e].name);
        list->save("copy.gnd");
        auto again = std::make_unique<CTextureList>();
        again->load("copy.gnd");
        if (again->count != list->count) std::abort();
    });
    return 0;
}

// Lists with and without values, with CRLF lines, and an empty one.
std::vector<std::string> fuzzSeeds() {
    std::string text = "40\n";
    for (int i = 0; i < 40; ++i)
        text += "Tex" + std::to_string(i) + (i % 3 ? "," + std::to_string(i * 7 - 20) : "") +
                (i % 5 ? "\n" : "\r\n");
    return {text, "2\nstone,5\nmoss\n", "0\n"};
}
