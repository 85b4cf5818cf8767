// heroarchive_test.cpp - the hero's stored properties through the mission file: the version 12
// block with its inventory byte for byte again, and the older versions' keys.
#include <gtest/gtest.h>

#include <string>

#include "actors/mission.h"
#include "foundation/strutil.h"
#include "game/hero.h"
#include "tests/actors/missiontest.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/gore.h"
#include "weapons/weapon.h"

GRIM_TEST_PROGRAM_FOLDER();

using missiontest::CTestCrate;
using missiontest::CTestHero;
using missiontest::place;

namespace {

// Saves a small mission, then loads its text back, either as it was or edited into the shape of an
// older version. The motion list is a member because the hero needs one while he is saved.
class HeroArchive : public testing::Test {
protected:
    void SetUp() override {
        missiontest::install();
        missiontest::gClaimName.clear();
        missiontest::gHeroArchive = true;
        gSit->init();
        gGore->reset();
        chartest::writeStakeModel();
        weapontest::writeBoxModel("gat.kfm"); // the default gun's, bound by the hero's set-up
        skeltest::addMotion(mList, "STAND", 0, 0, 2);
        skeltest::addState(mList, "STAND");
    }
    void TearDown() override {
        // The mission's actors go first, while the flag they were made under is still set; the
        // models are freed last.
        gSit->release();
        gGore->reset();
        missiontest::gHeroArchive = false;
        freeAllKeyFramedModels();
    }
    // A mission of a placeholder, a hero (holding the door and the crate given) and a door crate, saved as
    // world\<file>; its text.
    std::string saveMission(const char* file, bool withItems) {
        copyString(gSit->rootName, sizeof gSit->rootName, "castle");
        gSit->setCount = 1;
        copyString(gSit->setNames[0], sizeof gSit->setNames[0], "hall.set");
        place("CHeroPlaceholder", "Start");
        auto* hero = static_cast<CTestHero*>(place("CStranger", "Hero"));
        hero->modelInstance.setMotionList(&mList);
        auto* door = static_cast<CTestCrate*>(place("CCrate", "Door", 3.0f));
        hero->doorToOpen = door;
        // These values differ from the constructor's: control type 2, the kill task. A loaded hero
        // who has them must have read them from the file.
        hero->controlType = 1;
        hero->AITask = HERO_TASK_GUARD;
        hero->isWearingGasMask = 2;
        hero->grabbedType = 2;
        if (withItems) {
            auto* lamp = static_cast<CTestCrate*>(place("CCrate", "Lamp", 1.0f));
            lamp->count = 3;
            // Joins the default gun, so the inventory holds two items with the gun still current.
            hero->inventory.addItem(lamp, 0);
        } else {
            // Takes away the default gun too, so the text edited by hand later has an empty
            // inventory.
            hero->inventory.reset();
        }
        gSit->save(file);
        // The list belongs to the fixture, so the hero gives it back as soon as the text is
        // written.
        hero->modelInstance.setMotionList(nullptr);
        return testhome::readFile(std::string("world/") + file);
    }
    static void loadText(const std::string& text) {
        testhome::writeFile("world/case.msn", text);
        gSit->load("case.msn", 0);
    }
    // Looked up by name each time, because every load makes new actors and older pointers are no
    // longer valid.
    static CTestHero* hero() { return static_cast<CTestHero*>(gSit->findActor("Hero")); }

