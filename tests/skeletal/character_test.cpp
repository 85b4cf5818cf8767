// character_test.cpp - the character class: its stored properties, set-up, death and damage
// entry points, checksum and collision shape.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "actors/propertylist.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"

// Checks the base character class through a small test character that records the damage it
// receives. The stored-property tests edit and reload a known good block, while the later ones
// build a motion list whose state names decide whether the character counts as standing, dying or
// dead. That state then steers killing, damage, movement and the checksum. The model folder,
// mission and type versions are global, so the fixture resets them around each test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestItem;
using chartest::CTestNPC;
using testing::HasSubstr;

// Holds the character under test and the motion list that its model instance points at. A test
// without useStates runs with no motion list set.
class Character : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllSkeletons();
        chartest::npcType();
        gSit->init();
        // The stake model is written before any test runs setup(), after which stakeModel() is
        // expected to name it.
        chartest::writeStakeModel();
        copyString(mNpc.name, sizeof mNpc.name, "npc1");
    }
    void TearDown() override {
        gSit->init();
        // Undoes the version 5 that one test sets, so later blocks are read in the current form
        // again.
        useCurrentTypeVersions();
        freeAllSkeletons();
    }
    // The motion list of one state and motion per name, the character's model named.
    void useStates(const std::vector<const char*>& names) {
        // Starting from a fresh list lets a test call this with other names. State i and motion i
        // share an index, so setMotion(i) puts the character into the state names[i].
        mList = CMotionList();
        for (size_t i = 0; i < names.size(); ++i) {
            skeltest::addState(mList, names[i]);
            skeltest::addMotion(mList, names[i], int32_t(i), 0, 1);
        }
        mNpc.modelInstance.setModelName("npc.dfm");
        mNpc.modelInstance.setMotionList(&mList);
    }
    void setMotion(int32_t index) { mNpc.modelInstance.setMotion(index, 0.0f); }

    CTestNPC mNpc;
    CMotionList mList;
};

TEST_F(Character, DefaultsOfTheRecordAndTheClass) {
    // A new damage record names no part and no source and has an amount of 0, but already has a
    // force of 20 and kind 100, which kill() relies on when it is given no force.
    const SDamageInfo damage;
    EXPECT_EQ(damage.hitPart, -1);
    EXPECT_EQ(damage.force, 20.0f);
    EXPECT_EQ(damage.damageKind, 100);
    EXPECT_EQ(damage.amount, 0.0f);
    EXPECT_EQ(damage.source, nullptr);
    EXPECT_EQ(mNpc.floorHeight, 9999.0f);
    EXPECT_EQ(mNpc.hitPoints, 100.0f);
    EXPECT_EQ(mNpc.maxHitPoints, 100.0f);
    // Several defaults mark a value as not set: -1 for the bones and the following distance, -999
    // for the body height.
    EXPECT_EQ(mNpc.followMinDistance, -1.0f);
    EXPECT_EQ(mNpc.followMaxDistance, 1e30f);
    EXPECT_EQ(mNpc.followWarpTimer, -1.0f);
    EXPECT_EQ(mNpc.doorStandOffset.z, 2.0f);
    EXPECT_EQ(mNpc.lookAtHeadBone, -1);
    EXPECT_EQ(mNpc.sizeScale, 1.0f);
    EXPECT_EQ(mNpc.canBurn, 1);
    EXPECT_EQ(mNpc.floorRadius, 1.0f);
    EXPECT_EQ(mNpc.collisionRadius, 2.0f);
    EXPECT_EQ(mNpc.stepHeight, 2.0f);
    EXPECT_EQ(mNpc.bodyHeight, -999.0f);
    EXPECT_EQ(mNpc.activityHeight, 20.0f);
    EXPECT_EQ(mNpc.activityRadius, 50.0f);
    EXPECT_EQ(mNpc.fireGrowthRate, 2.0f);
    EXPECT_EQ(mNpc.layerDistanceTable[3][7], 1e10f);
    for (const SCarryHand& hand : mNpc.carryHands) {
        EXPECT_EQ(hand.bone, -1);
        EXPECT_EQ(hand.part, -1);
        EXPECT_EQ(hand.item, nullptr);
    }
    // The base class cannot be created by itself. Its derived test class is made by name instead,
    // and the kind check then has to find the base through the parent link.
    EXPECT_EQ(gTypeCCharacter.factory, nullptr);
    EXPECT_EQ(gTypeCCharacter.currentVersion, 6);
    EXPECT_EQ(gTypeCCharacter.parent, &gTypeCMorvexActor);
    CMorvexActor* made = createActor("CTestNPC");
    EXPECT_TRUE(isActorKindOf(made, gTypeCCharacter.hash));
    destroyActor(made);
}

