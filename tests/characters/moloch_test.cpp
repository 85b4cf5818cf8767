// moloch_test.cpp - the shape-shifter on his two rigs: the change of form back and forth under
// both conditions with its alternating sounds, the draw control during a change, a change saved
// half-way, following (walking beyond 6, nothing pressed at exactly 6), his unchanged hit points
// and his stored properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "characters/haystack.h"
#include "characters/moloch.h"
#include "game/game.h"
#include "game/herotable.h"
#include "tests/actors/widget.h"
#include "tests/characters/heroesrig.h"
#include "tests/skeletal/charactertest.h"

// Puts the shape-shifter in an otherwise empty mission and drives him with simulation steps,
// companion decisions and hits. The fixture writes the rigs first, since his setup needs both
// bodies, and he begins in human form. A change is watched through the form flag, the two model
// names trading places, the morph timer and the recorded sounds. The shared start and finish
// helpers reset the global mission, events and hero table around each test, so nothing carries
// over between them.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

const char* const TO_MONSTER = "moloch-morph-tomorvex.wav";
const char* const TO_HUMAN = "moloch-morph-tohuman.wav";

class Moloch : public testing::Test {
protected:
    // The rigs must be on disk before make() runs setup(). The haystack rig is for the hero of the
    // following test.
    void SetUp() override {
        heroesrig::start();
        heroesrig::writeMoloch();
        heroesrig::writeRig("haystack", {"STAND", "walk", "run", "back"});
        moloch = make();
    }
    void TearDown() override { heroesrig::finish(); }
    static CMoloch* make() {
        // He is the first one placed, so he also takes slot 0 of the hero table, which keeps him
        // active.
        CMoloch* m = heroesrig::place(new (__FILE__, __LINE__) CMoloch(), "moloch");
        m->controlType = 0;
        return m;
    }
    // The moloch sounds played, in order.
    static std::vector<std::string> morphSounds() {
        // Filters by the two names, so that other recorded sounds cannot upset the checks on
        // order.
        std::vector<std::string> out;
        for (const std::string& s : heroesrig::sPlayed)
            if (s == TO_MONSTER || s == TO_HUMAN) out.push_back(s);
        return out;
    }
    CMoloch* moloch = nullptr;
};

TEST_F(Moloch, SetUpWearsTheHumanBodyAndBindsTheOther) {
    EXPECT_STREQ(moloch->modelInstance.getModelName(), MOLOCH_HUMAN_MODEL);
    EXPECT_STREQ(moloch->otherForm.getModelName(), MOLOCH_MONSTER_MODEL);
    EXPECT_NE(moloch->otherForm.modelPtr, nullptr);
    EXPECT_EQ(moloch->morph.fitBoxes, 0);
    // Both bodies need point data before a change can blend them; three points are the least that
    // form a triangle.
    EXPECT_GE(moloch->morph.models[0].pointCount, 3);
    EXPECT_GE(moloch->morph.models[1].pointCount, 3);
    EXPECT_STREQ(moloch->humanToMorvexCond, "molochToMorvex");
    EXPECT_STREQ(moloch->morvexToHumanCond, "molochToHuman");
}

TEST_F(Moloch, WithBothConditionsHeldHeChangesEveryTwoSecondsBackAndForth) {
    gEventList.setPersistentEvent("molochToMorvex", 1);
    gEventList.setPersistentEvent("molochToHuman", 1);
    const float dt = 0.05f;
    std::vector<int> changes;
    int32_t form = moloch->inHumanForm;
    // 200 steps of 0.05 s make 10 s. A change takes at most 2.1 s, so four of them need 8.4 s and
    // fit.
    for (int step = 1; step <= 200; ++step) {
        moloch->runStep(dt);
        if (moloch->inHumanForm != form) {
            changes.push_back(step);
            form = moloch->inHumanForm;
            EXPECT_STREQ(moloch->modelInstance.getModelName(),
                         form ? MOLOCH_HUMAN_MODEL : MOLOCH_MONSTER_MODEL);
            EXPECT_STREQ(moloch->otherForm.getModelName(),
                         form ? MOLOCH_MONSTER_MODEL : MOLOCH_HUMAN_MODEL);
        }
    }
    ASSERT_GE(changes.size(), 4u);
    for (size_t i = 1; i < changes.size(); ++i) {
        const float seconds = float(changes[i] - changes[i - 1]) * dt;
        // Swaps happen only on whole steps, so the gap is 40 steps at the least and 42 at the
        // most.
        EXPECT_GE(seconds, MOLOCH_MORPH_SECONDS) << i;
        EXPECT_LE(seconds, MOLOCH_MORPH_SECONDS + 2.0f * dt) << i;
    }
    const std::vector<std::string> sounds = morphSounds();
    // A change still running when the loop ends has played its sound but not swapped the models,
    // so sounds may outnumber changes.
    ASSERT_GE(sounds.size(), changes.size());
    // He starts human, so entries 0, 2, 4 lead to the monster and the odd ones lead back.
    for (size_t i = 0; i < sounds.size(); ++i) EXPECT_EQ(sounds[i], i % 2 ? TO_HUMAN : TO_MONSTER);
}

