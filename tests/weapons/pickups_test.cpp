// pickups_test.cpp - ammunition, the ammunition box, the battery and the gas mask: the model that
// follows a weapon class, the box's contents and lid, the pick-up answers, the stored blocks by
// version and the editor sheets' choices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/strutil.h"
#include "game/inventory.h"
#include "sets/collision.h"
#include "tests/actors/widget.h"
#include "tests/weapons/weapontest.h"
#include "weapons/pickups.h"

// Checks the pick-up actors by building them directly, calling the methods the game would call,
// and comparing fields, inventory contents, played sounds and saved text. The fixture resets the
// shared game object around every test and writes the item models first, because several tests
// read model names, bound models or bounding boxes. Most tests walk a table of cases and make new
// actors for each row, so that nothing carries over from one row to the next. Saving and loading
// go through text, and the editor sheets are read through the property lists the actors build.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using weapontest::CTaker;

class Pickups : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
    }
    void TearDown() override { gSit->init(); }
};

// The text a property's entry shows.
std::string shown(CMorvexActor& owner, CActorProperty& entry) {
    char buffer[PROPERTY_VALUE_SIZE];
    entry.formatValue(&owner, buffer);
    return buffer;
}

// Returns the first entry with that exact name, or null when there is none. The sheet test relies
// on both answers: null is how it sees that a setting is hidden.
CActorProperty* entryNamed(CActorPropertyList& list, const char* name) {
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(list.entries[i].name, name) == 0) return &list.entries[i];
    return nullptr;
}

} // namespace

TEST_F(Pickups, AmmunitionShowsTheModelOfItsExactWeaponClassAndType) {
    // Types 5, 6 and 42 with CGun fall back to gatbullet.kfm. The last rows show that the class
    // name must match exactly: "cgun" in lower case, CLightGun and an empty name all keep the
    // default bullet.kfm.
    struct SCase {
        const char* className;
        int32_t type;
        const char* model;
    } cases[] = {
        {"CGun", 0, "gatbullet.kfm"},        {"CGun", 1, "holybullet.kfm"},
        {"CGun", 2, "woodbullet.kfm"},       {"CGun", 3, "silverbullet.kfm"},
        {"CGun", 4, "goldbullet.kfm"},       {"CGun", 5, "gatbullet.kfm"},
        {"CGun", 6, "gatbullet.kfm"},        {"CGun", 7, "lithiumbullet.kfm"},
        {"CGun", 8, "mercurybullet.kfm"},    {"CGun", 42, "gatbullet.kfm"},
        {"CShotgun", 3, "shell.kfm"},        {"CCrossbow", 1, "holystake.kfm"},
        {"CCrossbow", 2, "stake.kfm"},       {"CDynamite", 0, "dynamitebundle.kfm"},
        {"CTommyGun", 0, "tommybullet.kfm"}, {"CFlameThrower", 0, "fgunammo.kfm"},
        {"CElephantGun", 0, "eleshell.kfm"}, {"cgun", 3, "bullet.kfm"},
        {"CLightGun", 0, "bullet.kfm"},      {"", 0, "bullet.kfm"},
    };
    for (const SCase& c : cases) {
        CAmmo ammo;
        // The type goes in before the class, since setWeaponClass picks the model from the two
        // together: CGun with type 3 gives silverbullet.kfm, CGun with type 4 goldbullet.kfm.
        ammo.ammoType = c.type;
        ammo.setWeaponClass(c.className);
        EXPECT_STREQ(ammo.model.modelName, c.model) << c.className << " " << c.type;
        EXPECT_STREQ(ammo.weaponClassName, c.className);
        // A chosen model is bound at once; a kept one stays as it was.
        EXPECT_EQ(ammo.model.model != nullptr, std::strcmp(c.model, "bullet.kfm") != 0);
    }
    // A class name too long for the field is cut, never written past it.
    const std::string longName(100, 'x');
    CAmmo ammo;
    ammo.setWeaponClass(longName.c_str());
    // Of the 100 characters only PICKUP_CLASS_NAME_SIZE - 1 are kept, which leaves the last byte
    // for the terminator.
    EXPECT_EQ(std::strlen(ammo.weaponClassName), size_t(PICKUP_CLASS_NAME_SIZE - 1));
}

