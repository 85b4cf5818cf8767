// melee_test.cpp - the melee weapon and the shovel: the stored block by version, the editor
// sheet, the attack record, the hit sounds and the blood drip with its timing, the pick-up
// answer, and the two fire operations that are never meant to be called.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "skeletal/damage.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/gore.h"
#include "weapons/melee.h"

namespace {

using weapontest::CTaker;

// The block's text without the lines of the named properties.
std::string without(const std::string& text, std::initializer_list<const char*> names) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        // A stored line ends in // and its property's name. The match covers the start of a name
        // only, so a short one such as "strength" would drop both strengthLo and strengthHi;
        // callers pass full names.
        bool drop = false;
        for (const char* n : names)
            if (line.find(std::string("// ") + n) != std::string::npos) drop = true;
        // getline takes the line break away, so it is added again to keep the block's form.
        if (!drop) out += line + "\n";
    }
    return out;
}

class Melee : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("melee.kfm");
        weapontest::writeBoxModel("shoveit.kfm");
        gGame->slamDT(0.1f);
        // The gore is global, and a test counts the drops that fall into it.
        gGore->reset();
        setSimRandomSeed(77);
    }
    void TearDown() override {
        // One test lowers the melee version. Restoring it here keeps an old version from reaching
        // the next test.
        useCurrentTypeVersions();
        gGore->reset();
        gSit->init();
    }
};

} // namespace

TEST_F(Melee, OlderBlocksKeepTheDefaultsOfWhatTheyLack) {
    CMelee club;
    copyString(club.name, sizeof club.name, "club");
    // The values differ from the defaults, so a field that was not stored or not read shows up.
    club.allowedAttackTypes = 3;
    club.strengthLo = 20.0f;
    club.strengthHi = 30.0f;
    club.canAttachLight = 1;
    club.dismemberProb = 0.25f;
    club.canGoInInventory = 1;
    club.damageType = 3;
    copyString(club.hitOtherSound, sizeof club.hitOtherSound, "clang.wav");
    const std::string text = widgettest::saveText(club);
    CMelee back;
    widgettest::loadText(back, text);
    // The block has two lines keyed ammoType: the base's own, then the melee weapon's, which
    // carries damageType. Reading the first for the second would put the 3 in the wrong field.
    EXPECT_EQ(back.damageType, 3);
    EXPECT_EQ(back.ammoType, 0) << "the base's own ammoType key comes first";
    EXPECT_STREQ(back.hitOtherSound, "clang.wav");
    // Saving the loaded club again must give the same text, which also covers the fields not
    // checked one by one.
    EXPECT_EQ(widgettest::saveText(back), text);

    const char* sounds[] = {"thrustHitCharacterSound", "swingHitCharacterSound", "hitOtherSound"};
    // Version 6: the second ammoType line is the last before the sounds.
    std::string v6 = without(text, {sounds[0], sounds[1], sounds[2]});
    std::string v1 = v6;
    {
        // Every melee line gone; the base's ammoType stays (the first of the two).
        const size_t second = v1.rfind("// ammoType");
        // Cuts the last ammoType line from its first character through its line break. The helper
        // without() is no use here, as it would take the base's line too.
        const size_t begin = v1.rfind('\n', second) + 1;
        v1.erase(begin, v1.find('\n', second) + 1 - begin);
        v1 = without(v1, {"allowedAttackTypes", "strengthLo", "strengthHi", "canAttachLight",
                          "dismemberProb", "canGoInInventory"});
    }
    struct SCase {
        int32_t version;
        std::string text;
        int32_t attacks, damageType, light;
        float lo;
    } cases[] = {{6, v6, 3, 3, 1, 20.0f}, {1, v1, 1, 0, 0, 10.0f}};
    for (const SCase& c : cases) {
        // Loading goes by this global version, so it is set before the block is read and put back
        // right after, ahead of any check.
        gVersionCMelee = c.version;
        CMelee old;
        widgettest::loadText(old, c.text);
        useCurrentTypeVersions();
        EXPECT_EQ(old.allowedAttackTypes, c.attacks) << c.version;
        EXPECT_EQ(old.damageType, c.damageType) << c.version;
        EXPECT_EQ(old.canAttachLight, c.light) << c.version;
        EXPECT_EQ(old.strengthLo, c.lo) << c.version;
        // Neither old text has sound lines, so the defaults must survive the load in both cases
        // and the club's clang.wav must not appear.
        EXPECT_STREQ(old.thrustHitCharacterSound, "shovel?.wav");
        EXPECT_STREQ(old.swingHitCharacterSound, "shvl-f?.wav");
        EXPECT_STREQ(old.hitOtherSound, "shvl-s?.wav");
    }
}