// --- Stored properties ----------------------------------------------------------------------------

TEST_F(Character, Version5BlockTakesTheMaximumFromTheHitPoints) {
    const std::string v5 = chartest::version5Of(chartest::goodBlock());
    // Make sure the older block really lacks the maximum while keeping the scale; otherwise the
    // checks after the load would prove nothing.
    ASSERT_EQ(v5.find("maxHitPoints"), std::string::npos);
    ASSERT_NE(v5.find("sizeScale"), std::string::npos);
    // The loader goes by this global version, so it must be set before the text is read.
    gVersionCCharacter = 5;
    widgettest::loadText(mNpc, v5);
    EXPECT_EQ(mNpc.hitPoints, 40.0f);
    // The good block stores a maximum of 80, so 40 shows that the value was copied from the hit
    // points and not read.
    EXPECT_EQ(mNpc.maxHitPoints, 40.0f);
    EXPECT_EQ(mNpc.sizeScale, 1.25f);
    EXPECT_STREQ(mNpc.descriptiveName, "");
}

TEST_F(Character, Version6BlockRoundTripsByteForByte) {
    const std::string first = chartest::goodBlock();
    EXPECT_THAT(first, HasSubstr("\t0    // numCarryHands\n"));
    EXPECT_THAT(first, HasSubstr("\t\"The butler\"    // descriptiveName !LOCALIZE!\n"));
    widgettest::loadText(mNpc, first);
    EXPECT_EQ(mNpc.maxHitPoints, 80.0f);
    EXPECT_EQ(mNpc.clothList.count, 1);
    EXPECT_EQ(chartest::blockOf(mNpc), first);
}

TEST_F(Character, CarriedItemsAreWrittenByHandAndReadBack) {
    CTestItem lamp;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    // The block stores only the item's name, so the lamp has to be in the mission for the load to
    // find the same object again.
    gSit->addActor(&lamp);
    // The second hand is used so that the hand's index differs from its place in the stored list:
    // one entry, and that entry says hand 1.
    mNpc.carryHands[1].item = &lamp;
    const std::string text = chartest::blockOf(mNpc);
    EXPECT_THAT(text, HasSubstr("\t1    // numCarryHands\n\t1    // carry hand\n"
                                "\t\"lamp\"\t\t// carry actor\n"));
    CTestNPC back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.carryHands[0].item, nullptr);
    EXPECT_EQ(back.carryHands[1].item, &lamp);
}

TEST_F(Character, StoredHandsOutsideTheTwoAreMalformed) {
    const std::string good = chartest::goodBlock();
    struct {
        const char* from;
        const char* to;
        const char* property;
    } cases[] = {
        {"\t0    // numCarryHands\n", "\t1    // numCarryHands\n\t2    // carry hand\n",
         "carry hand"},
        {"\t0    // numCarryHands\n", "\t1    // numCarryHands\n\t-1    // carry hand\n",
         "carry hand"},
        {"\t0    // numCarryHands\n", "\t3    // numCarryHands\n", "numCarryHands"},
    };
    // The cases are a hand just past the last one, a negative hand and a count above two. The
    // error must also name the property at which the reading stopped.
    for (const auto& c : cases) {
        const std::string bad = dfmtest::replaced(good, c.from, c.to);
        const std::string err = testhome::fatalTextOf([&] {
            CTestNPC npc;
            widgettest::loadText(npc, bad);
        });
        EXPECT_THAT(err, HasSubstr("Error loading actor property.")) << c.to;
        EXPECT_THAT(err, HasSubstr(std::string("Property description: ") + c.property)) << c.to;
    }
}

