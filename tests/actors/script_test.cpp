// script_test.cpp - the script interpreter and its commands: timed waits across frames, the
// runaway guard, idle, the overrun, speech lengths, the commands' arguments and effects, the
// letterbox bars, and the script's block in saved games.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actors/script.h"
#include "actors/trigger.h"
#include "foundation/settings.h"
#include "raster/screen.h"
#include "sound/sound.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/scriptfixture.h"
#include "tests/actors/scripttest.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using scripttest::CScriptWorld;

// Helpers shared by the tests below. Both load their text into the global gScript, so whatever
// script was loaded before is replaced, while counters and actors changed earlier in a test stay
// as they were.
class Script : public scripttest::CScriptFixture {
protected:
    // The statement checked alone: "" when it passes, else its error.
    static std::string check(const std::string& statement) {
        // The added end keeps the statement from being the last one, so a script that simply stops
        // short cannot be the cause of an error.
        CScriptWorld::load(statement + "\nend");
        int line = 0;
        const char* error = gScript.syntaxCheck(&line);
        // syntaxCheck answers a null pointer for a script that passes. Turning it into an empty
        // string lets the table of cases compare passes and failures in the same way.
        return error ? error : "";
    }
    // The statements run from the start, one step each with a budget of budget seconds, until
    // one does not finish: its result.
    static int run(const std::string& statements, float budget = 1.0f) {
        CScriptWorld::load(statements + "\nend");
        int result = 1;
        // The bound leaves out the end added above, so a run whose statements all finish returns 1
        // with that end not yet run. With one statement loaded, statementCount() is 2 and the loop
        // stops at nextCmd 1.
        while (result == 1 && gScript.nextCmd < gScript.statementCount() - 1) {
            // step takes its budget by reference and uses it up, so each statement gets a fresh
            // one. A wait longer than the budget gives 0 and ends the loop.
            float left = budget;
            result = gScript.step(left);
        }
        return result;
    }
};

} // namespace

TEST_F(Script, AWaitSpansFramesAndLeavesTheRestOfItsLastFrame) {
    // The numbers follow from frames of 0.2 s. wait(0.5) has 0.3 s left after the first frame and
    // 0.1 s after the second. The third frame spends 0.1 s finishing it and 0.05 s on wait(0.05),
    // counts a, then gives its last 0.05 s to wait(0.1), which leaves 0.05 s. Dropping the rest of
    // a frame when a wait ends would make long scripts drift.
    CScriptWorld::load("wait(0.5)\nwait(0.05)\nincCounter(a)\nwait(0.1)\nincCounter(b)\nend");
    gScript.process();
    EXPECT_EQ(gScript.nextCmd, 0);
    EXPECT_NEAR(gScript.cmdTimer, 0.3f, 1e-5f);
    gScript.process();
    EXPECT_NEAR(gScript.cmdTimer, 0.1f, 1e-5f);
    gScript.process();
    EXPECT_EQ(counter("a"), 1);
    EXPECT_EQ(counter("b"), 0);
    EXPECT_EQ(gScript.nextCmd, 3);
    EXPECT_NEAR(gScript.cmdTimer, 0.05f, 1e-5f);
    // A negative time is a fatal error and not a wait of no length. The text is searched for the
    // message because other output may surround it.
    EXPECT_EQ(testhome::fatalTextOf([] {
                  float budget = 1.0f;
                  gScript.processTimer(-1.0f, budget);
              }).find("CScript::processTimer - invalidTimeToWait") != std::string::npos,
              true);
}

TEST_F(Script, ARunawayFrameStopsAfter201StepsWithOneWarning) {
    std::string text;
    // No statement here takes time, so only the step limit can end the first frame.
    for (int i = 0; i < 300; ++i) text += "incCounter(n)\n";
    CScriptWorld::load(text + "end");
    dialogs::CDialogDriver driver;
    driver.on("!WARNING!  Infinite loop detected in script at line 201", "enter");
    gScript.process();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(counter("n"), 201);
    gScript.process();
    // The second frame starts where the first stopped and runs the 99 statements that remain and
    // the end. That is 100 steps, under the limit, so no second dialog is due.
    EXPECT_EQ(counter("n"), 300);
    EXPECT_TRUE(gScript.ended);
    EXPECT_EQ(driver.shown().size(), 1u);
}

TEST_F(Script, IdleEndsTheFrameAndAnOverrunHalts) {
    CScriptWorld::load("incCounter(a)\nidle\nincCounter(b)\nend");
    gScript.process();
    EXPECT_EQ(counter("a"), 1);
    EXPECT_EQ(counter("b"), 0);
    // idle is statement 1 and counts as done when the frame stops. The next frame therefore starts
    // at statement 2; staying on 1 would idle again in each frame.
    EXPECT_EQ(gScript.nextCmd, 2);
    gScript.process();
    EXPECT_EQ(counter("b"), 1);

    CScriptWorld::load("incCounter(c)");
    dialogs::CDialogDriver driver;
    driver.on("Error processing script. Line: 1 Text: incCounter(c) What's wrong: Overrun past "
              "the end of the script.",
              "enter");
    gScript.process();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gScript.runState, SCRIPT_HALTED);
    gScript.process(); // halted: nothing runs
    EXPECT_EQ(counter("c"), 1);
}

