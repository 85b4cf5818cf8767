// emitter_test.cpp - the emitter at a fixed step: when it emits (visibility, events, the emit
// time, the periodic cycle, the period's carry-over), its sounds (One Shot and Normal, the
// Sound emitter's distance and the foul-language rule), what each type emits, the fireball's
// throw, the stored properties, and editor sizing and laser aiming.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/emitter.h"
#include "weapons/firesystem.h"

namespace {

using effecttest::countPlayed;

// Emitters are stepped by hand with chosen frame times, and their output is counted in gFire's
// records or in the list kept by the sound hook. Blue sparks serve as the counter for the timing
// tests: each emission leaves one, and since gFire is not advanced meanwhile, none of them ages
// away. The fixture resets the globals an emitter reads, namely events, heroes, listener,
// foul-language flag and aiming state, because a value left behind would change the next test.
// prepare() has to come before any change of visibility or type, as it sets both.
int blueSparks() {
    int n = 0;
    for (const CSpark& s : gFire.sparks) n += s.life > 0 && s.colour == 1;
    return n;
}

class Emitter : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -50.0f, 50.0f, 2); });
        gFire.reset();
        gFire.advance();
        gEventList.init();
        setSimRandomSeed(99);
        effecttest::gPlayed.clear();
        // From here on sounds played at a point are only written to gPlayed, so a test can count
        // them without a sound device.
        setSoundPlayAtTestHook(effecttest::recordPlay);
        mFoul = gGame->foulLanguageFlag;
        gEmitterAiming = SEmitterAiming();
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        effecttest::gPlayed.clear();
        gEventList.init();
        gFire.reset();
        gFire.advance();
        gGame->foulLanguageFlag = mFoul;
        setListenerPos(0.0, 0.0, 0.0);
        gEmitterAiming = SEmitterAiming();
        // The hero table may still point at a hero that was local to the test and is already
        // destroyed.
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHero = nullptr;
        gLocalHeroIndex = -1;
        gSit->init();
    }
    // A visible blue-spark emitter at the origin, set up.
    static void prepare(CEmitter& e) {
        // The type is overwritten here, so a test that wants another one sets it after this call.
        // Visibility is likewise forced on once setup() has run.
        e.emitterType = EMITTER_BLUE_SPARK;
        e.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        e.setup();
        e.visible = 1;
    }

    int32_t mFoul = 1;
};

} // namespace

TEST_F(Emitter, WhenItEmitsAtAFixedStep) {
    // Both events stay raised for the whole table, so a case reacts to them only if it names them
    // as its on or off event.
    gEventList.setPersistentEvent("GO", 1);
    gEventList.setPersistentEvent("STOP", 1);
    // One row holds the emitter's settings, the frame time and number of frames, then the expected
    // emissions and final state. With a limit of 2 s and frames of 0.25 s, the eighth frame still
    // emits and then switches off, while after seven (1.75 s) the emitter is still on. The
    // periodic row repeats every 1 + 3 = 4 s, or 16 frames, of which 4 emit; 64 frames are four
    // rounds and give 16.
    struct SCase {
        const char* what;
        int32_t visible, state;
        const char *on, *off;
        float maxEmit, period, wait;
        int32_t periodic;
        float dt;
        int frames;
        int emissions;
        int32_t stateAfter;
    } const cases[] = {
        {"never in view", 0, 1, "none", "none", 0, 0.25f, 0, 0, 0.25f, 40, 0, 1},
        {"on without end", 1, 1, "none", "none", 0, 0.25f, 0, 0, 0.25f, 40, 40, 1},
        {"\"none\" never switches on", 1, 0, "none", "none", 0, 0.25f, 0, 0, 0.25f, 40, 0, 0},
        {"on and off in one frame", 1, 0, "GO", "STOP", 0, 0.25f, 0, 0, 0.25f, 1, 0, 0},
        {"the off event", 1, 1, "none", "STOP", 0, 0.25f, 0, 0, 0.25f, 10, 0, 0},
        {"max emit time 2: 8 frames", 1, 1, "none", "none", 2, 0.25f, 0, 0, 0.25f, 8, 8, 0},
        {"max emit time 2: 7 frames", 1, 1, "none", "none", 2, 0.25f, 0, 0, 0.25f, 7, 7, 1},
        {"periodic 1 on, 3 off", 1, 1, "none", "none", 1, 0.25f, 3, 1, 0.25f, 64, 16, 1},
        {"period 0.1, frame 0.35", 1, 1, "none", "none", 0, 0.1f, 0, 0, 0.35f, 1, 1, 1},
    };
    for (const SCase& c : cases) {
        // Sparks of the previous row would otherwise be counted again.
        gFire.reset();
        CEmitter e;
        copyString(e.eventOn, sizeof e.eventOn, c.on);
        copyString(e.eventOff, sizeof e.eventOff, c.off);
        e.emitterState = c.state;
        e.maxEmitTime = c.maxEmit;
        e.emitPeriod = c.period;
        e.maxWaitTime = c.wait;
        e.periodicFlag = c.periodic;
        prepare(e);
        // This has to follow prepare(), which makes every emitter visible.
        e.visible = c.visible;
        for (int f = 0; f < c.frames; ++f) e.step(c.dt);
        EXPECT_EQ(blueSparks(), c.emissions) << c.what;
        EXPECT_EQ(e.emitterState, c.stateAfter) << c.what;
    }
    // The carry-over of the last case.
    CEmitter e;
    e.emitPeriod = 0.1f;
    prepare(e);
    e.step(0.35f);
    // An emission takes one period off the timer instead of zeroing it: 0.35 - 0.1 leaves 0.25. It
    // also emits only once in a long frame, as the table's last row shows.
    EXPECT_NEAR(e.periodTimer, 0.25f, 1e-6f);
}