TEST_F(Character, PropertySheetInOrder) {
    CActorPropertyList list;
    mNpc.buildPropertyList(&list);
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.entries[i].name);
    // The cloth list shows as one line per cloth and one to add ("cloth 1" while empty).
    EXPECT_THAT(names, testing::IsSupersetOf({"cloth 1", "talkToMeEvent", "Etheral",
                                              "Descriptive name", "Health bar"}));
    // No hand has a bone yet, so the line for carried items is left out of the sheet.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Items Carried"), names.end());
    // A missing name gives end(), which would pass as the right side of a comparison. The superset
    // check above rules that out for the names used there.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n); };
    EXPECT_LT(at("Creation event"), at("cloth 1"));
    EXPECT_LT(at("cloth 1"), at("talkToMeEvent"));
    EXPECT_LT(at("Descriptive name"), at("Health bar"));
    // With a hand that has a bone the carried items show, "(none)" while both are empty.
    mNpc.carryHands[0].bone = 2;
    // Whether the line appears is decided while the list is built, so a second list is needed
    // after the bone is set.
    CActorPropertyList withHands;
    mNpc.buildPropertyList(&withHands);
    int carried = -1;
    // Keeps the entry's index, since the same entry is formatted twice: once with empty hands and
    // once with full ones.
    for (int i = 0; i < withHands.count; ++i)
        if (std::strcmp(withHands.entries[i].name, "Items Carried") == 0) carried = i;
    ASSERT_GE(carried, 0);
    char text[PROPERTY_VALUE_SIZE];
    withHands.entries[carried].formatValue(&mNpc, text);
    EXPECT_STREQ(text, "(none)");
    CTestItem lamp, key;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    copyString(key.name, sizeof key.name, "key");
    mNpc.carryHands[0].item = &lamp;
    mNpc.carryHands[1].item = &key;
    // The entry reads the character at the time of the call, so the list need not be built again.
    // Both items are listed although only the first hand has a bone.
    withHands.entries[carried].formatValue(&mNpc, text);
    EXPECT_STREQ(text, "lamp, key");
}

// --- Set-up ---------------------------------------------------------------------------------------

TEST_F(Character, SetupNamesTheCharacterAfterItsClass) {
    mNpc.setup();
    // The class is CTestNPC, so the name given is the class name without its leading C.
    EXPECT_STREQ(mNpc.descriptiveName, "TestNPC");
    EXPECT_EQ(mNpc.floorHeight, 9999.0f);
    EXPECT_STREQ(stakeModel()->modelName, "stake_b.kfm");
    copyString(mNpc.descriptiveName, sizeof mNpc.descriptiveName, "Bob");
    // A name that is already there is kept; only an empty one is filled in.
    mNpc.setup();
    EXPECT_STREQ(mNpc.descriptiveName, "Bob");
}

TEST_F(Character, SetupFindsTheHeadBoneInAnyCase) {
    chartest::writeModel("Bip01 Head");
    mNpc.modelInstance.setModelName("npc.dfm");
    // The scale is set before setup(), which passes it on to the model instance.
    mNpc.sizeScale = 2.0f;
    mNpc.setup();
    EXPECT_EQ(mNpc.lookAtHeadBone, 1);
    EXPECT_EQ(mNpc.modelInstance.scale, 2.0f);
    CBoundingBox3D posed, kept;
    mNpc.modelInstance.getBoundingBox(posed);
    mNpc.getBoundingBox(kept);
    // The character keeps its own copy of the box, and after setup() it has to agree with the box
    // of the posed model.
    EXPECT_EQ(kept.maximum.y, posed.maximum.y);
    EXPECT_EQ(mNpc.getModelPart(1), 1) << "the head part's dominant bone";
    // A part number the model does not have gives -1 and not some other bone.
    EXPECT_EQ(mNpc.getModelPart(7), -1);
}

TEST_F(Character, SetupWithoutTheHeadBoneLeavesItUnset) {
    // The only difference from the test before is the bone's name, so the -1 comes from the search
    // finding no match.
    chartest::writeModel("neck");
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.setup();
    EXPECT_EQ(mNpc.lookAtHeadBone, -1);
}

TEST_F(Character, SetupClaimsCarriedItemsAndStopsOnAnotherCarrier) {
    CTestItem lamp;
    copyString(lamp.name, sizeof lamp.name, "lamp");
    mNpc.carryHands[0].item = &lamp;
    mNpc.setup();
    EXPECT_EQ(lamp.carrier, &mNpc);
    mNpc.setup(); // carried by this character already: fine
    CTestNPC other;
    copyString(other.name, sizeof other.name, "npc2");
    // The lamp now names another carrier while this character's hand still holds it. Setup stops
    // on that conflict instead of taking the item over.
    lamp.carrier = &other;
    EXPECT_THAT(testhome::fatalTextOf([&] { mNpc.setup(); }),
                HasSubstr("npc1 is carrying lamp, but lamp thinks it is being carried by npc2"));
}