TEST_F(Script, SpeechLengths) {
    // Under the override: no sound, exactly the override.
    CScriptWorld::load("setSayTimeOverride(0.5)\nsay(bob, hello.wav, Hi)\nincCounter(a)\nend");
    // The speech of 0.5 s is spread over frames of 0.2 s: 0.3 s is left after this frame and 0.1 s
    // after the next. The third frame finishes it and counts a with the time that remains.
    gScript.process();
    EXPECT_STREQ(gScript.currentMessage, "Hi");
    EXPECT_EQ(gScript.whoIsSpeaking, &mWorld->bob);
    EXPECT_EQ(gScript.focusActor, &mWorld->bob);
    gScript.process();
    EXPECT_EQ(counter("a"), 0);
    gScript.process();
    EXPECT_EQ(counter("a"), 1);
    EXPECT_EQ(gScript.dialogSound, 0u);
    // Finishing the speech clears the text and the speaker together, so neither stays on the
    // screen or in a saved game after its time.
    EXPECT_STREQ(gScript.currentMessage, "");
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);

    // An unknown sound: 0.02 s a character and 0.4 s, and the sound is listed.
    const std::string fifty(50, 'w');
    CScriptWorld::load("say(bob, nosuch.wav, " + fifty + ")\nend");
    // A budget of zero lets the step start the speech without using any of it, so the fields below
    // show the full length. The step returns 0 because the speech is still to be played.
    float budget = 0.0f;
    EXPECT_EQ(gScript.step(budget), 0);
    // 50 characters at 0.02 s are 1 s, and the fixed 0.4 s makes 1.4 s. The 0.5 s override set by
    // the script before does not apply here.
    EXPECT_NEAR(gScript.dialogWavTime, 1.4f, 1e-5f);
    ASSERT_EQ(gScriptShared.missingSounds.size(), 1u);
    EXPECT_EQ(gScriptShared.missingSounds[0], "nosuch.wav");

    // Seconds in place of a sound: the text for that long, no sound.
    CScriptWorld::load("say(bob, 2.5, Hello)\nend");
    budget = 0.0f;
    gScript.step(budget);
    EXPECT_FLOAT_EQ(gScript.dialogWavTime, 2.5f);
    // The actor's own talk timer gets the same length as the script's, so that the mouth and the
    // text stop together.
    EXPECT_FLOAT_EQ(mWorld->bob.talkTimer, 2.5f);
    EXPECT_STREQ(gScript.currentMessage, "Hello");
    EXPECT_EQ(gScript.dialogSound, 0u);

    // A speaker variable that names nobody: nothing, and the script goes on.
    CScriptWorld::load("say(@guard, 1.0, Hi)\nincCounter(a2)\nend");
    // An unset speaker variable can only be found out when the statement runs. It must take no
    // time either, since a2 is counted in this same frame.
    gScript.process();
    EXPECT_EQ(counter("a2"), 1);
    EXPECT_STREQ(gScript.currentMessage, "");

    // A database tag not found: the hero speaks the note, and the tag is listed.
    CScriptWorld::load("dbSay(greet)\nend");
    // The tag is listed by the check alone, without a step being run. The check also accepts a
    // null pointer when the caller does not want the line number.
    gScript.syntaxCheck(nullptr);
    EXPECT_EQ(gScriptShared.missingSounds.front(), "greet");
}

TEST_F(Script, CommandsCheckTheirArguments) {
    struct SCase {
        const char* statement;
        const char* error; // "" passes the check
    };
    // Messages are compared whole, so rewording one in the interpreter means changing it here too.
    // Several rows come in pairs that mark a limit: a time factor of 4 passes while 0 and 4.5
    // fail, and walkTo takes two arguments but not five. LETTERBOX(TRUE) and USEITEM show that the
    // case of letters does not matter.
    const SCase cases[] = {
        {"LETTERBOX(TRUE)", ""},
        {"letterBox(maybe)", "Invalid letterBox mode: maybe"},
        {"switchCamera(cam1)", ""},
        {"switchCamera(cam1, -1)", "Invalid hold time value"},
        {"switchCamera(cam9)", "Camera \"cam9\" doesn't exist."},
        {"setTimeFactor(0)", "Invalid time factor 0"},
        {"setTimeFactor(4.5)", "Invalid time factor 4.5"},
        {"setTimeFactor(4)", ""},
        {"wait(x)", "Error parsing time value on wait statament"},
        {"waitFor(isDead(bob))", ""},
        {"waitFor(isDead(bob)", "Can't find closing parenthesis"},
        {"say(bob, a.wav)", "Error parsing speaker and wav arguments"},
        {"say(nobody, a.wav, Hi)", "Actor \"nobody\" does not exist."},
        {"say(hero2, a.wav, Hi)", "Actor \"hero2\" does not exist."},
        {"setFocusActor(@1bad-)", "Actor variable name \"@1bad-\" is not valid"},
        {"walkTo(bob, joe)", ""},
        {"walkTo(bob, joe, 1, 2, 3)", "Error parsing walkTo command parms"},
        {"walkTo(bob, joe", "Missing closing parenthesis on walkTo parms"},
        {"setHeroTask($, dance)", "Invalid Task: dance"},
        {"setHeroTask(bob, kill)",
         "Actor \"bob\" is of type CZombie, this command requires an actor of type CHero."},
        {"pressButton($, sneeze)", "Invalid button name: sneeze"},
        {"pressButton($, USEITEM)", ""},
        {"enableHealthBar(bob, often)", "Invalid health bar mode 'often'"},
        {"movePlatform(bob, 2, 1)", "Paramater must be in range 0.0 .. 1.0"},
        {"setCameraGroup(cam1)", "Error parsing setCameragroup parms"},
        {"setSkipLabel(nowhere)", "Undefined label 'nowhere'"},
        {"finishedAct( )", ""},
        {"finishedAct", "Error parsing finishedAct command"},
        {"chainToMission(..\\evil.msn)",
         "chainToMission needs a plain mission file name: ..\\evil.msn"},
        {"setIniInt(a]b, 1)", "Invalid settings key \"a]b\""},
        {"getIniInt(level, lv)", ""},
        {"raise(a; b)", ""},
        {"incCounter(a", "Error parsing incCounter arguments"},
        {"dismember(bob, head, 1, 2, 3, 10)", ""},
        {"dismember(bob, head arm)", "Character bob model  does not have a part 'arm'"},
        {"dismember(bob, head, 1, 2)", "Error parsing dismember command parms"},
        {"display(\"x\")", ""},
        {"idle now", "Extra characters \"now\" on line 1"},
    };
    // The dismember rows look their part names up in this list, so it has to be filled before the
    // loop. An arm is left out on purpose to give the missing part error.
    mWorld->bob.parts = {"head", "torso"};
    for (const SCase& c : cases) EXPECT_EQ(check(c.statement), c.error) << c.statement;
    // The role is set after the table has run, because the '$' rows in the table pass only outside
    // a network game.
    gNetGame.role = 1;
    EXPECT_EQ(check("removeKeys(3)"), "Can't use removeKeys command in multi-player");
    EXPECT_EQ(check("say($, a.wav, Hi)"), "Can't use '$' actor specifier in multi-player");
}