TEST_F(Emitter, OneShotPlaysOncePerSwitchingOnAndNormalRestarts) {
    CEmitter oneShot;
    copyString(oneShot.wavName, sizeof oneShot.wavName, "hum.wav");
    copyString(oneShot.eventOn, sizeof oneShot.eventOn, "GO");
    copyString(oneShot.eventOff, sizeof oneShot.eventOff, "STOP");
    oneShot.emitPeriod = 0.25f;
    prepare(oneShot);
    // The emitter starts switched on, so it never goes from off to on here, and One Shot waits for
    // that change.
    for (int f = 0; f < 8; ++f) oneShot.step(0.25f);
    EXPECT_EQ(countPlayed("hum.wav"), 0) << "on since set-up";
    // Each round switches off and on again. STOP is lowered before GO is raised, since with both
    // up in one frame the emitter would end up off. The eight further steps show that the sound is
    // not repeated while the emitter stays on.
    for (int round = 0; round < 2; ++round) {
        gEventList.setPersistentEvent("STOP", 1);
        oneShot.step(0.25f);
        gEventList.setPersistentEvent("STOP", 0);
        gEventList.setPersistentEvent("GO", 1);
        oneShot.step(0.25f);
        gEventList.setPersistentEvent("GO", 0);
        for (int f = 0; f < 8; ++f) oneShot.step(0.25f);
    }
    EXPECT_EQ(countPlayed("hum.wav"), 2) << "once per switching on";

    // The hook's list still holds the two One Shot plays of the same file name.
    effecttest::gPlayed.clear();
    CEmitter normal;
    copyString(normal.wavName, sizeof normal.wavName, "hum.wav");
    normal.sfxType = EMITTER_SFX_NORMAL;
    // Period and frame time are equal, so each of the five steps is an emission. The hook starts
    // no real sound, so Normal finds its last one finished each time and plays again.
    normal.emitPeriod = 0.25f;
    prepare(normal);
    for (int f = 0; f < 5; ++f) normal.step(0.25f);
    EXPECT_EQ(countPlayed("hum.wav"), 5) << "the test's sounds end at once";
}

