// controls.cpp - the player's controls: the default key bindings of the three control schemes,
// the controls pass that turns the keyboard, the mouse or the joystick into the local player's
// control record, and the quick help that lists the bindings.
#include "game/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/script.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/winproc.h"
#include "game/customkeys.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

// Turns the state of the input devices into the local player's control record, one pass at a time.
// Each scheme goes through keyboardControls: the joystick is first translated into key presses,
// while mouse movement is merged in afterwards. Presses and releases are found by comparing
// gKeyDown with gPrevKeys, so that table may be refreshed only after the whole pass has read it.
// Inventory keys and night vision act at once on the hero and the set instead of going through the
// record. The default bindings and the quick help work on the same key fields that the pass reads.
uint8_t gPrevKeys[600] = {};
int32_t gControlCamera = 0;
int32_t gPrevMouseButtons = 0;

namespace {
static_assert(sizeof gPrevKeys == KEY_CODE_COUNT, "gPrevKeys copies the key table");

constexpr float STRAFE_SECONDS = 0.01f;      // a strafe key reaches full strafe in this time
// Keys reach only a quarter of the axis; the mouse can drive turn and pitch up to 1.0.
constexpr float KEY_AXIS_LIMIT = 0.25f;      // turn and pitch from keys
constexpr float TURN_RETURN_SECONDS = 0.05f; // turn back to 0 at 0.25 in this time
constexpr float PITCH_RETURN_SECONDS = 0.1f;
constexpr float TURN_RATE = 0.3f;  // per unit of xMouseSensitivity
constexpr float PITCH_RATE = 0.2f; // per unit of yMouseSensitivity
// At the default sensitivity, a move from the screen's centre to its side edge gives a turn of
// 0.75, while a move to the top or bottom edge gives a full pitch of 1.0.
constexpr float MOUSE_TURN_SCALE = 0.75f;
constexpr int HELP_COLOUR = 7;
constexpr int32_t FULL_SHADE = 0xFFFF;

// The range test lets a binding hold a code outside the table, such as -1, which then reads as up.
// INPUT_NO_BINDING (599) is inside the range and reads its own slot.
bool down(int code) { return code >= 0 && code < KEY_CODE_COUNT && gKeyDown[code] != 0; }
bool changed(int code) {
    return code >= 0 && code < KEY_CODE_COUNT && gKeyDown[code] != gPrevKeys[code];
}
bool pressed(int code) { return changed(code) && down(code); }

// The key's new state when it changed this pass, else keep.
void followKey(int32_t& field, int code) {
    // Without a change the field keeps its value, so a field cleared elsewhere stays 0 while the
    // key is held and is set again only by a fresh press.
    if (changed(code)) field = down(code) ? 1 : 0;
}
// The key's new state when it changed this pass, else 0.
int32_t edge(int code) { return changed(code) && down(code) ? 1 : 0; }

// value moved towards 0 by step without crossing it.
float towardsZero(float value, float step) {
    // The clamp stops at 0: a value of 0.03 with a step of 0.1 becomes 0, not -0.07, so an axis at
    // rest does not swing from side to side.
    if (value > 0.0f) return std::max(value - step, 0.0f);
    return std::min(value + step, 0.0f);
}

// Without a local hero this is 0, the same as for a hero with no death state, so callers need no
// null test.
int localDeathState() {
    CHero* hero = getLocalHero();
    return hero ? hero->getDeathState() : 0;
}

// The weapon and item keys on the local hero's inventory.
void routeInventoryKeys(const CGame& game) {
    CHero* hero = getLocalHero();
    if (!hero) return;
    CInventory& inventory = hero->inventory;
    // Each key acts only in the pass in which it goes down, so holding it moves the selection one
    // step and not one step per frame.
    if (pressed(game.keyNextWeapon)) inventory.selectNext(nullptr, WEAPON_GROUP_ANY, 1);
    if (pressed(game.keyPrevWeapon)) inventory.selectNext(nullptr, WEAPON_GROUP_ANY, -1);
    const struct {
        int32_t key;
        int group;
    } weapons[] = {{game.keyWeapon1, WEAPON_GROUP_PISTOL},
                   {game.keyWeapon2, WEAPON_GROUP_ASSAULT},
                   {game.keyWeapon3, WEAPON_GROUP_FLAME},
                   {game.keyWeapon4, WEAPON_GROUP_GRENADE},
                   {game.keyWeapon5, WEAPON_GROUP_MELEE}};
    // Pressing the same weapon key again calls selectNext again with the same group, which is how
    // one key cycles through several weapons.
    for (const auto& w : weapons)
        if (pressed(w.key)) inventory.selectNext(nullptr, w.group, 1);
    if (pressed(game.keyNextItem)) inventory.selectNextItem(1);
    if (pressed(game.keyPrevItem)) inventory.selectNextItem(-1);
    if (pressed(game.keyNextAmmo)) inventory.selectNextAmmo(1);
    if (pressed(game.keyItemDesc)) inventory.toggleDetails();
}

// A quick-help line; y moves down one line and wraps into the next column.
struct SHelpPen {
    CBitFont* font;
    int x, y, line;
    void put(const char* text) {
        font->drawText(text, x, y, HELP_COLOUR, -1);
        y += line;
        // With a height of 480 and a line of 12 the last line is drawn at 432; the next y, 444,
        // exceeds the limit and wraps. The new column starts at 6 lines and not 4, level with the
        // first entry below the heading and its blank line.
        if (y > gScreen.height - 4 * line) {
            y = 6 * line;
            x += gScreen.width / 3;
        }
    }
};
} // namespace