TEST_F(Script, CommandEffects) {
    EXPECT_EQ(run("LETTERBOX(TRUE)"), 1);
    EXPECT_EQ(gGame->letterboxMode, 1);
    // The bars also switch damage off, so the player cannot be hurt while a scene has control.
    // Taking them away must switch it on again, as the last of these checks shows.
    EXPECT_EQ(gGame->allowDamageFlag, 0);
    EXPECT_EQ(run("letterBox(bottom)"), 1);
    EXPECT_EQ(gGame->letterboxMode, 2);
    EXPECT_EQ(run("letterbox(false)"), 1);
    EXPECT_EQ(gGame->letterboxMode, 0);
    EXPECT_EQ(gGame->allowDamageFlag, 1);

    EXPECT_EQ(run("switchCamera(cam1)"), 1);
    EXPECT_EQ(gSet.heldCamera, 0);
    // Without a hold time the camera is held for 1e10 seconds, in effect until something else
    // releases it.
    EXPECT_FLOAT_EQ(gSet.holdTime, 1e10f);
    EXPECT_EQ(run("setTimeFactor(4)"), 1);
    EXPECT_FLOAT_EQ(gGame->timeFactor, 4.0f);

    EXPECT_EQ(run("walkTo(bob, joe)"), 1);
    EXPECT_EQ(mWorld->bob.walkTarget, &mWorld->joe);
    EXPECT_FLOAT_EQ(mWorld->bob.walkDistance, 0.0f);
    // With only a target given, the distances take their defaults: walk right up to it (0), and
    // start running only beyond 1e10, which no distance in a set reaches.
    EXPECT_FLOAT_EQ(mWorld->bob.runDistance, 1e10f);
    EXPECT_EQ(run("cancelWalkTo(ALL)"), 1);
    // Bob is called twice, by walkTo and by the cancel. Joe is called once although he was not
    // walking, which shows that ALL reaches actors without a walk target.
    EXPECT_EQ(mWorld->bob.walkCalls, 2);
    EXPECT_EQ(mWorld->joe.walkCalls, 1);
    EXPECT_EQ(mWorld->bob.walkTarget, nullptr);

    // A turn is left over from before so that its clearing can be seen. Without that step a hero
    // given a new task would go on turning under the old one.
    mWorld->hero.controls.turn = 0.5f;
    EXPECT_EQ(run("setHeroTask($, GUARD)"), 1);
    EXPECT_EQ(mWorld->hero.AITask, 3);
    EXPECT_EQ(mWorld->hero.controls.turn, 0.0f); // a new task clears the controls
    EXPECT_EQ(run("pressButton($, walk)"), 1);
    EXPECT_EQ(mWorld->hero.controls.forward, 1);
    EXPECT_EQ(run("pressButton($, backup)"), 1);
    EXPECT_EQ(mWorld->hero.controls.back, 1);
    EXPECT_EQ(run("pressButton($, jump)"), 1);
    EXPECT_EQ(mWorld->hero.controls.jump, 1);
    EXPECT_EQ(run("releaseButton($, jump)"), 1);
    EXPECT_EQ(mWorld->hero.controls.jump, 0);

    // holsterWeapon with a condition: drawn while bob lives, holstered once he is dead.
    EXPECT_EQ(run("holsterWeapon($, isDead(bob))"), 1);
    EXPECT_EQ(mWorld->hero.getDrawnWeapon(), 1);
    // The condition is read as well as the actor, so that scripts that test isWeaponDrawn see the
    // same state as the command has set.
    EXPECT_TRUE(gEventList.testCondition("isWeaponDrawn($)"));
    mWorld->bob.deathState = 2;
    EXPECT_EQ(run("holsterWeapon($, isDead(bob))"), 1);
    EXPECT_EQ(mWorld->hero.getDrawnWeapon(), 0);
    EXPECT_FALSE(gEventList.testCondition("isWeaponDrawn($)"));

    EXPECT_EQ(run("display(two words)"), 1);
    EXPECT_STREQ(gScript.currentMessage, "two words");
    // finishedAct answers 0 although nothing is being waited for: the mission is over, so no later
    // statement may run in this frame. chainToMission below does the same.
    EXPECT_EQ(run("finishedAct()"), 0);
    EXPECT_EQ(gGame->missionEndKind, 1);
    EXPECT_TRUE(gScript.ended);
    EXPECT_EQ(run("chainToMission(next.msn)"), 0);
    EXPECT_STREQ(nextMissionName, "next.msn");
}

