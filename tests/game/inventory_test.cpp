// inventory_test.cpp - the inventory on a test hero that is the local hero: the merge rules of
// ammunition and weapons with their console lines, the 101st item, selection, keys and health
// items with the conditions that ask the inventory, the battery, the saved-game block and the
// item text table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "props/boxactor.h"
#include "props/healthitem.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// Runs the inventory rules on a test hero placed in a mission, with a default gun as its first
// item. The fixture swaps the factories of six actor types for small test classes and fills the
// item hooks, so the inventory meets items whose masks, charges and rounds the tests control.
// Items go in through addItem, which merges, converts or refuses them. An item it uses up waits in
// the mission's delete queue until endStep carries the deletions out. Results are read from the
// item list, the console log, the game's message text and the HUD timers. The mission, game
// object, type records and hooks are globals, so set-up and tear-down put them into a known state
// around each test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using missiontest::CTestHero;

// A weapon answering as the class of the record.
template <SActorType* TYPE>
class CTestWeapon : public CWeapon {
public:
    // The type record comes from the template argument, so this one class can stand in for several
    // weapon classes; each instantiation must be installed as the factory of the same record.
    SActorType* getActorType() override { return TYPE; }
};

// A key whose mask the test sets directly; the keyMask hook of the fixture reads it back.
class CTestKey : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCKeyActor; }
    int32_t keyMask = 0;
};

// A health item with two charges of 25 hit points each; the applyHealth hook of the fixture spends
// them.
class CTestHealth : public CHealthItem {
public:
    int32_t useCount = 2;
    float hpRestored = 25.0f;
};

std::vector<std::string> sDestroyed;

class CTestBattery : public CBattery {
public:
    ~CTestBattery() override { sDestroyed.push_back(name); }
};

// The game message shown last (the game object keeps its text).
const char* shownMessage() { return gGame->messageText; }

// Each instantiation is a plain function returning the base pointer, which lets it be stored in a
// type record's factory field.
template <class T>
CMorvexActor* make() {
    // The arguments in brackets go to an operator new that takes the source file and line; actors
    // made by hand in these tests use the same form.
    return new (__FILE__, __LINE__) T();
}

// Remembers which factory a type record had, so that TearDown can put it back; the records are
// globals that outlive the fixture.
struct SSavedFactory {
    SActorType* type;
    ActorFactory factory;
};

