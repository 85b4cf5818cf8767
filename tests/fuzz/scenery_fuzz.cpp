// scenery_fuzz.cpp - fuzz target of the blocks of the scenery props in the actor text format:
// the way point, the water actor, the stairs, the background actor, the barrier, the ladder, the
// light cone and the marquee. An input's first line names the class and the stored version ("CWayPoint 2",
// "CWaterActor <2..6>", ...); the rest is the block. A block that loads saves, loads into a
// second actor of the class and saves again to the same text; a refused one stops with its
// report (the end of that input). References to missing actors show their warning box, answered
// with Enter; the way point "other" exists.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "props/backgroundactor.h"
#include "props/barrier.h"
#include "props/ladder.h"
#include "props/lightcone.h"
#include "props/marquee.h"
#include "props/stairs.h"
#include "props/wateractor.h"
#include "props/waypoint.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::blockOf;
using actorblockio::roundTripAt;
using actorblockio::withCrlf;
using actorblockio::withoutKeys;

// The classes of the target; the water's and the stairs' set-up runs on what was read.
const std::vector<actorblockio::SBlockClass>& classes() {
    static const std::vector<actorblockio::SBlockClass> table = {
        {"CWayPoint", 1, &gTypeCWayPoint,
         [](int v) { roundTripAt<CWayPoint>(gVersionCWayPoint, v); }},
        {"CWaterActor", 2, &gTypeCWaterActor,
         [](int v) { roundTripAt<CWaterActor>(gVersionCWaterActor, v, true); }},
        {"CStairs", 1, &gTypeCStairs,
         [](int v) { roundTripAt<CStairs>(gVersionCStairs, v, true); }},
        {"CBackgroundActor", 1, &gTypeCBackgroundActor,
         [](int v) { roundTripAt<CBackgroundActor>(gVersionCBackgroundActor, v); }},
        {"CBarrier", 1, &gTypeCBarrier, [](int v) { roundTripAt<CBarrier>(gVersionCBarrier, v); }},
        {"CLadder", 1, &gTypeCLadder, [](int v) { roundTripAt<CLadder>(gVersionCLadder, v); }},
        {"CLightCone", 1, &gTypeCLightCone,
         [](int v) { roundTripAt<CLightCone>(gVersionCLightCone, v); }},
        {"CMarquee", 1, &gTypeCMarquee, [](int v) { roundTripAt<CMarquee>(gVersionCMarquee, v); }},
    };
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actorblockio::runBlockInput<CWayPoint>(data, size, classes());
    return 0;
}

// Each class's block at the current version (and with CRLF line ends), and the older versions
// cut from it by the readers' own rules.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    gSit->init();
    CWayPoint other;
    copyString(other.name, sizeof other.name, "other");
    gSit->addActor(&other);
    const std::string wayPoint = blockOf<CWayPoint>([&](CWayPoint& w) {
        w.links[0].wayPoint = &other;
        w.links[1].wayPoint = &other;
        w.adjCount = 2;
    });
    gSit->unlinkActor(&other);
    std::string wayPointOne = withoutKeys(wayPoint, {"adjCount"});
    for (size_t at; (at = wayPointOne.find("\t\"other\"\n")) != std::string::npos;)
        wayPointOne.erase(at, 9);
    wayPointOne.insert(wayPointOne.find("} CWayPoint"), "\t\"other\"    // nextWayPoint\n");
    const std::string water = blockOf<CWaterActor>([](CWaterActor& w) {
        w.size = CVector(40, 0.1f, 12);
        w.heightDelta = 2.0f;
        copyString(w.moveUpEvent, sizeof w.moveUpEvent, "flood");
        w.roundFlag = 1;
        w.colB = 128;
    });
    const std::vector<std::string> newer2 = {"timeToMoveDown", "moveDownSound", "moveDownEvent",
                                             "state",          "patchSize",     "roundFlag",
                                             "colR",           "colG",          "colB"};
    std::string waterTwo = withoutKeys(water, newer2);
    for (const char* rename : {"timeToMoveUp", "moveUpSound", "moveUpEvent"}) {
        const size_t at = waterTwo.find(std::string("// ") + rename);
        const std::string shorter = std::string(rename).substr(0, std::string(rename).size() - 2);
        if (at != std::string::npos) waterTwo.replace(at + 3, std::string(rename).size(), shorter);
    }
    const std::string stairs = blockOf<CStairs>([](CStairs& s) {
        s.count = 12;
        s.rise = 0.25f;
        s.groundType = 2;
    });
    const std::string background = blockOf<CBackgroundActor>([](CBackgroundActor& b) {
        b.collideWithMe = 1;
        b.groundType = 5;
    });
    const std::string barrier = blockOf<CBarrier>([](CBarrier& b) {
        copyString(b.effectClassNameList, sizeof b.effectClassNameList, "CHero | CEnemy");
        b.addToPathGrid = 0;
    });
    const std::string ladder = blockOf<CLadder>([](CLadder& l) {
        l.ladderSize = CVector(1.5f, 7, 0);
        l.groundType = 1;
    });
    const std::string cone = blockOf<CLightCone>([](CLightCone& c) {
        c.fov = 20.0f;
        copyString(c.offEvent, sizeof c.offEvent, "dark");
    });
    const std::string marquee = blockOf<CMarquee>([](CMarquee& m) {
        copyString(m.courseName, sizeof m.courseName, "bulbs.pth");
        m.type = MARQUEE_RING;
        m.phase = 0;
    });
    return {"CWayPoint 2\n" + wayPoint,
            "CWayPoint 2\n" + withCrlf(wayPoint),
            "CWayPoint 1\n" + wayPointOne,
            "CWaterActor 6\n" + water,
            "CWaterActor 6\n" + withCrlf(water),
            "CWaterActor 5\n" + withoutKeys(water, {"colR", "colG", "colB"}),
            "CWaterActor 4\n" + withoutKeys(water, {"roundFlag", "colR", "colG", "colB"}),
            "CWaterActor 3\n" +
                withoutKeys(water, {"patchSize", "roundFlag", "colR", "colG", "colB"}),
            "CWaterActor 2\n" + waterTwo,
            "CStairs 2\n" + stairs,
            "CStairs 1\n" + withCrlf(stairs),
            "CBackgroundActor 2\n" + background,
            "CBackgroundActor 1\n" + withoutKeys(background, {"groundType"}),
            "CBarrier 2\n" + barrier,
            "CBarrier 1\n" + withoutKeys(barrier, {"effectClassNameList", "addToPathGrid"}),
            "CLadder 2\n" + ladder,
            "CLadder 1\n" + withoutKeys(ladder, {"groundType"}),
            "CLightCone 2\n" + cone,
            "CLightCone 1\n" + withoutKeys(cone, {"state", "onEvent", "offEvent"}),
            "CMarquee 1\n" + marquee,
            "CMarquee 1\n" + withCrlf(marquee)};
}