TEST_F(Melee, TheEditorSheetNamesEveryFieldAndADamageTypeWithoutALabelStays) {
    CMelee club;
    CActorPropertyList list;
    club.buildPropertyList(&list);
    const char* names[] = {
        "Allowed attack types", "Attack strength lo",        "Attack strength hi",
        "Can attach light",     "Dismember prob 0.0 to 1.0", "Can go in inventory",
        "Damage type",          "thrustHitCharacterSound",   "swingHitCharacterSound",
        "hitOtherSound"};
    // The melee weapon adds its ten entries after those of its base classes, so they are counted
    // from the end of the list.
    const int first = list.count - 10;
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(list.entries[first + i].name, names[i]);
    CActorProperty& type = list.entries[first + 6];
    // 12 has no label and is shown as question marks; the formatting must cope with any number
    // found in the field.
    struct SCase {
        int32_t value;
        const char* shown;
    } cases[] = {{5, "Flaming"}, {8, "Mercury"}, {12, "??????"}};
    for (const SCase& c : cases) {
        club.damageType = c.value;
        char shown[PROPERTY_VALUE_SIZE];
        type.formatValue(&club, shown);
        EXPECT_STREQ(shown, c.shown);
    }
}

TEST_F(Melee, HitsPlayTheirSoundsAndOnlyACharacterStartsTheDrip) {
    querytest::ActorPtr victim = querytest::makeActor(CVector(0, 0, 3), 1);
    victim->bloodType = 1;
    CTaker prop(&gTypeCCrate);
    // Mode 1 plays the thrust sound and mode 2 the swing sound on a character. Anything else gets
    // the sound for other things, with no blood, and a null victim gives neither.
    struct SCase {
        CMorvexActor* victim;
        int mode;
        const char* sound;
        int drops;
    } cases[] = {{victim.get(), 1, "shovel?.wav", 20},
                 {victim.get(), 2, "shvl-f?.wav", 20},
                 {&prop, 1, "shvl-s?.wav", 0},
                 {nullptr, 1, nullptr, 0}};
    for (const SCase& c : cases) {
        // A new club for each case, so that no drip from an earlier hit is counted.
        CMelee club;
        weapontest::CHeardSounds heard;
        SDamageInfo info;
        club.attackHit(c.mode, info, c.victim);
        EXPECT_EQ(club.bleedCount, c.drops);
        if (c.sound) {
            ASSERT_EQ(weapontest::played().size(), 1u);
            EXPECT_EQ(weapontest::played()[0].name, c.sound);
        } else {
            EXPECT_TRUE(weapontest::played().empty());
        }
        if (c.drops) {
            // The drops take the blood type of the victim that was hit.
            EXPECT_EQ(club.bloodType, 1);
            club.setWeaponState(WEAPON_STATE_INVENTORY);
            EXPECT_EQ(club.bleedCount, 0) << "a state change stops the drip";
        }
    }
}

