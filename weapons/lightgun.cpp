// lightgun.cpp - the light gun: its charge from the battery, the hum, the spot light and its
// mask, the beam with its friendly rule and its targets, and the beam cone with the firing flash.
#include "weapons/lightgun.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "actors/vector.h"
#include "foundation/console.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "scene/filter.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "sound/sound.h"
#include "weapons/firearms.h"
#include "weapons/firesystem.h"

namespace {

// Runs a chargeable beam weapon whose phases meet through a few flags and the shared spot light.
// step() fills the charge and, in hand, keeps the hum and gHeroLight on the muzzle; fire() spends
// a full charge, tests characters against that light's volume and raises beamShown and
// flashPending. The next step() uses up beamShown for the mask and the weather flash, while
// traceBullet() uses up flashPending when it draws, so each flag has one consumer. The ray query
// in gSet is shared too, so fire() and seenFrom() push, pop or reset it around their traces.
constexpr int32_t BLANKS = 6;
constexpr int32_t BULLET_RAY = 1;
constexpr float BEHIND = 1.5f;       // the beam starts this far behind the muzzle
constexpr float LIGHT_REACH = 32.0f; // the spot light's reach
constexpr float LIGHT_VIEW = 112.0f; // and view angle
constexpr float HUM_VOLUME = 2.0f, HUM_VOLUME_FULL = 2.5f;
constexpr float HUM_FREQ = 1.0f, HUM_FREQ_FULL = 2.0f;
constexpr float FLASH_SECONDS = 0.1f;
constexpr int VISIBILITY_TRACES = 3;
constexpr int FLASH_CONES = 9;
constexpr int FLASH_SPARKS = 64;
constexpr int BEAM_RED = 255, BEAM_GREEN = 255, BEAM_BLUE = 180;
// atan(18 / 112): the cone's half-angle.
const float BEAM_ANGLE = std::atan(18.0f / 112.0f);

// The classes the beam always hurts, and those it hurts only when they are not friendly.
bool alwaysHurt(CMorvexActor* actor) {
    for (SActorType* type : {&gTypeCDraculaBride, &gTypeCBatman, &gTypeCBatCreature, &gTypeCBride})
        if (isActorKindOf(actor, type->hash)) return true;
    return false;
}
bool hurtUnlessFriendly(CMorvexActor* actor) {
    for (SActorType* type :
         {&gTypeCGhoul, &gTypeCTVBat, &gTypeCBatCreature, &gTypeCWerewolf, &gTypeCSvetlana})
        if (isActorKindOf(actor, type->hash)) return true;
    return false;
}

// A character with a death state above 0 does not count as living, so a dead friend in front of
// the muzzle does not hold back the shot.
bool isLiving(CMorvexActor* actor) {
    return isActorKindOf(actor, gTypeCCharacter.hash) &&
           static_cast<CCharacter*>(actor)->getDeathState() <= 0;
}

// Whether a trace from start reaches the target's box centre, passing at most two triggers or
// panes of glass. The query state is the caller's and comes back unchanged.
bool seenFrom(const CVector& start, CMorvexActor* target) {
    CBoundingBox3D box;
    target->getBoundingBox(box);
    CVector centre;
    // The box is in the actor's own space, so its centre must be turned into a world point before
    // it can be the end of a trace.
    target->localToWorld(centre, box.centre());
    gSet.pushRaytraceState();
    bool seen = false;
    // Three traces leave room for two obstacles: with a pane and a trigger in the way, traces 1
    // and 2 each ignore one and trace 3 can reach the target. A third such obstacle ends the loop
    // with seen still false.
    for (int pass = 0; pass < VISIBILITY_TRACES; ++pass) {
        const float t = gSet.traceLine(start, centre);
        if (!(t >= 0.0f && t <= 1.0f)) break;
        CMorvexActor* hit = gSet.hitActor;
        if (hit == target) {
            seen = true;
            break;
        }
        if (!isActorKindOf(hit, gTypeCTrigger.hash) && !isActorKindOf(hit, gTypeCGlass.hash)) break;
        gSet.ignore(hit);
    }
    // The pop forgets the panes and triggers ignored here, so what one target was seen through is
    // tested afresh for the next.
    gSet.popRaytraceState();
    return seen;
}

} // namespace

// The charge is full from its field initializer, so a new gun can fire before its first step.
CLightGun::CLightGun() {
    model.setModelName("cre.kfm");
    recoilKind = 0;
    holdType = 2;
    pierces = 0;
    range = 32.0f;
    autoFire = 1;
    canAttachLight = 0;
    bodyMass = 8.0f;
}