class Inventory : public testing::Test {
protected:
    void SetUp() override {
        // The messages below name items by their models: no item text table loaded by a test that
        // drew the HUD before this one may rename them.
        parseItemTexts("", 0);
        missiontest::install();
        weapontest::writeItemModels();
        gSit->init();
        // The factories must be saved before the assignments below replace them, and a type whose
        // factory is replaced there has to be in this list too, or its test class would stay
        // installed after the test.
        for (SActorType* type : {&gTypeCTommyGun, &gTypeCDynamite, &gTypeCMelee, &gTypeCLightGun,
                                 &gTypeCKeyActor, &gTypeCHealthItem})
            mSaved.push_back({type, type->factory});
        gTypeCTommyGun.factory = make<CTestWeapon<&gTypeCTommyGun>>;
        gTypeCDynamite.factory = make<CTestWeapon<&gTypeCDynamite>>;
        gTypeCMelee.factory = make<CTestWeapon<&gTypeCMelee>>;
        gTypeCLightGun.factory = make<CTestWeapon<&gTypeCLightGun>>;
        gTypeCKeyActor.factory = make<CTestKey>;
        gTypeCHealthItem.factory = make<CTestHealth>;
        // Empties the whole hook table first, so only the two hooks set below are present.
        gInventoryItemHooks = {};
        // The cast is unchecked. It holds because the factory installed above makes CTestKey
        // objects for this type, so keys must be placed after that.
        gInventoryItemHooks.keyMask = [](CMorvexActor* key) {
            return static_cast<CTestKey*>(key)->keyMask;
        };
        // Returns the charges left after this use: a fresh item gives 1, then 0. At 0 the
        // inventory removes the item.
        gInventoryItemHooks.applyHealth = [](CMorvexActor* item, CMorvexActor* hero) {
            auto* health = static_cast<CTestHealth*>(item);
            static_cast<CCharacter*>(hero)->hitPoints += health->hpRestored;
            return --health->useCount;
        };
        gGame->flashlightFlag = 0;
        gGame->letterboxMode = 0;
        gGame->messageText[0] = '\0'; // no message shown yet
        gGame->messageTime = 0.0f;
        sDestroyed.clear();
        mHero = static_cast<CTestHero*>(missiontest::place("CStranger", "Hero"));
        mHero->giveDefaultWeapon(); // the test hero drops it when made
        mHero->hitPoints = 50.0f;
        gLocalHero = mHero;
        // The found messages and HUD timers work only for the local hero, so the test hero has to
        // be registered as such.
        gLocalHeroIndex = 0;
    }
    void TearDown() override {
        // Queued deletions are carried out while the mission still has its actors. The hero global
        // is cleared before the release so that it does not go on pointing at an actor of a
        // released mission.
        endStep();
        gLocalHero = nullptr;
        gLocalHeroIndex = -1;
        gSit->release();
        gInventoryItemHooks = {};
        gGame->flashlightFlag = 0;
        for (const SSavedFactory& saved : mSaved) saved.type->factory = saved.factory;
        freeAllKeyFramedModels();
    }
    CInventory& inventory() { return mHero->inventory; }
    // Valid only while the default gun is the first item; the cast does not check it.
    CWeapon* gun() { return static_cast<CWeapon*>(inventory().items[0]); }
    // An actor of the class in the mission, named.
    template <class T = CMorvexActor>
    T* place(const char* className, const char* name) {
        // T must be a class that the factory of className really makes, since the cast is
        // unchecked: CTestKey for "CKeyActor", for example.
        return static_cast<T*>(missiontest::place(className, name));
    }
    // Makes an ammunition pack lying in the mission, not yet carried. Weapon class and ammunition
    // type together decide what it merges with; the count is what gets moved.
    CAmmo* ammo(const char* weaponClass, int32_t count, int32_t type, const char* name) {
        CAmmo* a = place<CAmmo>("CAmmo", name);
        a->ammoType = type;
        a->setWeaponClass(weaponClass);
        a->ammoCount = count;
        return a;
    }
    // The step's end: the queued deletions carried out; what was queued.
    std::vector<SPendingDeletion> endStep() {
        // A copy, because the queue is cleared below and the caller still wants to see what was in
        // it. Actors queued with destroy set must be treated as gone by then: compare their
        // pointers, but do not follow them.
        std::vector<SPendingDeletion> queued = gSit->deleteQueue;
        for (const SPendingDeletion& pending : queued)
            gSit->removeActor(pending.actor, pending.destroy);
        gSit->deleteQueue.clear();
        // The count is kept beside the vector and has to be reset with it.
        gSit->deleteCount = 0;
        return queued;
    }
    // Lists the class names in carrying order, so a comparison checks the positions of the items
    // as well as their kinds.
    std::vector<std::string> itemClasses() {
        std::vector<std::string> classes;
        for (int i = 0; i < inventory().itemCount; ++i)
            classes.push_back(inventory().items[i]->getTypeName());
        return classes;
    }

    CTestHero* mHero = nullptr;
    std::vector<SSavedFactory> mSaved;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(Inventory, PickedUpAmmunitionAndWeaponsMerge) {
    // Collects the console text. Each later consoleOpenLog call starts it afresh, which the exact
    // comparisons below depend on.
    weapontest::CConsoleLogged log;
    // The hero starts with its gun (100 rounds).
    ASSERT_EQ(itemClasses(), Strings{"CGun"});
    ASSERT_EQ(inventory().getCurrentWeapon(), gun());

    // Rounds for the carried gun go into it; the pack goes at the end of the step.
    CAmmo* pack = ammo("CGun", 20, 0, "Pack");
    // The second argument asks for the found message; 0 adds the item silently.
    EXPECT_EQ(inventory().addItem(pack, 1), 1);
    EXPECT_EQ(gun()->ammoCount, 120);
    EXPECT_EQ(log.text(), "Found weapon to put this ammo into\n");
    std::vector<SPendingDeletion> queued = endStep();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actor, pack);
    EXPECT_EQ(queued[0].destroy, 1);
    EXPECT_EQ(gSit->findActor("Pack"), nullptr);