TEST_F(Pickups, TheInventoryMakesAmmunitionAndMasksByClassName) {
    CMorvexActor* ammo = createActor("CAmmo");
    CMorvexActor* mask = createActor("CGasMask");
    // The casts must succeed before the static_casts below may be used, so a wrong type ends the
    // test here.
    ASSERT_NE(actorCast(ammo, gTypeCAmmo.hash), nullptr);
    ASSERT_NE(actorCast(mask, gTypeCGasMask.hash), nullptr);
    // Fresh ammunition starts as 20 rounds for CGun, without any set-up call.
    EXPECT_STREQ(static_cast<CAmmo*>(ammo)->weaponClassName, "CGun");
    EXPECT_EQ(static_cast<CAmmo*>(ammo)->ammoCount, 20);
    EXPECT_STREQ(static_cast<CGasMask*>(mask)->model.modelName, "gasmask.kfm");
    destroyActor(ammo);
    destroyActor(mask);
}

TEST_F(Pickups, TheBoxGivesItsItemOrFreshAmmunitionOnce) {
    CTaker hero(&gTypeCStranger);
    // The pick-up kind follows the rounds and not the item. In the second row the box holds a mask
    // but no rounds: it answers 0 to the hero, yet giveContents still hands the mask over.
    struct SCase {
        bool withItem;
        int32_t rounds;
        int given;             // items in the inventory afterwards
        const char* className; // of the item given
        int kindBefore;        // pick-up kind for the hero
    } cases[] = {
        {true, 20, 1, "CGasMask", 1},
        {true, 0, 1, "CGasMask", 0},
        {false, 20, 1, "CAmmo", 1},
        {false, 0, 0, nullptr, 0},
    };
    for (const SCase& c : cases) {
        // Each row starts from a reset game. The inventory and the box are locals of the loop
        // body, so they are gone before the next reset.
        gSit->init();
        CInventory inventory;
        CAmmoBox box;
        box.ammoCount = c.rounds;
        box.ammoType = 3;
        CMorvexActor* mask = c.withItem ? createActor("CGasMask") : nullptr;
        box.item = mask;
        EXPECT_EQ(box.getPickupType(&hero), c.kindBefore);
        box.giveContents(&inventory);
        ASSERT_EQ(inventory.itemCount, c.given) << c.withItem << " " << c.rounds;
        // The rounds drop to zero even when an item was given: in the first row the 20 rounds are
        // discarded and only the mask arrives.
        EXPECT_EQ(box.ammoCount, 0);
        EXPECT_EQ(box.item, nullptr);
        EXPECT_EQ(box.getPickupType(&hero), 0);
        if (c.given) {
            EXPECT_STREQ(inventory.itemAt(0)->getTypeName(), c.className);
            if (!c.withItem) {
                const CAmmo* ammo = static_cast<const CAmmo*>(inventory.itemAt(0));
                EXPECT_STREQ(ammo->name, "Some_ammo");
                EXPECT_EQ(ammo->ammoCount, 20);
                EXPECT_EQ(ammo->ammoType, 3);
                // The box's type 3 reaches the new ammunition and its model is chosen to match, as
                // for CGun with type 3 in the model table above.
                EXPECT_STREQ(ammo->model.modelName, "silverbullet.kfm");
            }
        }
        box.giveContents(&inventory); // the box gives once
        EXPECT_EQ(inventory.itemCount, c.given);
    }
}

TEST_F(Pickups, PickUpAndCollisionKindsFollowTheTable) {
    // The taker's class decides the answer: a CStranger may pick things up, while a CTrigger gets
    // 0 for all four items.
    CTaker hero(&gTypeCStranger), other(&gTypeCTrigger);
    CAmmo ammo;
    CAmmoBox box;
    CBattery battery;
    CGasMask mask;
    SCollisionInfo shape;
    struct SCase {
        CMorvexActor* item;
        int forHero, forOther, collision;
    } cases[] = {{&ammo, 2, 0, 0}, {&box, 1, 0, 0}, {&battery, 2, 0, 0}, {&mask, 2, 0, 1}};
    for (const SCase& c : cases) {
        EXPECT_EQ(c.item->getPickupType(&hero), c.forHero) << c.item->getTypeName();
        EXPECT_EQ(c.item->getPickupType(&other), c.forOther) << c.item->getTypeName();
        // A null taker is a valid question and gets 0, so getPickupType has to test the pointer
        // before looking at its class.
        EXPECT_EQ(c.item->getPickupType(nullptr), 0);
        EXPECT_EQ(c.item->getCollisionType(shape), c.collision) << c.item->getTypeName();
        CBoundingBox3D b;
        c.item->getBoundingBox(b);
        EXPECT_EQ(b.maximum.y, 1.0f) << c.item->getTypeName(); // the model's frame 0
    }
    // The box blocks nothing until this flag is set; the table above saw 0 from the same box.
    box.hasCollision = 1;
    EXPECT_EQ(box.getCollisionType(shape), 1);
    // The battery's carrier: stored, read, cleared by a drop, by set-up and by its deletion.
    battery.setCarrier(&hero);
    EXPECT_EQ(battery.getCarrier(), &hero);
    battery.dropAt(nullptr);
    EXPECT_EQ(battery.getCarrier(), nullptr);
    battery.setCarrier(&hero);
    battery.setup();
    EXPECT_EQ(battery.getCarrier(), nullptr);
    battery.setCarrier(&hero);
    // The deletion of some other actor must leave the carrier alone; only a match with the stored
    // pointer clears it.
    battery.actorDeleted(&other);
    EXPECT_EQ(battery.getCarrier(), &hero);
    battery.actorDeleted(&hero);
    EXPECT_EQ(battery.getCarrier(), nullptr);
    box.item = &other;
    // The box's item follows the same rule, so that the box doesn't keep a pointer to an actor
    // that is gone.
    box.actorDeleted(&other);
    EXPECT_EQ(box.item, nullptr);
}

