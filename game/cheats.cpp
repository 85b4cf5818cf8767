// cheats.cpp - the running game's function keys and developer keys (once per pass of the game
// loop) and its cheat codes (once per simulation step), with the operations the cheats share.
#include "game/cheats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "characters/stranger.h"
#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/vecmath.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/gameframe.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/savegame.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "skeletal/deformableinstance.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// The most recent typed characters, newest first: pushCheatKey puts each new one at index 0 and
// matchCheatCode reads a code backwards from there. processCheats feeds it one key at a time and
// tries the codes after each, so a code fires on its last letter. It is not a C string, as nothing
// guarantees a terminating zero.
char gCheatKeys[CHEAT_KEY_COUNT] = {};

namespace {

// Key codes.
constexpr int KEY_TAB = 15;
constexpr int KEY_W = 17;
constexpr int KEY_E = 18;
constexpr int KEY_R = 19;
constexpr int KEY_Y = 21;
constexpr int KEY_CTRL = 29;
constexpr int KEY_A = 30;
constexpr int KEY_S = 31;
constexpr int KEY_H = 35;
constexpr int KEY_LEFT_SHIFT = 42;
constexpr int KEY_Z = 44;
constexpr int KEY_C = 46;
constexpr int KEY_V = 47;
constexpr int KEY_M = 50;
constexpr int KEY_ALT = 56;
constexpr int KEY_F1 = 59;
constexpr int KEY_F2 = 60;
constexpr int KEY_F3 = 61;
constexpr int KEY_F5 = 63;
constexpr int KEY_F6 = 64;
constexpr int KEY_F9 = 67;
constexpr int KEY_F10 = 68;
// Scan codes, not a run: F10 is 68 but F11 is 87, so a function key's code cannot be computed from
// its number.
constexpr int KEY_F11 = 87;
constexpr int KEY_F12 = 88;

// The script's run state as the debugger keys use it: 0 running, 1 halted, 2 waiting for a step.
constexpr int32_t DEBUG_RUNNING = 0;
constexpr int32_t DEBUG_HALTED = 1;
constexpr int32_t DEBUG_WAITING = 2;

// Gamma is 16.16 fixed point: the limits 0x8000 and 0x10000 are 0.5 and 1.0, and a step of 1024 is
// 1/64, so 32 key presses cover the whole range.
constexpr int32_t GAMMA_STEP = 1024;
constexpr int32_t GAMMA_LOWEST = 0x8000;
constexpr int32_t GAMMA_HIGHEST = 0x10000;
constexpr int32_t SPLIT_VIEW_ROWS = 240;
constexpr int32_t CHEAT_ROUNDS = 500;
constexpr float CHEAT_MESSAGE_SECONDS = 5.0f;
constexpr float DAMAGE_REACH = 50.0f;
constexpr float DAMAGE_AMOUNT = 100.0f;
constexpr int32_t FLAMING_AMMO = 5;
// One more than the 100 characters, for the terminating zero. The cheat code prompt in
// processCheats uses the same size.
constexpr int EVENT_TEXT_SIZE = 101; // the "Raise an event" prompt's 100 characters
constexpr const char* CHEAT_SOUND = "cheat-1.wav";

// The table matchStoredCode reads. It is borrowed, not copied, so a table given to
// setCheatCodeTable must stay alive while it is in use.
const SCheatCode* sTable = CHEAT_CODES;

bool down(int code) { return gKeyboard->isDown(code) != 0; }
bool pressed(int code) { return gKeyboard->wasPressed(code) != 0; }
// Only the presence of the variable counts, not its value. It opens the debug overlay and the
// console without developer mode, and nothing else here.
bool skelmore() { return std::getenv("SKELMORE") != nullptr; }

void cheatSound() { gSound.playNonSpatial(nullptr, CHEAT_SOUND); }

// The cheat's message (translated) for 5 s, then, unless told otherwise, the cheat sound.
void cheatMessage(const char* text, bool sound = true) {
    gGame->displayMessage(translate(text), CHEAT_MESSAGE_SECONDS);
    // Callers pass false when they have already played the sound themselves, as giveSkeletonKey
    // does, or when the message is to come without it.
    if (sound) cheatSound();
}

// One of two messages by the switch's new value.
void toggleMessage(int32_t value, const char* on, const char* off, bool sound = true) {
    // value is the switch after it was flipped, so the callers flip first and report second.
    cheatMessage(value ? on : off, sound);
}

// Keeps the flag and the camera's height together: 240 rows when split, the full screen height
// otherwise. Setting splitViewFlag alone would leave the camera at its old size.
void setSplitView(int32_t on) {
    gGame->splitViewFlag = on;
    gSet.resetCamera(0, 0, on ? SPLIT_VIEW_ROWS : gScreen.height);
}

// The "Raise an event" prompt, until it is cancelled or its text is a valid list (raised).
void raiseEventPrompt() {
    // Static, so the text of the previous call is still in the buffer when the prompt is opened
    // again.
    static char text[EVENT_TEXT_SIZE] = {};
    for (;;) {
        if (!gEdTools->inputString(translate("Raise an event"), text, sizeof text, 1)) return;
        // checkEventList returns null for a valid list and the error text otherwise. A bad list
        // brings the prompt back with the text kept, so nothing is raised until the whole list
        // passes.
        if (const char* error = gEventList.checkEventList(text)) {
            gEdTools->error("%s", error);
            continue;
        }
        gEventList.raiseEventList(text);
        return;
    }
}

void setupMovie() {
    // Recording stops and the frame number restarts before the first question, so both hold even
    // when the set-up is then cancelled. Answers given before a cancelled prompt stay in their
    // variables.
    gMovieRecording = 0;
    gMovieFrameNumber = 0;
    if (!gEdTools->inputFloat(translate("Enter Movie FPS"), &gMovieFps, 1, 0.25f, 240.0f, 1)) return;
    if (!gEdTools->inputInt(translate("Enter number of frames to record (or 0 to record until "
                                      "CTRL+V is pressed)"),
                            &gMovieFrameLimit, 1, 0, 99999, 1))
        return;
    if (!gEdTools->inputInt(translate("Enter image width"), &gMovieWidth, 1, 1, 9999, 1)) return;
    if (!gEdTools->inputInt(translate("Enter image height"), &gMovieHeight, 1, 1, 9999, 1)) return;
    gEdTools->message("%s", translate("Press CTRL+V to begin recording."));
    // Set only after all four answers. From then on functionKeys leaves Ctrl+V alone, because the
    // key now belongs to the recording and no longer to the render debug view.
    gMovieSetUp = 1;
}

// Works as a stopwatch: the first call notes the clock and zeroes the frame count, the second
// shows the average rate between the two.
void frameRateTest() {
    const uint32_t now = readClock();
    if (!gGame->fpsTestFlag) {
        gGame->fpsTestFlag = 1;
        gGame->fpsTestStart = now;
        gGame->presentedFrames = 0;
        return;
    }
    gGame->fpsTestFlag = 0;
    // The clock runs at 18 * 65536 = 1179648 units per second. A difference of 5898240 is
    // therefore 5 seconds, and 300 frames presented in that time give 60.00.
    const double seconds = double(now - gGame->fpsTestStart) / 18.0 / 65536.0;
    // Two calls on the same clock reading give 0 seconds; the rate is then shown as 0 instead of
    // dividing by zero.
    const double rate = seconds > 0.0 ? gGame->presentedFrames / seconds : 0.0;
    char text[GAME_TEXT_SIZE];
    // The translated text is the format itself, so every translation has to keep exactly one
    // floating-point conversion.
    std::snprintf(text, sizeof text, translate("FPS: %3.2lf"), rate);
    gGame->displayMessage(text, CHEAT_MESSAGE_SECONDS);
}

// The mode is held by the game and by the hero, and both are written so they agree; without a
// local hero only the game's copy changes.
void setAimMode(int32_t mode) {
    gGame->aimMode = mode;
    if (CHero* hero = getLocalHero()) hero->aimMode = mode;
}

void restoreHealth() {
    if (CHero* hero = getLocalHero()) hero->hitPoints = 100.0f;
}

// An item new to the local hero's inventory: named by the mission, set up, added.
void giveItem(CMorvexActor* item, int announce) {
    CHero* hero = getLocalHero();
    if (!hero || !item) return;
    // The item is named before it is set up and added last; giveHeroWeapon and giveHeroAmmo keep
    // the same order.
    gSit->assignDefaultName(item);
    item->setup();
    hero->inventory.addItem(item, announce);
}

void giveSkeletonKey() {
    CHero* hero = getLocalHero();
    // Holding the key already makes the cheat do nothing, without sound or message. The name
    // searched for is the one copied into the new key below, so the two strings must stay the
    // same.
    if (!hero || hero->inventory.findByName("Skeleton_key")) return;
    if (!isActorClassBuilt("CKeyActor")) {
        // STAND-IN: CKeyActor of the props' keys and health items; until then nothing is given
        // and nothing is announced.
        return;
    }
    CMorvexActor* key = createActor("CKeyActor");
    key->setup();
    // The hook may be unset. The mask -1 has every bit set.
    if (gInventoryItemHooks.setKeyMask) gInventoryItemHooks.setKeyMask(key, -1);
    copyString(key->name, sizeof key->name, "Skeleton_key");
    hero->inventory.addItem(key, 1);
    cheatSound();
    cheatMessage("You have the skeleton key", false);
}

void giveAllWeapons() {
    giveHeroAmmo("CGun", 3);
    giveHeroAmmo("CGun", 7);
    giveHeroAmmo("CGun", 8);
    giveHeroWeapon("CShotgun");
    giveHeroWeapon("CCrossbow");
    giveHeroAmmo("CCrossbow", 1);
    for (const char* weapon : {"CDynamite", "CFlameThrower", "CTommyGun", "CElephantGun",
                               "CLightGun"})
        giveHeroWeapon(weapon);
    // Set rather than toggled, so god mode stays on when it already was. Cheat 12 is the one that
    // can switch it off.
    gGame->godModeFlag = 1;
    restoreHealth();
    cheatMessage("You've got all the weapons");
}

void moreBullets() {
    CHero* hero = getLocalHero();
    CWeapon* weapon = hero ? hero->inventory.getCurrentWeapon() : nullptr;
    // Added to what the weapon holds, with no upper limit here: 500 rounds become 600.
    if (weapon) weapon->ammoCount += 100;
    cheatMessage("You just got 100 more bullets");
}

// Every actor of the set within reach of the local hero, but the hero, takes 100 points.
void damageAround() {
    // Played before the hero is looked up, so the code is acknowledged even when there is no one
    // to centre the damage on.
    cheatSound();
    CMorvexActor* hero = gLocalHero;
    if (!hero) return;
    const CVector centre = hero->position();
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        // The distance is measured between positions, and an actor at exactly 50 is still hit.
        if (actor == hero || distanceBetween(actor->position(), centre) > DAMAGE_REACH) continue;
        // Other kinds of actor in reach are passed over: actorCast yields null for them, and its
        // success is what makes the static_cast below valid.
        if (CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash)) {
            SDamageInfo damage;
            damage.amount = DAMAGE_AMOUNT;
            static_cast<CCharacter*>(character)->takeDamage(damage);
        }
    }
}