    // Ammunition of another type for the carried gun makes a second gun; selectNextAmmo
    // switches between the two.
    consoleOpenLog(gConsole);
    CAmmo* silver = ammo("CGun", 12, 3, "Silver");
    // The gun holds type 0 and this pack type 3, so the 12 rounds cannot join the 120 and get a
    // gun of their own.
    EXPECT_EQ(inventory().addItem(silver, 0), 1);
    EXPECT_EQ(log.text(),
              "Found new type of ammo for existing weapon.  Making new weapon for it\n");
    ASSERT_EQ(itemClasses(), (Strings{"CGun", "CGun"}));
    auto* second = static_cast<CWeapon*>(inventory().items[1]);
    EXPECT_EQ(second->ammoCount, 12);
    EXPECT_EQ(second->ammoType, 3);
    // The inventory made this weapon itself, so it also has to tie it to the hero.
    EXPECT_EQ(second->carrier, mHero);
    EXPECT_EQ(endStep().size(), 1u);
    inventory().selectNextAmmo(1);
    EXPECT_EQ(inventory().getCurrentWeapon(), second);
    // ammoStore follows the current weapon, so it changes along with the selection.
    EXPECT_EQ(inventory().ammoStore->ammoType, 3);
    inventory().selectNextAmmo(1);
    EXPECT_EQ(inventory().getCurrentWeapon(), gun());
    // Takes the list back to the single gun, from which the next steps count their positions.
    inventory().removeItem(second, 1);

    // Ammunition for a weapon not carried stays an item; a second pack of its kind joins it.
    auto* first = ammo("CTommyGun", 30, 0, "Clip1");
    EXPECT_EQ(inventory().addItem(first, 0), 1);
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CAmmo"}));
    consoleOpenLog(gConsole);
    EXPECT_EQ(inventory().addItem(ammo("CTommyGun", 5, 0, "Clip2"), 0), 1);
    // 30 + 5 rounds. The pack already carried is kept and the new one is queued for deletion.
    EXPECT_EQ(first->ammoCount, 35);
    EXPECT_EQ(log.text(), "Found existing ammo, but no weapon\n");
    EXPECT_EQ(endStep().size(), 1u);
    // Ammunition of another type is another item.
    auto* holy = ammo("CTommyGun", 40, 1, "Clip3");
    EXPECT_EQ(inventory().addItem(holy, 0), 1);
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CAmmo", "CAmmo"}));