TEST_F(Pickups, TheLidLogsItsFractionAndPlaysTheOpenSoundOncePerSetUp) {
    weapontest::CHeardSounds heard;
    weapontest::CConsoleLogged log;
    CAmmoBox box;
    copyString(box.openSound, sizeof box.openSound, "lid.wav");
    // Set-up arms the sound again. The first set-up is followed by two lid moves but one sound;
    // the second set-up allows one more, which makes two.
    box.setup();
    box.setOpenPercent(0.5f);
    box.setOpenPercent(0.75f);
    EXPECT_EQ(box.openFraction, 0.75f);
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "lid.wav");
    box.setup();
    box.setOpenPercent(0.1f);
    EXPECT_EQ(weapontest::played().size(), 2u);
    // The log line says "pct" but prints the fraction itself with six decimals, so half open reads
    // 0.500000 and not 50.
    EXPECT_NE(log.text().find("Open pct : 0.500000\n"), std::string::npos) << log.text();
    // Without a sound nothing plays, but the lid still opens only once per set-up.
    CAmmoBox quiet;
    quiet.setup();
    quiet.setOpenPercent(1.0f);
    // The flag is set even though the sound name is empty; the count below stays at the two sounds
    // of the first box.
    EXPECT_EQ(quiet.openSoundPlayed, 1);
    EXPECT_EQ(weapontest::played().size(), 2u);
}

TEST_F(Pickups, StoredBlocksKeepEveryFieldAndOlderBoxesTheirDefaults) {
    CAmmoBox box;
    copyString(box.name, sizeof box.name, "box1");
    box.ammoCount = 7;
    box.ammoType = 4;
    box.openFraction = 0.25f;
    box.hasCollision = 1;
    copyString(box.openSound, sizeof box.openSound, "creak.wav");
    copyString(box.weaponClassName, sizeof box.weaponClassName, "CShotgun");
    // Every field set above differs from its default or is a distinct value, and fractions such as
    // 0.25 are exact in binary, so the loaded values can be compared for equality.
    const std::string text = widgettest::saveText(box);
    EXPECT_NE(text.find("\t0.25\n"), std::string::npos) << text; // the fraction has no key
    CAmmoBox back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.ammoCount, 7);
    EXPECT_EQ(back.ammoType, 4);
    EXPECT_EQ(back.openFraction, 0.25f);
    EXPECT_EQ(back.hasCollision, 1);
    EXPECT_STREQ(back.openSound, "creak.wav");
    EXPECT_STREQ(back.weaponClassName, "CShotgun");
    // Saving the loaded box again must give the same text, which also covers stored fields that
    // have no check of their own above.
    EXPECT_EQ(widgettest::saveText(back), text);

    // Version 1 stops after the fraction: item, collision and sound keep their defaults.
    CAmmoBox full;
    copyString(full.name, sizeof full.name, "box2");
    full.ammoCount = 9;
    const std::string current = widgettest::saveText(full);
    // Finds the start of the line holding the "// item" remark: the last line break before it,
    // plus one. Cutting there keeps everything up to the fraction, and a closing line completes
    // the block.
    const size_t item = current.rfind("\n", current.find("// item")) + 1;
    const std::string v1 = current.substr(0, item) + "} CAmmoBox \"box2\"\n";
    // The loader takes the block's version from this global, so it is lowered only around the
    // load. useCurrentTypeVersions must restore it before the ammunition and battery below are
    // saved and loaded.
    gVersionCAmmoBox = 1;
    CAmmoBox old;
    old.hasCollision = 5; // a marker: version 1 never reads it
    widgettest::loadText(old, v1);
    useCurrentTypeVersions();
    EXPECT_EQ(old.ammoCount, 9);
    EXPECT_EQ(old.hasCollision, 5);
    EXPECT_STREQ(old.openSound, "");

    CAmmo ammo;
    copyString(ammo.name, sizeof ammo.name, "ammo1");
    ammo.ammoType = 8;
    // A negative count is stored and read back as it is, with no clamping to zero.
    ammo.ammoCount = -3;
    const std::string ammoText = widgettest::saveText(ammo);
    CAmmo ammoBack;
    widgettest::loadText(ammoBack, ammoText);
    EXPECT_EQ(ammoBack.ammoType, 8);
    EXPECT_EQ(ammoBack.ammoCount, -3);
    EXPECT_EQ(widgettest::saveText(ammoBack), ammoText);

    CBattery battery;
    copyString(battery.name, sizeof battery.name, "cell");
    battery.rechargeTime = 12.5f;
    battery.dischargeTime = 40.0f;
    CBattery batteryBack;
    widgettest::loadText(batteryBack, widgettest::saveText(battery));
    EXPECT_EQ(batteryBack.rechargeTime, 12.5f);
    EXPECT_EQ(batteryBack.dischargeTime, 40.0f);
}

