// flame_test.cpp - the flame actor and the fuel can: the on and off conditions by flame kind, the
// one crackling torch of a neighbourhood, the hero set on fire, sizing with the slew keys, the
// help line, the stored properties, and a can that counts down once and explodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "tests/actors/widget.h"
#include "tests/support/fatalchild.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/fireimage.h"
#include "weapons/flame.h"
#include "weapons/flamecan.h"

namespace {

using effecttest::countPlayed;

// Builds each test's world on the fire image fixture: the textures go to disk before the fire
// models are bound, the event list starts empty, and the sound hook records plays in gPlayed
// instead of sounding them. A test then drives a flame or a can by direct calls and reads the
// results from gFire, gPlayed and the actor's own fields.
class Flame : public fireimage::CFireImageTest {
protected:
    void SetUp() override {
        CFireImageTest::SetUp();
        fireimage::writeTexture("bhole", 2, 120, 120, 120); // the models' texture
        fireimage::writeFlameTextures();
        effecttest::bindFireModels();
        gEventList.init();
        effecttest::gPlayed.clear();
        setSoundPlayAtTestHook(effecttest::recordPlay);
        // A test may change this global, as the sizing test does with 0.25, so it is set anew for
        // each one.
        gFrameSeconds = effecttest::DT;
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        effecttest::clearHeroes();
        // Tests hand placeActors pointers to flames that are locals of the test body and are gone
        // by now. Emptying the set's actors and rebuilding its lists keeps such pointers from
        // reaching the next test.
        gSet.actors.clear();
        gSet.buildActorLists();
        gEventList.init();
        gSit->deleteAllActors();
        gSit->init();
        CFireImageTest::TearDown();
    }
};

TEST_F(Flame, ConditionsLightAndPutOutEachKindWithItsSparksAndSmoke) {
    // Both events stay set for the whole table, so a row switches a condition on merely by naming
    // the event in its flame.
    gEventList.setPersistentEvent("lit", 1);
    gEventList.setPersistentEvent("doused", 1);
    // One row is a start state plus the conditions that hold. Sparks belong to lighting and puffs
    // to putting out, so a torch that only goes out expects 0 sparks and 1 puff, while a blue
    // flame that only lights expects 10 sparks and no puff.
    struct SCase {
        int32_t kind;
        int32_t burning; // at the start
        bool on, off;
        int sparks, puffs; // per step
        int32_t after;
    } const cases[] = {
        {FLAME_TORCH, 0, true, true, 10, 1, 0}, // both hold: lit and out again every step
        {FLAME_BLUE, 0, true, false, 10, 0, 1}, {FLAME_CANDLE, 0, true, false, 0, 0, 1},
        {FLAME_NONE, 0, true, false, 0, 0, 1},  {FLAME_TORCH, 1, false, true, 0, 1, 0},
        {FLAME_NONE, 1, false, true, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        // The trace number packs kind and start state into one value: the blue flame, kind 2,
        // starting unlit shows as 20. The last digit tells the two torch rows apart.
        SCOPED_TRACE(c.kind * 10 + c.burning);
        // The counters checked below are read as totals from zero, so each row needs an emptied
        // fire system.
        gFire.reset();
        CFlame flame;
        flame.location = {1, 0, 5, 0};
        flame.flameSize = CVector(1, 3, 1);
        flame.whichFlame = c.kind;
        flame.flameState = c.burning;
        copyString(flame.onEvent, sizeof flame.onEvent, c.on ? "lit" : "");
        copyString(flame.offEvent, sizeof flame.offEvent, c.off ? "doused" : "");
        // Three steps rather than one show whether an effect repeats. A flame that stays lit must
        // not throw its sparks again on the second and third step.
        for (int step = 0; step < 3; ++step) flame.step(effecttest::DT);
        EXPECT_EQ(flame.flameState, c.after);
        // Only a flame lit and put out again every step throws its sparks and puff each step.
        const int steps = c.on && c.off ? 3 : 1;
        // The next free slot serves as the count since the reset. The torch with both conditions
        // expects 10 * 3 = 30 sparks and 3 puffs; the blue flame still expects 10 sparks after
        // three steps.
        EXPECT_EQ(gFire.sparkNext, c.sparks * steps);
        EXPECT_EQ(gFire.smokeNext, c.puffs * steps);
        if (c.sparks) {
            EXPECT_EQ(gFire.sparks[0].colour, 1);
        }
        if (c.puffs) {
            EXPECT_EQ(gFire.smoke[0].size, 1.5f);
        }
    }
}

TEST_F(Flame, OfTorchesWithinFiveOnlyOneCracklesAndSmallOrGlobelessOnesNever) {
    // The first three torches stand at most 2 units apart, so they compete for one loop. The
    // fourth is about 24 units away from them and has its own. The sixth lies 11 units from the
    // fourth, so its silence comes from the globe scalar of 0 and not from a louder neighbour.
    struct SPlace {
        CVector at;
        CVector size;
        float globe;
        bool crackles;
    } const places[] = {
        {{-2, 0, 6}, {1, 2, 1}, 1.0f, true},           {{-1, 0, 7}, {1, 2, 1}, 1.0f, false},
        {{0, 0, 6}, {1, 2, 1}, 1.0f, false},           {{3, 0, 30}, {1, 2, 1}, 1.0f, true},
        {{8, 0, 30}, {0.5f, 0.5f, 0.5f}, 1.0f, false}, {{-8, 0, 30}, {1, 2, 1}, 0.0f, false},
    };
    // The vector gets its full size here and must not grow afterwards, because the actor list
    // below keeps pointers to its elements.
    std::vector<CFlame> flames(std::size(places));
    std::vector<CMorvexActor*> actors;
    for (size_t i = 0; i < flames.size(); ++i) {
        CFlame& f = flames[i];
        f.location = {places[i].at.x, places[i].at.y, places[i].at.z, 0};
        f.flameSize = places[i].size;
        f.globeScalar = places[i].globe;
        actors.push_back(&f);
    }
    effecttest::placeActors(actors);
    placeCamera();
    // The background pass is where a flame becomes the owner of the loop. It runs for the whole
    // group before the first step, since the step acts on the ownership decided here.
    for (CFlame& f : flames) f.renderBackground(1);
    for (size_t i = 0; i < flames.size(); ++i) {
        EXPECT_EQ(flames[i].visible, 1) << i;
        EXPECT_EQ(flames[i].soundOwner != 0, places[i].crackles) << i;
        flames[i].step(effecttest::DT);
    }
    int loops = 0;
    for (const effecttest::SPlayed& p : effecttest::gPlayed) {
        // rfind with position 0 is a prefix test: the recorded name must begin with the torch
        // loop, whatever follows the star.
        EXPECT_EQ(p.name.rfind("torch.wav * ", 0), 0u) << p.name;
        ++loops;
    }
    // One play for the cluster of three and one for the lone torch at x 3.
    EXPECT_EQ(loops, 2);
    // Without a rebuilt background nobody owns the loop, and the loop is let go.
    flames[0].torchSound = 77;
    flames[0].renderBackground(0);
    flames[0].step(effecttest::DT);
    EXPECT_EQ(flames[0].soundOwner, 0);
    EXPECT_EQ(flames[0].torchSound, 0u);
}

TEST_F(Flame, ABurnHeroFlameSetsTheLocalHeroOnFireWithinItsReach) {
    chartest::writeModel("Bip01 head");
    effecttest::CTestHero hero;
    freeTextureCache(); // the model's textures are not drawn here
    effecttest::bindCharacter(hero, "hero", CVector(0, 0, 0));
    allocTextureCache();
    effecttest::makeLocalHero(&hero);
    CFlame flame;
    flame.burnHero = 1;
    flame.flameSize = CVector(1, 2, 1);
    SCollisionInfo shape;
    // The distances below are built from the cylinder radius in this answer, so the test stops
    // here if the hero reports another kind of shape.
    ASSERT_EQ(hero.getCollisionType(shape), 2);
    // The reach is measured from the hero's cylinder and not from its centre. Three units beyond
    // the radius must leave the hero alone, while half the radius, used next, puts the flame
    // inside the cylinder.
    flame.location = {0, 0, shape.cylinderRadius + 3.0f, 0};
    flame.step(effecttest::DT);
    EXPECT_EQ(hero.fireCount, 0) << "out of reach";
    flame.location = {0, 0.2f, shape.cylinderRadius * 0.5f, 0};
    flame.step(effecttest::DT);
    EXPECT_GT(hero.fireCount, 0);
    freeAllSkeletons();
}

TEST_F(Flame, CtrlAndTheSlewKeysSizeItAndTheHelpSaysSo) {
    CFlame flame;
    // Sizing goes by frame time: a quarter second changes a size by one unit, so the rate is 4
    // units a second. The flame starts at 1 x 2 x 1 and one call makes it 2 x 3 x 2.
    gFrameSeconds = 0.25f;
    // 0x1D is Ctrl. It stays down until the end of the shrinking loop, because the slew keys size
    // the flame only together with it.
    gKeyboard->pressKey(0x1D);
    gKeyboard->pressKey(0x4D); // Right: one unit wider
    gKeyboard->pressKey(0x10); // Q: one unit higher
    flame.slew();
    EXPECT_FLOAT_EQ(flame.flameSize.x, 2.0f);
    EXPECT_FLOAT_EQ(flame.flameSize.y, 3.0f);
    EXPECT_FLOAT_EQ(flame.flameSize.z, 2.0f) << "the depth follows the width";
    EXPECT_FLOAT_EQ(flame.light.radiusF, 6.0f);
    gKeyboard->releaseKey(0x4D);
    gKeyboard->releaseKey(0x10);
    gKeyboard->pressKey(0x4B); // Left, long: down to 0.1
    // Twenty calls of one unit would take the width from 2 to -18, so the result of 0.1 shows the
    // lower limit at work.
    for (int i = 0; i < 20; ++i) flame.slew();
    gKeyboard->releaseKey(0x4B);
    gKeyboard->releaseKey(0x1D);
    EXPECT_FLOAT_EQ(flame.flameSize.x, 0.1f);
    CMorvexActor plain;
    // Both calls start at 40, so the difference is what the flame adds below the base actor's
    // help: 22.
    EXPECT_EQ(flame.showEditorHelp(40), plain.showEditorHelp(40) + 22);
}

// The labels a property sheet adds after the actor base's.
std::vector<std::string> ownLabels(CMorvexActor& actor) {
    CMorvexActor plain;
    CActorPropertyList base, list;
    plain.buildPropertyList(&base);
    actor.buildPropertyList(&list);
    std::vector<std::string> names;
    for (int i = base.count; i < list.count; ++i) names.push_back(list.entries[i].name);
    return names;
}

TEST_F(Flame, TheSheetsListTheFlamesAndTheCansSettingsInOrder) {
    CFlame flame;
    EXPECT_EQ(ownLabels(flame),
              (std::vector<std::string>{"Flame type", "Globe scalar", "On event", "Off event",
                                        "Flame state", "Intensity", "Randomness",
                                        "Catch hero on fire", "Catch enemies on fire"}));
    CFlameCan can;
    EXPECT_EQ(ownLabels(can), (std::vector<std::string>{"Model file (.kfm)", "Time to explode",
                                                        "On fire", "Event to catch on fire"}));
}

TEST_F(Flame, ItStoresItsOffEventUnderASecondOnEventKeyAndRefusesAnUnknownKind) {
    CFlame flame;
    copyString(flame.name, sizeof flame.name, "torch1");
    copyString(flame.onEvent, sizeof flame.onEvent, "dawn");
    copyString(flame.offEvent, sizeof flame.offEvent, "dusk");
    flame.whichFlame = FLAME_BLUE;
    flame.burnEnemy = 1;
    const std::string text = widgettest::saveText(flame);
    const size_t first = text.find("\"dawn\"");
    ASSERT_NE(first, std::string::npos);
    // The search starts at the on event's text, so it finds the second line with that label. As
    // both lines carry the same label, their order in the block is what tells them apart on
    // loading.
    EXPECT_NE(text.find("\"dusk\"    // onEvent", first), std::string::npos) << text;
    CFlame back;
    widgettest::loadText(back, text);
    EXPECT_STREQ(back.offEvent, "dusk");
    EXPECT_EQ(back.whichFlame, FLAME_BLUE);
    EXPECT_EQ(back.burnEnemy, 1);
    std::string bad = text;
    // The blue kind is stored as the digit 2. Replacing that one character with 5 leaves the rest
    // of the block valid, so the kind alone can be the reason for the refusal.
    const size_t kind = bad.find("2    // whichFlame");
    ASSERT_NE(kind, std::string::npos) << text;
    bad.replace(kind, 1, "5");
    // The load is meant to end in a fatal error, so it runs inside fatalTextOf, which gives back
    // the error's text for the check on the field name.
    const std::string stop = testhome::fatalTextOf([&] {
        CFlame other;
        widgettest::loadText(other, bad);
    });
    EXPECT_NE(stop.find("whichFlame"), std::string::npos) << stop;
}

TEST_F(Flame, ACanHitTwiceCountsDownOnceAndThenExplodesAndIsDeleted) {
    CFlameCan* can = static_cast<CFlameCan*>(createCFlameCan());
    ASSERT_NE(can, nullptr);
    copyString(can->name, sizeof can->name, "can1");
    can->location = {2, 0, 3, 0};
    // The mission takes the can over and deletes it in the end, so the test never frees it. The
    // location must be set before setup, which places the flame on top of the can.
    gSit->addActor(can);
    can->setup();
    EXPECT_EQ(can->flame.flameState, 0);
    EXPECT_EQ(can->flame.globeScalar, 0.0f);
    EXPECT_GT(can->flame.location.y, 0.0f) << "on top of the can";
    can->ignite();
    // The two loops run 300 + 298 = 598 steps without an explosion, and it must come within the
    // next three. Had the second ignite restarted the countdown, it would have come only around
    // step 900.
    for (int i = 0; i < 5 * 60; ++i) can->process();
    can->ignite(); // only sparks again
    EXPECT_EQ(can->flame.flameState, 1);
    for (int i = 0; i < 5 * 60 - 2; ++i) can->process();
    EXPECT_EQ(gSit->deleteCount, 0);
    EXPECT_EQ(gFire.explosions[0].life, 0.0f);
    // Up to three steps are allowed for rounding in the summed frame times. The loop stops on the
    // step of the explosion, so its life is still the full 1.0 when checked.
    for (int i = 0; i < 3 && gSit->deleteCount == 0; ++i) can->process();
    ASSERT_EQ(gSit->deleteCount, 1);
    EXPECT_EQ(gFire.explosions[0].life, 1.0f);
    EXPECT_EQ(gFire.explosions[0].size, 16.0f);
    EXPECT_EQ(gFire.explosions[0].damage, 1500.0f);
    EXPECT_EQ(gFire.explosions[0].position.y, can->flame.location.y);
    // Until this call the can is only queued for deletion, which is why its flame could still be
    // read above. Afterwards the pointer is compared but must not be followed.
    gSit->process();
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next) EXPECT_NE(a, can);
}

} // namespace
