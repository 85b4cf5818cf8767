// savegame_fuzz.cpp - fuzz target of the saved game (.zyr): each input is loaded as save\case.zyr
// (plain, or compressed when it starts so) with the test actor classes registered
// (tests/actors/missiontest.h) into a mission whose set is an empty one; every box gets Escape on
// the headless display. A file that loads is saved, and the save loads and saves again to the
// same text. A refused file ends in an error box or the reader's fatal report (the end of that
// input), after which the mission forgets its list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "game/savegame.h"
#include "platform/headless.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/lzwforms.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

constexpr int ESCAPE_KEY = 1;

void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(ESCAPE_KEY, true);
    plat::headless::injectKey(ESCAPE_KEY, false);
}

int32_t sPathMapsBefore = 0;

// The mission and the lists that point into its actors forget them (a fatal stop freed them).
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
    gLocalHeroIndex = -1;
    gGame->loadingSavedGameFlag = 0;
}

// The program folder once: the sample folder, and the set every input's mission enters, an empty
// one without geometry (its warning gets Escape).
void writeSet() {
    static bool written = false;
    if (written) return;
    written = true;
    // The sample folder: the models the characters' setup loads.
    if (!testhome::prepareGrimeditFolder(testhome::programFolder())) std::abort();
    makeFolder("save");
    copyString(gSet.geometryName, sizeof gSet.geometryName, "none.geo");
    gSet.save("room.set");
}

// The seed's game: a one-set mission with the test hero made from its placeholder, a crate
// and blood, saved.
std::string goodGame() {
    missiontest::install();
    writeSet();
    gSit->init();
    copyString(gSit->rootName, sizeof gSit->rootName, "castle");
    gGame->heroNumber = 2;
    gHeroCount = 0;
    gSit->setCount = 1;
    copyString(gSit->setNames[0], sizeof gSit->setNames[0], "room.set");
    gSit->currentSet = 0;
    gSit->actorsPrepared = 1;
    auto* place = static_cast<CHeroPlaceholder*>(missiontest::place("CHeroPlaceholder", "P0"));
    place->index = 0;
    if (!gSit->createHeros()) std::abort();
    static_cast<missiontest::CTestCrate*>(missiontest::place("CCrate", "Crate1", 2.0f))->count = 7;
    missiontest::fillBlood();
    gGame->levelTime = 12.5f;
    const std::string text = fuzz::writtenText("save/seed.zyr", writeSavedGame);
    gSit->release();
    forgetActors();
    gGore->reset();
    return text;
}

// The text in a compressed form: the head, then the codec's stream.
std::string packed(const std::string& head, const std::string& plain) {
    return head + lzwfuzz::pack({SAVED_GAME_LZW_CAPACITY, SAVED_GAME_LZW_ROOT_BITS}, plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    missiontest::install();
    writeSet();
    fuzz::putFile("save/case.zyr", std::string(reinterpret_cast<const char*>(data), size));
    sPathMapsBefore = gPathMaps.count;
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(pressEscape, nullptr);
            fuzz::CToolkit toolkit;
            gSit->init();
            gHeroCount = 0;
            gLocalHero = nullptr;
            gLastGameFile[0] = 0;
            const ESavedGameRead read = readSavedGame("case.zyr", 1);
            if (read == eSavedGameLoaded) {
                const std::string first = fuzz::writtenText("save/first.zyr", writeSavedGame);
                fuzz::putFile("save/again.zyr", first);
                if (readSavedGame("again.zyr", 1) != eSavedGameLoaded) std::abort();
                if (fuzz::writtenText("save/second.zyr", writeSavedGame) != first) std::abort();
            }
            gSit->release();
            gHeroCount = 0;
            gLocalHero = nullptr;
            gGame->loadingSavedGameFlag = 0;
            gRestoreLightStates = 0;
        },
        forgetActors);
    return 0;
}

// The good game plain, with CRLF line ends, in both compressed forms, and as an old file.
std::vector<std::string> fuzzSeeds() {
    const std::string good = goodGame();
    return {good, textdamage::withCrlf(good), packed(std::string("EFD\0", 4), good),
            packed("LZW ", good), "CInventory\n"};
}