TEST_F(Emitter, ASoundEmitterIsHeardByDistanceAndTheMobOnlyWithFoulLanguage) {
    // The sound carries 40 units but not 60. Names that begin with "mob", in either case, need the
    // foul-language flag; the bell plays without it.
    struct SCase {
        const char* sound;
        float ear; // the listener's x
        int32_t foul;
        int plays;
    } const cases[] = {{"bell.wav", 40.0f, 0, 1},
                       {"bell.wav", 60.0f, 1, 0},
                       {"mob-x.wav", 0.0f, 1, 1},
                       {"mob-x.wav", 0.0f, 0, 0},
                       {"MOB-Y.wav", 0.0f, 0, 0}};
    for (const SCase& c : cases) {
        effecttest::gPlayed.clear();
        gGame->foulLanguageFlag = c.foul;
        setListenerPos(c.ear, 0.0, 0.0);
        CEmitter e;
        // One Shot would stay silent for an emitter that is on from the start, so these cases use
        // Normal.
        e.sfxType = EMITTER_SFX_NORMAL;
        copyString(e.wavName, sizeof e.wavName, c.sound);
        e.emitPeriod = 0.25f;
        prepare(e);
        // Set after prepare(), which would turn it back into a blue-spark emitter.
        e.emitterType = EMITTER_SOUND;
        e.visible = 0; // the box's view does not matter
        e.step(0.25f);
        EXPECT_EQ(int(effecttest::gPlayed.size()), c.plays) << c.sound << " at " << c.ear;
    }
}

TEST_F(Emitter, WhatEachTypeEmits) {
    // Lightning between points needs a second end, which this emitter supplies as the destination
    // of each case.
    CEmitter target;
    target.setPosition(CVector(10, 0, 0), CVector(0, 0, 0));
    struct SCase {
        int32_t type;
        const char* what;
    } const cases[] = {{EMITTER_SPARK, "spark"},
                       {EMITTER_SMOKE, "smoke"},
                       {EMITTER_POPCORN, "popcorn"},
                       {EMITTER_LIGHTNING, "bolt"},
                       {EMITTER_POINT_LIGHTNING, "bolt between"},
                       {EMITTER_FIREBALL, "nothing"},
                       {EMITTER_LASER, "nothing"},
                       {EMITTER_SOUND, "nothing"},
                       {42, "nothing"}};
    // emit() is called directly, so neither the timers nor visibility play a part. Each kind of
    // effect is then counted in its own pool, and the counts not named by the row must be 0. An
    // unknown type such as 42 emits nothing, and a fireball emitter throws through launchFireball,
    // not here.
    for (const SCase& c : cases) {
        gFire.reset();
        gSet.processActors(); // the frame's point lights emptied
        CEmitter e;
        e.emitterSize = CVector(2, 4, 2);
        e.destActor = &target;
        e.setPosition(CVector(0, 1, 0), CVector(0, 0, 0));
        e.emitterType = c.type;
        e.emit();
        int sparks = 0, smoke = 0, popcorn = 0, bolts = 0;
        for (const CSpark& s : gFire.sparks) sparks += s.life > 0;
        // Smoke marks its live records with a flag, the other pools with remaining life.
        for (const CSmokeParticle& s : gFire.smoke) smoke += s.active != 0;
        for (const CPopcorn& p : gFire.popcorn) popcorn += p.life > 0;
        for (const CLightningBolt& b : gFire.bolts) bolts += b.life > 0;
        const std::string w = c.what;
        EXPECT_EQ(sparks, w == "spark" ? 1 : 0) << w;
        EXPECT_EQ(smoke, w == "smoke" ? 4 : 0) << w;
        EXPECT_EQ(popcorn, w == "popcorn" ? 4 : 0) << w;
        EXPECT_EQ(bolts, w == "bolt" || w == "bolt between" ? 1 : 0) << w;
        if (w == "smoke")
            for (const CSmokeParticle& s : gFire.smoke)
                if (s.active) {
                    EXPECT_FLOAT_EQ(s.velocity.y, 4.0f);
                    // The emitter is 2 wide and centred on x 0, so smoke starts within 1 of the
                    // middle.
                    EXPECT_LE(std::fabs(s.position.x), 1.0f);
                }
        if (w == "spark" || w == "bolt") {
            // Spark and bolt also light their surroundings. With the intensity capped at 0x7fff,
            // brightness, which is the intensity divided by 1024, stays below 32.
            EXPECT_LE(e.light.intensity, 0x7fff);
            EXPECT_EQ(e.light.brightness, e.light.intensity / 1024);
            EXPECT_FLOAT_EQ(e.light.radiusF, w == "spark" ? 10.0f : 4.0f);
        }
    }
}

