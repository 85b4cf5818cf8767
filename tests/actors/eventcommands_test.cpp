// eventcommands_test.cpp - the event list's commands: one table of items checked and run, then
// the effects that the table cannot show (counters, camera holds, warps, sounds).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/eventcommands.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "sets/set.h"
#include "sets/setcamera.h"
#include "sets/weather.h"
#include "sound/sfx.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/widget.h"

namespace {

using widgettest::CWidget;

// Fixture over the global event list, mission, set and network state. The mission and the set are
// handed the addresses of the fixture's own actors, so SetUp fills them afresh for each test and
// TearDown empties them while those actors still exist.
class EventCommands : public testing::Test {
protected:
    void SetUp() override {
        missiontest::install();
        gEventList.init();
        gSit->init();
        gSet.actors.count = 0;
        gNetGame.role = 0;
        // A single camera named cam1 sits at index 0. The tests rely on both: cam1 is found, cam9
        // is not, and a held camera reads back as 0.
        gSet.cameraCount = 1;
        copyString(gSet.cameras[0].name, SET_NAME_SIZE, "cam1");
        gSet.cameras[0].ambient = 0.5f;
        gSet.lightCount = 0;
        widgettest::widgetType();
        place(mA, "a");
        place(mB, "b");
        copyString(mZombie.name, sizeof mZombie.name, "z1");
        // The enemy joins the mission only, while a and b also join the current set through
        // place().
        gSit->addActor(&mZombie);
    }
    void TearDown() override {
        gSit->init();
        gSet.actors.count = 0;
        gSet.cameraCount = 0;
        gNetGame.role = 0;
        gEventList.init();
    }
    void place(CWidget& widget, const char* name) {
        copyString(widget.name, sizeof widget.name, name);
        gSit->addActor(&widget);
        gSet.actors.add(&widget);
    }
    // The check's error ("" when correct).
    std::string check(const std::string& item) {
        // A null result means the item is correct; it becomes the empty string so that the table
        // can compare both outcomes as text.
        const char* text = gEventList.checkEventList(item.c_str());
        return text ? text : "";
    }
    // The run's error ("" on success).
    std::string run(const std::string& item) {
        // The error text is read only after execute() reports failure, so a message left by an
        // earlier item cannot be taken for this one's.
        return gEventList.execute(item.c_str()) ? "" : gEventList.errorText();
    }

    CWidget mA, mB;
    missiontest::CTestEnemy mZombie;
};

} // namespace

