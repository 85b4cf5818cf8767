// charclasses_fuzz.cpp - fuzz target of the stored properties of the characters/ classes: each
// input is one block of such a class, read as character_fuzz reads the character's, with an actor
// "lamp" in the mission for references to find. An input may start with the line "<base version>
// <class version>" (one or two digits each: the version of the class's parent - the hero base,
// the non-player character, or the character for the non-player character itself - and the
// class's own, each from 1 to its current version) to be read at those versions. A block that loads saves, loads again and saves again
// to the same text; a refused one stops with its report (the end of that input). References to
// missing actors show their warning box, answered with Enter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "characters/colonel.h"
#include "characters/gabriella.h"
#include "characters/baron.h"
#include "characters/haystack.h"
#include "characters/hiram.h"
#include "characters/hpriest.h"
#include "characters/icepick.h"
#include "characters/npc.h"
#include "characters/stranger.h"
#include "characters/tbplayer.h"
#include "characters/moloch.h"
#include "characters/scat.h"
#include "characters/svetlana.h"
#include "platform/headless.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/charactertest.h"

namespace {

using actorblockio::pressEnter;
using actorblockio::roundTrip;
using actorblockio::withCrlf;
using chartest::CTestItem;

// The class named on the block's first line "{ <class> ...", or "".
std::string blockClass(const std::string& block) {
    const size_t open = block.find("{ ");
    if (open == std::string::npos) return "";
    const size_t end = block.find_first_of(" \t\r\n", open + 2);
    if (end == std::string::npos) return "";
    return block.substr(open + 2, end - open - 2);
}

// A number of one or two digits at text[at], advancing at; -1 for none.
int smallNumber(const std::string& text, size_t& at) {
    int value = -1;
    for (int digits = 0; digits < 2 && at < text.size() && text[at] >= '0' && text[at] <= '9';
         ++digits, ++at)
        value = (value < 0 ? 0 : value * 10) + (text[at] - '0');
    return value;
}

// The round trip of a block of the class, false for a class that is not one of characters/.
bool roundTripOf(const std::string& className) {
    if (className == "CStranger")
        roundTrip<CStranger>();
    else if (className == "CGabriella")
        roundTrip<CGabriella>();
    else if (className == "CColonel")
        roundTrip<CColonel>();
    else if (className == "CHaystack")
        roundTrip<CHaystack>();
    else if (className == "CIcePick")
        roundTrip<CIcePick>();
    else if (className == "CBaron")
        roundTrip<CBaron>();
    else if (className == "CNPC")
        roundTrip<CNPC>();
    else if (className == "CHiram")
        roundTrip<CHiram>();
    else if (className == "CHighPriestOfGardath")
        roundTrip<CHighPriestOfGardath>();
    else if (className == "CBassPlayer")
        roundTrip<CBassPlayer>();
    else if (className == "CDrummer")
        roundTrip<CDrummer>();
    else if (className == "CSvetlana")
        roundTrip<CSvetlana>();
    else if (className == "CMoloch")
        roundTrip<CMoloch>();
    else if (className == "CScat")
        roundTrip<CScat>();
    else
        return false;
    return true;
}

// A saved player character with some of every stored value, the lamp in its references.
std::string strangerSeed(const char* name, CMorvexActor* lamp) {
    CStranger hero;
    copyString(hero.name, sizeof hero.name, name);
    copyString(hero.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "STAND");
    hero.ladderToDescend = lamp;
    hero.weapon = lamp;
    hero.gunsDrawn = 1;
    hero.actionPending = STRANGER_PENDING_TOSS;
    hero.layerActionIndex = 6;
    hero.layerBlend = 0.25f;
    return chartest::blockOf(hero);
}

// A saved companion heroine with her four action targets on the lamp.
std::string gabriellaSeed(const char* name, CMorvexActor* lamp) {
    CGabriella hero;
    copyString(hero.name, sizeof hero.name, name);
    copyString(hero.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "gab state0");
    hero.objectToPickUp = lamp;
    hero.doorToOpen = lamp;
    hero.leverToPull = lamp;
    hero.ladderToClimb = lamp;
    return chartest::blockOf(hero);
}

// A saved colonel (the hero's block alone).
std::string colonelSeed(const char* name) {
    CColonel hero;
    copyString(hero.name, sizeof hero.name, name);
    copyString(hero.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "STAND");
    return chartest::blockOf(hero);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    registerActorClasses();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    int baseVersion = -1, ownVersion = -1;
    if (!input.empty() && input[0] >= '0' && input[0] <= '9') {
        baseVersion = smallNumber(input, at);
        if (at >= input.size() || input[at] != ' ') return 0;
        ++at;
        ownVersion = smallNumber(input, at);
        if (at >= input.size() || input[at] != '\n') return 0;
        ++at;
    }
    const std::string block = input.substr(at);
    const std::string className = blockClass(block);
    const SActorType* type = findActorType(className.c_str());
    if (!type || !type->parent) return 0;
    SActorType* base = type->parent;
    if (base != &gTypeCHero && base != &gTypeCNPC && type != &gTypeCNPC) return 0;
    if (baseVersion == -1) baseVersion = base->currentVersion;
    if (baseVersion < 1 || baseVersion > base->currentVersion) return 0;
    if (ownVersion == -1) ownVersion = type->currentVersion;
    if (ownVersion < 1 || ownVersion > type->currentVersion) return 0;
    fuzz::putFile("case.txt", block);
    fuzz::runInput(
        [&] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            CTestItem lamp;
            copyString(lamp.name, sizeof lamp.name, "lamp");
            gSit->addActor(&lamp);
            useCurrentTypeVersions();
            *base->versionVar = baseVersion;
            *type->versionVar = ownVersion;
            roundTripOf(className);
            gSit->init();
        },
        actorblockio::releaseAfterStop);
    return 0;
}

