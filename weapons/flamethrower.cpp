// flamethrower.cpp - the flame thrower's spray, fuel and roar, and the flashlight.
#include "weapons/flamethrower.h"

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "sound/sound.h"
#include "weapons/firesystem.h"

namespace {

// Turns held fire into flames, fuel use and sound through a handshake between two calls.
// CFlameThrower::fire() sprays and raises firing; the next process() acts on that flag, copies it
// to wasFiring and clears it, so a frame without a call to fire() ends the burst. The flashlight
// shares the weapon base but refuses to fire.
constexpr int32_t BLANKS = 6;
constexpr int32_t FLAMES_PER_CALL = 3;
constexpr int32_t BURNS_CHARACTERS = 1; // gun flames that burn characters that can burn

} // namespace

// --- The flame thrower ---------------------------------------------------------------------------

CFlameThrower::CFlameThrower() {
    model.setModelName("flamegun.kfm");
    recoilKind = 0;
    holdType = 2;
    pierces = 0;
    range = 15.0f;
    autoFire = 1;
    bodyMass = 8.0f;
}

CFlameThrower::~CFlameThrower() {
    gSound.kill(flameSound);
    flameSound = 0;
}

SActorType* CFlameThrower::getActorType() { return &gTypeCFlameThrower; }

void CFlameThrower::process() {
    CHECK_ACTOR(this);
    CWeapon::process();
    if (firing) {
        if (!gSound.isPlaying(flameSound)) flameSound = SfxHandle(playSound("fl-throw.wav"));
        fuelTimer -= gGame->getFrameTime();
        if (fuelTimer < 0.0f) {
            // Adding the interval instead of resetting it keeps the overshoot: from -0.05 the
            // timer goes to 0.20, so the average rate holds at uneven frame times.
            fuelTimer += FLAME_THROWER_FUEL_TIME;
            --ammoCount;
            if (ammoCount < 0) ammoCount = 0;
        }
    } else if (flameSound) {
        gSound.kill(flameSound);
        flameSound = 0;
    }
    // Must come after the sound and fuel steps, which still need this frame's flag.
    wasFiring = firing;
    firing = 0;
}

int CFlameThrower::fire() {
    CHECK_ACTOR(this);
    if (ammoCount <= 0) return 0;
    CVector point, muzzle;
    getMuzzlePoint(point);
    localToWorld(muzzle, point);
    gFire.addGunFlames(muzzle, orient, FLAMES_PER_CALL, BURNS_CHARACTERS);
    // A burst pays one unit at once, so short taps are not free; process() charges the rest as the
    // timer runs out.
    if (!wasFiring) {
        fuelTimer = FLAME_THROWER_FUEL_TIME;
        --ammoCount;
    }
    firing = 1;
    return 1;
}

float CFlameThrower::getDamage() { return ammoType == BLANKS ? 0.0f : randomFloat(150.0f, 200.0f); }

// The gun flames added in fire() take the place of a traced shot.
void CFlameThrower::traceBullet() {}

CMorvexActor* createCFlameThrower() { return new (__FILE__, __LINE__) CFlameThrower(); }

// --- The flashlight ------------------------------------------------------------------------------

CFlashlight::CFlashlight() {
    model.setModelName("flashlit.kfm");
    recoilKind = 0;
    holdType = 5;
    pierces = 0;
    range = 0.0f;
    autoFire = 0;
    bodyMass = 8.0f;
    ammoCount = 0;
}

CFlashlight::~CFlashlight() = default;

SActorType* CFlashlight::getActorType() { return &gTypeCFlashlight; }

int CFlashlight::fire() { return 0; }

float CFlashlight::getDamage() { return 0.0f; }

CMorvexActor* createCFlashlight() { return new (__FILE__, __LINE__) CFlashlight(); }
