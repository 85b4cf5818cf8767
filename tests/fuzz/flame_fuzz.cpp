// flame_fuzz.cpp - fuzz target of the flame's and the fuel can's stored blocks: an input whose
// first line opens a "CFlameCan" block is read as a fuel can, any other as a flame. A block that
// loads saves, loads again and saves again to the same text; a refused one stops with its report
// (the end of that input).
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
#include "weapons/flame.h"
#include "weapons/flamecan.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;

// A blue flame with both conditions and a can on fire, saved.
std::string flameBlock() {
    CFlame flame;
    copyString(flame.name, sizeof flame.name, "torch1");
    flame.flameSize = CVector(1.5f, 3.0f, 1.5f);
    flame.whichFlame = 2;
    flame.globeScalar = 0.5f;
    copyString(flame.onEvent, sizeof flame.onEvent, "dawn");
    copyString(flame.offEvent, sizeof flame.offEvent, "dusk & !rain");
    flame.burnHero = 1;
    return widgettest::saveText(flame);
}

std::string canBlock() {
    CFlameCan can;
    copyString(can.name, sizeof can.name, "can1");
    can.model.setModelName("barrel.kfm");
    can.onFire = 1;
    can.timeToExplode = 4.5f;
    copyString(can.onFireCondition, sizeof can.onFireCondition, "shot");
    return widgettest::saveText(can);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::putFile("case.txt", input);
    const bool can = input.rfind("{ CFlameCan", 0) == 0;
    fuzz::runInput(
        [can] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            useCurrentTypeVersions();
            if (can)
                roundTrip<CFlameCan>();
            else
                roundTrip<CFlame>();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

std::vector<std::string> fuzzSeeds() { return {flameBlock(), canBlock()}; }