    // A weapon picked up while its ammunition is carried: every such item becomes a weapon in
    // its place, and the picked-up weapon is discarded.
    consoleOpenLog(gConsole);
    auto* tommy = place<CWeapon>("CTommyGun", "Tommy");
    tommy->ammoCount = 50;
    EXPECT_EQ(inventory().addItem(tommy, 0), 1);
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CTommyGun", "CTommyGun"}));
    // The converted weapons keep the rounds of their packs, 35 and 40; the 50 rounds of the
    // picked-up weapon are added to neither.
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[1])->ammoCount, 35);
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[2])->ammoCount, 40);
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[2])->ammoType, 1);
    EXPECT_EQ(log.text(), "Converting existing ammo for CTommyGun to weapon\n"
                          "Converting existing ammo for CTommyGun to weapon\n");
    queued = endStep();
    // Only the picked-up weapon goes through the delete queue; the two converted packs do not
    // appear there.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].actor, tommy);

    // selectNextAmmo switches between the weapons of the current weapon's class.
    inventory().select(inventory().items[1]);
    EXPECT_EQ(inventory().getCurrentWeapon(), inventory().items[1]);
    inventory().selectNextAmmo(1);
    EXPECT_EQ(inventory().getCurrentWeapon(), inventory().items[2]);
    // From the last item the search wraps round and passes over the CGun at index 0, because its
    // class differs.
    inventory().selectNextAmmo(1);
    EXPECT_EQ(inventory().getCurrentWeapon(), inventory().items[1]);
    EXPECT_EQ(inventory().ammoStore->ammoCount, 35);
    EXPECT_STREQ(inventory().ammoStore->weaponClassName, "CTommyGun");

    // Rounds for a carried CTommyGun never take it above 200.
    static_cast<CWeapon*>(inventory().items[1])->ammoCount = 190;
    consoleOpenLog(gConsole);
    EXPECT_EQ(inventory().addItem(ammo("CTommyGun", 50, 0, "Clip4"), 0), 1);
    // 190 + 50 would be 240, so the count stops at 200. Type 0 leads the pack to items[1];
    // items[2] holds type 1.
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[1])->ammoCount, 200);
    EXPECT_EQ(log.text(), "Found weapon to put this ammo into\n");
    // Nor does a second weapon of its kind.
    consoleOpenLog(gConsole);
    auto* again = place<CWeapon>("CTommyGun", "Again");
    again->ammoCount = 30;
    EXPECT_EQ(inventory().addItem(again, 0), 1);
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[1])->ammoCount, 200);
    EXPECT_EQ(log.text(), "Found same weapon, increasing ammoCount\n");
    // The two are Clip4 and the weapon Again, both discarded although the cap kept some or all of
    // their rounds out.
    EXPECT_EQ(endStep().size(), 2u);

    // Dynamite ammunition becomes a weapon, announced again as the weapon.
    consoleOpenLog(gConsole);
    auto* bundle = ammo("CDynamite", 3, 0, "Bundle");
    EXPECT_EQ(inventory().addItem(bundle, 1), 1);
    EXPECT_EQ(log.text(), "Found dynamite.  Creating weapon for it.\n");
    ASSERT_EQ(itemClasses(), (Strings{"CGun", "CTommyGun", "CTommyGun", "CDynamite"}));
    EXPECT_EQ(static_cast<CWeapon*>(inventory().items[3])->ammoCount, 3);
    // With no item text table loaded, the name falls back to "Add to dict: " and the weapon's
    // model file.
    EXPECT_STREQ(shownMessage(), "You've found : Add to dict: gat.kfm");
    EXPECT_EQ(endStep().size(), 1u);
}

TEST_F(Inventory, TheHundredAndFirstItemIsRefused) {
    // The gun already fills one place. Crates do not merge, so each call adds an item, and the
    // assertion leaves the test should one be refused early, which keeps the loop from running on.
    while (inventory().itemCount < INVENTORY_MAX_ITEMS)
        ASSERT_EQ(inventory().addItem(place("CCrate", ""), 0), 1);
    CMorvexActor* extra = place("CCrate", "Extra");
    EXPECT_EQ(inventory().addItem(extra, 0), 0);
    EXPECT_EQ(inventory().itemCount, INVENTORY_MAX_ITEMS);
    EXPECT_EQ(gSit->findActor("Extra"), extra) << "the refused item stays in the mission";
}

