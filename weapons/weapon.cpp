// weapon.cpp - the weapon base: its defaults, stored properties and editor sheet, the tumbling
// body of a dropped weapon, the pick-up answers, the eight weapon operations with the aiming
// laser and the flashlight on the muzzle.
#include "weapons/weapon.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "actors/vector.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "scene/pointlight.h"
#include "sets/set.h"
#include "weapons/firesystem.h"
#include "weapons/itemmodel.h"
#include "weapons/shot.h"

namespace {

// Gives weapons their shared behaviour, which derived classes override in part. dropAt turns a
// carried weapon into a simulated body, process copies that body's pose to the actor until
// simTimer runs out, and getPickupType refuses the weapon while it still moves fast. The aiming
// laser and the flashlight both start at getMuzzlePoint, so a class that overrides it moves both.
// carrier ties these parts together: it stops the tumbling, blocks pick-up and decides who gets
// the light.
constexpr float TUMBLE_SPEED = 0.5f;      // faster than this a dropped weapon is not taken
constexpr float LIGHT_PITCH = 0.3490658f; // 20 degrees below the weapon's pitch
constexpr float LIGHT_VIEW = 32.0f;       // the light's view angle and reach
constexpr float LOW_BATTERY = 15.0f;      // percent
constexpr float MUZZLE_LIGHT_RADIUS = 3.0f;
constexpr int32_t MUZZLE_LIGHT_INTENSITY = 0x8000;
constexpr uint8_t MUZZLE_LIGHT_COLOUR = 32;
constexpr int DESCRIPTIVE_NAME_SIZE = 256;

const SPropertyChoice WEAPON_STATES[] = {
    {"Lying Around", WEAPON_STATE_LYING},
    {"In Inventory", WEAPON_STATE_INVENTORY},
    {"In Hand", WEAPON_STATE_HAND},
    {"On Hook", WEAPON_STATE_HOOK},
};

// The game's switch for the local hero's flashlight.
bool flashlightOn() { return gGame->flashlightFlag != 0; }

} // namespace

CWeapon::CWeapon() {
    collisionExempt = 1;
    model.setModelName("gat.kfm");
}

CWeapon::~CWeapon() = default;

void CWeapon::setup() {
    CMorvexActor::setup();
    model.preCache();
    // Must follow preCache, because resetBody does nothing without a bound model.
    resetBody();
    drawnThisFrame = 0;
}

void CWeapon::process() {
    CHECK_ACTOR(this);
    const float dt = gGame->getFrameTime();
    if (refireTimer > 0.0f) {
        refireTimer -= dt;
        // The clamp to exactly 0 matters: isReady compares refireTimer with 0 for equality.
        if (refireTimer < 0.0f) refireTimer = 0.0f;
    }
    // The body moves only while simTimer runs; after that the weapon stays where it is, even if
    // the body still has speed.
    if (!carrier && weaponState == WEAPON_STATE_LYING && simTimer > 0.0f) {
        simTimer -= dt;
        if (simTimer < 0.0f) simTimer = 0.0f;
        body.simulate(dt);
        location.x = body.position.x;
        location.y = body.position.y;
        location.z = body.position.z;
        orient = body.orientation;
    }
    updateOrientation();
    // The first test keeps a weapon without a carrier from matching when there is no local hero
    // either.
    if (carrier && carrier == gLocalHero && flashlightOn() && canAttachLight) {
        // Runs before the test of gHeroLight.scale, since it works out the light's strength from
        // the battery.
        flashMuzzleLight();
        if (gHeroLight.scale > 0.0f) gSet.addDynamicLight(&gHeroLight);
    }
}

int CWeapon::render() {
    CHECK_ACTOR(this);
    const bool visible = drawItemModel(*this, model, 0.0f);
    // Only a visible draw outside shadow mode sets the mark, while the return value reports
    // visibility in both modes.
    drawnThisFrame = visible && !gRenderer->getShadowMode() ? 1 : 0;
    return visible ? 1 : 0;
}

CBoundingBox3D& CWeapon::getBoundingBox(CBoundingBox3D& box) { return itemModelBox(model, box); }

int CWeapon::getCollisionType(SCollisionInfo&) { return 0; }

int CWeapon::getPickupType(CMorvexActor* taker) {
    CHECK_ACTOR(this);
    if (carrier) return 0;
    // A body not awake passes whatever velocity it holds; an awake one at speed 0.6 is refused and
    // at 0.4 can be taken.
    if (weaponState == WEAPON_STATE_LYING && body.awake && body.velocity.length() > TUMBLE_SPEED)
        return 0;
    // Tested before the hero, so an actor that counts as both gets 3.
    if (isActorKindOf(taker, gTypeCIcePick.hash)) return 3;
    if (isActorKindOf(taker, gTypeCHero.hash)) return 2;
    return weaponState == WEAPON_STATE_LYING || weaponState == WEAPON_STATE_HOOK ? 3 : 0;
}

void CWeapon::dropAt(const CVector* velocity) {
    CHECK_ACTOR(this);
    carrier = nullptr;
    // The body is built from the actor's present place and angles, and the velocity is set on it
    // afterwards. A null velocity leaves the body as resetBody made it.
    resetBody();
    if (velocity) body.setVelocity(velocity, nullptr);
    setWeaponState(WEAPON_STATE_LYING);
    // Without this process would not simulate the body and the weapon would hang where it was let
    // go.
    simTimer = WEAPON_DROP_TIME;
}

