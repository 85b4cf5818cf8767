// missionrun_test.cpp - the mission at play: the creation decision, deletions, teleports with
// the set change screen, heroes from placeholders, checking placeholders after a load,
// preparing and running, and the queries (dead enemies, file list).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/script.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "platform/headless.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/missiontest.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "ui/edtools.h"

using missiontest::CTestEnemy;
using missiontest::place;

namespace {

// The mission of two sets, in the first, with its actors set up.
void startMission() {
    // Class records get their test factories first, since the actors placed later are made through
    // them.
    missiontest::install();
    missiontest::gDestroyed.clear();
    gSit->init();
    // Picks the class of the heroes made from placeholders; with 2 they come out as CStranger.
    gGame->heroNumber = 2;
    // The hero table is global and outlives a mission, so a count left by an earlier test has to
    // go.
    gHeroCount = 0;
    gSit->setCount = 2;
    copyString(gSit->setNames[0], sizeof gSit->setNames[0], "one.set");
    copyString(gSit->setNames[1], sizeof gSit->setNames[1], "two.set");
    // The index is set directly, without a set change, so no set file is needed for the first set.
    gSit->currentSet = 0;
    gSit->actorsPrepared = 1;
}

class MissionRun : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        // The toolkit has to stand before the mission starts, and TearDown goes the other way
        // round.
        edtest::CToolkitTest::SetUp();
        startMission();
    }
    void TearDown() override {
        gSit->release();
        edtest::CToolkitTest::TearDown();
    }
    // Tells whether the actor has entered the list of the set in play, which is separate from the
    // mission's own list: an actor can be in the mission and not yet created in the set.
    static bool listed(const CMorvexActor* actor) {
        for (int i = 0; i < gSet.actors.count; ++i)
            if (gSet.actors.actors[i] == actor) return true;
        return false;
    }
    static CHeroPlaceholder* placeholder(const char* name, int index, int set = 0) {
        auto* p = static_cast<CHeroPlaceholder*>(place("CHeroPlaceholder", name, 3.0f));
        p->index = index;
        // Set after placing, because place() puts each new actor in set 0.
        p->location.set = set;
        return p;
    }
};

class MissionSets : public testing::Test {
protected:
    void SetUp() override {
        startMission();
        plat::headless::reset();
    }
    void TearDown() override {
        gSit->release();
        // The hook's context is a local of the test body and is gone by now, so the hook must not
        // stay installed.
        plat::headless::setFrameHook(nullptr, nullptr);
    }
};

} // namespace

TEST_F(MissionRun, TheCreationDecisionWaitsForItsConditionAndIsTakenOnce) {
    // Its probability is 1, so only the event that is not raised can hold it back, and it stays
    // undecided at 0.
    CMorvexActor* waiting = place("CCrate", "Waiting");
    copyString(waiting->createEvent, sizeof waiting->createEvent, "neverRaised");
    waiting->createProb = 1.0f;
    CMorvexActor* never = place("CCrate", "Never");
    never->createProb = 0.0f;
    CMorvexActor* always = place("CCrate", "Always");
    always->createProb = 1.0f;
    // The second step shows that the outcome holds: 0 is still waiting, 1 is created and in the
    // set, 2 is refused.
    for (int step = 0; step < 2; ++step) {
        gSit->process();
        EXPECT_EQ(waiting->wasCreated, 0);
        EXPECT_FALSE(listed(waiting));
        EXPECT_EQ(never->wasCreated, 2);
        EXPECT_FALSE(listed(never));
        EXPECT_EQ(always->wasCreated, 1);
        EXPECT_TRUE(listed(always));
    }
    // Once decided the probability is not asked again.
    never->createProb = 1.0f;
    gSit->process();
    EXPECT_EQ(never->wasCreated, 2);
}