TEST_F(Emitter, AFireballIsThrownAt75DegreesUnlessTheHeroIsAboveTheLine) {
    weapontest::CTaker hero(&gTypeCStranger);
    gHeroCount = 1;
    gHeros[0] = &hero;
    CEmitter e;
    e.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    // At 75 degrees the line of throw climbs by tan 75 = 3.73 per unit. Over 30 units it is at
    // about 112, far above the first hero. Over 20 units it reaches only about 75, so a hero at
    // 200 can't be hit at any speed and nothing is thrown.
    struct SCase {
        CVector hero;
        bool thrown;
    } const cases[] = {{CVector(0, 0, 30), true}, {CVector(0, 200, 20), false}};
    for (const SCase& c : cases) {
        gFire.reset();
        hero.setPosition(c.hero, CVector(0, 0, 0));
        CEmitter::launchFireball(&e);
        int live = 0;
        for (const CFireball& f : gFire.fireballs)
            if (f.life > 0) {
                ++live;
                const CVector& v = f.velocity;
                const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
                // 1.3089969 radians are 75 degrees, measured between the climb and the speed over
                // the ground, so the check holds for any compass direction.
                EXPECT_NEAR(std::atan2(v.y, horizontal), 1.3089969f, 1e-4f);
            }
        EXPECT_EQ(live, c.thrown ? 1 : 0) << c.hero.y;
    }
}

TEST_F(Emitter, SizingNeverDropsASideBelowHalfAUnitAndTheLaserFollowsItsTarget) {
    CEmitter e;
    gFrameSeconds = 0.25f;
    // This key stays down through all the sizing; the three pressed next shrink the sides between
    // them.
    gKeyboard->pressKey(0x1D);
    for (int key : {0x4B, 0x1E, 0x50}) gKeyboard->pressKey(key);
    // Ten calls with the keys held push well past the limit, so every side rests at exactly 0.5.
    for (int i = 0; i < 10; ++i) e.slew();
    for (int key : {0x4B, 0x1E, 0x50}) gKeyboard->releaseKey(key);
    EXPECT_EQ(e.emitterSize.x, 0.5f);
    EXPECT_EQ(e.emitterSize.y, 0.5f);
    EXPECT_EQ(e.emitterSize.z, 0.5f);
    gKeyboard->pressKey(0x48); // Up: one unit deeper
    e.slew();
    gKeyboard->releaseKey(0x48);
    gKeyboard->releaseKey(0x1D);
    // Growth starts from the limit: 0.5 + 1 = 1.5.
    EXPECT_FLOAT_EQ(e.emitterSize.z, 1.5f);

    // Target mode: a spark emitter ends it; a laser aims at its target.
    gEmitterAiming.targetMode = 1;
    e.slew();
    EXPECT_EQ(gEmitterAiming.targetMode, 0);
    CEmitter laser;
    laser.emitterType = EMITTER_LASER;
    laser.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gEmitterAiming.targetMode = 1;
    // The first call in target mode makes this laser the aimed one and puts the target 5 units
    // ahead of it, at z 5.
    laser.slew();
    EXPECT_EQ(gEmitterAiming.aimed, &laser);
    EXPECT_NEAR(gEmitterAiming.targetPosition.z, 5.0f, 1e-4f);
    gEmitterAiming.targetPosition = CVector(5, 0, 5);
    // A target at (5, 0, 5) lies halfway between +x and +z, hence a turn of a quarter of pi about
    // y.
    laser.slew();
    EXPECT_NEAR(laser.orient.y, 3.14159265f / 4.0f, 1e-3f) << "turned toward the target";
    EXPECT_EQ(laser.position().x, 0.0f) << "the laser stays where it stood";
    CMorvexActor plain;
    // The help text starts with the base actor's and returns the next free height, 22 further down
    // than the base alone.
    EXPECT_EQ(laser.showEditorHelp(40), plain.showEditorHelp(40) + 22);
}