void flamingAmmo() {
    CHero* hero = getLocalHero();
    CWeapon* weapon = hero ? hero->inventory.getCurrentWeapon() : nullptr;
    if (!weapon) return;
    // Tested before the weapon's class, so flaming ammo can be switched off on whatever weapon has
    // it. The earlier type is not remembered: a crossbow with type 1 goes to 5 and then to 0, not
    // back to 1.
    if (weapon->ammoType == FLAMING_AMMO) {
        weapon->ammoType = 0;
        cheatMessage("Flaming ammo disabled");
    } else if (isActorOfType(weapon, "CCrossbow")) {
        weapon->ammoType = FLAMING_AMMO;
        cheatMessage("Flaming ammo enabled.");
    } else {
        cheatMessage("You can only use flaming ammo on the crossbow.");
    }
}

// The local hero's hat model, when the hero is the stranger.
void setStrangerHat(const char* model) {
    CMorvexActor* stranger = actorCast(gLocalHero, gTypeCStranger.hash);
    // Any other hero keeps its model.
    if (!stranger) return;
    CKeyFramedModelInstance& hat = static_cast<CStranger*>(stranger)->hatModel;
    hat.setModelName(model);
    hat.preCache();
}

void bigHats() {
    gGame->bigHatFlag = !gGame->bigHatFlag;
    gSound.playNonSpatial(nullptr, gGame->bigHatFlag ? "burp2.wav" : "burp1.wav");
    // The bone scales are multiplied in place and no original is stored, so the second factor must
    // remain the reciprocal of the first: 4 * 0.25 = 1 brings a scale back exactly.
    const float factor = gGame->bigHatFlag ? 4.0f : 0.25f;
    for (int i = 0; i < gSet.characters.count; ++i) {
        CMorvexActor* actor = actorCast(gSet.characters.actors[i], gTypeCCharacter.hash);
        if (!actor) continue;
        CCharacter* character = static_cast<CCharacter*>(actor);
        if (!character->hasModel()) continue;
        CSkeleton* skeleton = character->modelInstance.getSkeleton();
        if (!skeleton) continue;
        // None of these bones may lie below another of them, or its scale would be multiplied
        // twice, giving 16 instead of 4. A skeleton without one of the bones simply skips it.
        for (const char* bone : {"Bip01 head", "bipltit02", "biprtit02"}) {
            const int32_t index = skeleton->findBone(bone, 0);
            if (index >= 0) scaleBoneTree(&character->modelInstance, skeleton, factor, index);
        }
    }
    setStrangerHat(gGame->bigHatFlag ? "big-hat.kfm" : "stranger-hat.kfm");
}

