// goreblock_test.cpp - the "--- Gore ---" block: a mission's pools and splats saved, loaded and
// saved again byte for byte, the rings going on after the loaded records, loaded splats starting
// their drip again, and damaged blocks refused with their reasons, which stop a mission's load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/failreason.h"
#include "game/game.h"
#include "tests/actors/missiontest.h"
#include "tests/sets/querytest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"
#include "weapons/gore.h"

// Exercises the text form of the blood pools and splats held in the global gGore. The fixture puts
// the world, the time step and the random seed in a known state, and fillGore adds aged records.
// The records then travel as text, either through a temporary stream straight to saveState and
// loadState, or through a whole mission file by way of gSit. Tests reset gGore between saving and
// loading, so what they find afterwards came from the text.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The block of the text read through a temporary stream: loadState's answer.
int loadBlock(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fputs(text.c_str(), file);
    // A stream that was just written must be repositioned before it is read, and loadState reads
    // from the current position.
    std::rewind(file);
    const int ok = gGore->loadState(file);
    std::fclose(file);
    return ok;
}

std::string savedBlock() {
    std::FILE* file = std::tmpfile();
    gGore->saveState(file);
    // The stream started empty, so the position after the save is the block's length in bytes.
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

// Three pools and ten splats (every third on a wall), aged a little.
void fillGore() {
    for (int i = 0; i < 3; ++i) gGore->addBloodPool(CVector(float(i), 2, 1), i % 2);
    const CVector wall(-1, 0, 0);
    for (int i = 0; i < 10; ++i)
        gGore->addSplat(CVector(1.5f * float(i), 0.25f, -2), i % 3 == 0 ? &wall : nullptr, i % 2);
    // At the fixture's step of 1/60 s, 30 steps make the records about 0.5 s old.
    for (int i = 0; i < 30; ++i) gGore->advance();
    // Splat 4 lies on the floor (4 % 3 is 1); its mark shows that baked survives a save and load.
    gGore->splats[4].baked = 1;
}

// gGore, gGame and gSit outlive each test, so TearDown undoes what SetUp and the test left in
// them.
class GoreBlock : public testing::Test {
protected:
    void SetUp() override {
        querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
        missiontest::install();
        gSit->init();
        gGame->slamDT(1.0f / 60.0f);
        gGame->simulatingFlag = 1; // the simulation generator, seeded
        setSimRandomSeed(7);
        gGore->reset();
        clearFailReason();
    }
    void TearDown() override {
        gGame->simulatingFlag = 0;
        gSit->release();
        gGore->reset();
        clearFailReason();
    }
};

// One well-formed record of each kind. The refusal cases cut SPLAT at its line breaks and at a
// fixed length, so a change of layout here changes what they damage.
const std::string POOL = "1.000000,0.100000,2.000000\n0,1\n2,0.500000,256,25,512\n";
const std::string SPLAT = "1.000000,0.100000,2.000000\n1,0,0\n0.000000,0.000000,1.570796\n"
                          "2,256,25,512,65536,0,0\n";

} // namespace

TEST_F(GoreBlock, AMissionsPoolsAndSplatsSaveLoadAndSaveAgainByteForByte) {
    missiontest::place("CHeroPlaceholder", "Start");
    fillGore();
    gSit->save("gore.msn");
    const std::string first = testhome::readFile("world/gore.msn");
    EXPECT_NE(first.find("--- Gore ---\n3\n"), std::string::npos);

    // Without this the counts below could be left over from fillGore.
    gGore->reset();
    gSit->load("gore.msn", 0);
    EXPECT_EQ(gGore->poolCount, 3);
    EXPECT_EQ(gGore->splatCount, 10);
    gSit->save("again.msn");
    EXPECT_EQ(testhome::readFile("world/again.msn"), first);
}