TEST_F(Inventory, SelectionByGroupAndItems) {
    auto* tommy = place<CWeapon>("CTommyGun", "Tommy");
    auto* crate1 = place("CCrate", "Crate1");
    auto* melee = place<CWeapon>("CMelee", "Axe");
    auto* crate2 = place("CCrate", "Crate2");
    // The casts give the braced list a single element type, without which it would not compile.
    // With the gun in front the order is gun, Tommy, Crate1, Axe, Crate2, at indexes 0 to 4.
    for (CMorvexActor* item :
         {static_cast<CMorvexActor*>(tommy), crate1, static_cast<CMorvexActor*>(melee), crate2})
        ASSERT_EQ(inventory().addItem(item, 0), 1);
    endStep();
    CWeapon* pistol = gun();
    EXPECT_EQ(inventory().getCurrentWeapon(), pistol);
    inventory().selectNext(nullptr, WEAPON_GROUP_ASSAULT, 1);
    EXPECT_EQ(inventory().getCurrentWeapon(), tommy);
    inventory().selectNext(nullptr, WEAPON_GROUP_GRENADE, 1);
    EXPECT_EQ(inventory().getCurrentWeapon(), tommy) << "no weapon of the group";
    inventory().selectNext(nullptr, WEAPON_GROUP_MELEE, 1);
    EXPECT_EQ(inventory().getCurrentWeapon(), melee);
    // From the axe at index 3 the search passes Crate2, which is no weapon, and wraps to the gun
    // at 0. The step back below takes the same way in reverse.
    inventory().selectNext(nullptr, WEAPON_GROUP_ANY, 1);
    EXPECT_EQ(inventory().getCurrentWeapon(), pistol) << "wrapped past the last item";
    inventory().selectNext(nullptr, WEAPON_GROUP_ANY, -1);
    EXPECT_EQ(inventory().getCurrentWeapon(), melee);
    EXPECT_FLOAT_EQ(inventory().weaponHudTime, INVENTORY_HUD_SECONDS);

    // The selected item is kept apart from the current weapon and starts empty. selectNextItem
    // stops only at things that are not weapons, here the two crates in turn.
    EXPECT_EQ(inventory().currentItem, nullptr);
    inventory().selectNextItem(1);
    EXPECT_EQ(inventory().currentItem, crate1);
    inventory().selectNextItem(1);
    EXPECT_EQ(inventory().currentItem, crate2);
    inventory().selectNextItem(1);
    EXPECT_EQ(inventory().currentItem, crate1);
    EXPECT_FLOAT_EQ(inventory().itemHudTime, INVENTORY_HUD_SECONDS);
    // Showing the item panel ends the weapon panel's time, so the two are not up together.
    EXPECT_FLOAT_EQ(inventory().weaponHudTime, 0.0f);

    inventory().removeItem(crate1, 1);
    // Removing the selected item clears the selection; it does not move on to Crate2.
    EXPECT_EQ(inventory().currentItem, nullptr);
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CTommyGun", "CMelee", "CCrate"}));
    // The name is found regardless of case: the actor is called "Crate2".
    EXPECT_EQ(inventory().findByName("crate2"), crate2);
    // No carried item has CWeapon as its own class, so the question also covers base classes.
    EXPECT_EQ(inventory().hasItemOfType("CWeapon"), 1);
    EXPECT_EQ(inventory().hasItemOfType("CKeyActor"), 0);
}

TEST_F(Inventory, KeysOpenTheirLocksAndTheConditionsAsk) {
    weapontest::CHeardSounds sounds;
    EXPECT_EQ(inventory().useKey(0, 1), 1) << "mask 0 needs no key";
    EXPECT_EQ(inventory().useKey(4, 1), 0);
    EXPECT_STREQ(shownMessage(), "You need the right key");
    auto* key = place<CTestKey>("CKeyActor", "Key");
    // The mask is 5: it opens lock 4, since 5 & 4 is not zero, but not lock 2, since 5 & 2 is 0.
    key->keyMask = 1 | 4;
    ASSERT_EQ(inventory().addItem(key, 0), 1);
    EXPECT_EQ(inventory().useKey(4, 1), 1);
    EXPECT_STREQ(shownMessage(), "You used a key.");
    // One sound in all: neither the lock without a mask nor the refused one above made any.
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "key-unlock.wav");
    EXPECT_EQ(inventory().useKey(2, 0), 0);
    EXPECT_EQ(inventory().itemCount, 2) << "keys are not used up";

    // Here the hero is given by its actor name, while hasKeyMask takes only the mask.
    EXPECT_TRUE(gEventList.testCondition("hasItemType(Hero, CKeyActor)"));
    EXPECT_FALSE(gEventList.testCondition("hasItemType(Hero, CGasMask)"));
    EXPECT_TRUE(gEventList.testCondition("hasKeyMask(4)"));
    EXPECT_FALSE(gEventList.testCondition("hasKeyMask(2)"));

    inventory().removeKeys(2);
    EXPECT_EQ(inventory().itemCount, 2);
    // One shared bit is enough to remove the whole key, even though its mask also has bit 1. The
    // call with 2 shared none and left it.
    inventory().removeKeys(4);
    EXPECT_EQ(itemClasses(), Strings{"CGun"});
    EXPECT_FALSE(gEventList.testCondition("hasKeyMask(4)"));
}

