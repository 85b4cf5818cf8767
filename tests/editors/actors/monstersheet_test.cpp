// monstersheet_test.cpp - a monster's property sheet edited with typed answers: the guard
// distance inside and outside its range, and a new size scale that sets the monster up again.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "monsters/zombiedog.h"
#include "tests/support/dialogs.h"
#include "tests/support/monsterrig.h"
#include "tests/support/testhome.h"

namespace {

// The names in the last group must repeat bones from the first: "body" refers to "Bip01 Spine1"
// and "head" to "Bip01 Head".
const monsterrig::SRig DOG_RIG = {
    {"Bip01 Spine1", "Bip01 Head"},
    {{"stand", 10}, {"walk", 10, 6.0f}},
    {{"body", "Bip01 Spine1"}, {"head", "Bip01 Head"}},
};

class MonsterSheet : public edtest::CToolkitTest {
protected:
    // The order matters: the model files are written before setup() needs them, and the property
    // list is built last, from a monster that is already set up and named. The prompts quote that
    // name, "dog1".
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        freeAllSkeletons();
        registerActorClasses();
        gSit->init();
        gEventList.init();
        chartest::writeStakeModel();
        monsterrig::write(DOG_RIG, "dog", "dog.dfm");
        copyString(mDog.name, sizeof mDog.name, "dog1");
        mDog.setup();
        mList.owner = &mDog;
        mDog.buildPropertyList(&mList);
    }
    void TearDown() override {
        gSit->init();
        freeAllSkeletons();
        edtest::CToolkitTest::TearDown();
    }
    // A missing label is recorded as a failure without ending the test, so the first entry is
    // returned instead of null and callers can use the result directly.
    CActorProperty* entry(const char* label) {
        for (int i = 0; i < mList.count; ++i)
            if (std::strcmp(mList.entries[i].name, label) == 0) return &mList.entries[i];
        ADD_FAILURE() << label;
        return &mList.entries[0];
    }

    CZombieDog mDog;
    CActorPropertyList mList;
};

TEST_F(MonsterSheet, GuardDistanceInsideItsRange) {
    dialogs::CDialogDriver driver;
    // 401 is one above the upper limit of 400, so the range box appears and the prompt returns; 30
    // is then taken. The steps are queued first because edit() runs its dialogs before it returns.
    driver.on("Enter Guard distance for dog1", "type:401|enter")
        .on("Please enter a valid number between 1 and 400.", "enter")
        .on("Enter Guard distance for dog1", "type:30|enter");
    entry("Guard distance")->edit(&mDog);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    EXPECT_EQ(mDog.guardDistance, 30.0f);
}

TEST_F(MonsterSheet, ANewSizeScaleSetsTheMonsterUpAgain) {
    dialogs::CDialogDriver driver;
    driver.on("Enter Size scale for dog1", "type:1.5|enter");
    entry("Size scale")->edit(&mDog);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(mDog.sizeScale, 1.5f);
    // The edit itself writes sizeScale; the model's own scale only follows when setup runs again,
    // so this line is the proof of the second setup.
    EXPECT_EQ(mDog.modelInstance.scale, 1.5f) << "set-up binds the model at the new scale";
    // entry() reports a failure for a missing label, so these two lookups check that the list
    // still has both entries after the monster was set up again.
    EXPECT_STREQ(entry("Model")->name, "Model");
    EXPECT_STREQ(entry("State")->name, "State");
}

TEST_F(MonsterSheet, AnEditedGuardDistanceKeepsThroughTheMissionFile) {
    // This test uses actors made by class name, as loading a mission needs, and leaves the
    // fixture's own dog out of it.
    gSit->init();
    gSit->actorsPrepared = 1;
    CMorvexActor* start = createActor("CHeroPlaceholder");
    copyString(start->name, sizeof start->name, "Start");
    gSit->addActor(start);
    CMorvexActor* made = createActor("CZombieDog");
    copyString(made->name, sizeof made->name, "dog2");
    gSit->addActor(made);
    CZombieDog* dog = static_cast<CZombieDog*>(made);
    dog->setup();
    CActorPropertyList list;
    list.owner = dog;
    dog->buildPropertyList(&list);
    // If no label matched, nothing would be edited here and only the comparison after loading
    // could reveal it.
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(list.entries[i].name, "Guard distance") == 0) {
            dialogs::CDialogDriver driver;
            driver.on("Enter Guard distance for dog2", "type:30|enter");
            list.entries[i].edit(dog);
            EXPECT_TRUE(driver.finished()) << driver.pending();
        }
    gSit->save("dogs.msn");
    // Releasing before loading means the value can only come from the file. The old dog and its
    // list are not used after this point; the actor is looked up again by name.
    gSit->release();
    gSit->load("dogs.msn", 1);
    CMorvexActor* loaded = gSit->findActor("dog2");
    ASSERT_NE(loaded, nullptr);
    // The class is checked before the static_cast below, and a failed ASSERT leaves the test, so
    // the cast is never applied to another type.
    ASSERT_NE(actorCast(loaded, gTypeCZombieDog.hash), nullptr);
    EXPECT_EQ(static_cast<CZombieDog*>(loaded)->guardDistance, 30.0f);
    gSit->release();
}

} // namespace