TEST_F(Melee, TheTwentiethDropFallsAHundredSecondsAfterTheHit) {
    querytest::ActorPtr victim = querytest::makeActor(CVector(0, 0, 3), 1);
    victim->bloodType = 0;
    gGame->slamDT(0.01f); // each gap ends on the first frame past it
    CMelee club;
    club.setPosition(CVector(0, 5, 0), CVector(0, 0, 0));
    SDamageInfo info;
    club.attackHit(2, info, victim.get());
    const int32_t before = gGore->particleNext;
    int frames = 0, firstDrop = 0;
    // The drip should end after some 10,000 frames; the limit of 20,000 makes a drip that never
    // ends fail the test and not hang it.
    while (club.bleedCount > 0 && frames < 20000) {
        club.process();
        ++frames;
        if (!firstDrop && gGore->particleNext != before) firstDrop = frames;
    }
    EXPECT_NEAR(float(firstDrop) * 0.01f, 1.0f, 0.015f);
    // 102.44 is the sum of twenty gaps that begin at 1 second and grow by 1.15 each time: (1.15^20
    // - 1) / 0.15. Each gap can end up to one frame late, 0.2 seconds over all twenty, hence the
    // tolerance.
    EXPECT_NEAR(float(frames) * 0.01f, 102.44f, 0.25f);
    // The particles form a ring. Adding its size before the remainder keeps the difference from
    // going negative when the index has wrapped.
    EXPECT_EQ((gGore->particleNext - before + BLOOD_PARTICLE_COUNT) % BLOOD_PARTICLE_COUNT, 20);
    // The slot that was next before the hit holds the first drop. The loop runs only the club's
    // own process(), so the drop is still where it was released.
    const CBloodParticle& drop = gGore->particles[before];
    EXPECT_EQ(drop.velocity.length(), 0.0f);
    EXPECT_FLOAT_EQ(drop.position.y, 6.0f); // the muzzle: the top of the box
}

TEST_F(Melee, TheAttackRecordStrengthsAndPickUp) {
    CMelee club;
    // The low bound lies above the high one; damage must still fall between 10 and 15 and not
    // outside them.
    club.strengthLo = 15.0f;
    club.strengthHi = 10.0f;
    club.dismemberProb = 0.75f;
    club.damageType = 2;
    CTaker carrier(&gTypeCNPC);
    club.setCarrier(&carrier);
    // The damage is random, so one draw would prove little about its bounds.
    for (int i = 0; i < 50; ++i) {
        const float d = club.getDamage();
        EXPECT_GE(d, 10.0f);
        EXPECT_LE(d, 15.0f);
    }
    SDamageInfo info;
    club.getAttackInfo(1, info, nullptr);
    // The record takes its amount from the same range, severChance from dismemberProb and effect
    // from damageType.
    EXPECT_GE(info.amount, 10.0f);
    EXPECT_LE(info.amount, 15.0f);
    EXPECT_EQ(info.severChance, 0.75f);
    EXPECT_EQ(info.effect, 2);
    EXPECT_EQ(info.damageKind, DAMAGE_KIND_MELEE);
    EXPECT_EQ(info.source, &club);
    EXPECT_EQ(info.sourceCarrier, &carrier);
    club.allowedAttackTypes = 2;
    EXPECT_EQ(club.getStickShape(), 2);
    EXPECT_EQ(club.holdType, 7);
    EXPECT_EQ(club.canAttachLight, 0);

    CTaker hero(&gTypeCStranger), other(&gTypeCNPC);
    // The answer is 2 only when both conditions hold: the weapon may go in the inventory and the
    // taker is a hero. Either one missing gives 3.
    EXPECT_EQ(club.getPickupType(&hero), 3);
    club.canGoInInventory = 1;
    EXPECT_EQ(club.getPickupType(&hero), 2);
    EXPECT_EQ(club.getPickupType(&other), 3);
}

TEST_F(Melee, FireStopsTheMeleeWeaponAndTheShovelOnlyLogs) {
    // CMelee::fire ends the program, so it runs in a forked child. The return of 0 is reached only
    // if fire() came back, and the exit code check would then fail.
    const testhome::SChildRun run = testhome::runForked([] {
        CMelee club;
        club.fire();
        return 0;
    });
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("CMelee::fire - should never be called..."), std::string::npos)
        << run.err;

    CShovel shovel;
    copyString(shovel.name, sizeof shovel.name, "digger");
    EXPECT_EQ(shovel.ammoType, -1);
    EXPECT_EQ(shovel.canAttachLight, 1);
    EXPECT_STREQ(shovel.model.modelName, "shoveit.kfm");
    weapontest::CConsoleLogged log;
    // The shovel's own fire() must return and leave the program running, with a warning that names
    // the weapon.
    EXPECT_EQ(shovel.fire(), 0);
    EXPECT_NE(log.text().find("Warning: called fire() for melee weapon digger\n"),
              std::string::npos);
    // No strengths were set here, so this range comes from the defaults.
    const float d = shovel.getDamage();
    EXPECT_GE(d, 10.0f);
    EXPECT_LE(d, 15.0f);
}