TEST_F(Script, GestureAndLookAtReachTheCharacter) {
    CMotionList list;
    skeltest::addState(list, "idle");
    skeltest::addMotion(list, "idle", 0, 0, 1);
    skeltest::addMotion(list, "wave", 0, 1, 10, 15.0f);
    CMotionController& bob = mWorld->bob.modelInstance;
    bob.setMotionList(&list);
    EXPECT_EQ(run("gesture(bob, WAVE)"), 1);
    // Motions are numbered in the order they were added, so idle is 0 and wave is 1. The name is
    // found although the script writes it in capitals.
    EXPECT_EQ(mWorld->bob.gestureMotion, 1);
    EXPECT_EQ(mWorld->bob.gestureTime, 0.0f);
    EXPECT_EQ(bob.currentMotion, 0); // the gesture plays over the motion, not in its place
    EXPECT_EQ(run("lookAt(bob, joe)"), 1);
    EXPECT_EQ(mWorld->bob.forcedLookAtTarget, &mWorld->joe);
    // Leaving the target out releases the look, so the same command both sets and clears it.
    EXPECT_EQ(run("lookAt(bob)"), 1);
    EXPECT_EQ(mWorld->bob.forcedLookAtTarget, nullptr);
    // The list is a local of this test while bob belongs to the world, so his pointer to it is
    // taken away before the list is destroyed.
    bob.setMotionList(nullptr);
}

TEST_F(Script, WaitForBlocksUntilTheConditionHolds) {
    CScriptWorld::load("waitFor(isDead(bob))\nincCounter(after)\nend");
    for (int frame = 0; frame < 3; ++frame) {
        gScript.process();
        // The statement index stays at 0 while the condition fails, so the condition is read
        // afresh in each frame instead of once.
        EXPECT_EQ(gScript.nextCmd, 0);
    }
    mWorld->bob.deathState = 1; // dying is not dead
    gScript.process();
    EXPECT_EQ(counter("after"), 0);
    mWorld->bob.deathState = 2;
    gScript.process();
    EXPECT_EQ(counter("after"), 1);
}

TEST_F(Script, FadesKeepTheHeroSafeUntilTheFadeInEnds) {
    CScriptWorld::load("fadeOut\nfadeIn\nincCounter(done)\nend");
    // The frame's steps run the iris until it is done.
    const auto runFade = [] {
        const float frameTime = gGame->getFrameTime();
        // A long step makes the iris finish in fewer rounds. The old frame time is put back
        // afterwards because process measures its frames with it.
        gGame->slamDT(0.25f);
        // The cap ends the loop if the fade should stick, so the test fails in the checks that
        // follow and does not hang.
        for (int step = 0; step < 100000 && !gGame->isFadeDone(); ++step) gGame->stepIris();
        gGame->slamDT(frameTime);
    };
    // fadeOut does not finish until the iris is done, so fadeIn has to wait for a later frame.
    // Starting it at once would cut the fade-out short.
    gScript.process(); // the fade-out starts
    EXPECT_EQ(gGame->allowDamageFlag, 0);
    EXPECT_FALSE(gGame->isFadeDone());
    runFade();
    gScript.process(); // the fade-out is done; the fade-in starts
    // Damage stays off between the two fades and while the second runs. Giving it back here would
    // let the hero be hurt while the screen is still dark.
    EXPECT_EQ(gGame->allowDamageFlag, 0);
    EXPECT_EQ(counter("done"), 0);
    EXPECT_FALSE(gGame->isFadeDone());
    runFade();
    gScript.process();
    EXPECT_EQ(gGame->allowDamageFlag, 1);
    EXPECT_EQ(counter("done"), 1);
}

TEST_F(Script, InventoryItemsAreRemovedAndDestroyed) {
    // The list of destroyed actors is shared by the tests, so it is emptied first; otherwise the
    // count below could include another test's crate.
    missiontest::gDestroyed.clear();
    CMorvexActor* key = missiontest::place("CCrate", "key1");
    mWorld->hero.inventory.addItem(key, 0);
    // An item the hero does not carry is no error: the command finishes and the inventory keeps
    // its one item.
    EXPECT_EQ(run("removeItemFromInventory($, nokey)"), 1);
    EXPECT_EQ(mWorld->hero.inventory.itemCount, 1);
    EXPECT_EQ(run("removeItemFromInventory($, key1)"), 1);
    EXPECT_EQ(mWorld->hero.inventory.itemCount, 0);
    // The command only takes the item out of the inventory and marks it. The actor is destroyed in
    // the mission's own step, so pointers to it stay valid until then.
    gSit->process();
    ASSERT_EQ(missiontest::gDestroyed.size(), 1u);
    EXPECT_EQ(missiontest::gDestroyed[0], "key1");
}