// --- Death and damage -----------------------------------------------------------------------------

TEST_F(Character, DeathStateFromTheStateName) {
    useStates({"stand", "dead", "DIEFORWARD", "Dying", "undead"});
    const struct {
        int32_t motion;
        // "Dying" does not begin with "die", and "undead" has "dead" only at its end, so both
        // count as alive. Upper or lower case makes no difference.
        int expected;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {4, 0}};
    for (const auto& c : cases) {
        setMotion(c.motion);
        EXPECT_EQ(mNpc.getDeathState(), c.expected) << mList.stateNames[c.motion];
    }
    setMotion(0);
    // The motion is back at "stand", so the 2 comes from wasCreated alone, which overrides the
    // state name.
    mNpc.wasCreated = 2; // the body is gone
    EXPECT_EQ(mNpc.getDeathState(), 2);
}

TEST_F(Character, KillAndInflictActOnlyOnTheLiving) {
    useStates({"stand", "DIEBACK", "DEAD"});
    CTestItem lamp, key;
    mNpc.carryHands[0].item = &lamp;
    mNpc.carryHands[1].item = &key;
    // Motion 1 is dying and motion 2 is dead. In either one a kill or damage leaves no record, and
    // the hands keep their items.
    for (int32_t dying : {1, 2}) {
        setMotion(dying);
        mNpc.kill(4, nullptr, -1.0f);
        mNpc.inflictDamage(101, 5.0f);
    }
    EXPECT_TRUE(mNpc.records.empty());
    EXPECT_EQ(mNpc.carryHands[0].item, &lamp);

    setMotion(0);
    const CVector direction(0, 0, -3);
    // Killing works through the normal damage path with an amount of 9999 and the given kind,
    // direction and force, and it empties both hands.
    mNpc.kill(101, &direction, 50.0f);
    ASSERT_EQ(mNpc.records.size(), 1u);
    EXPECT_EQ(mNpc.records[0].amount, 9999.0f);
    EXPECT_EQ(mNpc.records[0].damageKind, 101);
    EXPECT_EQ(mNpc.records[0].direction.z, -3.0f);
    EXPECT_EQ(mNpc.records[0].force, 50.0f);
    EXPECT_EQ(mNpc.carryHands[0].item, nullptr);
    EXPECT_EQ(mNpc.carryHands[1].item, nullptr);

    // The recorded kill did not change the motion, so the character still counts as alive and a
    // second kill is recorded as well.
    mNpc.kill(100, nullptr, -1.0f);
    ASSERT_EQ(mNpc.records.size(), 2u);
    EXPECT_EQ(mNpc.records[1].force, 20.0f) << "a negative force keeps the default";
    mNpc.inflictDamage(105, 12.5f);
    EXPECT_EQ(mNpc.records[2].damageKind, 105);
    EXPECT_EQ(mNpc.records[2].amount, 12.5f);
}

TEST_F(Character, MissedDamageFormsClearTheAmountAndZeroHitPointsDrop) {
    SDamageInfo damage;
    damage.amount = 10.0f;
    // The cylinder lies 40 units off with a radius of 5, so it misses. The miss writes 0 into the
    // caller's record, which is why the amount is set again before the segment is tried.
    EXPECT_EQ(mNpc.damageInCylinder(CVector(40, 1, 0), 5.0f, damage), 0);
    EXPECT_EQ(damage.amount, 0.0f);
    damage.amount = 10.0f;
    EXPECT_EQ(mNpc.damageAlongSegment(CVector(40, 1, -5), CVector(40, 1, 5), damage, nullptr), 0);
    EXPECT_EQ(damage.amount, 0.0f);
    EXPECT_TRUE(mNpc.records.empty());
    CTestItem lamp;
    mNpc.carryHands[1].item = &lamp;
    mNpc.hitPoints = 0.0f;
    // The amount is still 0 from the miss above, so even a character without hit points keeps its
    // item.
    mNpc.takeDamage(damage);
    EXPECT_EQ(mNpc.carryHands[1].item, &lamp) << "amount 0 does nothing at all";
    damage.amount = 10.0f;
    mNpc.hitPoints = 5.0f;
    // 5 hit points against a damage of 10 still keep the lamp: the drop depends on the hit points
    // as they stand and does not subtract the amount first.
    mNpc.takeDamage(damage);
    EXPECT_EQ(mNpc.carryHands[1].item, &lamp);
    mNpc.hitPoints = 0.0f;
    mNpc.takeDamage(damage);
    EXPECT_EQ(mNpc.carryHands[1].item, nullptr);
    CVector point;
    // The plain character refuses to be grabbed and offers no attack point, so these calls return
    // 0.
    EXPECT_EQ(mNpc.canBeGrabbedBy(&lamp), 0);
    EXPECT_EQ(mNpc.canBeGrabbedNow(&lamp, 1), 0);
    EXPECT_EQ(mNpc.setGrabbed(&lamp, 1), 0);
    EXPECT_EQ(mNpc.getAttackPoint(point), 0);
    mNpc.grabbedBy = &lamp;
    EXPECT_EQ(mNpc.getGrabbedBy(), &lamp);
    mNpc.releaseFromGrabber();
    EXPECT_EQ(mNpc.getGrabbedBy(), nullptr);
}