// The keyboard scheme is filled in first and the other schemes overwrite only what differs, so
// gameControl must be set before the call. A new binding needs a value in the common part, or it
// keeps its old value in the schemes that do not name it.
void CGame::setDefaultKeys() {
    keyWalk = 328;
    keyBackup = 336;
    keyRun = 42;
    keyStrafe = 56;
    keyStrafeLeft = 44;
    keyStrafeRight = 45;
    keyRight = 333;
    keyLeft = 331;
    keyFire = 57;
    keyUseItem = 28;
    keyLight = 33;
    keyInfrared = 23;
    keyDraw = 32;
    keyJump = 34;
    keyPointUp = 16;
    keyPointDown = 30;
    keyWeapon1 = 2;
    keyWeapon2 = 3;
    keyWeapon3 = 4;
    keyWeapon4 = 5;
    keyWeapon5 = 6;
    keyNextWeapon = 13;
    keyPrevWeapon = 12;
    keyNextItem = 26;
    keyPrevItem = 27;
    keyItemDesc = 53;
    keyNextAmmo = 41;
    invertMouseYAxis = 0;
    alwaysRun = 0;
    // Sensitivities are fixed-point numbers with 0x10000 as 1.0; the passes divide them by 65536.
    xMouseSensitivity = 0x10000;
    yMouseSensitivity = 0x10000;
    aimMode = 0;
    // Some of these codes are freed by others in the same block: 16 and 30 come from the point
    // keys and 32 from keyDraw. Changing one alone can leave two actions on one key.
    if (gameControl == 1) { // keyboard and mouse
        keyBackup = 31;
        keyStrafeLeft = 30;
        keyStrafeRight = 32;
        keyRun = 58;
        keyFire = INPUT_MOUSE_BUTTON1;
        keyPointUp = keyPointDown = INPUT_MOUSE_Y_AXIS;
        keyLeft = keyRight = INPUT_MOUSE_X_AXIS;
        keyDraw = 18;
        keyJump = 34;
        keyLight = 16;
        aimMode = 2;
        keyWalk = 17;
    } else if (gameControl == 2) { // joystick
        keyDraw = INPUT_GAMEPAD_BUTTON1 + 1;
        keyUseItem = INPUT_GAMEPAD_BUTTON1 + 2;
        keyLeft = INPUT_GAMEPAD_LEFT;
        keyRight = INPUT_GAMEPAD_RIGHT;
        keyWalk = INPUT_GAMEPAD_FORWARD;
        keyBackup = INPUT_GAMEPAD_BACK;
        keyFire = INPUT_GAMEPAD_BUTTON1;
    }
}