TEST_F(EventCommands, CheckedAndRunInTheirOrder) {
    // The longest name that is accepted has 31 characters; 32 is the first length refused. The
    // same pair probes the limit for flags, timers and counters.
    const std::string name31(31, 'f'), name32(32, 'f');
    // Check and run have separate expectations because they can differ. For deleteActor(ghost) the
    // check reports that the actor does not exist, yet running it succeeds.
    struct SCase {
        std::string item;
        std::string checkError; // "" correct
        std::string runError;   // "" succeeds
    };
    // The rows share one event list and are not reset in between, so what a row sets stays for the
    // later rows and for the expectations after the loop. Adding a second row that touches flag a,
    // counter c or the weather would change those final values.
    const SCase cases[] = {
        {"FLAGON(a)", "", ""},
        {"flagOnX(a)", "Unknown meta-function starting at flagOnX(a)",
         "Unknown meta-function starting at flagOnX(a)"},
        {"flagOn(a) x", "Extra characters found", "Extra characters found"},
        {"flagOn(" + name31 + ")", "", ""},
        {"flagOn(" + name32 + ")", "Argument too long", "Argument too long"},
        {"deleteActor(ghost)", "Actor \"ghost\" does not exist.", ""},
        {"setCameraAmbient(cam1, 100.5)", "Ambient value 100.5 is out of range (1..100)",
         "Ambient value 100.5 is out of range (1..100)"},
        {"setCameraAmbient(cam9, 1)", "Camera \"cam9\" does not exist.",
         "Camera \"cam9\" does not exist."},
        {"switchCamera(cam9)", "Camera \"cam9\" doesn't exist", "Camera \"cam9\" doesn't exist"},
        {"switchCamera(cam1, 2", "Missing ')' in switchCamera() statement",
         "Missing ')' in switchCamera() statement"},
        {"warpTo(a, 1, 2, 3 x)", "Error parsing warpTo command parms",
         "Error parsing warpTo command parms"},
        {"killSfx(nothing)", "", ""},
        {"killSfx(nothing", "Can't find matching ) in killSfx command",
         "Can't find matching ) in killSfx command"},
        {"playSfx(boom, " + std::string(20, 'h') + ")",
         "handle name " + std::string(20, 'h') + " is too long, max 19 chars",
         "handle name " + std::string(20, 'h') + " is too long, max 19 chars"},
        {"hurtCharacter(z1, poke, 5)", "Unknown damage type \"poke\" in hurtCharacter command.",
         "Unknown damage type \"poke\" in hurtCharacter command."},
        {"hurtCharacter(a, Blade, 5)",
         "Actor \"a\" is of type CWidget, this command requires an actor of type CCharacter.",
         "Actor \"a\" is of type CWidget, this command requires an actor of type CCharacter."},
        {"killCharacter(z1, zap)", "Unknown death type \"zap\" in killCharacter command.",
         "Unknown death type \"zap\" in killCharacter command."},
        {"killCharacter(z1, FALLAPART, 1, 2, 3, 90)", "", ""},
        {"killCharacter(z1 drown)", "Syntax error in killCharacter() parms",
         "Syntax error in killCharacter() parms"},
        {"setWeather(fog)", "Invalid weather type: fog", "Invalid weather type: fog"},
        {"setWeather( Snow )", "", ""},
        {"setTimer(" + name32 + ", 1)", "Timer name \"" + name32 + "\" is too long, (max 31 chars)",
         "Timer name \"" + name32 + "\" is too long, (max 31 chars)"},
        {"setTimer(t, -1)", "Invalid timer duration", "Invalid timer duration"},
        {"setCounter(" + name32 + ", 1)",
         "Counter name \"" + name32 + "\" is too long, (max 31 chars)",
         "Counter name \"" + name32 + "\" is too long, (max 31 chars)"},
        {"incCounter(c)", "", ""},
        {"lightning( )", "", ""},
        {"lightning(x)", "Error parsing lightning command", "Error parsing lightning command"},
        {"shakeScreen(1, 2, 3)", "Error parsing shakeScreen command parms",
         "Error parsing shakeScreen command parms"},
        {"setGroupAmbient(3, -1)", "Ambient value -1 is out of range (1..100)",
         "Ambient value -1 is out of range (1..100)"},
        {"setLightFilterFrame(lamp, 0)", "SpotLight lamp doesn't exist.",
         "SpotLight lamp doesn't exist."},
        {"displayBitmap(missing.raw, 2, 2)", "Bitmap doesn't exist", "Bitmap doesn't exist"},
        {"displayBitmap(..\\x.raw, 2, 2)", "Bitmap doesn't exist", "Bitmap doesn't exist"},
        {"setModelState(z1, walk)", "Model  does not have state walk",
         "Model  does not have state walk"},
        {"createExplosion(5, 1, 2, 3)", "", ""},
        {"createExplosion(5, b, 2)", "", ""},
        {"createExplosion(5, 1, 2, 3",
         "Error parsing createExplosion() parms, expected matching ')'",
         "Error parsing createExplosion() parms, expected matching ')'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.item);
        // The check comes before the run, so it judges the item before that item has had its
        // effect.
        EXPECT_EQ(check(c.item), c.checkError);
        EXPECT_EQ(run(c.item), c.runError);
    }
    // The first row wrote the command as FLAGON, so finding the event shows that command names
    // ignore case.
    EXPECT_GE(gEventList.findPersistentEvent("a"), 0);
    // The value comes from the row with Snow in mixed case and padded with blanks; the refused fog
    // row before it left no trace here.
    EXPECT_EQ(gWeather.type, 2);
    EXPECT_EQ(gEventList.getCounter("c"), 1); // the check left it alone
}

// A timer must run out and its saved line must load again: a duration that is not a finite number
// is refused before it reaches the list.
TEST_F(EventCommands, TimerDurationsAreFinite) {
    // Each text parses as a number but gives no finite float. The last, 1e39, has ordinary digits
    // but lies beyond the largest float, about 3.4e38, so it becomes infinite when narrowed.
    for (const char* item : {"setTimer(t, nan)", "setTimer(t, inf)", "setTimer(t, -inf)",
                             "setTimer(t, 1e39)"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(check(item), "Invalid timer duration");
        EXPECT_EQ(run(item), "Invalid timer duration");
        // The finders return a negative index when there is no such name, so this shows that the
        // refused command left no timer behind.
        EXPECT_LT(gEventList.findTimer("t"), 0);
    }
    EXPECT_EQ(run("setTimer(t, 5)"), "");
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    gEventList.saveState(stream);
    // Emptying the list before the load means that the timer found below can only have come from
    // the stream.
    gEventList.init();
    // Going back to the start is needed twice over: the load must begin at the first line, and C
    // requires a repositioning between writing and reading the same stream.
    std::rewind(stream);
    gEventList.loadState(stream);
    std::fclose(stream);
    // This has to be an ASSERT, since the next line uses the result as an array index and a
    // missing timer would give a negative one.
    ASSERT_GE(gEventList.findTimer("t"), 0);
    EXPECT_EQ(gEventList.timerTimes[gEventList.findTimer("t")], 5.0f);
}

// A checked list passes without setting the flag, the counter or the actor's state. Running the
// same deleteActor then moves wasCreated from 0 to 2, which proves that the earlier 0 was not just
// a command without effect.
TEST_F(EventCommands, CheckOnlySkipsTheEffect) {
    EXPECT_EQ(check("flagOn(quiet); setCounter(n, 4); deleteActor(a)"), "");
    EXPECT_LT(gEventList.findPersistentEvent("quiet"), 0);
    EXPECT_EQ(gEventList.getCounter("n"), 0);
    EXPECT_EQ(mA.wasCreated, 0);
    EXPECT_EQ(run("deleteActor(a)"), "");
    EXPECT_EQ(mA.wasCreated, 2);
}

TEST_F(EventCommands, CountersAmbientAndCameraHold) {
    gEventList.setCounter("x", 5);
    // With the value left out the counter is removed, not set to some default: x held 5 and can no
    // longer be found.
    EXPECT_EQ(run("setCounter(x)"), "");
    EXPECT_LT(gEventList.findCounter("x"), 0);
    EXPECT_EQ(run("setCounter( y ,7 )"), "");
    EXPECT_EQ(gEventList.getCounter("y"), 7);
    // Zero is accepted even though the range message speaks of 1..100. The fixture starts the
    // camera at 0.5, so the change is visible.
    EXPECT_EQ(run("setCameraAmbient(cam1, 0)"), "");
    EXPECT_EQ(gSet.cameras[0].ambient, 0.0f);
    EXPECT_EQ(run("switchCamera(cam1)"), "");
    EXPECT_EQ(gSet.heldCamera, 0);
    // Without a second argument the hold lasts 3.0; the next call gives 1.5 and replaces it.
    EXPECT_EQ(gSet.holdTime, 3.0f);
    EXPECT_EQ(run("switchCamera ( cam1 ,1.5)"), "");
    EXPECT_EQ(gSet.holdTime, 1.5f);
}

TEST_F(EventCommands, WarpToNumbersOrAnActor) {
    // Three different angles make it visible which component a warp replaces and which it keeps.
    mA.orient = CVector(0.1f, 0.2f, 0.3f);
    // A single number after the position is the heading and goes to orient.y. Here y becomes 0.5
    // while x stays 0.1 and z stays 0.3.
    EXPECT_EQ(run("warpTo(a, 1, 2, 3, 0.5)"), "");
    EXPECT_EQ(mA.location.x, 1.0f);
    EXPECT_EQ(mA.location.z, 3.0f);
    EXPECT_FLOAT_EQ(mA.orient.x, 0.1f);
    EXPECT_FLOAT_EQ(mA.orient.y, 0.5f);
    EXPECT_FLOAT_EQ(mA.orient.z, 0.3f);
    mB.location = SLocation4D{7.0f, 8.0f, 9.0f, 0};
    mB.orient = CVector(0.4f, 0.5f, 0.6f);
    // Naming an actor takes over its location and its orientation, so a ends up at height 8 with
    // b's z angle of 0.6.
    EXPECT_EQ(run("warpTo(a, b)"), "");
    EXPECT_EQ(mA.location.y, 8.0f);
    EXPECT_FLOAT_EQ(mA.orient.z, 0.6f);
    EXPECT_EQ(run("warpTo(a, 1, 2, 3, 0.1, 0.2, 0.3)"), ""); // pitch, bank, heading
    // The angles are not stored in the order written: the third number, 0.3, lands in y and the
    // second, 0.2, in z.
    EXPECT_FLOAT_EQ(mA.orient.y, 0.3f);
    EXPECT_FLOAT_EQ(mA.orient.z, 0.2f);
    // With a position alone the orientation is left as it was, so y still holds 0.3 from the warp
    // before.
    EXPECT_EQ(run("warpTo(a, 4, 5, 6)"), "");
    EXPECT_EQ(mA.location.x, 4.0f);
    EXPECT_FLOAT_EQ(mA.orient.y, 0.3f);
}

TEST_F(EventCommands, CueSoundsNeedChannelOne) {
    // The channel switch is global and the fixture does not reset it, so its value is kept here
    // and put back at the end.
    const int was = isSfxChannelEnabled(1);
    enableSfxChannel(1, 0);
    // With channel 1 off the command still succeeds, but no handle is stored under the name.
    EXPECT_EQ(run("playSfx(cue1, h)"), "");
    EXPECT_LT(gEventList.findSfxHandle("h"), 0);
    enableSfxChannel(1, was);
}

TEST_F(EventCommands, KillHeroRefusedInANetworkGame) {
    gNetGame.role = 1;
    EXPECT_EQ(run("killHero(drown)"), "Can't use killHero command in multi-player");
    // The role must be cleared before the last two runs; otherwise the network refusal would hide
    // whether the death type was recognised.
    gNetGame.role = 0;
    EXPECT_EQ(run("killHero(drown)"), "");
    EXPECT_EQ(run("killHero(sneeze)"), "Unknown death type \"sneeze\" in killHero command.");
}

// Death and damage types are looked up in separate tables, case ignored, with -1 for an unknown
// name. A name valid in one need not be in the other: killHero takes drown, but as a damage type
// it gives -1.
TEST_F(EventCommands, KindTables) {
    EXPECT_EQ(parseDeathType("CHOPPED"), 7);
    EXPECT_EQ(parseDeathType("gas"), 105);
    EXPECT_EQ(parseDeathType("bullet"), -1);
    EXPECT_EQ(parseDamageType("electrocute"), 106);
    EXPECT_EQ(parseDamageType("fire"), 102);
    EXPECT_EQ(parseDamageType("drown"), -1);
}

TEST_F(EventCommands, ALightWithoutItsRendererLightStops) {
    gSet.lightCount = 1;
    copyString(gSet.lights[0].name, SET_NAME_SIZE, "lamp");
    // The set knows a light called lamp but no renderer light goes with it, and running the
    // command then ends in a fatal error, which the helper catches as text.
    EXPECT_THAT(testhome::fatalTextOf([] { gEventList.execute("advanceLightFilter(lamp)"); }),
                testing::HasSubstr(
                    "Can't find CMorvexLight for light lamp in advanceLightFilter meta-command"));
    // The check passes for the same item, so this mismatch only shows when the command runs.
    EXPECT_EQ(check("advanceLightFilter(lamp)"), "");
    // TearDown does not reset the light count, so the test takes its light away itself.
    gSet.lightCount = 0;
}

TEST_F(EventCommands, DisplayBitmapChecksTheFileSize) {
    // Six zero bytes fit a 2 by 3 bitmap at one byte per pixel. The same file fails as 2 by 2,
    // which needs four.
    testhome::writeFile("art/pic.raw", std::vector<uint8_t>(6, 0));
    EXPECT_EQ(run("displayBitmap(pic.raw, 2, 3)"), "");
    EXPECT_EQ(run("displayBitmap( pic.raw, 2, 2 )"),
              "Bitmap file size does not match specified dimensions");
    EXPECT_EQ(run("displayBitmap(pic.raw 2, 2)"), "Error parsing displayBitmap() parms");
}
