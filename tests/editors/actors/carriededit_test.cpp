// carriededit_test.cpp - a character's "Items Carried" entry: its text, the hand list (against a
// golden image), putting an actor of the set into a hand and taking it out, and a character
// without hands.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/propertylist.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using chartest::CTestItem;
using chartest::CTestNPC;

// An actor a character may carry (pickup type 3) or not (0).
class CThing : public CTestItem {
public:
    // The stored type is what getPickupType answers for whichever character asks: the lantern is
    // built with 3 and the crate with 0, and that difference decides which of them the actor list
    // offers.
    explicit CThing(int type) : pickupType(type) {}
    int getPickupType(CMorvexActor*) override { return pickupType; }
    // Ignores the position, forgets the carrier and counts the call. The character's hand pointer
    // is not touched here, so emptying the hand is left to the code that calls this.
    void dropAt(const CVector*) override {
        carrier = nullptr;
        ++drops;
    }
    int pickupType;
    int drops = 0;
};

// The three actors are members of the fixture, while gSit and gSet are handed their addresses.
// TearDown therefore has to clear those lists before the members are destroyed.
class CarriedItems : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        freeAllSkeletons();
        chartest::npcType();
        gSit->init();
        gSet.actors.clear();
        chartest::writeStakeModel();
        chartest::writeModel("bip01 head");
        name(mNpc, "npc1");
        name(mLantern, "lantern");
        name(mCrate, "crate");
        // The hands use bones 2 and 1, so hand index and bone index differ for hand 0. The
        // position check below reads bone 1 because it looks at hand 1.
        mNpc.carryHands[0].bone = 2;
        mNpc.carryHands[1].bone = 1;
        mNpc.modelInstance.setModelName("npc.dfm");
        mNpc.setup();
        // The character is turned a quarter circle (pi/2) and stands away from the origin, while
        // the lantern starts elsewhere with heading 0. A lantern that was never moved would fail
        // the placement checks.
        mNpc.setPosition(CVector(10, 0, 0), CVector(0, 1.5707963f, 0));
        mNpc.animate(0.0f);
        mLantern.setPosition(CVector(-5, 0, 0), CVector(0, 0, 0));
        // The casts give the braced list one element type; pointers to different classes would not
        // deduce to a common one.
        for (CMorvexActor* actor :
             {static_cast<CMorvexActor*>(&mCrate), static_cast<CMorvexActor*>(&mNpc),
              static_cast<CMorvexActor*>(&mLantern)}) {
            gSit->addActor(actor);
            gSet.actors.add(actor);
        }
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the crate and lantern before the character, so
        // its hands must not still point at them.
        mNpc.carryHands[0].item = mNpc.carryHands[1].item = nullptr;
        gSet.actors.clear();
        gSit->init();
        freeAllSkeletons();
        edtest::CToolkitTest::TearDown();
    }
    static void name(CMorvexActor& actor, const char* text) {
        copyString(actor.name, sizeof actor.name, text);
    }
    // The "Items Carried" entry's text.
    std::string shownText() {
        // A new list is built on each call, so the text and the presence of the entry reflect the
        // character's present state.
        CActorPropertyList list;
        list.owner = &mNpc;
        mNpc.buildPropertyList(&list);
        for (int i = 0; i < list.count; ++i)
            if (std::strcmp(list.entries[i].name, "Items Carried") == 0) {
                char buffer[PROPERTY_VALUE_SIZE];
                list.entries[i].formatValue(&mNpc, buffer);
                return buffer;
            }
        return "(no entry)";
    }

    CTestNPC mNpc;
    CThing mLantern{3}, mCrate{0};
};

} // namespace

TEST_F(CarriedItems, TextNamesWhatTheHandsHold) {
    EXPECT_EQ(shownText(), "(none)");
    // Hand 1 is filled before hand 0, yet the expected text is "crate, lantern": names follow the
    // hand index, not the order of pickup. The crate goes in despite its type 0, so this call does
    // not apply the list's filter.
    mNpc.pickupObjectNow(1, &mLantern, 0.0f);
    EXPECT_EQ(shownText(), "lantern");
    mNpc.pickupObjectNow(0, &mCrate, 0.0f);
    EXPECT_EQ(shownText(), "crate, lantern");
}

TEST_F(CarriedItems, ActorOfTheSetGoesIntoTheHandAndOut) {
    std::vector<uint32_t> shown;
    int left = 0, top = 0, right = 0, bottom = 0;
    dialogs::CDialogDriver driver;
    const char* hands = "Select hand to carry/drop item.";
    const char* actors = "Select actor to carry.";
    driver
        .on(hands, "down|enter",
            [&] {
                // The open list is the last entry in the window array. Its rectangle has to be
                // read in this callback, while the list is still on screen.
                const SEdWindow& w = gEdToolsState.windows[gEdToolsState.windowCount - 1];
                left = w.left, top = w.top, right = w.right + 2, bottom = w.bottom + 2;
                shown = shownRect(left, top, right, bottom);
            })
        .on(actors, "down|enter") // (nothing), lantern: the crate and the character are not offered
        .on(hands, "down|enter")
        .on(actors, "enter",
            [&] {
                // Still in the hand while the list is open.
                EXPECT_EQ(mNpc.carryHands[1].item, &mLantern);
            })
        .on(hands, "esc");
    EXPECT_EQ(mNpc.editCarriedItems(), 1);
    ASSERT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The present item was preselected, so Enter kept the lantern.
    EXPECT_EQ(mNpc.carryHands[1].item, &mLantern);
    EXPECT_EQ(mNpc.carryHands[0].item, nullptr);
    EXPECT_EQ(mLantern.carrier, &mNpc);
    // The first round fills an empty hand, so the one drop belongs to the second round: choosing
    // the same lantern lets go of it and picks it up again.
    EXPECT_EQ(mLantern.drops, 1);
    // Placed at the hand bone with the character's heading, and kept there.
    CVector hand;
    mNpc.localToWorld(hand, mNpc.modelInstance.boneTransforms[1].getTranslation());
    EXPECT_NEAR(mLantern.position().x, hand.x, 1e-4f);
    EXPECT_NEAR(mLantern.position().y, hand.y, 1e-4f);
    EXPECT_NEAR(mLantern.position().z, hand.z, 1e-4f);
    EXPECT_NEAR(mLantern.orient.y, 1.5707963f, 1e-4f);
    golden::expectImage("actors/carriedhands", right - left + 1, bottom - top + 1, shown);

    // "(nothing)" empties the hand.
    dialogs::CDialogDriver again;
    // Home is needed because the list opens on the lantern's row; it moves to "(nothing)", the
    // first row.
    again.on(hands, "down|enter").on(actors, "home|enter").on(hands, "esc");
    EXPECT_EQ(mNpc.editCarriedItems(), 1);
    ASSERT_TRUE(again.finished()) << again.pending();
    EXPECT_EQ(mNpc.carryHands[1].item, nullptr);
    EXPECT_EQ(mLantern.carrier, nullptr);
}

TEST_F(CarriedItems, CharacterWithoutHandsSaysSo) {
    // With -1 as the bone of both hands the entry is left out of the sheet, and a direct edit
    // shows one error box and returns 0.
    mNpc.carryHands[0].bone = mNpc.carryHands[1].bone = -1;
    EXPECT_EQ(shownText(), "(no entry)");
    dialogs::CDialogDriver driver;
    driver.on("Error: No hands an carry items!", "enter");
    EXPECT_EQ(mNpc.editCarriedItems(), 0);
    ASSERT_TRUE(driver.finished()) << driver.pending();
}
