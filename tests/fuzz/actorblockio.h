// actorblockio.h - what the actor block fuzz targets share: Enter for every warning box the
// headless display shows, an actor's block saved to "out.txt" and read back as text, or loaded
// from a file, the round trip of a block through two actors, what a stop inside a block leaves
// to release, and CRLF copies of seeds. Any file that does not open ends the run (a fault of the
// harness).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/actor.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "platform/headless.h"
#include "tests/actors/widget.h"
#include "tests/support/textdamage.h"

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

// Loads the block of `path` into a fresh actor of class T, saves it, loads that into another
// and saves again: the two saves must be the same text (otherwise the run aborts, a finding).
template <typename T>
void roundTrip(const char* path = "case.txt") {
    T actor;
    loadFromFile(actor, path);
    const std::string first = saveToFile(actor); // saving writes the current version
    T back;
    loadFromFile(back, "out.txt");
    if (saveToFile(back) != first) std::abort();
}

// The afterStop of a block input whose readers take their versions from the type records: a
// stop inside a block leaves the context and the mission's list pointing into the input's
// actors, and the versions the input was read at.
inline void releaseAfterStop() {
    gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
    useCurrentTypeVersions();
    gSit->init();
}

// The text with every line end as CR LF.
using textdamage::withCrlf;

} // namespace actorblockio
