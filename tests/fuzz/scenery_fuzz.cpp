// scenery_fuzz.cpp - fuzz target of the blocks of the scenery props in the actor text format:
// the way point, the water actor, the stairs, the background actor, the barrier, the ladder, the
// light cone and the marquee. An input's first line names the class and the stored version ("CWayPoint 2",
// "CWaterActor <2..6>", ...); the rest is the block. A block that loads saves, loads into a
// second actor of the class and saves again to the same text; a refused one stops with its
// report (the end of that input). References to missing actors show their warning box, answered
// with Enter; the way point "other" exists.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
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

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::saveToFile;
using actorblockio::withCrlf;

// Reads case.txt into a new actor of T at the version, saves it, reads that into another at the
// current version and saves again: the texts must agree. With build, the first actor's set-up
// runs on what was read (the meshes of the water and the stairs).
template <typename T>
void roundTrip(int32_t& versionVar, int version, bool build = false) {
    T* first = new (__FILE__, __LINE__) T();
    versionVar = version;
    loadFromFile(*first, "case.txt");
    useCurrentTypeVersions();
    if (build) first->setup();
    const std::string text = saveToFile(*first);
    T* back = new (__FILE__, __LINE__) T();
    loadFromFile(*back, "out.txt");
    if (saveToFile(*back) != text) std::abort();
    destroyActor(first);
    destroyActor(back);
}

struct SClass {
    const char* name;
    int oldest;
    SActorType* record;
    std::function<void(int)> run;
};

const std::vector<SClass>& classes() {
    static const std::vector<SClass> table = {
        {"CWayPoint", 1, &gTypeCWayPoint,
         [](int v) { roundTrip<CWayPoint>(gVersionCWayPoint, v); }},
        {"CWaterActor", 2, &gTypeCWaterActor,
         [](int v) { roundTrip<CWaterActor>(gVersionCWaterActor, v, true); }},
        {"CStairs", 1, &gTypeCStairs, [](int v) { roundTrip<CStairs>(gVersionCStairs, v, true); }},
        {"CBackgroundActor", 1, &gTypeCBackgroundActor,
         [](int v) { roundTrip<CBackgroundActor>(gVersionCBackgroundActor, v); }},
        {"CBarrier", 1, &gTypeCBarrier, [](int v) { roundTrip<CBarrier>(gVersionCBarrier, v); }},
        {"CLadder", 1, &gTypeCLadder, [](int v) { roundTrip<CLadder>(gVersionCLadder, v); }},
        {"CLightCone", 1, &gTypeCLightCone,
         [](int v) { roundTrip<CLightCone>(gVersionCLightCone, v); }},
        {"CMarquee", 1, &gTypeCMarquee, [](int v) { roundTrip<CMarquee>(gVersionCMarquee, v); }},
    };
    return table;
}

// The class of the input's first line and its version, with the block's offset; null when the
// line names no class of the target or a version outside the class's.
const SClass* readHead(const std::string& input, int* version, size_t* blockStart) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return nullptr;
    const std::string head = input.substr(0, end);
    const size_t blank = head.find(' ');
    if (blank == std::string::npos) return nullptr;
    const std::string name = head.substr(0, blank), digits = head.substr(blank + 1);
    if (digits.empty() || digits.size() > 2) return nullptr;
    for (char c : digits)
        if (c < '0' || c > '9') return nullptr;
    for (const SClass& c : classes()) {
        if (name != c.name) continue;
        *version = std::stoi(digits);
        if (*version < c.oldest || *version > c.record->currentVersion) return nullptr;
        *blockStart = end + 1;
        return &c;
    }
    return nullptr;
}

// The saved block of an actor of the class, named "prop", filled by fill.
template <typename T, typename Fill>
std::string blockOf(Fill fill) {
    T* actor = new (__FILE__, __LINE__) T();
    copyString(actor->name, sizeof actor->name, "prop");
    fill(*actor);
    const std::string text = saveToFile(*actor);
    destroyActor(actor);
    return text;
}

// The block with the lines holding any of the keys removed.
std::string without(std::string text, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const size_t at = text.find("// " + key + "\n");
        if (at == std::string::npos) continue;
        const size_t start = text.rfind('\n', at) + 1;
        text.erase(start, text.find('\n', at) + 1 - start);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    int version = 0;
    size_t blockStart = 0;
    const SClass* kind = readHead(input, &version, &blockStart);
    if (kind == nullptr) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [kind, version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CWayPoint other;
            copyString(other.name, sizeof other.name, "other");
            gSit->addActor(&other);
            kind->run(version);
            gSit->unlinkActor(&other);
            useCurrentTypeVersions();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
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
    std::string wayPointOne = without(wayPoint, {"adjCount"});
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
    std::string waterTwo = without(water, newer2);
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
            "CWaterActor 5\n" + without(water, {"colR", "colG", "colB"}),
            "CWaterActor 4\n" + without(water, {"roundFlag", "colR", "colG", "colB"}),
            "CWaterActor 3\n" + without(water, {"patchSize", "roundFlag", "colR", "colG", "colB"}),
            "CWaterActor 2\n" + waterTwo,
            "CStairs 2\n" + stairs,
            "CStairs 1\n" + withCrlf(stairs),
            "CBackgroundActor 2\n" + background,
            "CBackgroundActor 1\n" + without(background, {"groundType"}),
            "CBarrier 2\n" + barrier,
            "CBarrier 1\n" + without(barrier, {"effectClassNameList", "addToPathGrid"}),
            "CLadder 2\n" + ladder,
            "CLadder 1\n" + without(ladder, {"groundType"}),
            "CLightCone 2\n" + cone,
            "CLightCone 1\n" + without(cone, {"state", "onEvent", "offEvent"}),
            "CMarquee 1\n" + marquee,
            "CMarquee 1\n" + withCrlf(marquee)};
}
