// mission_fuzz.cpp - fuzz target of the mission file: each input is read as world\case.msn with
// the test actor classes registered (tests/actors/missiontest.h); boxes (a missing placeholder,
// a reference to a missing actor) get Escape on the headless display. A file that loads is saved,
// loaded and saved again to the same text, and its release leaves no actor block; a refused one
// stops with its report (the end of that input), after which the mission forgets its list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actorio.h"
#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "platform/headless.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "weapons/gore.h"

namespace {

constexpr int ESCAPE_KEY = 1;

// Every frame a box or pick list shows gets Escape (a pick list leaves the mission as it is).
void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(ESCAPE_KEY, true);
    plat::headless::injectKey(ESCAPE_KEY, false);
}

// Live blocks of the debug allocator made by the actor factories.
int actorBlocks() {
    int count = 0;
    walkHeap(
        [](const SHeapBlockInfo& block, void* context) {
            if (std::strcmp(block.file, "missiontest") == 0 ||
                std::strcmp(block.file, "heroplaceholder") == 0)
                ++*static_cast<int*>(context);
            return true;
        },
        &count);
    return count;
}

// The path maps registered before the input (the heroes' maps come and go with them).
int32_t sPathMapsBefore = 0;

// The mission and the lists that point into its actors forget them (a fatal stop freed them),
// and so does the path map registry.
void forgetActors() {
    gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
    gPathMaps.count = sPathMapsBefore;
    gSit->init();
    gSet.actors.clear();
    gSet.buildCollisionList();
    gSet.buildActorLists();
    gHeroCount = 0;
    for (CMorvexActor*& hero : gHeros) hero = nullptr;
    gLocalHero = nullptr;
}

// A mission of two sets with placeholders, a crate with a rule list and a reference, and blood.
std::string goodMission() {
    missiontest::install();
    gSit->init();
    std::snprintf(gSit->rootName, sizeof gSit->rootName, "castle");
    gSit->setCount = 2;
    std::snprintf(gSit->setNames[0], sizeof gSit->setNames[0], "hall.set");
    std::snprintf(gSit->setNames[1], sizeof gSit->setNames[1], "crypt.set");
    gSit->actorsPrepared = 1;
    CMorvexActor* start = missiontest::place("CHeroPlaceholder", "Start");
    static_cast<CHeroPlaceholder*>(missiontest::place("CHeroPlaceholder", "Second"))->index = 2;
    auto* crate = static_cast<missiontest::CTestCrate*>(missiontest::place("CCrate", "Crate1"));
    crate->target = start;
    crate->rules.insert(0, "isDead(Zombie1)", "raise(open)");
    missiontest::fillBlood();
    gSit->save("seed.msn");
    gSit->release();
    gGore->reset();
    return testhome::readFile("world/seed.msn");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    missiontest::install();
    fuzz::putFile("world/case.msn", std::string(reinterpret_cast<const char*>(data), size));
    sPathMapsBefore = gPathMaps.count;
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEscape, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            gSit->load("case.msn", 0);
            gSit->save("first.msn");
            gSit->load("first.msn", 1);
            gSit->save("second.msn");
            if (testhome::readFile("world/first.msn") != testhome::readFile("world/second.msn"))
                std::abort();
            gSit->release();
            if (actorBlocks() != 0) std::abort();
        },
        forgetActors);
    return 0;
}

// The good mission, the same with CRLF line ends, and a version 2 file.
std::vector<std::string> fuzzSeeds() {
    const std::string good = goodMission();
    const std::string crlf = textdamage::withCrlf(good);
    const std::string old =
        "// mission version, actor version\n2,4\n// Root name of mission\nold\n// setList\n1\n"
        "a.set\n// actor count\n1\n// actor name list\nCHeroPlaceholder \"P\"\n// actor data "
        "list\n{ CHeroPlaceholder \"P\"\n\t0,0,0,0\n\t0,0,0\n\t45\n\t0\n} CHeroPlaceholder "
        "\"P\"\nold line one\nold line two\n";
    return {good, crlf, old};
}
