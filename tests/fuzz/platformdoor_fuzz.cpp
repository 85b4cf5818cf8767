// platformdoor_fuzz.cpp - fuzz target of the blocks of the platform and the door in the actor
// text format. An input's first line names the class and the stored version, "CPlatform
// <1..11>" or "CDoor <1..11>"; the rest is the block. A block that loads saves, loads into a
// second actor of the class and saves again to the same text; a refused one stops with its
// report (the end of that input). References to missing actors show their warning box, answered
// with Enter; the actor "other" exists.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "props/actordestination.h"
#include "props/door.h"
#include "props/platform.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::blockOf;
using actorblockio::roundTripAt;
using actorblockio::withCrlf;
using actorblockio::withoutKeys;

const std::vector<actorblockio::SBlockClass> CLASSES = {
    {"CPlatform", 1, &gTypeCPlatform,
     [](int version) { roundTripAt<CPlatform>(gVersionCPlatform, version); }},
    {"CDoor", 1, &gTypeCDoor, [](int version) { roundTripAt<CDoor>(gVersionCDoor, version); }},
};

// The platform's keys by the version that brought them.
const std::vector<std::vector<std::string>> PLATFORM_KEYS = {
    {},
    {},
    {"oneShot"},
    {"blockVirtualDirectorFlag"},
    {"renderInBackgroundWhenNotMovingFlag"},
    {"cameraWhileMoving"},
    {"plotAsBoxInShadow"},
    {"travelTimeToEnd"},
    {"goalParam", "currentMovementRate", "attachCount", "attach actor"},
    {"pushFlag"},
    {"recomputeFog"},
    {"plotInShadowFlag"},
};
const std::vector<std::vector<std::string>> DOOR_KEYS = {
    {},
    {},
    {"groundType"},
    {"eventToTriggerWhenOpen", "eventToTriggerWhenClosed"},
    {"oneShot"},
    {},
    {"blockVirtualDirectorFlag"},
    {"openRules"},
    {"plotAsBoxInShadow"},
    {"allowedSides"},
    {"allowBulletHoles"},
    {"lockedSound"},
};

// The block as a file of the version: the keys of later versions cut; for the door, versions 5
// and 6 carry scriptOpenEvent in place of the rule list.
std::string atVersion(const std::string& block, const std::vector<std::vector<std::string>>& keys,
                      int version, bool door) {
    std::string text = block;
    for (size_t v = size_t(version) + 1; v < keys.size(); ++v) {
        if (door && v == 7) {
            const size_t rules = text.find("\t{ // openRules");
            if (rules != std::string::npos)
                text.erase(rules, text.find("\t}\n", rules) + 3 - rules);
            continue;
        }
        text = withoutKeys(text, keys[v]);
    }
    if (door && (version == 5 || version == 6)) {
        const size_t oneShot = text.find("// oneShot\n");
        if (oneShot != std::string::npos)
            text.insert(text.find('\n', oneShot) + 1,
                        "\t\"open; raise(knock)\"    // scriptOpenEvent\n");
    }
    return text;
}

void fillPlatform(CPlatform& p) {
    copyString(p.toEndEvent, sizeof p.toEndEvent, "liftUp");
    copyString(p.stopEvent, sizeof p.stopEvent, "liftStop");
    copyString(p.activeSound, sizeof p.activeSound, "hum.wav");
    copyString(p.cameraWhileMoving, sizeof p.cameraWhileMoving, "shaft;top");
    p.startPos = CVector(1, 2, 3);
    p.endPos = CVector(1, 7, 3);
    p.endOrient.setAngles(CVector(0, 0.5f, 0));
    p.travelTimeToEnd = 3.5f;
    p.state = PLATFORM_STOPPED;
    p.param = 0.25f;
    p.goalParam = 0.75f;
    p.pushFlag = 1;
}

void fillDoor(CDoor& d) {
    d.doorType = DOOR_ELEVATOR;
    d.doorSide = 0;
    d.maxParam = -2.5f;
    d.openRules.insert(0, "hasKey(4)", "raise(unlocked)");
    copyString(d.eventToTriggerWhenOpen, sizeof d.eventToTriggerWhenOpen, "lit");
    d.allowedSides = 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actorblockio::runBlockInput(data, size, CLASSES);
    return 0;
}

// Each class's block at every version (the later keys cut by the reader's own rules), and the
// current ones with CRLF line ends.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    CActorDestination other;
    copyString(other.name, sizeof other.name, "other");
    gSit->init();
    gSit->addActor(&other);
    const std::string platform = blockOf<CPlatform>([&other](CPlatform& p) {
        fillPlatform(p);
        p.attachedActors[3].actor = &other;
    });
    const std::string door = blockOf<CDoor>(fillDoor);
    gSit->unlinkActor(&other);
    gSit->init();
    std::vector<std::string> seeds;
    for (int v = gTypeCPlatform.currentVersion; v >= 1; --v)
        seeds.push_back("CPlatform " + std::to_string(v) + "\n" +
                        atVersion(platform, PLATFORM_KEYS, v, false));
    for (int v = gTypeCDoor.currentVersion; v >= 1; --v)
        seeds.push_back("CDoor " + std::to_string(v) + "\n" + atVersion(door, DOOR_KEYS, v, true));
    seeds.push_back("CPlatform 11\n" + withCrlf(platform));
    seeds.push_back("CDoor 11\n" + withCrlf(door));
    return seeds;
}
