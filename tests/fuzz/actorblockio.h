// actorblockio.h - what the actor block fuzz targets share: Enter for every warning box the
// headless display shows, and an actor's block saved to "out.txt" and read back as text, or
// loaded from a file. Any file that does not open ends the run (a fault of the harness).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/actor.h"
#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/actors/widget.h"

namespace actorblockio {

constexpr int ENTER_KEY = 28;

// A frame hook: every frame a box shows gets Enter.
inline void pressEnter(uint32_t, void*) {
    plat::headless::injectKey(ENTER_KEY, true);
    plat::headless::injectKey(ENTER_KEY, false);
}

// The block of the actor saved to out.txt, read back as text.
inline std::string saveToFile(CMorvexActor& actor) {
    std::FILE* out = DEBUG_FOPEN("out.txt", "wt");
    if (!out) std::abort();
    actor.save(out);
    DEBUG_FCLOSE(out);
    std::FILE* in = DEBUG_FOPEN("out.txt", "rb");
    if (!in) std::abort();
    const std::string text = widgettest::streamText(in);
    DEBUG_FCLOSE(in);
    return text;
}

inline void loadFromFile(CMorvexActor& actor, const char* path) {
    std::FILE* in = DEBUG_FOPEN(path, "rt");
    if (!in) std::abort();
    actor.load(in);
    DEBUG_FCLOSE(in);
}

} // namespace actorblockio