CLightGun::~CLightGun() {
    // Without this the hum could play on after the gun that holds its handle is gone.
    if (chargeSound) gSound.kill(chargeSound);
    chargeSound = 0;
}

SActorType* CLightGun::getActorType() { return &gTypeCLightGun; }

void CLightGun::process() { step(gGame->getFrameTime()); }

void CLightGun::step(float dt) {
    CHECK_ACTOR(this);
    CWeapon::process();
    // Without a local hero there is no battery to draw on.
    if (isActorKindOf(gLocalHero, gTypeCHero.hash)) {
        const float life =
            static_cast<CHero*>(gLocalHero)->inventory.batteryLife(LIGHT_GUN_FULL_CHARGE);
        // A battery life of L seconds fills an empty gun in L seconds: at L = 60 the rate is 30 /
        // 60 = 0.5 a second, so a step of 0.1 s adds 0.05.
        charge += LIGHT_GUN_FULL_CHARGE / life * dt;
        if (charge > LIGHT_GUN_FULL_CHARGE) charge = LIGHT_GUN_FULL_CHARGE;
    }
    chargeFraction = charge / LIGHT_GUN_FULL_CHARGE;
    // The cast cuts the fraction off: a charge of 29.9 shows 99, not 100, while fire() still
    // refuses.
    ammoCount = int32_t(chargeFraction * 100.0f);
    if (weaponState == WEAPON_STATE_HAND) {
        // Both values run linearly with the charge: at half charge the volume is 2.25 and the
        // frequency 1.5.
        const float volume = HUM_VOLUME + (HUM_VOLUME_FULL - HUM_VOLUME) * chargeFraction;
        const float frequency = HUM_FREQ + (HUM_FREQ_FULL - HUM_FREQ) * chargeFraction;
        // A kept handle may belong to a sound that has ended, so it is checked too; a new hum gets
        // the current volume and frequency in its name and needs no correction.
        if (chargeSound && gSound.isPlaying(chargeSound)) {
            setSfxVol(chargeSound, volume);
            setSfxFreq(chargeSound, frequency);
        } else {
            char hum[SFX_NAME_SIZE];
            std::snprintf(hum, sizeof hum, "cre-charge.wav @ %f * %f", double(volume),
                          double(frequency));
            chargeSound = SfxHandle(playSoundTracked(hum));
        }
        // This must come before the branch below, because placeLight() switches the effects on and
        // the branch without a beam switches them off again.
        placeLight();
        if (beamShown) {
            gHeroLight.effects = 1;
            gHeroLight.setFilter(gFilterCache.getFilter("lgunmask.raw", 0), 0, 0, 0);
            gWeather.lightningStrike(FLASH_SECONDS, 0);
        } else {
            gHeroLight.effects = 0;
        }
        gSet.addDynamicLight(&gHeroLight);
    } else if (chargeSound) {
        gSound.kill(chargeSound);
        chargeSound = 0;
    }
    // Cleared in every weapon state, so the mask and the weather flash of one shot last a single
    // step and are not kept for later if the gun leaves the hand.
    beamShown = 0;
}

void CLightGun::placeLight() {
    CVector muzzle;
    getMuzzlePoint(muzzle);
    localToWorld(gHeroLight.position, muzzle);
    gHeroLight.enabled = 1;
    // One switch here draws the glow and the lit volume alike: the volume's, on.
    gHeroLight.effects = 1;
    gHeroLight.orientation.setRotation(orient);
    gHeroLight.farDistance = LIGHT_REACH;
    gHeroLight.zoom = LIGHT_VIEW;
    gHeroLight.setFilterScale(1.0f);
}