TEST_F(Emitter, TheStoredPropertiesByVersion) {
    EXPECT_EQ(gVersionCEmitter, 7);
    // Made by class name, as the stored actors are, so these checks cover the defaults that a
    // property absent from a file falls back on.
    CEmitter* made = static_cast<CEmitter*>(createActor("CEmitter"));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->rockModel.modelName, "stalrock.kfm");
    EXPECT_EQ(made->emitterState, 1);
    EXPECT_STREQ(made->eventOn, "none");
    EXPECT_EQ(made->sfxType, EMITTER_SFX_ONE_SHOT);
    EXPECT_EQ(made->emitPeriod, 0.1f);
    EXPECT_EQ(made->rockSpeed, 20.0f);
    destroyActor(made);

    CEmitter laser;
    copyString(laser.name, sizeof laser.name, "beam1");
    laser.emitterType = EMITTER_LASER;
    laser.laserG = 200;
    laser.laserType = 4;
    laser.maxEmitTime = 3.0f;
    copyString(laser.wavName, sizeof laser.wavName, "zap.wav");
    const std::string text = widgettest::saveText(laser);
    size_t at = 0;
    // Each search starts where the previous key was found, so a key that is saved too early is not
    // found and fails.
    for (const char* key :
         {"emitterType", "emitterSize", "eventOn", "eventOff", "emitterState", "laserR", "laserG",
          "laserB", "laserType", "maxEmitTime", "emitPeriod", "modelName", "rockSpeed",
          "periodicFlag", "maxWaitTime", "destActor", "wavName", "sfxType"}) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order";
        at = found;
    }
    // The values set above differ from the defaults, so they can only have come from the text.
    CEmitter back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.laserG, 200);
    EXPECT_EQ(back.laserType, 4);
    EXPECT_EQ(back.maxEmitTime, 3.0f);
    EXPECT_STREQ(back.wavName, "zap.wav");

    CEmitter spark;
    copyString(spark.name, sizeof spark.name, "spark1");
    EXPECT_EQ(widgettest::saveText(spark).find("laserR"), std::string::npos) << "a Laser only";

    // Version 2: the laser's colour, no kind yet, nothing of the later versions.
    std::string old;
    // Builds the older text out of the current one, line by line, leaving out each line that names
    // a later property. When no line end is left, the position jumps to the end of the text and
    // the loop stops.
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end - from + 1);
        bool later = false;
        for (const char* key : {"laserType", "maxEmitTime", "emitPeriod", "modelName", "rockSpeed",
                                "periodicFlag", "maxWaitTime", "destActor", "wavName", "sfxType"})
            later = later || line.find(key) != std::string::npos;
        if (!later) old += line;
        from = end == std::string::npos ? text.size() : end + 1;
    }
    CEmitter older;
    gVersionCEmitter = 2;
    widgettest::loadText(older, old);
    // The version is a global that every save and load of an emitter uses, so it goes back to 7
    // right after the load and before any check.
    gVersionCEmitter = 7;
    EXPECT_EQ(older.laserG, 200);
    // The saved laser had type 4 and an emit time of 3, but those lines are gone, so the defaults
    // 1 and 0 remain.
    EXPECT_EQ(older.laserType, 1);
    EXPECT_EQ(older.maxEmitTime, 0.0f);
}

TEST_F(Emitter, ItForgetsADeletedTargetAndTheAimedLaserForgetsIt) {
    CEmitter e;
    weapontest::CTaker other(&gTypeCNPC);
    e.destActor = &other;
    // The emitter holds a plain pointer to its target and drops it when told of the deletion;
    // kept, it would point at a destroyed actor.
    e.actorDeleted(&other);
    EXPECT_EQ(e.destActor, nullptr);
    {
        CEmitter laser;
        gEmitterAiming.aimed = &laser;
    }
    // The laser went out of scope while it was being aimed, and its destructor cleared the shared
    // pointer.
    EXPECT_EQ(gEmitterAiming.aimed, nullptr);
}