TEST_F(GoreBlock, LoadedRecordsGoOnTheirRingsAndLoadedSplatsStartTheirDripAgain) {
    fillGore();
    const std::string text = savedBlock();
    // A copy, since the reset below clears the ring it comes from.
    const SBloodSplat wall = gGore->splats[0];
    ASSERT_EQ(wall.kind, 1);
    // The splat must have aged before the save, or the zero ages after the load would prove
    // nothing.
    ASSERT_GT(wall.age, 0.4f);
    gGore->reset();
    ASSERT_EQ(loadBlock(text), 1) << pendingFailReason();
    EXPECT_EQ(gGore->splatNext, 10);
    EXPECT_EQ(gGore->poolNext, 3);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gGore->splats[i].age, 0.0f) << i;
    EXPECT_EQ(gGore->splats[4].baked, 1);
    // The text keeps six decimals, so an angle such as 1.5707963 comes back as 1.570796: close,
    // not equal.
    EXPECT_NEAR(gGore->splats[0].angles[1], wall.angles[1], 1e-6f);
    EXPECT_EQ(gGore->pools[2].age, 0.5f);
    gGore->addSplat(CVector(99, 0.5f, 0), nullptr, 0);
    EXPECT_EQ(gGore->splatCount, 11);
    EXPECT_EQ(gGore->splats[10].position.x, 99.0f) << "the next splat is the 11th record";

    // Full rings start again at their first record.
    std::string full = "--- Gore ---\n32\n";
    // The ring already holds three loaded pools here; ending with 32 and not 35 shows that a load
    // replaces them.
    for (int i = 0; i < 32; ++i) full += POOL;
    full += "0\n";
    ASSERT_EQ(loadBlock(full), 1) << pendingFailReason();
    EXPECT_EQ(gGore->poolNext, 0);
    EXPECT_EQ(gGore->poolCount, 32);
}

TEST_F(GoreBlock, DamagedBlocksAreRefusedWithTheirReasonsAndStopAMissionsLoad) {
    // One above the highest count accepted, 2000; used again in the mission cases below.
    std::string tooMany = "--- Gore ---\n0\n2001\n";
    // Each text is sound up to its one fault. SPLAT's first line takes 27 characters, so its first
    // 30 end in "1,0", short of the second line's three numbers. For the variant case, rfind
    // starts before the final line break and so finds the one ahead of the last row, which is
    // swapped for a row starting with 7.
    struct SCase {
        std::string text;
        const char* reason;
    } const cases[] = {
        {tooMany, "the blood splat count is not a number from 0 to 2000"},
        {"--- Gore ---\n33\n", "the blood pool count is not a number from 0 to 32"},
        {"--- Gore ---\n-1\n", "the blood pool count is not a number from 0 to 32"},
        {"--- Gore ---\n1\n1.0,abc,2.0\n0,1\n2,0.5,256,25,512\n0\n", "blood pool 1 is malformed"},
        {"--- Gore ---\n1\n" + POOL, "the blood splat count is not a number"},
        {"--- Gore ---\n0\n1\nnan,0.1,2.0\n" + SPLAT.substr(SPLAT.find('\n') + 1),
         "blood splat 1 holds a value that is not a finite number"},
        {"--- Gore ---\n1\n1.0,0.1,2.0\n0,1\n2,inf,256,25,512\n0\n",
         "blood pool 1 holds a value that is not a finite number"},
        {"--- Gore ---\n0\n2\n" + SPLAT + SPLAT.substr(0, SPLAT.rfind('\n', SPLAT.size() - 2) + 1) +
             "7,1,1,1,1,1,1\n",
         "blood splat 2 has a variant outside 0 to 3"},
        {"--- Gore ---\n0\n1\n" + SPLAT.substr(0, 30), "blood splat 1 is malformed"},
        {"", "the blood block has no header line"},
    };
    for (const SCase& c : cases) {
        // Filled anew for each case, so the zero counts below show that a refused block also
        // empties the rings.
        fillGore();
        // Keeps an earlier case's reason from satisfying this one.
        clearFailReason();
        EXPECT_EQ(loadBlock(c.text), 0) << c.reason;
        EXPECT_NE(std::string(pendingFailReason()).find(c.reason), std::string::npos)
            << c.reason << " / " << pendingFailReason();
        EXPECT_EQ(gGore->poolCount, 0);
        EXPECT_EQ(gGore->splatCount, 0);
    }

    // In a mission the refusal stops the load with the mission's text after the reason.
    const std::string mission = missiontest::head() +
                                "// actor count\n1\n// inventory actor count\n0\n// actor name "
                                "list\nCHeroPlaceholder \"P\"\n// actor data list\n" +
                                missiontest::placeholderBlock("P", 0);
    // The gore block comes after the actor data, so the mission text ahead of it has to be sound
    // for the load to get this far.
    for (const std::string& gore : std::vector<std::string>{
             tooMany, "--- Gore ---\n1\n1.0,abc,2.0\n0,1\n2,0.5,256,25,512\n0\n",
             "--- Gore ---\n1\nnan,0.1,2.0\n0,1\n2,0.5,256,25,512\n0\n"}) {
        testhome::writeFile("world/case.msn", mission + gore);
        const std::string text = testhome::fatalTextOf([] { gSit->load("case.msn", 0); });
        EXPECT_NE(text.find("CMorvexMission::load - bad mission file"), std::string::npos) << text;
        EXPECT_NE(text.find("blood"), std::string::npos) << text;
    }
}