// While the network prompt is open the record is emptied, so typed text does not move the hero.
// When slewing or locked, the pass returns with the record and gPrevKeys untouched; a key released
// meanwhile is then seen as a change in the next full pass and clears its field.
void CGame::playerControls() {
    if (gNetPromptOpen) {
        clearControls();
        return;
    }
    if (slewFlag || controlsLockedFlag) return;
    SPlayerControls& controls = gNetGame.getMyControls();
    switch (gameControl) {
    case 0:
        keyboardControls(controls);
        break;
    case 1:
        mouseControls(controls);
        break;
    case 2:
        joystickControls(controls);
        break;
    default:
        GTFO("CGame::playerControls - unknown control type");
    }
    // This must follow the scheme's pass: copied earlier, the table would equal gKeyDown and no
    // key would count as changed.
    std::memcpy(gPrevKeys, gKeyDown, sizeof gPrevKeys);
    gPrevMouseButtons = gMouseButtons;
    gControlCamera = gSet.currentCamera;
}

void CGame::clearControls() {
    gNetGame.getMyControls() = SPlayerControls{};
    // With an empty table, a key still held in the next pass counts as newly pressed.
    std::memset(gPrevKeys, 0, sizeof gPrevKeys);
    gPrevMouseButtons = 0;
    // Centring the pointer drops movement made during the prompt, which mouseControls would
    // otherwise read as a turn.
    setMousePos(gScreen.width / 2, gScreen.height / 2);
    gControlCamera = gSet.currentCamera;
}

void CGame::keyboardControls(SPlayerControls& c) {
    const float dt = gFrameSeconds;
    const float strafeStep = dt / STRAFE_SECONDS;
    // Strafe starts from 0 in each pass, so its size depends on this frame's length alone: 0.005 s
    // gives 0.5, and 0.01 s or more gives 1.0. If both keys are down, left wins.
    c.strafe = 0.0f;
    if (down(keyStrafeLeft))
        c.strafe = std::max(-strafeStep, -1.0f);
    else if (down(keyStrafeRight))
        c.strafe = std::min(strafeStep, 1.0f);

    const float turnReturn = dt * KEY_AXIS_LIMIT / TURN_RETURN_SECONDS;
    // With the strafe modifier held, the turn keys add to the strafe value and any turn left over
    // dies away.
    if (down(keyStrafe)) {
        if (down(keyLeft)) {
            if (c.strafe > -1.0f) c.strafe = std::max(c.strafe - strafeStep, -1.0f);
        } else if (down(keyRight)) {
            if (c.strafe < 1.0f) c.strafe = std::min(c.strafe + strafeStep, 1.0f);
        }
        c.turn = towardsZero(c.turn, turnReturn);
    } else if (down(keyLeft) || down(keyRight)) {
        // This rate is a time in seconds: at the default sensitivity a held key takes 0.3 s to go
        // from 0 to 0.25, so a frame of 0.03 s adds 0.025. A larger sensitivity value lengthens
        // that time.
        const float rate = float(xMouseSensitivity) * TURN_RATE / 65536.0f;
        const float step = dt * KEY_AXIS_LIMIT / rate;
        if (down(keyLeft)) {
            // The test keeps a stronger turn from the mouse: at -0.8 the clamp alone would pull
            // the value back to -0.25.
            if (c.turn > -KEY_AXIS_LIMIT) c.turn = std::max(c.turn - step, -KEY_AXIS_LIMIT);
        } else if (c.turn < KEY_AXIS_LIMIT) {
            c.turn = std::min(c.turn + step, KEY_AXIS_LIMIT);
        }
    } else {
        // The turn falls by 5.0 per second, which is 0.1 in a frame of 0.02 s. A mouse turn also
        // fades this way over the following passes.
        c.turn = towardsZero(c.turn, turnReturn);
    }

    if (down(keyPointUp) || down(keyPointDown)) {
        const float rate = float(yMouseSensitivity) * PITCH_RATE / 65536.0f;
        const float step = dt * KEY_AXIS_LIMIT / rate;
        if (down(keyPointUp))
            c.pitch = std::max(c.pitch - step, -KEY_AXIS_LIMIT);
        else
            c.pitch = std::min(c.pitch + step, KEY_AXIS_LIMIT);
    } else {
        c.pitch = towardsZero(c.pitch, dt * KEY_AXIS_LIMIT / PITCH_RETURN_SECONDS);
    }

    c.run = down(keyRun) ? 1 : 0;
    // With alwaysRun set, the run key becomes a walk key, and drawQuickHelp labels it so.
    if (alwaysRun) c.run = !c.run;
    followKey(c.forward, keyWalk);
    followKey(c.back, keyBackup);
    // Fire is held at 0 during a death state. A key kept down through it does not fire afterwards
    // until it is released and pressed again, because followKey acts on changes only.
    if (localDeathState() != 0)
        c.fire = 0;
    else
        followKey(c.fire, keyFire);
    // These four are 1 for a single pass per press, unlike forward, back and fire, which last as
    // long as the key is held.
    c.useItem = edge(keyUseItem);
    c.light = edge(keyLight);
    c.draw = edge(keyDraw);
    c.jump = edge(keyJump);
    routeInventoryKeys(*this);

    if (pressed(keyInfrared)) {
        infraredFlag = !infraredFlag;
        // Night vision cannot stay on in a death state; the flag drops back to 0 and the camera
        // step below runs as well.
        if (infraredFlag && localDeathState() != 0) infraredFlag = 0;
        if (!infraredFlag) {
            const int switched = gSet.chooseCamera(gScript.focusActor, 1);
            gScript.focusChanged = 0;
            // When chooseCamera reports no switch, the current camera is refreshed instead,
            // provided there is one; a negative index means none.
            if (!switched && gSet.currentCamera >= 0) gSet.refreshCamera();
        }
    }
}

