// heroblock_fuzz.cpp - fuzz target of the hero's block in the actor text format: each input is
// read as the block of a test hero (tests/actors/missiontest.h, archived as CHero) with its
// inventory block, at the current version or, when its first line is "CHero <version>", at that
// version (1 to 12). The hero knows one motion state, "STAND". A block that loads saves, loads
// into a second hero and saves again to the same text; a refused one stops with its report (the
// end of that input). References to missing actors show their warning box, answered with Enter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "sets/pathmap.h"
#include "tests/actors/missiontest.h"
#include "tests/fuzz/actorblockio.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/skeletal_testutil.h"

namespace {

using actorblockio::loadFromFile;
using actorblockio::pressEnter;
using actorblockio::saveToFile;
using actorblockio::withCrlf;
using missiontest::CTestHero;

constexpr const char VERSION_PREFIX[] = "CHero ";

// The motion list every hero of the target plays.
CMotionList& standList() {
    static CMotionList sList;
    if (sList.stateCount == 0) {
        skeltest::addMotion(sList, "STAND", 0, 0, 2);
        skeltest::addState(sList, "STAND");
    }
    return sList;
}

// The version of a "CHero <version>" first line, with the block's offset; 0 when the input has
// no such line, -1 when the version is outside 1..12.
int heroVersion(const std::string& input, size_t* blockStart) {
    if (input.compare(0, sizeof VERSION_PREFIX - 1, VERSION_PREFIX) != 0) return 0;
    const size_t end = input.find('\n');
    if (end == std::string::npos) return -1;
    const std::string digits =
        input.substr(sizeof VERSION_PREFIX - 1, end - (sizeof VERSION_PREFIX - 1));
    if (digits.empty() || digits.size() > 2) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    const int version = std::stoi(digits);
    if (version < 1 || version > gTypeCHero.currentVersion) return -1;
    *blockStart = end + 1;
    return version;
}

// A hero named "Hero" with the target's motion list.
CTestHero* newHero() {
    auto* hero = new (__FILE__, __LINE__) CTestHero();
    copyString(hero->name, sizeof hero->name, "Hero");
    hero->modelInstance.setMotionList(&standList());
    return hero;
}

// Reads case.txt into a hero at the version, saves it, reads that into another and saves again.
void roundTrip(int version) {
    CTestHero* first = newHero();
    // In the mission, as a hero read from a file is: the carrier references of its items name it.
    gSit->addActor(first);
    gVersionCHero = version;
    loadFromFile(*first, "case.txt");
    const std::string text = saveToFile(*first); // saving writes the current version
    CTestHero* back = newHero();
    loadFromFile(*back, "out.txt");
    if (saveToFile(*back) != text) std::abort();
    gSit->unlinkActor(first);
    destroyActor(first);
    destroyActor(back);
}

// A hero with a door reference, a task, the gas mask and a crate beside its gun, saved; at an
// older version the keys it would not have are cut by the reader's own rules, so the seeds of
// older versions are written here by hand from this one.
std::string goodBlock() {
    gSit->init();
    CTestHero* hero = newHero();
    hero->controlType = 1;
    hero->AITask = HERO_TASK_GUARD;
    hero->isWearingGasMask = 2;
    CMorvexActor* crate = createActor("CCrate");
    copyString(crate->name, sizeof crate->name, "Lamp");
    hero->inventory.addItem(crate, 0);
    const std::string text = saveToFile(*hero);
    destroyActor(hero);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    missiontest::install();
    missiontest::gHeroArchive = true;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t blockStart = 0;
    int version = heroVersion(input, &blockStart);
    if (version < 0) return 0;
    if (version == 0) version = gTypeCHero.currentVersion;
    fuzz::putFile("case.txt", input.substr(blockStart));
    const int32_t pathMapsBefore = gPathMaps.count;
    fuzz::runInput(
        [version] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEnter, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            roundTrip(version);
            gVersionCHero = gTypeCHero.currentVersion;
            gSit->init();
        },
        [pathMapsBefore] {
            // A stop inside a block leaves the context and the path map registry pointing into
            // the input's heroes.
            gActorIo = SActorIoContext{nullptr, 0, nullptr, {}};
            gPathMaps.count = pathMapsBefore;
            gVersionCHero = gTypeCHero.currentVersion;
            gSit->init();
        });
    return 0;
}

// The good block at the current version, with CRLF line ends, and as versions 9 (key names, no
// gas mask) and 4 (no inventory).
std::vector<std::string> fuzzSeeds() {
    missiontest::install();
    missiontest::gHeroArchive = true;
    const std::string good = goodBlock();
    std::string keyNames;
    for (int i = 0; i < 32; ++i)
        keyNames +=
            "\t\"k" + std::to_string(i) + "\"    // keyNameList[" + std::to_string(i) + "]\n";
    std::string nine = good;
    const size_t gas = nine.find("\t2    // isWearingGasMask\n");
    if (gas != std::string::npos)
        nine.erase(gas, std::string("\t2    // isWearingGasMask\n").size());
    const size_t task = nine.find("\t3    // AITask\n");
    if (task != std::string::npos) nine.insert(task, keyNames);
    std::string four = good;
    const size_t from = four.find("\t1    // controlType\n");
    const size_t to = four.find("} CStranger \"Hero\"");
    if (from != std::string::npos && to != std::string::npos && from < to)
        four = four.substr(0, from) + "\t\"(none)\"\t\t// grabbedBy\n" + four.substr(to);
    return {good, withCrlf(good), "CHero 9\n" + nine, "CHero 4\n" + four};
}