// A saved scripted hero (or the phantom) of the class with its task and control type changed.
template <typename T>
std::string scriptedSeed(const char* name) {
    T hero;
    copyString(hero.name, sizeof hero.name, name);
    copyString(hero.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "STAND");
    hero.AITask = HERO_TASK_GUARD;
    hero.controlType = 0;
    return chartest::blockOf(hero);
}

// A saved non-player character of the class, friendly no more, with a motion state pending.
template <typename T = CNPC>
std::string npcSeed(const char* name) {
    T npc;
    copyString(npc.name, sizeof npc.name, name);
    copyString(npc.modelInstance.pendingMotionName, MOTION_NAME_SIZE, "STAND");
    npc.shootMe = 1;
    npc.hitPoints = 35.0f;
    return chartest::blockOf(npc);
}

// A block of the player character, the companion heroine and the colonel, and CRLF copies; a
// block of each scripted hero and of the phantom; a non-player character's and each story
// character's.
std::vector<std::string> fuzzSeeds() {
    registerActorClasses();
    gSit->init();
    CTestItem lamp;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    gSit->addActor(&lamp);
    std::vector<std::string> seeds = {strangerSeed("hero1", &lamp), gabriellaSeed("gab1", &lamp),
                                      colonelSeed("colonel1")};
    seeds.push_back(withCrlf(seeds[0]));
    seeds.push_back(withCrlf(seeds[1]));
    seeds.push_back(scriptedSeed<CHaystack>("boxer"));
    seeds.push_back(scriptedSeed<CIcePick>("gangster"));
    seeds.push_back(scriptedSeed<CBaron>("phantom"));
    seeds.push_back(npcSeed("npc1"));
    seeds.push_back(npcSeed<CHiram>("hiram"));
    seeds.push_back(npcSeed<CHighPriestOfGardath>("priest"));
    seeds.push_back(npcSeed<CBassPlayer>("bass"));
    seeds.push_back(npcSeed<CDrummer>("drums"));
    seeds.push_back(scriptedSeed<CSvetlana>("blades"));
    seeds.push_back(scriptedSeed<CMoloch>("shifter"));
    seeds.push_back(scriptedSeed<CScat>("gunman"));
    gSit->init();
    return seeds;
}
