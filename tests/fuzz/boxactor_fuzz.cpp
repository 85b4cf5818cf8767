// boxactor_fuzz.cpp - fuzz target of the blocks of the box actor, the light actor and the actor
// destination in the actor text format. An input's first line names the class and the stored
// version, "CBoxActor <1..15>", "CLightActor <1..15>" (the box keys' version; the light's own
// keys read alike at every version) or "CActorDestination <1..4>"; the rest is the block. A block
// that loads saves, loads into a second actor of the class and saves again to the same text; a
// refused one stops with its report (the end of that input). References to missing actors show
// their warning box, answered with Enter; the actor "other" exists.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "foundation/strutil.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/lightactor.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::blockOf;
using actorblockio::roundTripAt;
using actorblockio::withCrlf;
using actorblockio::withoutKeys;

// The classes of the target; the light actor's box keys take their version from the box's.
const std::vector<actorblockio::SBlockClass> CLASSES = {
    {"CBoxActor", 1, &gTypeCBoxActor,
     [](int version) { roundTripAt<CBoxActor>(gVersionCBoxActor, version); }},
    {"CLightActor", 1, &gTypeCBoxActor,
     [](int version) { roundTripAt<CLightActor>(gVersionCBoxActor, version); }},
    {"CActorDestination", 1, &gTypeCActorDestination,
     [](int version) { roundTripAt<CActorDestination>(gVersionCActorDestination, version); }},
};

void fillBox(CBoxActor& box) {
    box.weightInPounds = 25.0f;
    box.fps = -3.5f;
    box.rpm = CVector(1, 2, 3);
    copyString(box.loopWavName, sizeof box.loopWavName, "hum.wav");
    copyString(box.pushSound, sizeof box.pushSound, "scrape?.wav");
    copyString(box.useEvent, sizeof box.useEvent, "opened");
    box.pickupType = PICKUP_HEAVY;
    box.canBePushed = 1;
    box.allowedMeleeAttackTypes = 3;
    box.simBox.setupCuboid(CVector(1, 0.5f, 2), CVector(0, 0.25f, 0), CVector(1, 1, 1), 25.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actorblockio::runBlockInput(data, size, CLASSES);
    return 0;
}

// Each class's block at the current version and with CRLF line ends, and the older versions cut
// from it by the reader's own rules.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    const std::string box = blockOf<CBoxActor>(fillBox);
    const std::string light = blockOf<CLightActor>([](CLightActor& l) {
        fillBox(l);
        l.lightType = LIGHT_TYPE_CUSTOM;
        l.bLightPos = CVector(0, 1, 0.5f);
        l.lightOrient = CVector(0.2f, 0, 0);
        l.light.zoom = 35.0f;
    });
    const std::string destination = blockOf<CActorDestination>([](CActorDestination& d) {
        copyString(d.destClass, sizeof d.destClass, "CBoxActor | CLightActor");
        copyString(d.whatEvent, sizeof d.whatEvent, "placed; raise(done)");
        d.persistantEventFlag = 0;
    });
    const std::vector<std::string> newer14 = {"blockVirtualDirectorFlag"};
    const std::vector<std::string> newer8 = {"constrainExtentsActor", "useEvent",
                                             "allowedMeleeAttackTypes", "pushSound",
                                             "blockVirtualDirectorFlag"};
    std::string nine = withoutKeys(box, newer8);
    nine.insert(nine.find("} CBoxActor"), "\t\"an old crate\"    // descriptiveName\n");
    std::string three =
        withoutKeys(box, {"isTransparent", "dontUseNormals", "plotInShadowFlag", "collisionFlag"});
    three = withoutKeys(three, newer8);
    const size_t block = three.find("\t{ // simBox");
    if (block != std::string::npos) three.erase(block, three.find("\t}\n", block) + 3 - block);
    const size_t pickup = three.find("4    // pickupType");
    if (pickup != std::string::npos) three.replace(pickup, 18, "1    // canBeCarried");
    std::string one = withoutKeys(destination, {"destActor", "destClass", "persistantEventFlag"});
    one.insert(one.find('\n') + 1 + one.substr(one.find('\n') + 1).find("\t\"placed"),
               "\t\"someone\"    // whoGoesHere\n");
    return {"CBoxActor 15\n" + box,
            "CBoxActor 15\n" + withCrlf(box),
            "CBoxActor 14\n" + withoutKeys(box, newer14),
            "CBoxActor 9\n" + nine,
            "CBoxActor 3\n" + three,
            "CLightActor 15\n" + light,
            "CLightActor 15\n" + withCrlf(light),
            "CActorDestination 4\n" + destination,
            "CActorDestination 1\n" + one};
}