// The cheat of the table at index (0-based).
void fireCheat(int index) {
    CGame& g = *gGame;
    // The cases carry the 1-based numbers that needsDeveloperMode also uses, while index counts
    // from 0. Moving an entry of the table means changing both functions.
    switch (index + 1) {
    case 1: g.developerMode = !g.developerMode; break;
    case 2: frameRateTest(); break;
    // Steps through 0, 1, 2 and back to 0.
    case 3: g.profileLevel = (g.profileLevel + 1) % 3; break;
    case 4:
        g.eventDebugFlag = !g.eventDebugFlag;
        toggleMessage(g.eventDebugFlag, "Event debug on", "Event debug off");
        break;
    case 5:
        g.scriptDebugFlag = !g.scriptDebugFlag;
        // Script debugging brings the split view with it, and switching it off restores the full
        // height, even if the view had been split before by Ctrl+W.
        setSplitView(g.scriptDebugFlag);
        toggleMessage(g.scriptDebugFlag, "Script debug on", "Script debug off");
        break;
    case 6:
        g.memoryDebugFlag = !g.memoryDebugFlag;
        toggleMessage(g.memoryDebugFlag, "Memory debugging on", "Memory debugging off");
        break;
    case 7:
        setAimMode(2);
        cheatMessage("Manual aim enabled");
        break;
    case 8:
        setAimMode(0);
        cheatMessage("Auto aim enabled");
        break;
    case 9: setupMovie(); break;
    case 10: g.characterDrawSwitch = !g.characterDrawSwitch; break;
    case 11: giveSkeletonKey(); break;
    case 12:
        g.godModeFlag = !g.godModeFlag;
        // Only switching on refills the health; switching off leaves the hit points as they are.
        if (g.godModeFlag) restoreHealth();
        toggleMessage(g.godModeFlag, "God mode enabled", "God mode disabled");
        break;
    case 13:
        g.freezeEnemiesFlag = !g.freezeEnemiesFlag;
        toggleMessage(g.freezeEnemiesFlag, "Enemies frozen", "Enemies thawed");
        break;
    case 14: giveHeroWeapon("CShotgun"), cheatMessage("You have the shotgun"); break;
    case 15: giveHeroWeapon("CCrossbow"), cheatMessage("You have the crossbow"); break;
    case 16: giveHeroWeapon("CDynamite"), cheatMessage("DY-NO-MITE"); break;
    case 17: giveHeroWeapon("CFlameThrower"), cheatMessage("Fire! Fire! Fire!"); break;
    case 18: giveHeroWeapon("CTommyGun"), cheatMessage("You have the tommy gun"); break;
    case 19: giveHeroWeapon("CBaronWeapon"), cheatMessage("You can now summon the baron"); break;
    case 20: giveHeroWeapon("CElephantGun"), cheatMessage("You have the elephant gun"); break;
    case 21:
        giveHeroWeapon("CLightGun");
        cheatMessage("You have the charged radiance emitter");
        break;
    case 22: giveAllWeapons(); break;
    case 23: moreBullets(); break;
    case 24:
        cheatSound();
        raiseEventPrompt();
        break;
    case 25: damageAround(); break;
    case 26:
        g.gratuitousDismembermentFlag = !g.gratuitousDismembermentFlag;
        toggleMessage(g.gratuitousDismembermentFlag, "Gratuitous dismemberment enabled",
                      "Gratuitous dismemberment disabled");
        break;
    case 27:
        // The sound comes before the prompt, since the prompt does not return until it is answered
        // or cancelled. Cheat 24 does the same.
        cheatSound();
        gEdTools->inputFloat(translate("Enter time factor"), &g.timeFactor, 1, 0.01f, 4.0f, 1);
        break;
    case 28:
        cheatSound();
        g.actorPolygonsOffFlag = !g.actorPolygonsOffFlag;
        break;
    case 29:
        cheatSound();
        g.actorShadeMode = g.actorShadeMode ? 0 : 1;
        break;
    case 30: flamingAmmo(); break;
    case 31:
        gSetCamera.resetLightGrid(0xff00ff);
        cheatSound();
        break;
    case 32:
        // The set's own level and the set camera's are separate values, so both are brought to 0.
        gSet.ambient = 0.0f;
        gSetCamera.setAmbient(0.0f);
        break;
    case 33:
        g.singleStepFlag = !g.singleStepFlag;
        toggleMessage(g.singleStepFlag, "Single step enabled", "Single step disabled", false);
        break;
    case 34:
        if (CHero* hero = getLocalHero()) hero->inventory.batteryStrength = 100.0f;
        cheatMessage("Flashlight battery restored");
        break;
    case 35: gWeather.setType(1); break;
    case 36: gWeather.setType(2); break;
    case 37: bigHats(); break;
    case 38: g.shadowLightSwitch = !g.shadowLightSwitch; break;
    case 39:
        giveItem(new (__FILE__, __LINE__) CGasMask(), 1);
        cheatMessage("You've got a gasmask!", false);
        break;
    case 40:
        restoreHealth();
        cheatMessage("Health restored.", false);
        break;
    case 41:
        // setStrangerHat makes this test too, but returns nothing; asking here keeps the sound
        // from playing when no hat changes.
        if (actorCast(gLocalHero, gTypeCStranger.hash)) {
            setStrangerHat("oldhat.kfm");
            cheatSound();
        }
        break;
    case 42: giveHeroAmmo("CGun", 3); break;
    case 43: giveHeroAmmo("CGun", 7); break;
    case 44: giveHeroAmmo("CGun", 8); break;
    case 45: gSoundDebugFlag = !gSoundDebugFlag; break;
    default: break;
    }
}

