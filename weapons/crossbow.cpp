// crossbow.cpp - the crossbow: its bolts, its reload animation and the flame at its tip.
#include "weapons/crossbow.h"

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "sound/sound.h"
#include "weapons/firearms.h"
#include "weapons/itemmodel.h"

namespace {

constexpr int32_t FLAMING = 5; // the ammunition type of flaming bolts
constexpr float RELOAD_TIME = 0.666f;
// 1.5015 is about 1 / 0.666, so one full reload covers the 11 frames.
constexpr float RELOAD_FRAMES = 1.5015f * 11.0f; // per second of reload: frame 11 is loaded
constexpr int32_t BOLT_KIND = 104;

} // namespace

CCrossbow::CCrossbow() {
    model.setModelName("crossbow.kfm");
    recoilKind = 0;
    holdType = 1;
    pierces = 0;
    range = 50.0f;
    autoFire = 0;
    refireTimer = 0.0f;
    flame.flameSize = CVector(0.45f, 0.85f, 0.45f);
}

CCrossbow::~CCrossbow() = default;

SActorType* CCrossbow::getActorType() { return &gTypeCCrossbow; }

// Decides once per frame whether the tip burns. The muzzle point is local to the weapon and is
// converted to world space before the flame gets it. render and renderTransparent then use the
// state left here.
void CCrossbow::process() {
    CHECK_ACTOR(this);
    CWeapon::process();
    CVector point, at;
    getMuzzlePoint(point);
    localToWorld(at, point);
    flame.location.x = at.x;
    flame.location.y = at.y;
    flame.location.z = at.z;
    if (weaponState == WEAPON_STATE_HAND && ammoCount > 0 && ammoType == FLAMING &&
        refireTimer <= 0.0f) {
        flameLit = 1;
    } else {
        flame.reset();
        flameLit = 0;
    }
    flame.step(gGame->getFrameTime());
    // Follows flameLit, the same flag that renderTransparent tests before it draws the flame.
    drawLate = flameLit;
}

int CCrossbow::render() {
    CHECK_ACTOR(this);
    // Halfway through the reload, with 0.333 s left, this gives 0.333 x 1.5015 x 11, about frame
    // 5.5.
    return drawItemModel(*this, model, (RELOAD_TIME - refireTimer) * RELOAD_FRAMES) ? 1 : 0;
}

int CCrossbow::renderTransparent() {
    if (!flameLit) return 0;
    flame.renderTransparent();
    return 1;
}

int CCrossbow::fire() {
    CHECK_ACTOR(this);
    SBulletTrace bolt;
    CVector muzzle;
    bolt.weapon = this;
    bolt.friendRule = eFriendRefuse;
    bolt.damageKind = BOLT_KIND;
    bolt.dismember = 0.15f;
    bolt.bolt = true;
    // The segment is fixed before the base call, so nothing that call does to the weapon can shift
    // this bolt.
    shotSegment(*this, CVector(0.0f, 0.0f, range), 1.5f, muzzle, bolt.start, bolt.end);
    if (!CWeapon::fire()) return 0;
    if (traceWeaponBullet(bolt)) {
        // A non-zero trace means the shot was refused: the round spent by the base call goes back,
        // and neither the sound nor the reload timer starts.
        ++ammoCount;
        return 0;
    }
    gSound.playAt(this, "bow-!.wav", muzzle);
    refireTimer = RELOAD_TIME;
    return 1;
}

float CCrossbow::getDamage() { return randomFloat(10.0f, 15.0f); }

CMorvexActor* createCCrossbow() { return new (__FILE__, __LINE__) CCrossbow(); }
