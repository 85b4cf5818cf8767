// boxactor_fuzz.cpp - fuzz target of the blocks of the box actor, the light actor and the actor
// destination in the actor text format. An input's first line names the class and the stored
// version, "CBoxActor <1..15>", "CLightActor <1..15>" (the box keys' version; the light's own
// keys read alike at every version) or "CActorDestination <1..4>"; the rest is the block. A block
// that loads saves, loads into a second actor of the class and saves again to the same text; a
// refused one stops with its report (the end of that input). References to missing actors show
// their warning box, answered with Enter; the actor "other" exists.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/lightactor.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::saveToFile;
using actorblockio::withCrlf;

enum EClass { eNone, eBox, eLight, eDestination };

// The class and version of the input's first line, with the block's offset; eNone when the line
// names no class of the target or a version outside the class's.
EClass readHead(const std::string& input, int* version, size_t* blockStart) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return eNone;
    const std::string head = input.substr(0, end);
    const size_t blank = head.find(' ');
    if (blank == std::string::npos) return eNone;
    const std::string name = head.substr(0, blank), digits = head.substr(blank + 1);
    EClass kind = eNone;
    int newest = 0;
    if (name == "CBoxActor" || name == "CLightActor") {
        kind = name == "CBoxActor" ? eBox : eLight;
        newest = gTypeCBoxActor.currentVersion;
    } else if (name == "CActorDestination") {
        kind = eDestination;
        newest = gTypeCActorDestination.currentVersion;
    }
    if (kind == eNone || digits.empty() || digits.size() > 2) return eNone;
    for (char c : digits)
        if (c < '0' || c > '9') return eNone;
    *version = std::stoi(digits);
    if (*version < 1 || *version > newest) return eNone;
    *blockStart = end + 1;
    return kind;
}

// Reads case.txt into a new actor of T at the version, saves it, reads that into another at the
// current version and saves again: the texts must agree.
template <typename T>
void roundTrip(int32_t& versionVar, int version) {
    T* first = new (__FILE__, __LINE__) T();
    versionVar = version;
    loadFromFile(*first, "case.txt");
    const std::string text = saveToFile(*first); // saving writes the current version
    T* back = new (__FILE__, __LINE__) T();
    loadFromFile(*back, "out.txt");
    if (saveToFile(*back) != text) std::abort();
    destroyActor(first);
    destroyActor(back);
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
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    int version = 0;
    size_t blockStart = 0;
    const EClass kind = readHead(input, &version, &blockStart);
    if (kind == eNone) return 0;
    fuzz::putFile("case.txt", input.substr(blockStart));
    fuzz::runInput(
        [kind, version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CActorDestination other;
            copyString(other.name, sizeof other.name, "other");
            gSit->addActor(&other);
            if (kind == eBox) roundTrip<CBoxActor>(gVersionCBoxActor, version);
            if (kind == eLight) roundTrip<CLightActor>(gVersionCBoxActor, version);
            if (kind == eDestination)
                roundTrip<CActorDestination>(gVersionCActorDestination, version);
            gSit->unlinkActor(&other);
            useCurrentTypeVersions();
            gSit->init();
        },
        actorblockio::releaseAfterStop);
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
    std::string nine = without(box, newer8);
    nine.insert(nine.find("} CBoxActor"), "\t\"an old crate\"    // descriptiveName\n");
    std::string three =
        without(box, {"isTransparent", "dontUseNormals", "plotInShadowFlag", "collisionFlag"});
    three = without(three, newer8);
    const size_t block = three.find("\t{ // simBox");
    if (block != std::string::npos) three.erase(block, three.find("\t}\n", block) + 3 - block);
    const size_t pickup = three.find("4    // pickupType");
    if (pickup != std::string::npos) three.replace(pickup, 18, "1    // canBeCarried");
    std::string one = without(destination, {"destActor", "destClass", "persistantEventFlag"});
    one.insert(one.find('\n') + 1 + one.substr(one.find('\n') + 1).find("\t\"placed"),
               "\t\"someone\"    // whoGoesHere\n");
    return {"CBoxActor 15\n" + box,
            "CBoxActor 15\n" + withCrlf(box),
            "CBoxActor 14\n" + without(box, newer14),
            "CBoxActor 9\n" + nine,
            "CBoxActor 3\n" + three,
            "CLightActor 15\n" + light,
            "CLightActor 15\n" + withCrlf(light),
            "CActorDestination 4\n" + destination,
            "CActorDestination 1\n" + one};
}