TEST_F(MissionRun, DeletionsRunInQueueOrderWithoutLimit) {
    CMorvexActor* first = place("CCrate", "First");
    CMorvexActor* second = place("CCrate", "Second");
    CMorvexActor* kept = place("CCrate", "Kept");
    // Second is queued before First although it stands later in the list, so the order of
    // destruction shows the queue and not the list.
    gSit->markActorToDelete(second, 1);
    gSit->markActorToDelete(first, 1);
    // With 0 the actor leaves the mission but is not destroyed, so Kept is missing from gDestroyed
    // and the test destroys it below.
    gSit->markActorToDelete(kept, 0);
    gSit->process();
    EXPECT_EQ(missiontest::gDestroyed, (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(gSit->countActors(), 0);
    EXPECT_EQ(gSit->deleteCount, 0);
    destroyActor(kept);

    // Far more than a handful, to show that the queue grows as needed and is emptied in one step.
    for (int i = 0; i < 150; ++i)
        gSit->markActorToDelete(place("CCrate", ("Bone" + std::to_string(i)).c_str()), 1);
    EXPECT_EQ(gSit->deleteCount, 150);
    gSit->process();
    EXPECT_EQ(gSit->countActors(), 0);
}

TEST_F(MissionSets, ATeleportMovesTheHeroAndChangesSetsBehindItsScreen) {
    // The other set: an empty one (no geometry: its warning waits for a key).
    copyString(gSet.geometryName, sizeof gSet.geometryName, "none.geo");
    // Saved under the name the mission lists at index 1, which is where the second teleport goes.
    gSet.save("two.set");
    screentest::CMappedScreen screen(160, 120, 32);
    struct SFrames {
        int count = 0;
        std::vector<uint32_t> first;
        screentest::CMappedScreen* screen;
    } frames{0, {}, &screen};
    // Runs on each frame shown. The first picture is kept, since later frames may show something
    // else, and a space is typed each time so that a box waiting for a key goes away.
    plat::headless::setFrameHook(
        [](uint32_t, void* context) {
            auto* f = static_cast<SFrames*>(context);
            if (f->count++ == 0) f->first = f->screen->rgb();
            plat::headless::injectText(" ");
        },
        &frames);
    CMorvexActor* hero = place("CStranger", "Hero");
    // The hero is entered in the table by hand, because this test makes it without a placeholder;
    // a teleport moves the local hero.
    gHeroCount = 1;
    gHeros[0] = hero;
    gLocalHeroIndex = 0;
    gLocalHero = hero;
    // Cleared so that a later value can only come from the teleport.
    gScript.focusChanged = 0;

    // Within the current set the hero just moves: no frame is drawn and the focus is left alone. A
    // set of -1 afterwards means that no request is pending.
    gSit->requestTeleport(SLocation4D{5.0f, 1.0f, 2.0f, 0});
    gSit->process();
    EXPECT_FLOAT_EQ(hero->location.x, 5.0f);
    EXPECT_EQ(frames.count, 0);
    EXPECT_EQ(gSit->teleport.set, -1);
    EXPECT_EQ(gScript.focusChanged, 0);

    // The target set differs from the current one, so the same call now loads two.set behind the
    // changing screen and marks the focus as changed.
    gSit->requestTeleport(SLocation4D{7.0f, 0.0f, 0.0f, 1});
    gSit->process();
    EXPECT_EQ(hero->location.set, 1);
    EXPECT_EQ(gSit->currentSet, 1);
    EXPECT_EQ(gScript.focusChanged, 2);
    ASSERT_GE(frames.count, 1);
    golden::expectImage("actors/mission_changing_sets", 160, 120, frames.first);
    // TearDown destroys the hero with the mission, so the globals must let go of it first.
    gHeroCount = 0;
    gLocalHero = nullptr;
}

TEST_F(MissionRun, HeroesComeFromPlaceholders) {
    placeholder("P0", 0);
    placeholder("P1", 1);
    // One hero is made, from the placeholder with index 0, at its place. Both placeholders are
    // gone afterwards, including the unused P1, which is why a single actor is left.
    EXPECT_EQ(gSit->createHeros(), 1);
    EXPECT_EQ(gHeroCount, 1);
    ASSERT_NE(gHeros[0], nullptr);
    EXPECT_EQ(gLocalHero, gHeros[0]);
    EXPECT_STREQ(gHeros[0]->getTypeName(), "CStranger");
    EXPECT_STREQ(gHeros[0]->name, "Stranger0");
    EXPECT_FLOAT_EQ(gHeros[0]->location.x, 3.0f);
    EXPECT_EQ(gSit->countActors(), 1);

    // Slot 0 is already filled, and making a hero there again stops the program.
    EXPECT_NE(testhome::fatalTextOf([] {
                  gSit->createOneHero(0, 2, nullptr);
              }).find("CMorvexMission::createOneHero - hero already created!"),
              std::string::npos);
    // The placeholder's index on the property sheet, after the base's entries.
    CHeroPlaceholder sheetOwner;
    CActorPropertyList sheet;
    sheetOwner.buildPropertyList(&sheet);
    ASSERT_GT(sheet.count, 0);
    EXPECT_STREQ(sheet.entries[sheet.count - 1].name, "index");
    // The entry points at the object's own field, so an edit on the sheet changes the placeholder
    // directly and the object must outlive the sheet.
    EXPECT_EQ(sheet.entries[sheet.count - 1].data, &sheetOwner.index);
    EXPECT_EQ(sheetOwner.drawLate, 1);

    EXPECT_NE(testhome::fatalTextOf([] {
                  CHeroPlaceholder p;
                  p.createHero(9);
              }).find("CHeroPlaceholder::createHero - invalid hero type."),
              std::string::npos);

    // No placeholder: the box, and no hero.
    gSit->release();
    // The driver answers the boxes in the order scripted. finished() is true once each has
    // appeared, and pending() names those that did not.
    dialogs::CDialogDriver driver;
    driver.on("Can't find hero placeholder for hero 0", "enter");
    EXPECT_EQ(gSit->createHeros(), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(MissionRun, AHeroWithoutPlaceholderCanBecomeOne) {
    CMorvexActor* hero = place("CStranger", "Stranger0", 6.0f);
    dialogs::CDialogDriver driver;
    // Enter on the first box accepts the offer to replace the hero, and the second confirms it.
    driver.on("Mission has no hero placeholders.", "enter").on("Replaced hero OK.", "enter");
    gSit->checkHeroPlaceholders();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    ASSERT_EQ(gSit->countActors(), 1);
    // The hero pointer is only compared, not followed, since the replacement takes that actor out
    // of the mission.
    EXPECT_NE(gSit->firstActor, hero);
    auto* made = static_cast<CHeroPlaceholder*>(gSit->firstActor);
    EXPECT_STREQ(made->getTypeName(), "CHeroPlaceholder");
    EXPECT_EQ(made->index, 0);
    // The new placeholder stands where the hero stood.
    EXPECT_FLOAT_EQ(made->location.x, 6.0f);

    // Escape leaves the mission as it is; without heroes there is only the warning.
    gSit->release();
    // The same starting point again, this time answered with escape.
    place("CStranger", "Stranger0");
    dialogs::CDialogDriver escape;
    escape.on("Mission has no hero placeholders.", "esc");
    gSit->checkHeroPlaceholders();
    EXPECT_STREQ(gSit->firstActor->getTypeName(), "CStranger");
    gSit->release();
    dialogs::CDialogDriver warning;
    // With no hero to replace there is nothing to offer, so a different text appears and the
    // mission stays empty.
    warning.on("Warning: mission has no hero placeholders, and no heros.", "enter");
    gSit->checkHeroPlaceholders();
    EXPECT_TRUE(warning.finished()) << warning.pending();
}

TEST_F(MissionRun, PrepareAndRunNeedAHero) {
    dialogs::CDialogDriver driver;
    driver.on("Can't run mission - no heros", "enter");
    // Preparing without a hero is an ordinary refusal, a box and a result of 0, while running
    // without one stops the program.
    EXPECT_EQ(gSit->prepare(), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_NE(
        testhome::fatalTextOf([] { gSit->run(); }).find("CMorvexMission::run - hero list empty"),
        std::string::npos);
    // A run with a hero plays the game loop: the game's loop tests (tests/game/) run it.
}

TEST_F(MissionRun, DeadEnemiesAndTheFileList) {
    auto* alive = static_cast<CTestEnemy*>(place("CZombie", "Alive"));
    auto* dead = static_cast<CTestEnemy*>(place("CZombie", "Dead"));
    auto* dying = static_cast<CTestEnemy*>(place("CZombie", "Dying"));
    // Any state other than 0 counts as dead, so Dead with 2 and Dying with 1 give two. The crate
    // is no enemy and is not counted.
    alive->deathState = 0;
    dead->deathState = 2;
    dying->deathState = 1;
    place("CCrate", "Crate0");
    EXPECT_EQ(gSit->countDeadEnemies(), 2);

    // With 0 the zombies' files are left out and only the crate's is listed. With 1 each actor
    // writes its own line in list order, so the same model appears three times.
    for (int all : {0, 1}) {
        std::FILE* list = std::tmpfile();
        gSit->writeFileList(list, all);
        // A stream that has been written must be repositioned before it is read, and reading has
        // to start at the beginning.
        std::rewind(list);
        // Zero-filled and read one byte short of its size, so the text ends in a zero.
        char text[200] = {};
        EXPECT_GT(std::fread(text, 1, sizeof text - 1, list), 0u);
        std::fclose(list);
        EXPECT_STREQ(text, all ? "models\\zombie.dfm\nmodels\\zombie.dfm\nmodels\\zombie.dfm\n"
                                 "models\\crate.kfm\n"
                               : "models\\crate.kfm\n");
    }
}
