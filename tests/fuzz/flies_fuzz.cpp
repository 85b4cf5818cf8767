// flies_fuzz.cpp - fuzz target of the fly swarm's stored block: each input is read as one CFlies
// block (the count, the followed actor, the gathering and the box). A block that loads saves,
// loads again and saves again to the same text; a refused one stops with its report (the end of
// that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "weapons/flies.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;

// A placed swarm, or a corpse's swarm still gathering in a small box, saved.
std::string swarmBlock(bool gathering) {
    gSit->init();
    CFlies swarm;
    copyString(swarm.name, sizeof swarm.name, "Flies0");
    swarm.location = SLocation4D{1.5f, 0.25f, -3.0f, 0};
    if (gathering) {
        swarm.count = 3;
        swarm.gatherCount = 47;
        swarm.gatherTime = 2.4f;
        swarm.boxSize = CVector(2.0f, 1.5f, 2.0f);
    }
    const std::string text = widgettest::saveText(swarm);
    gSit->init();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("case.txt", input);
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            roundTrip<CFlies>();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

// A placed and a gathering swarm, and the second with CRLF line ends.
std::vector<std::string> fuzzSeeds() {
    const std::string gathering = swarmBlock(true);
    return {swarmBlock(false), gathering, actorblockio::withCrlf(gathering)};
}