TEST_F(Character, ChecksumFollowsHitPointsModelAndFrame) {
    const auto sum = [&] {
        // Each sum starts from 0, so two results differ only if the character itself has changed.
        uint32_t crc = 0;
        mNpc.addToChecksum(crc);
        return crc;
    };
    const uint32_t plain = sum();
    mNpc.hitPoints = 99.0f;
    EXPECT_NE(sum(), plain);
    useStates({"stand", "walk"});
    const uint32_t atZero = sum();
    mNpc.modelInstance.curFrameNumber = 0.5f;
    EXPECT_NE(sum(), atZero);
    // Going back to frame 0 must give the earlier sum again, which shows that the difference came
    // from the frame and nothing else.
    mNpc.modelInstance.curFrameNumber = 0.0f;
    EXPECT_EQ(sum(), atZero);
    // The frame is 0 again in the new motion, so the motion itself has to count.
    setMotion(1);
    EXPECT_NE(sum(), atZero);
}

TEST_F(Character, CollisionShapeByQueryKind) {
    SCollisionInfo shape;
    shape.rayType = 0;
    // Kind 0 asks for a cylinder. With a scale of 1 the bottom and the radius are both 2.
    EXPECT_EQ(mNpc.getCollisionType(shape), 2);
    EXPECT_EQ(shape.cylinderBottom, 2.0f);
    EXPECT_EQ(shape.cylinderTop, 8.0f) << "the kept box's top";
    EXPECT_EQ(shape.cylinderRadius, 2.0f);
    mNpc.sizeScale = 0.5f;
    mNpc.bodyHeight = 6.0f;
    // The scale of 0.5 applies to all three values: the bottom goes from 2 to 1, the radius from 2
    // to 1, and the body height of 6 gives a top of 3.
    mNpc.getCollisionType(shape);
    EXPECT_EQ(shape.cylinderBottom, 1.0f);
    EXPECT_EQ(shape.cylinderTop, 3.0f);
    EXPECT_EQ(shape.cylinderRadius, 1.0f);
    // -999 means no body height is set, so the top comes from the kept box again.
    mNpc.bodyHeight = -999.0f;
    mNpc.boundingBox.maximum.y = 0.5f; // a model lower than the bottom
    mNpc.getCollisionType(shape);
    // The box's top of 0.5 lies below the cylinder's bottom of 1, and the top has to come out
    // above that bottom all the same.
    EXPECT_EQ(shape.cylinderTop, 1.25f);
    shape.rayType = 1;
    EXPECT_EQ(mNpc.getCollisionType(shape), 1);
    shape.rayType = 2;
    EXPECT_EQ(mNpc.getCollisionType(shape), 0);
    shape.rayType = 0;
    mNpc.wasCreated = 2;
    // Kind 0 gave a cylinder before, so the 0 here is due to wasCreated: a body that is gone has
    // no collision shape.
    EXPECT_EQ(mNpc.getCollisionType(shape), 0);
}

TEST_F(Character, MovingUnlessStanding) {
    // Without a state name to look at, the character is taken to be moving.
    EXPECT_EQ(mNpc.isMoving(), 1) << "no model";
    useStates({"walk", "STAND", "dead"});
    EXPECT_EQ(mNpc.isMoving(), 1);
    setMotion(1);
    // The state name is compared without regard to case, and standing is what stops the movement.
    EXPECT_EQ(mNpc.isMoving(), 0);
    setMotion(2);
    EXPECT_EQ(mNpc.isMoving(), 0) << "dead";
}

} // namespace