int CLightGun::fire() {
    CHECK_ACTOR(this);
    if (charge < LIGHT_GUN_FULL_CHARGE) return 0;
    // Spent before the trace is made; the friendly branch below has to put the full charge back.
    charge = 0.0f;
    beamLength = range;
    CVector muzzle, start, end;
    shotSegment(*this, CVector(0.0f, 0.0f, range), BEHIND, muzzle, start, end);
    gSet.resetRayQuery();
    gSet.setRayType(BULLET_RAY);
    gSet.ignore(this);
    if (carrier) gSet.ignore(carrier);
    // The gun and its carrier are ignored before this push and stay ignored for the seenFrom()
    // traces below; a pane or trigger ignored after it is forgotten at the pop.
    gSet.pushRaytraceState();
    const float t = gSet.traceLine(start, end);
    if (t >= 0.0f && t <= 1.0f) {
        // A hit at t = 0.5 with range 32 gives a length of 16, over which traceBullet() spreads
        // its sparks.
        beamLength = t * range;
        CMorvexActor* hit = gSet.hitActor;
        if (isLiving(hit) && static_cast<CCharacter*>(hit)->isFriendly()) {
            charge = LIGHT_GUN_FULL_CHARGE;
            gSet.popRaytraceState();
            gSet.resetRayQuery();
            return 0;
        }
        if (isActorKindOf(hit, gTypeCGlass.hash)) {
            gSet.ignore(hit);
        } else if (isActorKindOf(hit, gTypeCTrigger.hash)) {
            auto* trigger = static_cast<CTrigger*>(hit);
            trigger->hitByBullet();
            if (trigger->acceptsDamageFrom(this)) trigger->takeDamage(getDamage());
            gSet.ignore(trigger);
        }
    }
    gSet.popRaytraceState();
    // The volume test below reads gHeroLight, so the light is put on the muzzle as it is now
    // rather than where an earlier step left it.
    placeLight();
    CMatrix rotation;
    const SActorList& characters = gSet.characters;
    for (int32_t i = 0; i < characters.count; ++i) {
        CMorvexActor* actor = characters.actors[i];
        // Classes in the first list are hurt even when friendly; friendliness is asked only for
        // the second list, and only after the kind check that the cast relies on.
        if (!alwaysHurt(actor)) {
            if (!hurtUnlessFriendly(actor) || (isActorKindOf(actor, gTypeCCharacter.hash) &&
                                               static_cast<CCharacter*>(actor)->isFriendly()))
                continue;
        }
        CBoundingBox3D box;
        actor->getBoundingBox(box);
        rotation.setRotation(actor->orient);
        if (!gHeroLight.isBoxInView(actor->position(), rotation, box.minimum, box.maximum))
            continue;
        consolePrintf(gConsole, "%s in volume\n", actor->name);
        if (!seenFrom(start, actor) || !isActorKindOf(actor, gTypeCCharacter.hash)) continue;
        SDamageInfo damage;
        damage.amount = LIGHT_GUN_DAMAGE;
        damage.bleed = 0.0f;
        damage.direction = CVector(0.0f, 0.0f, 0.0f);
        damage.damageKind = LIGHT_GUN_DAMAGE_KIND;
        damage.source = this;
        damage.sourceCarrier = carrier;
        static_cast<CCharacter*>(actor)->takeDamage(damage);
    }
    // Drops the ignored gun and carrier, so they do not linger in the shared query.
    gSet.resetRayQuery();
    gSound.playAt(this, "cre-fire.wav", muzzle);
    if (chargeSound) setSfxVol(chargeSound, HUM_VOLUME);
    beamShown = 1;
    flashPending = 1;
    return 1;
}

float CLightGun::getDamage() { return ammoType == BLANKS ? 0.0f : randomFloat(150.0f, 200.0f); }

void CLightGun::traceBullet() {
    CHECK_ACTOR(this);
    // Leaving before flashPending is touched keeps the shadow pass from using up the flash.
    if (gRenderer->getShadowMode()) return;
    CVector muzzle, start, end;
    shotSegment(*this, CVector(0.0f, 0.0f, range), 0.0f, muzzle, start, end);
    gFire.addLaserBeam(muzzle, end, 1.0f, BEAM_RED, BEAM_GREEN, BEAM_BLUE, BEAM_ANGLE);
    if (!flashPending) return;
    flashPending = 0;
    // The extra cones have 0.1 to 0.9 of the full angle, so they nest inside the cone drawn above.
    for (int i = 1; i <= FLASH_CONES; ++i)
        gFire.addLaserBeam(muzzle, end, 1.0f, BEAM_RED, BEAM_GREEN, BEAM_BLUE,
                           0.1f * float(i) * BEAM_ANGLE);
    const CVector beam = vecSub(end, muzzle);
    const float length = beam.length();
    // Scales the beam to one spark gap: a beamLength of 16 gives 16 / 64 = 0.25, so the sparks run
    // from the muzzle to 15.75. A beam of no length skips the division and puts them all on the
    // muzzle.
    const CVector step =
        length > 0.0f ? vecScale(beam, beamLength / float(FLASH_SPARKS) / length) : beam;
    for (int i = 0; i < FLASH_SPARKS; ++i)
        gFire.addSpark(vecAdd(muzzle, vecScale(step, float(i))), nullptr, 0x8000, 0x4000, 0,
                       0x3333);
}

void CLightGun::addFilesToExtractList(std::FILE*) {}

CMorvexActor* createCLightGun() { return new (__FILE__, __LINE__) CLightGun(); }