// An actor the mission destroys is forgotten by everyone who held it before the next read: the
// trigger that looked it up by name, the script's focus and its speaker (under AddressSanitizer a
// read of the freed actor stops the test).
namespace {

// A trigger "t1" that key1 sets off ("on", "off"), added to the mission.
void watchForKey1(CTrigger& trigger) {
    copyString(trigger.name, sizeof trigger.name, "t1");
    // In this mode the trigger looks the actor up by actorTriggerName and keeps what it finds in
    // namedActor, the pointer that the next two tests watch.
    trigger.whoTriggers = TRIGGER_BY_ACTOR;
    copyString(trigger.actorTriggerName, sizeof trigger.actorTriggerName, "key1");
    copyString(trigger.onName, sizeof trigger.onName, "on");
    copyString(trigger.offName, sizeof trigger.offName, "off");
    trigger.updateOrientation();
    gSit->addActor(&trigger);
}

} // namespace

TEST_F(Script, ADestroyedActorIsForgottenByTheTriggerAndTheScript) {
    missiontest::gDestroyed.clear();
    CMorvexActor* key = missiontest::place("CCrate", "key1");
    CMorvexActor* npc = missiontest::place("CZombie", "npc");
    CTrigger trigger;
    watchForKey1(trigger);
    trigger.process();
    // The trigger must really hold the key here, or finding a null pointer after the deletion
    // would prove nothing.
    ASSERT_EQ(trigger.namedActor, key);

    CScriptWorld::load("startSay(npc, 2, Hi)\nsetFocusActor(key1)\n"
                       "addItemToInventory($, key1)\nremoveItemFromInventory($, key1)\nidle\nend");
    // startSay does not wait for the speech, so this one frame runs on to idle. By then key1 is
    // the focus, has been picked up and is marked for deletion, yet it still exists, and the two
    // checks that follow find both pointers in place.
    gScript.process();
    ASSERT_EQ(gScript.focusActor, key);
    ASSERT_EQ(gScript.whoIsSpeaking, npc);
    gSit->markActorToDelete(npc, 1);
    gSit->process();
    EXPECT_EQ(missiontest::gDestroyed, std::vector<std::string>{"key1"}); // npc keeps no list

    EXPECT_EQ(trigger.namedActor, nullptr);
    // Emptying the events first makes sure that a pending "off" comes from the next trigger step.
    // It fires because key1, which had set the trigger off, is gone.
    gEventList.init();
    trigger.process();
    EXPECT_TRUE(gEventList.isPendingEvent("off"));
    EXPECT_EQ(trigger.namedActor, nullptr); // the name finds nobody now
    EXPECT_EQ(gScript.focusActor, nullptr);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    // One more frame and a save make the script use its focus and speaker after the deletion. The
    // save writes actors by name, so a pointer left behind would be read here.
    gScript.process();
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    gScript.saveState(file);
    std::rewind(file);
    std::string saved;
    // The character is kept in an int because EOF lies outside the range of the characters fgetc
    // returns.
    for (int c; (c = std::fgetc(file)) != EOF;) saved += static_cast<char>(c);
    std::fclose(file);
    EXPECT_NE(saved.find("// whoIsSpeaking\n\"(none)\"\n// focusActor\n\"(none)\"\n"),
              std::string::npos)
        << saved;
}

TEST_F(Script, RemovingEveryItemDestroysThemWithTheStepsDeletions) {
    missiontest::gDestroyed.clear();
    CMorvexActor* key = missiontest::place("CCrate", "key1");
    missiontest::place("CCrate", "key2");
    CTrigger trigger;
    watchForKey1(trigger);
    trigger.process();
    ASSERT_EQ(trigger.namedActor, key);

    CScriptWorld::load("addItemToInventory($, key1)\naddItemToInventory($, key2)\n"
                       "removeAllItemsFromInventory($)\nidle\nend");
    gScript.process();
    EXPECT_TRUE(missiontest::gDestroyed.empty()); // not before the step's deletions
    gSit->process();
    // Both keys go in a single mission step, in the order they were added to the inventory.
    EXPECT_EQ(missiontest::gDestroyed, (std::vector<std::string>{"key1", "key2"}));
    EXPECT_EQ(trigger.namedActor, nullptr);
    trigger.process(); // reads no freed actor
    EXPECT_EQ(trigger.namedActor, nullptr);
}

TEST_F(Script, SettingsRoundTripThroughTheGameSection) {
    testhome::writeFile("system/grimholt.ini", "[Game]\n");
    EXPECT_EQ(run("setIniInt(level_2, 7)"), 1);
    // The file itself is read, not the value held in memory, so the test shows that the setting
    // was really written.
    EXPECT_NE(testhome::readFile("system/grimholt.ini").find("level_2=7"), std::string::npos);
    EXPECT_EQ(run("getIniInt(level_2, lv)"), 1);
    EXPECT_EQ(counter("lv"), 7);
    // A key that is not in the file leaves the counter alone. Scripts can therefore set a default
    // first, here 5, and then ask for the setting.
    EXPECT_EQ(run("setCounter(other, 5)\ngetIniInt(absent, other)"), 1);
    EXPECT_EQ(counter("other"), 5);
}