// The cheats that need developer mode (1-based numbers of the table).
bool needsDeveloperMode(int number) {
    // A cheat not listed here works for every player, so a new developer cheat must be added.
    // Cheat 1 has to stay out: it switches developer mode on and could not be typed if it required
    // it.
    switch (number) {
    case 3: case 4: case 5: case 6: case 9: case 10: case 24: case 27: case 31: case 32:
    case 33: case 38: case 45:
        return true;
    default:
        return false;
    }
}

// The code at index restored into a copy and compared with the keys.
bool matchStoredCode(int index) {
    const SCheatCode& stored = sTable[index];
    // One byte longer than the longest code and zeroed, so the text is terminated whatever its
    // length. Working on a copy leaves the table's bytes as they are for the next key.
    char copy[CHEAT_CODE_BYTES + 1] = {};
    // The clamp keeps the copy inside both arrays: a negative size copies nothing, one that is too
    // large copies CHEAT_CODE_BYTES.
    std::memcpy(copy, stored.bytes, size_t(std::clamp(stored.size, 0, CHEAT_CODE_BYTES)));
    return matchCheatCode(decryptMessage(copy));
}

} // namespace

// Null goes back to the built-in table. Any other table needs CHEAT_COUNT entries, as
// processCheats walks that many, in the order of fireCheat's cases.
void setCheatCodeTable(const SCheatCode* table) { sTable = table ? table : CHEAT_CODES; }