TEST_F(Pickups, EditorSheetsStepTheAmmunitionTypesAndHideTheBoxSettingsBehindAnItem) {
    // CAmmo steps 0..8 without 6; the box 0..4. A stored type without a label shows none.
    struct SCase {
        // Stepping and labelling are separate: a stored 6 still shows "Blanks", although stepping
        // from 5 goes straight to 7. Values outside the range, such as 9 or -1, step to 0, and so
        // does a box's 8, because the box ends at 4.
        bool box;
        int32_t from, to;
        const char* label;
    } cases[] = {
        {false, 0, 1, "Generic"}, {false, 4, 5, "Gold"},    {false, 5, 7, "Flaming"},
        {false, 6, 7, "Blanks"},  {false, 7, 8, "Lithium"}, {false, 8, 0, "Mercury"},
        {false, 9, 0, ""},        {false, -1, 0, ""},       {true, 0, 1, "Generic"},
        {true, 3, 4, "Silver"},   {true, 4, 0, "Gold"},     {true, 5, 0, ""},
        {true, 8, 0, ""},
    };
    for (const SCase& c : cases) {
        CAmmo ammo;
        CAmmoBox box;
        CMorvexActor& owner = c.box ? static_cast<CMorvexActor&>(box) : ammo;
        // A reference to the actor's own field, so that the value written by customEdit can be
        // read back through it.
        int32_t& type = c.box ? box.ammoType : ammo.ammoType;
        type = c.from;
        CActorPropertyList list;
        owner.buildPropertyList(&list);
        CActorProperty* entry = entryNamed(list, "Ammo type");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(shown(owner, *entry), c.label) << c.box << " " << c.from;
        // The edit answers 1 in every row, also when the type wraps round to 0.
        EXPECT_EQ(entry->customEdit(&owner, entry), 1);
        EXPECT_EQ(type, c.to) << c.box << " " << c.from;
    }
    CAmmoBox box;
    CActorPropertyList open;
    box.buildPropertyList(&open);
    EXPECT_NE(entryNamed(open, "Weapon"), nullptr);
    EXPECT_NE(entryNamed(open, "Amount of ammo"), nullptr);
    EXPECT_NE(entryNamed(open, "Open sound"), nullptr);
    CGasMask mask;
    box.item = &mask;
    CActorPropertyList withItem;
    box.buildPropertyList(&withItem);
    EXPECT_EQ(entryNamed(withItem, "Weapon"), nullptr);
    EXPECT_EQ(entryNamed(withItem, "Amount of ammo"), nullptr);
    EXPECT_EQ(entryNamed(withItem, "Ammo type"), nullptr);
    EXPECT_NE(entryNamed(withItem, "Inventory item"), nullptr);
    // Exactly three entries go away with an item: weapon, amount and type. The difference in count
    // shows that no further entry is lost.
    EXPECT_EQ(withItem.count + 3, open.count);
}