TEST_F(Inventory, HealthItemsAreUsedOnlyWhenNeeded) {
    weapontest::CConsoleLogged log;
    auto* health = place<CTestHealth>("CHealthItem", "Potion");
    ASSERT_EQ(inventory().addItem(health, 0), 1);
    mHero->hitPoints = 99.0f;
    // select returns 1 when the item was left unused and 0 when it was used.
    EXPECT_EQ(inventory().select(health), 1);
    EXPECT_EQ(health->useCount, 2) << "not used above 98 hit points";
    mHero->hitPoints = 50.0f;
    EXPECT_EQ(inventory().select(health), 0);
    // 50 + 25 from the first of the potion's two charges, so one charge is left for the end of
    // this test.
    EXPECT_FLOAT_EQ(mHero->hitPoints, 75.0f);
    EXPECT_STREQ(shownMessage(), "You have used : Add to dict: .");
    auto* spare = place<CTestHealth>("CHealthItem", "Spare");
    ASSERT_EQ(inventory().addItem(spare, 0), 1);
    // Nothing is selected yet, so the first call stops at Potion and the second at Spare.
    inventory().selectNextItem(1);
    inventory().selectNextItem(1);
    ASSERT_EQ(inventory().currentItem, spare);
    mHero->hitPoints = 50.0f;
    inventory().autoUseHealth(); // the selected one first
    EXPECT_EQ(spare->useCount, 1);
    mHero->hitPoints = 50.0f;
    inventory().autoUseHealth(); // its last charge: removed and destroyed
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CHealthItem"}));
    EXPECT_EQ(inventory().currentItem, nullptr);
    mHero->hitPoints = 50.0f;
    // Potion had one charge left after the select above, so this use empties and removes it too.
    inventory().autoUseHealth(); // then the first in the list
    EXPECT_EQ(itemClasses(), Strings{"CGun"});
    // With no health item left the call only logs its last line.
    inventory().autoUseHealth();
    EXPECT_EQ(log.text(), "Auto use selected health\nAuto use selected health\nAuto use health\n"
                          "no more auto health left\n");
}

TEST_F(Inventory, UsingABoxRaisesItsUseEventAndShowsItsModel) {
    auto* box = place<CBoxActor>("CBoxActor", "Crate");
    // The event is a line of script. Selecting the box runs it at once, so the counter can be read
    // straight after.
    copyString(box->useEvent, sizeof box->useEvent, "setCounter(boxUses, 3)");
    ASSERT_EQ(inventory().addItem(box, 0), 1);
    EXPECT_EQ(inventory().select(box), 0);
    EXPECT_EQ(gEventList.getCounter("boxUses"), 3);
    // Compares addresses: getModel must hand out the box's own model, not a copy of it.
    EXPECT_EQ(getModel(box), &box->model);
}