void CGame::mouseControls(SPlayerControls& c) {
    // The keys go first because the mouse values below replace an axis only where they are
    // stronger than what this call leaves.
    keyboardControls(c);
    const int halfWidth = gScreen.width / 2, halfHeight = gScreen.height / 2;
    // Offsets are fractions of half the screen: at a width of 640, a pointer at x 480 gives 0.5.
    const float dx = float(gMouseX - halfWidth) / float(halfWidth);
    const float dy = float(gMouseY - halfHeight) / float(halfHeight);
    // The pointer returns to the centre even when the camera has cut, so the next pass measures
    // only new movement.
    setMousePos(halfWidth, halfHeight);
    if (gSet.currentCamera != gControlCamera) return; // a camera cut: the mouse does not turn
    const float turnIn =
        std::clamp(dx * float(xMouseSensitivity) / 65536.0f * MOUSE_TURN_SCALE, -1.0f, 1.0f);
    float pitchIn = std::clamp(dy * float(yMouseSensitivity) / 65536.0f, -1.0f, 1.0f);
    if (invertMouseYAxis) pitchIn = -pitchIn;
    if (down(keyStrafe)) {
        // The larger magnitude wins whatever its sign: a fading turn of 0.3 is not replaced by a
        // mouse turn of -0.2.
        if (std::fabs(turnIn) > std::fabs(c.strafe)) c.strafe = turnIn;
    } else if (std::fabs(turnIn) > std::fabs(c.turn)) {
        c.turn = turnIn;
    }
    if (std::fabs(pitchIn) > std::fabs(c.pitch)) c.pitch = pitchIn;
}

void CGame::joystickControls(SPlayerControls& c) {
    // The translation has to come before keyboardControls, which then treats gamepad codes like
    // any other bound key.
    joystickToKeys();
    keyboardControls(c);
}