void pushCheatKey(int character) {
    // memmove because source and destination overlap. The oldest character falls off the end.
    std::memmove(gCheatKeys + 1, gCheatKeys, CHEAT_KEY_COUNT - 1);
    gCheatKeys[0] = char(character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
}

bool matchCheatCode(const char* code) {
    const size_t length = std::strlen(code);
    // An empty code would otherwise match after every key, and one longer than the buffer would
    // read past its end.
    if (length == 0 || length > size_t(CHEAT_KEY_COUNT)) return false;
    for (size_t k = 1; k <= length; ++k) {
        char c = code[k - 1];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // The code runs forwards and the buffer backwards: for "ABC", A is compared with index 2,
        // B with 1 and C with 0.
        if (gCheatKeys[length - k] != c) return false;
    }
    // Wipes the newest key so one typed character cannot fire a second code. The zero matches no
    // letter, so it also stops later codes from reaching back across it.
    gCheatKeys[0] = 0;
    return true;
}

void giveHeroWeapon(const char* className) {
    CHero* hero = getLocalHero();
    if (!hero) return;
    CMorvexActor* actor = createActor(className);
    gSit->assignDefaultName(actor);
    actor->setup();
    CMorvexActor* weaponActor = actorCast(actor, gTypeCWeapon.hash);
    // The class name comes from the code, not from the player, so a class that is not a weapon is
    // a programming error and fatal.
    if (!weaponActor) GTFO("giveHeroWeapon - This is not a weapon");
    CWeapon* weapon = static_cast<CWeapon*>(weaponActor);
    // Written after setup, so nothing setup stores there can replace the 500 rounds.
    weapon->ammoCount = CHEAT_ROUNDS;
    weapon->setCarrier(hero);
    hero->inventory.addItem(weapon, 1);
}

void giveHeroAmmo(const char* weaponClass, int32_t type) {
    CHero* hero = getLocalHero();
    if (!hero) return;
    CAmmo* ammo = new (__FILE__, __LINE__) CAmmo();
    if (!ammo) return;
    gSit->assignDefaultName(ammo);
    ammo->setup();
    // Type, weapon class and count follow setup for the same reason as the rounds in
    // giveHeroWeapon.
    ammo->ammoType = type;
    ammo->setWeaponClass(weaponClass);
    ammo->setAmmoCount(CHEAT_ROUNDS);
    hero->inventory.addItem(ammo, 1);
}

// Multiplies the scale of bone and of every bone below it, each once, as a bone has one parent. A
// null pointer or an index outside the skeleton does nothing. The recursion ends because each
// child has a higher index than its parent.
void scaleBoneTree(CDeformableModelInstance* instance, CSkeleton* skeleton, float factor,
                   int32_t bone) {
    if (!instance || !skeleton || bone < 0 || bone >= skeleton->boneCount) return;
    instance->baseBoneScales[bone] *= factor;
    // Bones come after their parents, so the children of bone lie above it.
    for (int32_t child = bone + 1; child < skeleton->boneCount; ++child)
        if (skeleton->boneList[child].parent == bone)
            scaleBoneTree(instance, skeleton, factor, child);
}

// --- The keys of the game loop --------------------------------------------------------------

void CGame::functionKeys() {
    // While the network prompt is open the keys are left to it; processCheats holds back in the
    // same way.
    if (gNetPromptOpen) return;
    const bool ctrl = down(KEY_CTRL);
    // 1. The camera.
    if (!skipCinematicFlag) {
        if (developerMode && ctrl && pressed(KEY_E)) {
            virtualDirectorFlag = !virtualDirectorFlag;
            if (virtualDirectorFlag) {
                // The camera is chosen at once for the present focus actor, so the pending focus
                // change is cleared as already served.
                gSet.chooseCamera(gScript.focusActor, 1);
                gScript.focusChanged = 0;
            }
        }
        if (!virtualDirectorFlag && gSet.cameraCount > 0 && pressed(KEY_C)) {
            // Wraps at both ends: with 4 cameras, 3 goes on to 0, and with Shift 0 goes back to 3.
            // The test for cameraCount above keeps the index from becoming -1.
            if (down(KEY_LEFT_SHIFT))
                cameraIndex = cameraIndex > 0 ? cameraIndex - 1 : gSet.cameraCount - 1;
            else
                cameraIndex = cameraIndex + 1 < gSet.cameraCount ? cameraIndex + 1 : 0;
            gSet.setCameraView(cameraIndex);
        }
    }
    // 2. Slew.
    if (developerMode && ctrl && pressed(KEY_Y)) {
        slewFlag = !slewFlag;
        if (slewFlag) {
            // Drops button presses from before the slew mode, so they do not act in it.
            clearMouseButtons();
            gSound.stopGameSounds();
        } else {
            gSound.startGameSounds();
        }
    }
    // 3. and 4. The debug overlay and the motion debug view.
    if ((developerMode || skelmore()) && ctrl && pressed(KEY_Z)) debugInfoFlag = !debugInfoFlag;
    if (down(KEY_ALT) && pressed(KEY_M)) gMotionDebugFlag = !gMotionDebugFlag;
    // 5. Mute.
    if ((ctrl && pressed(KEY_M)) || (!scriptDebugFlag && pressed(KEY_F5))) {
        // The mute flag is cleared before the sounds start and set after they stop, so neither
        // call runs while muted.
        if (soundMuted()) {
            setSoundMuted(0);
            gSound.startGameSounds();
        } else {
            gSound.stopGameSounds();
            setSoundMuted(1);
        }
    }
    // 6. and 7. Split view and the render debug view.
    if (developerMode && ctrl && gScreen.height >= 480 && pressed(KEY_W))
        setSplitView(!splitViewFlag);
    if (developerMode && !gMovieSetUp && ctrl && gScreen.height >= 480 && pressed(KEY_V))
        renderDebugFlag = !renderDebugFlag;
    // 8. Saving and loading.
    if ((ctrl && pressed(KEY_S)) || down(KEY_F2)) {
        if (letterboxMode == 0) saveGame(nullptr);
    }
    if (down(KEY_F3)) chooseGameToLoad();
    if (down(KEY_F6) && letterboxMode == 0) {
        saveGame(QUICK_SAVE_NAME);
        displayMessage(translate("Quick Save"), 2.0f);
    }
    // With script debugging on, F9 cancels the speech instead, further down.
    if (down(KEY_F9) && !scriptDebugFlag) quickLoadRequest();
    // 9. and 10. Quick help and the console.
    if (pressed(KEY_F1)) quickHelpFlag = !quickHelpFlag;
    if ((developerMode || skelmore()) && pressed(KEY_TAB)) consoleFlag = !consoleFlag;
    // 11. The script debugger.
    if (!slewFlag) {
        if (gScript.runState != DEBUG_WAITING && pressed(KEY_F5)) {
            setSplitView(1);
            scriptDebugFlag = 1;
            gScript.runState = gScript.runState == DEBUG_HALTED ? DEBUG_RUNNING : DEBUG_HALTED;
        }
        if (scriptDebugFlag) {
            // processCheats ignores F10 while script debugging is on, so stepping does not open
            // the cheat code prompt.
            if (gScript.runState == DEBUG_WAITING && pressed(KEY_F10)) gScript.runState = DEBUG_HALTED;
            if (pressed(KEY_F5)) gScript.runState = DEBUG_RUNNING;
            if (pressed(KEY_F9)) gScript.cancelSpeech();
        }
    }
    // 12. Gamma.
    for (const int key : {KEY_F11, KEY_F12}) {
        if (!pressed(key)) continue;
        // One F11 press from full takes 65536 to 64512, shown as 0.984375. At a limit the value
        // stays put but the message still appears.
        gamma = key == KEY_F11 ? std::max(gamma - GAMMA_STEP, GAMMA_LOWEST)
                               : std::min(gamma + GAMMA_STEP, GAMMA_HIGHEST);
        char text[GAME_TEXT_SIZE];
        std::snprintf(text, sizeof text, translate("Gamma : %f"), double(gamma) / 65536.0);
        displayMessage(text, 1.0f);
        gSet.setGamma(gamma);
    }
    // 13. and 14. The animated lights and the cameras' ambient level.
    if (developerMode && ctrl && pressed(KEY_H)) gSet.lightFreeze = !gSet.lightFreeze;
    if (developerMode && down(KEY_ALT) && pressed(KEY_A)) {
        const float change = down(KEY_LEFT_SHIFT) ? -0.02f : 0.02f;
        const float level = std::clamp(float(gSetCamera.ambient) / 65536.0f + change, 0.0f, 1.0f);
        // All cameras get the same level, computed from the set camera's: 0x4000 is 0.25 and
        // becomes 0.27, or 0.23 with Shift. Differences between the cameras are lost.
        for (int32_t i = 0; i < gSet.cameraCount; ++i) gSet.setCameraAmbient(i, level);
    }
}

void CGame::processCheats() {
    if (gNetPromptOpen) return;
    // 1. The head of horror.
    if (gEventList.testCondition("headOfHorror") && headOfHorrorCheat != 666) {
        // Remembers that the message was given, so a condition that stays true does not repeat it
        // on every step.
        headOfHorrorCheat = 666;
        cheatMessage("The horror has been unleashed.");
    }
    // 2. The typed code.
    if (!scriptDebugFlag && pressed(KEY_F10)) {
        char typed[EVENT_TEXT_SIZE] = {};
        // The typed text goes into the ordinary key queue, which the loop below empties in this
        // same call. The cast keeps characters above 127 positive: the byte 0xE9 is pushed as 233,
        // not -23.
        if (gEdTools->inputHiddenString(translate("Enter cheat code"), typed, sizeof typed, 0))
            for (const char* c = typed; *c; ++c) pushKey(uint8_t(*c));
    }
    // 3. Every key typed against every code.
    while (keyWaiting()) {
        // Codes are tried after each single key; pushing all waiting keys first would miss a code
        // that ends before the last of them.
        pushCheatKey(getKeyUpper());
        for (int i = 0; i < CHEAT_COUNT; ++i) {
            // Tested before matching, because a match wipes the newest key. developerMode is read
            // afresh each time, so cheat 1 takes effect for the keys still waiting behind it.
            if (needsDeveloperMode(i + 1) && !developerMode) continue;
            if (matchStoredCode(i)) fireCheat(i);
        }
    }
    // The same prompt as cheat 24, without the sound.
    if (developerMode && down(KEY_CTRL) && pressed(KEY_R)) raiseEventPrompt();
}