TEST_F(Script, LetterboxBars) {
    gGame->letterboxMode = 1;
    // With 0.35 s for this frame the bars slide fully in within one drawMessages call and reach 67
    // rows. On a screen of 480 rows they cover 0 to 66 and 413 to 479, so the checks read the rows
    // on both sides of each edge.
    gGame->slamDT(0.35f);
    fillRect(0, 0, 639, 479, 255);
    gScript.drawMessages();
    EXPECT_EQ(gScript.letterboxHeight(), 67);
    const auto pixel = [](int x, int y) {
        return reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x];
    };
    // The colour of the bars is taken from the bottom corner and not written as a number, so the
    // checks hold for whatever value the screen uses for black.
    const uint32_t black = pixel(0, 479);
    EXPECT_EQ(pixel(639, 0), black);
    EXPECT_EQ(pixel(0, 66), black);
    EXPECT_NE(pixel(0, 67), black);
    EXPECT_NE(pixel(0, 412), black);
    EXPECT_EQ(pixel(0, 413), black);
    gGame->letterboxMode = 2;
    // The screen is painted again because the upper bar drawn before would otherwise still be
    // there and look like a bar of mode 2.
    fillRect(0, 0, 639, 479, 255);
    gScript.drawMessages();
    EXPECT_NE(pixel(0, 0), black);
    EXPECT_EQ(pixel(0, 479), black);
    gGame->letterboxMode = 0;
    // Half of the earlier 0.35 s takes half of the bars away. 67 rows become 33.5, and the height
    // in whole rows is 33.
    gGame->slamDT(0.175f);
    gScript.drawMessages();
    EXPECT_EQ(gScript.letterboxHeight(), 33);
}

TEST_F(Script, SavedStateRoundTrips) {
    // Labels count as statements: gosub a is 0, end 1, :a 2, gosub b 3, return 4, :b 5. The return
    // addresses on the stack are therefore 1 and 4, as the saved list below shows, and the script
    // stands at the wait, statement 7.
    const char* text = "gosub a\nend\n:a\ngosub b\nreturn\n:b\nincCounter(deep)\nwait(5)\n"
                       "incCounter(back)\nreturn\n";
    CScriptWorld::load(text);
    gScript.process(); // stops in the wait, two gosubs deep
    ASSERT_EQ(gScript.callDepth, 2);
    // The message is saved between double quotes, so quotes inside it are written as single ones.
    // Left as they are, they would end the string early when it is loaded.
    copyString(gScript.currentMessage, SCRIPT_MESSAGE_SIZE, "say \"hi\"");
    testhome::writeFile("state.txt", "");
    std::FILE* file = std::fopen(testhome::hostFile("state.txt").c_str(), "w");
    gScript.saveState(file);
    std::fclose(file);
    const std::string saved = testhome::readFile("state.txt");
    EXPECT_NE(saved.find("// CScript version\n6\n"), std::string::npos);
    EXPECT_NE(saved.find("// currentMessage\n\"say 'hi'\"\n"), std::string::npos);
    EXPECT_NE(saved.find("// whoIsSpeaking\n\"(none)\"\n// focusActor\n\"hero\"\n"),
              std::string::npos);
    EXPECT_NE(saved.find("// callStack count, list\n2\n1\n4\n// CRC\n"), std::string::npos);

    const int ip = gScript.nextCmd;
    // The reset clears the position and the stack, so the values checked after the load can only
    // have come from the file.
    gScript.reset();
    gScriptShared.runawayWarned = 0;
    file = std::fopen(testhome::hostFile("state.txt").c_str(), "r");
    dialogs::CDialogDriver driver;
    gScript.loadState(file);
    std::fclose(file);
    EXPECT_TRUE(driver.shown().empty()); // the same script: no warning
    EXPECT_EQ(gScript.nextCmd, ip);
    EXPECT_EQ(gScript.callDepth, 2);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_FLOAT_EQ(gScript.dialogWavTime, -1.0f);
    // About 4.8 s of the wait are left, some 24 frames of 0.2 s, so 40 frames are enough. Reaching
    // the end needs both saved return addresses: from b to statement 4 and from there to statement
    // 1.
    for (int i = 0; i < 40 && !gScript.ended; ++i) gScript.process();
    EXPECT_EQ(counter("back"), 1);
    EXPECT_TRUE(gScript.ended);
}