void CGame::joystickToKeys() {
    static uint32_t previousButtons = 0;
    pollJoystick();
    const uint32_t buttons = gJoystick.buttons;
    for (int i = 0; i < 10; ++i) {
        const uint32_t bit = 1u << i;
        if (buttons & bit) {
            // A button is pressed only when its bit turns on; previousButtons lives across calls
            // so that a held button is not pressed again in each pass.
            if (!(previousButtons & bit)) gKeyboard->pressKey(INPUT_GAMEPAD_BUTTON1 + i);
        } else {
            gKeyboard->releaseKey(INPUT_GAMEPAD_BUTTON1 + i);
        }
    }
    previousButtons = buttons;
    // The four direction codes are consecutive, which this loop relies on. All are released first
    // and then pressed again where the stick still points, so a direction ends when the stick
    // returns.
    for (int code = INPUT_GAMEPAD_LEFT; code <= INPUT_GAMEPAD_BACK; ++code)
        gKeyboard->releaseKey(code);
    const int32_t x = gJoystick.x, y = gJoystick.y;
    // A direction counts beyond half of the stick's travel from its centre: with a centre of 100
    // and a minimum of 0, x must be below 50. Each side uses its own calibrated limit, so an
    // uneven stick still works.
    if (x < xCenter - (xCenter - xStickMin) / 2) gKeyboard->pressKey(INPUT_GAMEPAD_LEFT);
    if (x > xCenter + (xStickMax - xCenter) / 2) gKeyboard->pressKey(INPUT_GAMEPAD_RIGHT);
    if (y < yCenter - (yCenter - yStickMin) / 2) gKeyboard->pressKey(INPUT_GAMEPAD_FORWARD);
    if (y > yCenter + (yStickMax - yCenter) / 2) gKeyboard->pressKey(INPUT_GAMEPAD_BACK);
}

void CGame::drawQuickHelp() {
    if (!gThemeFont) return;
    setShadeLevel(FULL_SHADE);
    const int line = gThemeFont->getCharWidth('X');
    SHelpPen pen{gThemeFont, 4 * gThemeFont->getCharWidth('X'), 4 * line, line};
    for (const char* text :
         {"Quick help", "", "F1 = Toggle help", "F2 = Save game", "F3 = Restore game",
          "F5 = Toggle mute", "F6 = Quick save", "F9 = Quick load", "ESC = Pause game", ""})
        pen.put(translate(text));
    // The table is built from the current key fields on each call, so rebound keys show at once.
    const struct {
        int32_t key;
        const char* action;
    } bindings[] = {{keyWalk, "Forward"},
                    {keyBackup, "Back"},
                    {keyRun, alwaysRun ? "Walk" : "Run"},
                    {keyStrafe, "Strafe on"},
                    {keyStrafeLeft, "Strafe left"},
                    {keyStrafeRight, "Strafe right"},
                    {keyLeft, "Turn left"},
                    {keyRight, "Turn right"},
                    {keyFire, "Fire / Action"},
                    {keyUseItem, "Use item"},
                    {keyLight, "Light"},
                    {keyInfrared, "Night Vision"},
                    {keyDraw, "Draw"},
                    {keyPointUp, "Point up"},
                    {keyPointDown, "Point down"},
                    {keyJump, "Jump"},
                    {keyWeapon1, "Cycle pistol weapons"},
                    {keyWeapon2, "Cycle assault weapons"},
                    {keyWeapon3, "Cycle flame weapons"},
                    {keyWeapon4, "Cycle grenade weapons"},
                    {keyWeapon5, "Cycle melee weapons"},
                    {keyNextWeapon, "Next weapon"},
                    {keyPrevWeapon, "Previous weapon"},
                    {keyNextItem, "Next item"},
                    {keyPrevItem, "Previous item"},
                    {keyItemDesc, "Item description"},
                    {keyNextAmmo, "Next ammo"}};
    char text[GAME_TEXT_SIZE];
    for (const auto& b : bindings) {
        std::snprintf(text, sizeof text, "%s = %s", deviceName(b.key), translate(b.action));
        pen.put(text);
    }
}