TEST_F(Moloch, TheDrawControlBeginsAChangeAndDuringOneIsConsumedForNothing) {
    moloch->controls.draw = 1;
    moloch->runStep(0.1f);
    EXPECT_EQ(moloch->controls.draw, 0);
    EXPECT_EQ(moloch->morphing, 1);
    // The step that takes the press also counts its own 0.1 s.
    EXPECT_NEAR(moloch->morphTimer, 0.1f, 1e-5f);
    for (int i = 0; i < 4; ++i) moloch->runStep(0.1f);
    moloch->controls.draw = 1;
    moloch->runStep(0.1f);
    EXPECT_EQ(moloch->controls.draw, 0);
    EXPECT_EQ(moloch->morphing, 1);
    // 0.1 s, four steps and this one add up to 0.6 s, so the second press neither restarts nor
    // cancels the change.
    EXPECT_NEAR(moloch->morphTimer, 0.6f, 1e-5f);
    EXPECT_EQ(morphSounds(), std::vector<std::string>{TO_MONSTER});
    EXPECT_EQ(moloch->weaponDrawn, 0);
    EXPECT_EQ(moloch->getDrawnWeapon(), 0);
}

TEST_F(Moloch, AChangeSavedHalfWayResumesAndCompletesAfterTheRest) {
    moloch->morphing = 1;
    moloch->morphTimer = 1.2f;
    const std::string saved = chartest::blockOf(*moloch);
    EXPECT_NE(saved.find("// morphTimer"), std::string::npos);
    CMoloch* loaded = heroesrig::place(new (__FILE__, __LINE__) CMoloch(), "loaded");
    widgettest::loadText(*loaded, saved);
    // place() has already run setup() on the default fields; it runs again here to work from the
    // loaded ones.
    loaded->setup();
    loaded->controlType = 0;
    EXPECT_EQ(loaded->morphing, 1);
    EXPECT_FLOAT_EQ(loaded->morphTimer, 1.2f);
    // 0.8 s more in two steps of 0.4 s reach 2.0: still changing; the next step completes it.
    for (int i = 0; i < 2; ++i) {
        loaded->runStep(0.4f);
        EXPECT_EQ(loaded->inHumanForm, 1) << i;
        EXPECT_EQ(loaded->morphing, 1) << i;
    }
    loaded->runStep(0.4f);
    EXPECT_EQ(loaded->inHumanForm, 0);
    EXPECT_EQ(loaded->morphing, 0);
    EXPECT_STREQ(loaded->modelInstance.getModelName(), MOLOCH_MONSTER_MODEL);
    // The stored form round-trips.
    CMoloch again;
    // This copy is never set up, so the comparison covers the stored fields alone.
    widgettest::loadText(again, chartest::blockOf(*loaded));
    EXPECT_EQ(chartest::blockOf(again), chartest::blockOf(*loaded));
}

TEST_F(Moloch, FollowingHeWalksBeyondSixAndAtSixPressesNothing) {
    CHaystack* hero = heroesrig::place(new (__FILE__, __LINE__) CHaystack(), "hero");
    hero->controlType = 0;
    hero->weaponDrawn = 1; // an armed hero: no stepping aside
    // Slot 0 of the hero table belongs to the shape-shifter himself, so the one to follow is named
    // here.
    gLocalHero = hero;
    moloch->controlType = 2;
    moloch->setTask(HERO_TASK_FOLLOW);
    struct SCase {
        float distance;
        int forward;
    };
    for (const SCase& c : {SCase{6.0f, 0}, SCase{6.5f, 1}, SCase{15.0f, 1}}) {
        SCOPED_TRACE(c.distance);
        hero->setPosition(CVector(0, 0, c.distance), CVector(0, 0, 0));
        heroesrig::fillSetLists();
        // Both controls start pressed, so a zero afterwards shows that the decision cleared them.
        moloch->controls.forward = moloch->controls.run = 1;
        moloch->companionAI(0.1f);
        EXPECT_EQ(moloch->controls.forward, c.forward);
        EXPECT_EQ(moloch->controls.run, 0);
        EXPECT_EQ(moloch->controls.fire, 0);
    }
    // With another task he stands.
    moloch->setTask(HERO_TASK_KILL);
    // The last case left forward at 1, so this call has to release it.
    moloch->companionAI(0.1f);
    EXPECT_EQ(moloch->controls.forward, 0);
}

TEST_F(Moloch, DamageOfAnyAmountLeavesHisPoints) {
    const float points = moloch->hitPoints;
    for (float amount : {1.0f, 100.0f, 1e6f}) {
        SDamageInfo hit;
        hit.amount = amount;
        moloch->takeDamage(hit);
        EXPECT_FLOAT_EQ(moloch->hitPoints, points);
    }
}

} // namespace