TEST_F(Script, OlderAndChangedBlocks) {
    CScriptWorld::load("wait(1)\nend\n");
    // These three values differ from those of a fresh script, so a load that cleared the fields
    // missing from version 3 would be noticed.
    gScript.focusLocked = 1;
    gScript.callDepth = 1;
    gScript.callStack[0] = 1;
    // Version 3: no focus lock, no call stack, no checksum; they stay as they were.
    testhome::writeFile("v3.txt", "// v\n3\n// l\n1\n// d\n0\n// e\n0\n// t\n0.5\n// n\n1\n"
                                  "// m\n\"hello\"\n// c\n-1\n// w\n-1\n// s\n\"bob\"\n"
                                  "// f\n\"(none)\"\n");
    // The comment lines of this block are single letters where saveState writes full names. The
    // load goes by the order of the values, so the order must not change within a version.
    std::FILE* file = std::fopen(testhome::hostFile("v3.txt").c_str(), "r");
    gScript.loadState(file);
    std::fclose(file);
    EXPECT_EQ(gGame->letterboxMode, 1);
    EXPECT_EQ(gScript.focusLocked, 1);
    EXPECT_EQ(gScript.callDepth, 1);
    // Actors are stored by name and looked up again on loading, so bob has to be in the mission
    // before the script's block is read. The name (none) gives a null pointer.
    EXPECT_EQ(gScript.whoIsSpeaking, &mWorld->bob);
    EXPECT_EQ(gScript.focusActor, nullptr);
    EXPECT_STREQ(gScript.currentMessage, "hello");

    // Only the statements are summed: blank and comment lines change nothing.
    const uint32_t sum = gScript.checksum();
    CScriptWorld::load("\n// note\nwait(1)\n\nend");
    EXPECT_EQ(gScript.checksum(), sum);
    CScriptWorld::load("wait(2)\nend\n");
    EXPECT_NE(gScript.checksum(), sum);

    // A changed script warns and goes on.
    CScriptWorld::load("wait(1)\nend\n");
    file = std::fopen(testhome::hostFile("s.txt").c_str(), "w");
    // The sum of the wait(1) script is stored in this block. Loading it under wait(9) gives a
    // different sum, which is what brings up the dialog.
    gScript.saveState(file);
    std::fclose(file);
    CScriptWorld::load("wait(9)\nend\n");
    dialogs::CDialogDriver driver;
    driver.on("The script you were using when this game was saved is different", "enter");
    file = std::fopen(testhome::hostFile("s.txt").c_str(), "r");
    gScript.loadState(file);
    std::fclose(file);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(Script, DamagedBlocksStop) {
    struct SCase {
        std::string block;
        const char* fatal;
    };
    // The last value of head is the statement index, "0" and a line break. The far.txt block cuts
    // off exactly those two characters to put 7 there, so head must go on ending with a one-digit
    // index.
    const std::string head = "// v\n6\n// l\n0\n// d\n1\n// e\n1\n// t\n0\n// n\n0\n";
    const std::string tail = "// c\n-1\n// w\n-1\n// s\n\"(none)\"\n// f\n\"(none)\"\n// lock\n0\n";
    // Each block is sound up to one damaged spot and may stop right after it, since the load must
    // give up there. The limits are tested just outside: a message of 1024 characters against
    // 1023, and a call depth of 9 against 8.
    const SCase cases[] = {
        {"// v\n7\n", "CScript::loadState - file version is newer than .EXE"},
        {head + "// m\n\"" + std::string(1024, 'm') + "\"\n",
         "CScript::loadState - the message longer than 1023 characters"},
        {head + "// m\n\"unclosed\n", "CScript::loadState - error parsing the message"},
        {head + "// m\n\"\"\n" + tail + "// cs\n9\n",
         "CScript::loadState - call depth 9 outside 0 to 8"},
        {head + "// m\n\"\"\n// c\nx\n", "CScript::loadState - error parsing the command timer"},
        {head, "CScript::loadState - the block ends before the message"},
        // The letterbox position is clamped and turned into pixels: it must be a number.
        {"// v\n6\n// l\n0\n// d\n1\n// e\n1\n// t\nnan\n",
         "CScript::loadState - the letterbox position is not a finite number"},
        {"// v\n6\n// l\n0\n// d\n1\n// e\n1\n// t\n-inf\n",
         "CScript::loadState - the letterbox position is not a finite number"},
    };
    CScriptWorld::load("wait(1)\nend\n");
    for (const SCase& c : cases) {
        testhome::writeFile("bad.txt", c.block);
        const std::string err = testhome::fatalTextOf([] {
            std::FILE* file = std::fopen(testhome::hostFile("bad.txt").c_str(), "r");
            gScript.loadState(file);
        });
        EXPECT_NE(err.find(c.fatal), std::string::npos) << err;
    }
    // An instruction pointer outside the statements ends the script.
    testhome::writeFile("far.txt", head.substr(0, head.size() - 2) + "7\n// m\n\"\"\n" + tail +
                                       "// cs\n0\n// crc\n0\n");
    dialogs::CDialogDriver driver;
    // The stored checksum of 0 does not match the script, so the warning about a different script
    // has to be answered before the load can finish.
    driver.on("The script you were using", "enter");
    std::FILE* file = std::fopen(testhome::hostFile("far.txt").c_str(), "r");
    gScript.loadState(file);
    std::fclose(file);
    // Index 7 lies beyond the two statements of this script. The script is ended and its index set
    // back to 0, so nothing later reads past the statements.
    EXPECT_TRUE(gScript.ended);
    EXPECT_EQ(gScript.nextCmd, 0);
}

// An ended script is saved so that a load ends it again: saved, loaded and saved again, the block
// is the same text, and the script never runs again.
TEST_F(Script, AnEndedScriptStaysEndedAcrossSaves) {
    const auto save = [] {
        std::FILE* file = std::fopen(testhome::hostFile("ended.txt").c_str(), "w");
        gScript.saveState(file);
        std::fclose(file);
        return testhome::readFile("ended.txt");
    };
    const auto load = [](const std::string& block) {
        testhome::writeFile("ended.txt", block);
        std::FILE* file = std::fopen(testhome::hostFile("ended.txt").c_str(), "r");
        gScript.loadState(file);
        std::fclose(file);
    };
    struct SCase {
        const char* how;
        std::function<void()> end;
    };
    const SCase cases[] = {
        {"a block past the last statement",
         [&] {
             // Index 2 is one past the script's two statements, 0 and 1. The block carries the
             // script's real checksum, so no warning dialog comes up in this case.
             load("// v\n6\n// l\n0\n// d\n1\n// e\n1\n// t\n0\n// n\n2\n// m\n\"\"\n"
                  "// c\n-1\n// w\n-1\n// s\n\"(none)\"\n// f\n\"(none)\"\n// lock\n0\n"
                  "// cs\n0\n// crc\n" +
                  std::to_string(gScript.checksum()) + "\n");
         }},
        {"end run inside a gosub",
         [] {
             CScriptWorld::load("gosub a\nincCounter(ran)\nwait(1)\n:a\nend\n");
             gScript.process();
             // end does not unwind the stack, so the block is saved with one return address in it.
             // That address points at incCounter(ran), which a load that forgot the script had
             // ended could reach.
             EXPECT_EQ(gScript.callDepth, 1);
             // The counter is set to 0 before the save and load, so the last check counts only
             // what runs after them.
             gEventList.setCounter("ran", 0);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.how);
        CScriptWorld::load("incCounter(ran)\nwait(1)\n");
        c.end();
        ASSERT_TRUE(gScript.ended);
        const std::string first = save();
        // The reset makes the script one that has not ended, so the ended flag checked next must
        // come from the block.
        gScript.reset();
        load(first);
        EXPECT_TRUE(gScript.ended);
        EXPECT_EQ(save(), first);
        gScript.reset();
        load(first);
        for (int frame = 0; frame < 3; ++frame) gScript.process();
        // Each script has incCounter(ran) where it would go on, at its start or at the return
        // address, so a script brought back to life would show here.
        EXPECT_EQ(counter("ran"), 0);
    }
}

TEST_F(Script, SkippingACinematicRunsToItsEnd) {
    CScriptWorld::load("letterbox(true)\nsetSkipLabel(after)\nsay(bob, 9, Long speech)\n"
                       "incCounter(skipped)\n:after\nincCounter(cut)\nletterbox(false)\n"
                       "incCounter(later)\nidle\nend");
    // With no skip label set, a skip request answers 0 and leaves the script where it is.
    EXPECT_EQ(gScript.skipCinematic(), 0); // no skip label yet
    // The frame runs the first two statements and stops in the speech of 9 s. The label :after is
    // statement 4, counted from 0 with the label itself included.
    gScript.process();                     // into the speech
    ASSERT_EQ(gScript.skipLabel, 4);
    ASSERT_EQ(gGame->letterboxMode, 1);
    // The skip drops the speech, jumps to the label and runs on to the letterbox command that ends
    // the scene. So cut is counted, skipped is passed over, and later is left for the next
    // ordinary frame.
    EXPECT_EQ(gScript.skipCinematic(), 1);
    EXPECT_EQ(counter("skipped"), 0);
    EXPECT_EQ(counter("cut"), 1);
    EXPECT_EQ(counter("later"), 0);
    EXPECT_EQ(gGame->letterboxMode, 0);
    EXPECT_EQ(gScript.skipLabel, -1); // cleared by the next letterbox
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
}

TEST_F(Script, AResetNamesTheSetsAmbientSound) {
    gSit->setCount = 1;
    gSit->currentSet = 0;
    const char* cases[][2] = {{"castle.set", "castle.wav"},
                              {"SMILL.set", "SMILL.wav@0.85"},
                              {"town.set", "town.wav@0.85"}};
    // The sound takes the name of the set with .wav in place of .set and keeps its capitals. Some
    // sets also get a volume after an @, so both forms are covered.
    for (const auto& c : cases) {
        copyString(gSit->setNames[0], sizeof gSit->setNames[0], c[0]);
        gScript.reset();
        EXPECT_STREQ(gSoundGame.ambientString, c[1]) << c[0];
    }
    // The mission is shared by the tests, so it is left without a current set, and a later reset
    // does not pick up the name written here.
    gSit->currentSet = -1;
    gSit->setCount = 0;
}

TEST_F(Script, ASpeakerWhoDiesIsSilencedAndForgetting) {
    CScriptWorld::load("startSay(bob, 2, Hi)\nidle\nend");
    gScript.process();
    EXPECT_EQ(gScript.whoIsSpeaking, &mWorld->bob);
    // Forgetting is tied to the actor who is speaking; the death of a bystander must not cut off
    // the line.
    gScript.forgetActor(&mWorld->joe); // not the speaker: nothing
    EXPECT_STREQ(gScript.currentMessage, "Hi");
    gScript.forgetActor(&mWorld->bob);
    EXPECT_EQ(gScript.whoIsSpeaking, nullptr);
    EXPECT_STREQ(gScript.currentMessage, "");
    // Speech is cancelled when there is no speaker any more. The call has to cope with the null
    // pointer and still bring both timers to zero, so that the script does not wait for a voice
    // that is gone.
    gScript.cancelSpeech();
    EXPECT_FLOAT_EQ(gScript.cmdTimer, 0.0f);
    EXPECT_FLOAT_EQ(gScript.dialogWavTime, 0.0f);
}