TEST_F(Inventory, TheBatteryDrainsAndRecharges) {
    // Steps of 0.1 s; the count of steps until the battery is empty (full).
    auto stepsUntil = [&](float target) {
        gFrameSeconds = 0.1f;
        int steps = 0;
        // The exact comparison ends only if process stops precisely on the target instead of
        // stepping past it. The limit of 10000 steps turns a miss into a failed check rather than
        // an endless loop.
        while (inventory().batteryStrength != target && steps < 10000) {
            inventory().process();
            ++steps;
        }
        return steps;
    };
    gGame->flashlightFlag = 1;
    // 300 steps of 0.1 s are 30 seconds from full to empty. Recharging takes 1200 steps, 120
    // seconds, four times as long. The margin of one step allows for rounding in the repeated
    // float sums.
    EXPECT_NEAR(stepsUntil(0.0f), 300, 1);
    gGame->flashlightFlag = 0;
    EXPECT_NEAR(stepsUntil(100.0f), 1200, 1);

    // Made by hand because the fixture does not replace the CBattery factory; the name and the
    // entry into the mission therefore have to be supplied here.
    auto* battery = new (__FILE__, __LINE__) CTestBattery();
    copyString(battery->name, sizeof battery->name, "Cell");
    battery->dischargeTime = 60.0f;
    gSit->addActor(battery);
    ASSERT_EQ(inventory().addItem(battery, 0), 1);
    gGame->flashlightFlag = 1;
    // The carried battery's 60 seconds are added to the hero's own 30: 90 seconds, or 900 steps.
    EXPECT_NEAR(stepsUntil(0.0f), 900, 1);
    // This formula adds the rates and not the times: 1/60 + 1/30 is 1/20, so the expected value is
    // 20.
    EXPECT_FLOAT_EQ(inventory().batteryLife(60.0f), 1.0f / (1.0f / 60.0f + 1.0f / 30.0f));
    // The frame time is a global that SetUp does not set, so the test puts it back itself.
    gFrameSeconds = 0.0f;
}

TEST_F(Inventory, TheHudTimersRunDownOnlyForTheLocalHero) {
    // One step of half a second takes the timers from 5 to 4.5.
    gFrameSeconds = 0.5f;
    // The argument 1 also arms the time of the ammunition name, checked below.
    inventory().showWeaponHud(1);
    inventory().showHealthGauge();
    inventory().process();
    EXPECT_FLOAT_EQ(inventory().weaponHudTime, 4.5f);
    EXPECT_FLOAT_EQ(inventory().ammoNameTime, 4.5f);
    EXPECT_FLOAT_EQ(inventory().healthHudTime, 4.5f);
    inventory().showItemHud();
    EXPECT_FLOAT_EQ(inventory().weaponHudTime, 0.0f);

    // The other player's hero: no timers armed, no found message.
    auto* other = static_cast<CTestHero*>(missiontest::place("CStranger", "Other"));
    other->inventory.showWeaponHud(1);
    EXPECT_FLOAT_EQ(other->inventory.weaponHudTime, 0.0f);
    // The item is still added for the other hero; only the message is left out.
    ASSERT_EQ(other->inventory.addItem(place("CCrate", "Box"), 1), 1);
    EXPECT_STREQ(shownMessage(), "");
    // Nor during a cinematic.
    gGame->letterboxMode = 1;
    ASSERT_EQ(inventory().addItem(place("CCrate", "Box2"), 1), 1);
    EXPECT_STREQ(shownMessage(), "");
    gGame->letterboxMode = 0;
    gFrameSeconds = 0.0f;
}

namespace {

// The block as save writes it, through a temporary stream.
std::string savedBlock(CInventory& inventory) {
    // A temporary binary stream, so line ends are kept byte for byte; it disappears when closed.
    std::FILE* file = std::tmpfile();
    inventory.save(file);
    // save leaves the stream at its end, so the position there is the length of the block. The
    // stream must be rewound before it is read.
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    return text;
}

// Feeds a text to load. The rewind is needed both to start at the first byte and to switch the
// stream from writing to reading.
void loadBlock(CInventory& inventory, const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    inventory.load(file);
    std::fclose(file);
}

} // namespace