void CWeapon::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    if (actor && actor == carrier) carrier = nullptr;
}

SActorType* CWeapon::getActorType() { return &gTypeCWeapon; }

void CWeapon::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addEnum("Weapon state", int(sizeof WEAPON_STATES / sizeof WEAPON_STATES[0]),
                  WEAPON_STATES, &weaponState);
    // The row depends on the state at the moment the list is built.
    if (weaponState == WEAPON_STATE_LYING) list->addFloat("Sim timer", &simTimer, nullptr);
}

void CWeapon::addFilesToExtractList(std::FILE* list) { model.writeRefs(list); }

void CWeapon::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCWeapon;
    ioModelInstanceName(&model, "modelName");
    // Each version test guards values that older blocks lack; when such a block is read, the
    // fields keep what they held.
    if (version >= 3) ioActorPointer(&carrier, "carriedByActor");
    if (version >= 4) {
        ioInt(&weaponState, "weaponState");
        ioInt(&ammoCount, "ammoCount");
        ioInt(&ammoType, "ammoType");
    }
    // Version 5 blocks carry a name that has no field here; it is read into a local buffer and
    // dropped, and it is not written.
    if (version == 5 && gActorIo.mode == ACTOR_IO_READ) {
        char dropped[DESCRIPTIVE_NAME_SIZE];
        ioLocalizedString(dropped, "descriptiveName");
    }
    if (version >= 7) ioFloat(&simTimer, "simTimer");
}

void CWeapon::ejectShell() {}

void CWeapon::setWeaponState(int state) { weaponState = state; }

void CWeapon::getMuzzlePoint(CVector& point) {
    if (!model.model) model.preCache();
    const CBoundingBox3D& bounds = model.getModelPtr()->bounds;
    // The middle in x, at the top and front of the model's box: a maximum of (1, 2, 8) gives (0,
    // 2, 8).
    point = CVector(0.0f, bounds.maximum.y, bounds.maximum.z);
}

int CWeapon::fire() {
    // Returns 0 with the count untouched when empty, so ammoCount does not go below zero here.
    if (ammoCount <= 0) return 0;
    --ammoCount;
    return 1;
}

int CWeapon::isReady() { return refireTimer == 0.0f ? 1 : 0; }

float CWeapon::getDamage() { return 0.0f; }

void CWeapon::traceBullet() {
    CHECK_ACTOR(this);
    if (gRenderer->getShadowMode()) return;
    CVector muzzle, from, delta;
    getMuzzlePoint(muzzle);
    localToWorld(from, muzzle);
    // The direction is only rotated, while the muzzle above is a point and also takes the actor's
    // position.
    rotateToWorld(delta, CVector(0.0f, 0.0f, range));
    gSet.resetRayQuery();
    // The beam starts on the weapon itself, so it and its carrier are left out of the ray query.
    // The reset before clears earlier settings, and the one at the end keeps these exclusions from
    // the next query.
    gSet.ignore(this);
    if (carrier) gSet.ignore(carrier);
    SLaserInfo info;
    info.intensity = 1.0f;
    info.kind = 1;
    info.red = laserRed;
    info.green = laserGreen;
    info.blue = laserBlue;
    info.checkFriend = isActorKindOf(carrier, gTypeCHero.hash) ? 1 : 0;
    info.showSpot = 1;
    gFire.traceShot(from, delta, info, 0);
    gSet.resetRayQuery();
}

void CWeapon::flashMuzzleLight() {
    CHECK_ACTOR(this);
    CVector muzzle, at;
    getMuzzlePoint(muzzle);
    localToWorld(at, muzzle);
    gHeroLight.position = at;
    gHeroLight.enabled = 1;
    // The light's effects flag draws its glow, lens flare and visible beam alike.
    gHeroLight.effects = 1;
    // Pitch is positive downward, so adding LIGHT_PITCH lowers the beam.
    gHeroLight.orientation.setRotation(CVector(orient.x + LIGHT_PITCH, orient.y, orient.z));
    gHeroLight.zoom = LIGHT_VIEW;
    gHeroLight.farDistance = LIGHT_VIEW;
    float scale = 1.0f;
    if (isActorKindOf(carrier, gTypeCHero.hash)) {
        const float charge = static_cast<CHero*>(carrier)->inventory.batteryStrength;
        // Below 15 percent the light fades in proportion: a charge of 7.5 gives 0.5, and 0 gives
        // no light.
        if (charge < LOW_BATTERY) scale = charge / LOW_BATTERY;
    }
    gHeroLight.setFilterScale(scale);
    if (flashlightOn()) {
        SPointLight light;
        setLightPosition(light, at);
        light.brightness = MUZZLE_LIGHT_COLOUR;
        light.intensity = MUZZLE_LIGHT_INTENSITY;
        setLightRadius(light, MUZZLE_LIGHT_RADIUS);
        gSet.addPointLight(light);
    }
}

void CWeapon::resetBody() {
    // In either case the body keeps its former shape and motion.
    if (!model.model || createStatus != ACTOR_ALIVE) return;
    CBoundingBox3D box;
    itemModelBox(model, box);
    CVector centre;
    localToWorld(centre, box.centre());
    // The cuboid has the size of the model's box, its centre carried into the world: from -1 to 3
    // along an axis makes an edge of 4.
    body.setupCuboid(centre, orient, vecSub(box.maximum, box.minimum), bodyMass);
}