    CMotionList mList;
};

// The text with `from` (which must be there) replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match is replaced. If there is none, the test is marked as failed and the
    // text comes back unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(HeroArchive, TheVersionsKeysAndTheInventoryBlock) {
    const std::string first = saveMission("first.msn", true);
    // The two are the gun and the lamp. The door is linked to the hero but is not in his
    // inventory.
    EXPECT_NE(first.find("// inventory actor count\n2\n"), std::string::npos);
    EXPECT_NE(first.find("\t{ // Inventory\n\t\t// fileVersion\n\t\t2\n\t\t// itemCount\n\t\t2\n"
                         "\t\t// currentWeapon\n\t\t0\n"),
              std::string::npos);
    // The saved actors are released first, so everything checked below can only come from the
    // file.
    gSit->release();
    gSit->init();
    gSit->load("first.msn", 0);
    CTestHero* back = hero();
    ASSERT_NE(back, nullptr);
    // The placeholder, the hero and the door. The two items in the inventory are not counted among
    // the mission's actors.
    EXPECT_EQ(gSit->countActors(), 3);
    // The link leads to the newly loaded door, although the door was placed after the hero.
    EXPECT_EQ(back->doorToOpen, gSit->findActor("Door"));
    EXPECT_EQ(back->controlType, 1);
    EXPECT_EQ(back->AITask, HERO_TASK_GUARD);
    EXPECT_EQ(back->isWearingGasMask, 2);
    ASSERT_EQ(back->inventory.itemCount, 2);
    EXPECT_EQ(static_cast<CTestCrate*>(back->inventory.findByName("Lamp"))->count, 3);
    EXPECT_STREQ(back->inventory.getCurrentWeapon()->name, "Your_weapon");
    gSit->save("second.msn");
    // Saving the loaded mission must give the same text to the last byte, which also covers the
    // keys that have no check of their own.
    EXPECT_EQ(testhome::readFile("world/second.msn"), first);

    // Version 9: 32 key names between "pushedObject" and "AITask", no gas mask.
    gSit->release();
    gSit->init();
    const std::string plain = saveMission("plain.msn", false);
    std::string keyNames;
    for (int i = 0; i < 32; ++i)
        keyNames +=
            "\t\"key" + std::to_string(i) + "\"    // keyNameList[" + std::to_string(i) + "]\n";
    std::string nine = replaced(plain, "\nCHero 12\n", "\nCHero 9\n");
    // The saved hero had 2 here. With the line gone the loaded one must end at 0, not at a value
    // taken from the next key.
    nine = replaced(nine, "\t2    // isWearingGasMask\n", "");
    // The names go in just before the task. If the reader skipped too few or too many, the task
    // and the keys after it would be read from the wrong lines.
    nine = replaced(nine, "\t3    // AITask\n", keyNames + "\t3    // AITask\n");
    gSit->release();
    gSit->init();
    loadText(nine);
    ASSERT_NE(hero(), nullptr);
    EXPECT_EQ(hero()->isWearingGasMask, 0);
    EXPECT_EQ(hero()->AITask, HERO_TASK_GUARD);
    EXPECT_EQ(hero()->doorToOpen, gSit->findActor("Door"));
    EXPECT_EQ(hero()->inventory.itemCount, 0);

    // Version 4: the character's keys, motion and parts, then "grabbedBy", which clears the
    // grab type; nothing after it.
    const size_t from = plain.find("\t1    // controlType\n");
    const size_t to = plain.find("} CStranger \"Hero\"");
    // A missing start gives npos, the largest value, and fails here before the text is cut.
    ASSERT_LT(from, to);
    // Everything from the control type to the hero's closing line is replaced by the one key, with
    // the door's name as the grabber.
    std::string four = plain.substr(0, from) + "\t\"Door\"\t\t// grabbedBy\n" + plain.substr(to);
    four = replaced(four, "\nCHero 12\n", "\nCHero 4\n");
    gSit->release();
    gSit->init();
    loadText(four);
    ASSERT_NE(hero(), nullptr);
    EXPECT_EQ(hero()->grabbedBy, gSit->findActor("Door"));
    EXPECT_EQ(hero()->grabbedType, 0);
    // The file no longer says anything about these, so the constructor's values must stand: 2 and
    // the kill task, not the 1 and the guard task that were saved.
    EXPECT_EQ(hero()->controlType, 2);
    EXPECT_EQ(hero()->doorToOpen, nullptr);
    EXPECT_EQ(hero()->AITask, HERO_TASK_KILL);
}