TEST_F(Inventory, TheBlockRoundTrips) {
    // Drops the default gun, so the block has no items and -1 as the index of the current weapon.
    inventory().clear();
    inventory().batteryStrength = 42.5f;
    const std::string empty = savedBlock(inventory());
    // Fixes the layout exactly: a comment line before each value, the version first, and the
    // strength with six decimals.
    EXPECT_EQ(empty, "{ // Inventory\n\t// fileVersion\n\t2\n\t// itemCount\n\t0\n"
                     "\t// currentWeapon\n\t-1\n\t// battery strength\n\t42.500000\n"
                     "\t// actor name list\n\t// actor data list\n} // End inventory\n");
    // Changed after saving, so that the 42.5 below can only come from the block.
    inventory().batteryStrength = 100.0f;
    loadBlock(inventory(), empty);
    EXPECT_EQ(inventory().itemCount, 0);
    EXPECT_EQ(inventory().getCurrentWeapon(), nullptr);
    EXPECT_FLOAT_EQ(inventory().batteryStrength, 42.5f);
    // ammoStore has to exist even with no weapon carried.
    EXPECT_NE(inventory().ammoStore, nullptr);

    // Version 0 has no battery line: the battery keeps its value.
    inventory().batteryStrength = 100.0f;
    loadBlock(inventory(), "{ // Inventory\n// fileVersion\n0\n// itemCount\n0\n"
                           "// currentWeapon\n-1\n// actor name list\n// actor data list\n");
    EXPECT_FLOAT_EQ(inventory().batteryStrength, 100.0f);
    EXPECT_EQ(inventory().fileVersion, 0);

    // The hero's gun and a battery come back with the gun current.
    mHero->giveDefaultWeapon();
    auto* battery = place<CBattery>("CBattery", "Cell");
    ASSERT_EQ(inventory().addItem(battery, 0), 1);
    const std::string full = savedBlock(inventory());
    // Loads over an inventory that already holds the same two items. Two and not four afterwards
    // shows that load replaces the list.
    loadBlock(inventory(), full);
    EXPECT_EQ(itemClasses(), (Strings{"CGun", "CBattery"}));
    EXPECT_EQ(inventory().getCurrentWeapon(), inventory().items[0]);
    // Saving again must give the same text, which also covers the actors' own data without
    // checking each value.
    EXPECT_EQ(savedBlock(inventory()), full);
}

TEST_F(Inventory, TheItemTextTable) {
    const std::string text = "\"gat.kfm\", \"Pistol\", \"A small gun.\"\r\n"
                             "\"GASMASK.KFM\", \"Gas mask\", \"Keeps the gas out.\"\n"
                             "broken line\n"
                             "\"late.kfm\", \"Late\", \"Never read.\"\n";
    // Both kinds of line end are accepted. Reading stops at the first malformed line, so the good
    // entry after it is not counted.
    EXPECT_EQ(parseItemTexts(text.data(), text.size()), 2);
    auto* mask = place<CGasMask>("CGasMask", "Mask");
    EXPECT_STREQ(getItemName(mask), "Gas mask");
    EXPECT_STREQ(getItemDescription(mask), "Keeps the gas out.");
    auto* battery = place<CBattery>("CBattery", "Cell");
    // A model without an entry gets the same fallback text for its name and its description.
    EXPECT_STREQ(getItemName(battery), "Add to dict: question.kfm");
    EXPECT_STREQ(getItemDescription(battery), "Add to dict: question.kfm");
    // A field of 256 characters ends the table there.
    const std::string longField = "\"a.kfm\", \"" + std::string(256, 'x') + "\", \"d\"\n";
    EXPECT_EQ(parseItemTexts(longField.data(), longField.size()), 0);
    std::string many;
    for (int i = 0; i < 101; ++i) many += "\"m" + std::to_string(i) + ".kfm\", \"n\", \"d\"\n";
    // 101 good lines are offered, m0.kfm to m100.kfm; reading stops when the table is full.
    EXPECT_EQ(parseItemTexts(many.data(), many.size()), ITEM_TEXT_MAX);
    // The table is a global, so it is emptied to keep these names out of other tests.
    parseItemTexts("", 0);
}
