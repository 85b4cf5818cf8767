// firearms.cpp - the pistol, the shotguns and the submachine gun: the shared bullet trace, the
// shots, the shells, the shotguns' aiming cone and cone light and the submachine gun's loop.
#include "weapons/firearms.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "actors/vector.h"
#include "game/game.h"
#include "game/herolight.h"
#include "props/crate.h"
#include "props/glass.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "sound/soundlock.h"
#include "weapons/firesystem.h"
#include "weapons/flamecan.h"

namespace {

// Traces straight-line shots through the current set and applies what they meet. The pistol and
// the submachine gun get their segment from shotSegment, take a round through the base's fire,
// then hand the segment to traceWeaponBullet; the shotguns do the same once per pellet. The trace
// leaves its results in gSet, shared by all bullets, so each hit is dealt with before the next
// trace. Two effects span calls: traceBullet leaves a flag for the shotgun's process to light the
// cone, and the submachine gun's fire leaves a held count that its process turns into sound.
constexpr int MAX_PASSES = 4;
constexpr int32_t BULLET_RAY = 1;
constexpr float BLEED = 0.4f;
constexpr float PUSH = 10.0f;
constexpr int32_t BLANKS = 6;
constexpr float PI = 3.14159265f;
constexpr float SHELL_TURN = PI / 8.0f;
constexpr float FLASH_DROP = 0.125f;
constexpr float CONE_VIEW = 112.0f;
constexpr float TOMMY_ROUND = 0.1f; // seconds between rounds
constexpr int32_t TOMMY_HOLD = 2;   // frames the trigger counts as held after a shot
constexpr int TAIL_PIECES = 6;

// The shells in flight draw these; a weapon may go before its shells do.
CKeyFramedModelInstance& shellModel(const char* name) {
    static CKeyFramedModelInstance models[3];
    static const char* const NAMES[3] = {"gatbullet.kfm", "shell.kfm", "bullet.kfm"};
    // The search stops at the last index without comparing it, so a name that matches neither of
    // the first two gives bullet.kfm.
    int i = 0;
    while (i < 2 && std::string_view(NAMES[i]) != name) ++i;
    CKeyFramedModelInstance& model = models[i];
    model.setModelName(NAMES[i]);
    model.preCache();
    return model;
}

// A spent shell from the weapon: the local velocity turned by a random pitch and bank within
// pi/8, then to world.
void throwShell(CWeapon& weapon, const CVector& localVelocity, const char* model) {
    CMatrix turn;
    turn.setRotation(
        CVector(randomFloat(-SHELL_TURN, SHELL_TURN), 0.0f, randomFloat(-SHELL_TURN, SHELL_TURN)));
    CVector turned, velocity;
    turn.transformVector(turned, localVelocity);
    // Rotation only: a velocity is a direction, so the weapon's position must not be added.
    weapon.rotateToWorld(velocity, turned);
    gFire.ejectShell(weapon.position(), weapon.orient, &velocity, &shellModel(model));
}

// The drop of an eighth of a unit is along world y, not along the weapon's own axis, so it stays
// downward however the weapon is turned.
void muzzleFlash(CWeapon& weapon, const CVector& muzzle) {
    gFire.addMuzzleFlash(CVector(muzzle.x, muzzle.y - FLASH_DROP, muzzle.z), weapon.matrix);
}

// The damage record of a character hit by the bullet.
SDamageInfo bulletDamage(const SBulletTrace& bullet, CMorvexActor* victim, float t) {
    CWeapon& weapon = *bullet.weapon;
    SDamageInfo damage;
    // hitActorPart and hitPoint belong to the latest traceLine, so the record has to be built
    // before another trace runs.
    damage.hitPart = gSet.hitActorPart;
    damage.amount = weapon.getDamage();
    // With 10 pellets, a roll of 180 and a hit at t = 0.25, one pellet deals 180 x 0.75 / 10 =
    // 13.5. The roll is made again for each hit, so pellets of one spray differ.
    if (bullet.pelletCount > 0) damage.amount *= (1.0f - t) / float(bullet.pelletCount);
    damage.bleed = BLEED;
    const CVector ray = vecSub(bullet.end, bullet.start);
    const float length = ray.length();
    // Scales the ray to length PUSH whatever the weapon's range; a segment of no length gets no
    // push, as it would divide by zero.
    damage.direction = length > 0.0f ? vecScale(ray, PUSH / length) : CVector(0.0f, 0.0f, 0.0f);
    victim->worldToLocal(damage.hitPoint, gSet.hitPoint);
    damage.effect = weapon.ammoType;
    damage.severChance = bullet.dismember;
    damage.damageKind = bullet.damageKind;
    damage.source = &weapon;
    damage.sourceCarrier = weapon.carrier;
    return damage;
}

} // namespace

void shotSegment(CWeapon& weapon, const CVector& local, float behind, CVector& muzzle,
                 CVector& start, CVector& end) {
    CVector point, delta;
    weapon.getMuzzlePoint(point);
    weapon.localToWorld(muzzle, point);
    weapon.rotateToWorld(delta, local);
    end = vecAdd(muzzle, delta);
    // For the pistol, 1.5 / 50 takes 0.03 of a delta 50 long, so the trace starts 1.5 behind the
    // muzzle and still meets things the barrel pokes into. range must not be zero.
    start = vecSub(muzzle, vecScale(delta, behind / weapon.range));
}

// Each pass traces the whole segment again from its start. Progress comes only from the ignore
// list, so a branch that lets the bullet through must ignore what it hit, or the next pass meets
// it again. The hit fraction therefore always refers to the full segment.
int traceWeaponBullet(const SBulletTrace& bullet) {
    CWeapon& weapon = *bullet.weapon;
    gSet.resetRayQuery();
    gSet.setRayType(BULLET_RAY);
    gSet.ignore(&weapon);
    if (weapon.carrier) gSet.ignore(weapon.carrier);
    int refused = 0;
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        const float t = gSet.traceLine(bullet.start, bullet.end);
        // Written as a negated range test so that a NaN fraction ends the walk too.
        if (!(t >= 0.0f && t <= 1.0f)) break;
        CMorvexActor* hit = gSet.hitActor;
        // A character with a death state above 0 fails this test and ends in the last branch,
        // stopping the bullet as scenery does.
        if (isActorKindOf(hit, gTypeCCharacter.hash) &&
            static_cast<CCharacter*>(hit)->getDeathState() <= 0) {
            auto* victim = static_cast<CCharacter*>(hit);
            if (bullet.friendRule != eFriendHarm && victim->isFriendly()) {
                // A refusal counts only on the first pass, while nothing has been harmed or
                // broken. Once glass has shattered, for instance, the shot cannot be taken back,
                // so the bullet just ends.
                if (bullet.friendRule == eFriendRefuse && pass == 0) refused = 1;
                break;
            }
            SDamageInfo damage = bulletDamage(bullet, victim, t);
            victim->takeDamage(damage);
            if (!weapon.pierces) break;
            gSet.ignore(victim);
        } else if (isActorKindOf(hit, gTypeCGlass.hash)) {
            auto* glass = static_cast<CGlass*>(hit);
            // Unbreakable glass stops the bullet without a ricochet or stake.
            if (!glass->isBreakable()) break;
            glass->shatter(gSet.hitPoint);
            gSet.ignore(glass);
        } else if (isActorKindOf(hit, gTypeCTrigger.hash)) {
            auto* trigger = static_cast<CTrigger*>(hit);
            trigger->hitByBullet();
            // The hit is registered even when the trigger takes no damage from this weapon. The
            // damage is the full roll, without the pellet share or the falloff that characters
            // get.
            if (trigger->acceptsDamageFrom(&weapon)) trigger->takeDamage(weapon.getDamage());
            gSet.ignore(trigger);
        } else if (!bullet.bolt && isActorKindOf(hit, gTypeCCrate.hash)) {
            static_cast<CCrate*>(hit)->explode();
            gSet.ignore(hit);
        } else if (!bullet.bolt && isActorKindOf(hit, gTypeCFlameCan.hash)) {
            static_cast<CFlameCan*>(hit)->ignite();
            gSet.ignore(hit);
        } else {
            if (bullet.bolt)
                gFire.addStake(gSet.hitPoint, weapon.orient, gSet.hitNormal, gSet.hitGroundType);
            else
                gFire.ricochet(gSet.hitPoint, gSet.hitNormal, gSet.hitGroundType, hit);
            break;
        }
    }
    // All ways out of the loop lead here, so this bullet's ray type and ignored actors do not
    // carry over to the next user of the query.
    gSet.resetRayQuery();
    return refused;
}

// --- The pistol ----------------------------------------------------------------------------------

CGun::CGun() {
    model.setModelName("gat.kfm");
    recoilKind = 1;
    holdType = 0;
    pierces = 1;
    range = 50.0f;
    autoFire = 0;
    bodyMass = 5.0f;
}

SActorType* CGun::getActorType() { return &gTypeCGun; }

int CGun::fire() {
    CHECK_ACTOR(this);
    SBulletTrace bullet;
    CVector muzzle;
    bullet.weapon = this;
    // Done before the round is taken because the dry click is played at the muzzle as well.
    shotSegment(*this, CVector(0.0f, 0.0f, range), 1.5f, muzzle, bullet.start, bullet.end);
    if (!CWeapon::fire()) {
        gSound.playAt(this, "45-dry-!.wav", muzzle);
        return 0;
    }
    if (traceWeaponBullet(bullet)) {
        // Puts the round back, since a refused shot struck nothing; the flash, sound, refire time
        // and shell below are skipped.
        ++ammoCount;
        return 0;
    }
    muzzleFlash(*this, muzzle);
    gSound.playAt(this, "45.wav", muzzle);
    refireTimer = 0.333f;
    throwShell(*this, CVector(3.0f, 3.0f, -4.0f), "gatbullet.kfm");
    return 1;
}

float CGun::getDamage() { return randomFloat(10.0f, 15.0f); }

CMorvexActor* createCGun() { return new (__FILE__, __LINE__) CGun(); }

// --- The shotguns --------------------------------------------------------------------------------

CShotgun::CShotgun() {
    model.setModelName("shotgun.kfm");
    recoilKind = 2;
    holdType = 1;
    pierces = 1;
    range = 15.0f;
    autoFire = 0;
    bodyMass = 8.0f;
}

SActorType* CShotgun::getActorType() { return &gTypeCShotgun; }

void CShotgun::process() {
    CHECK_ACTOR(this);
    if (coneShown) {
        CVector point;
        getMuzzlePoint(point);
        // gHeroLight is a shared global, so the cone's settings are written again each time
        // instead of relying on what its last user left.
        localToWorld(gHeroLight.position, point);
        gHeroLight.orientation.setRotation(orient);
        gHeroLight.enabled = 1;
        gHeroLight.effects = 0;
        gHeroLight.zoom = CONE_VIEW;
        gHeroLight.farDistance = coneLength;
        gHeroLight.setFilterScale(1.0f);
        gSet.addDynamicLight(&gHeroLight);
        // Lowered after one use, so the light goes out unless traceBullet raises the flag again.
        coneShown = 0;
    }
    CWeapon::process();
}

// CElephantGun fires through this same code and differs by the virtual hooks and getDamage.
int CShotgun::fire() {
    CHECK_ACTOR(this);
    CVector muzzle, point;
    getMuzzlePoint(point);
    localToWorld(muzzle, point);
    if (!CWeapon::fire()) {
        gSound.playAt(this, "shotgun-noammo.wav", muzzle);
        return 0;
    }
    // Radius of the spray at full range: tan(10 degrees) x 15 is about 2.64.
    const float radius = std::tan(spreadAngle * PI / 180.0f) * range;
    // Drawn once per shot, because each pellet's damage is divided by this count.
    const int32_t pellets = randomInt(10, 15);
    for (int32_t i = 0; i < pellets; ++i) {
        const float a = randomFloat(0.0f, 2.0f * PI);
        // Uniform in distance rather than in area, so pellets crowd towards the middle of the
        // cone.
        const float d = randomFloat(0.0f, radius);
        SBulletTrace bullet;
        bullet.weapon = this;
        // One pellet cannot refuse the shot when others may already have struck, so a friend only
        // stops it. The trace then returns 0, which is why its result is not looked at.
        bullet.friendRule = eFriendStop;
        bullet.damageKind = damageKind();
        bullet.dismember = dismember();
        bullet.pelletCount = pellets;
        shotSegment(*this, CVector(d * std::cos(a), d * std::sin(a), range), 1.5f, muzzle,
                    bullet.start, bullet.end);
        traceWeaponBullet(bullet);
    }
    muzzleFlash(*this, muzzle);
    gSound.playAt(this, shotSound(), muzzle);
    refireTimer = refireTime();
    return 1;
}

// fire does not call this, unlike the pistol, which throws its shell as part of the shot.
void CShotgun::ejectShell() {
    CHECK_ACTOR(this);
    if (ammoCount <= 0) return;
    throwShell(*this, CVector(5.0f, 6.0f, -6.0f), "shell.kfm");
    playSound(cockSound());
}

// Blanks are still traced and still hand over a damage record with its push and bleed; only the
// amount is 0.
float CShotgun::getDamage() { return ammoType == BLANKS ? 0.0f : randomFloat(150.0f, 200.0f); }

void CShotgun::traceBullet() {
    CHECK_ACTOR(this);
    if (gRenderer->getShadowMode()) return;
    CVector muzzle, start, end;
    shotSegment(*this, CVector(0.0f, 0.0f, range), 0.0f, muzzle, start, end);
    gFire.addLaserBeam(muzzle, end, 1.0f, 0, 255, 0, spreadAngle * PI / 180.0f);
    coneShown = 1;
    // No trace is made here, so the length is the full range whatever stands in the way.
    coneLength = vecSub(end, muzzle).length();
}

CMorvexActor* createCShotgun() { return new (__FILE__, __LINE__) CShotgun(); }

CElephantGun::CElephantGun() { model.setModelName("elephantgun.kfm"); }

SActorType* CElephantGun::getActorType() { return &gTypeCElephantGun; }

float CElephantGun::getDamage() { return ammoType == BLANKS ? 0.0f : randomFloat(450.0f, 600.0f); }

CMorvexActor* createCElephantGun() { return new (__FILE__, __LINE__) CElephantGun(); }

// --- The submachine gun --------------------------------------------------------------------------

CTommyGun::CTommyGun() {
    model.setModelName("tommygun.kfm");
    recoilKind = 0;
    holdType = 4;
    pierces = 1;
    range = 100.0f;
    autoFire = 1;
    bodyMass = 8.0f;
}

// Ends the loop, since no later process call could do it; a tail already playing is left to run
// out.
CTommyGun::~CTommyGun() {
    gSound.kill(loopSound);
    loopSound = 0;
}

// The leading :: selects the global placement new over any operator new of the class. Nothing is
// allocated, so the memory stays the caller's.
CTommyGun* CTommyGun::constructAt(void* memory) { return ::new (memory) CTommyGun(); }

SActorType* CTommyGun::getActorType() { return &gTypeCTommyGun; }

void CTommyGun::stopLoop() {
    if (loopSound) gSound.kill(loopSound);
    loopSound = 0;
}

void CTommyGun::process() {
    CHECK_ACTOR(this);
    CWeapon::process();
    // fire sets the count to 2 and each call here takes one off, so after the last fire two calls
    // keep the loop going and the third starts the tail.
    if (triggerHeld > 0) {
        --triggerHeld;
        const float frequency = randomFloat(0.9f, 1.11111f);
        if (loopSound && gSound.isPlaying(loopSound)) {
            setSfxFreq(loopSound, frequency);
        } else {
            // Drops the handle of a loop that has run out, then cuts a tail left from the previous
            // burst so that it does not sound over the new loop.
            stopLoop();
            if (tailSound) gSound.kill(tailSound);
            tailSound = 0;
            char name[SFX_NAME_SIZE];
            std::snprintf(name, sizeof name, "m-gun1.wav @ 2.3 * %f", double(frequency));
            loopSound = SfxHandle(playSoundTracked(name));
        }
        return;
    }
    if (!loopSound) return;
    const double fraction = getSfxPlaybackPos(loopSound, SFX_POS_FRACTION);
    // A negative position gives no place to continue from, so the handle is dropped and no tail is
    // played.
    if (fraction < 0.0) {
        loopSound = 0;
        return;
    }
    // Held from here until the loop is killed, so that the change from loop to tail goes through
    // as one step.
    lockSound();
    const double p = fraction * TAIL_PIECES;
    SampleInfo info{};
    // Finds the place within the current sixth of the loop, in sample frames. At fraction 0.4, p
    // is 2.4, so a loop of 12000 frames gives 12000 x 0.4 / 6 = 800. Without sample info the tail
    // plays from its beginning.
    const double start =
        getSfxSampleInfo(loopSound, &info) ? info.length * (p - std::floor(p)) / TAIL_PIECES : 0.0;
    // The push and pop confine the start position to the tail.
    pushSfxOptions();
    if (start > 0.0) setNextSfxStartPos(start, SFX_POS_FRAMES);
    tailSound = SfxHandle(playSound("m-gun-t.wav"));
    popSfxOptions();
    stopLoop();
    unlockSound();
}

int CTommyGun::fire() {
    CHECK_ACTOR(this);
    // Set before the refire test, so calls that come between rounds and fire nothing still keep
    // the loop alive.
    triggerHeld = TOMMY_HOLD;
    if (refireTimer > 0.0f) return 0;
    // Added rather than assigned: if the timer has run down to -0.02, the next wait is 0.08 and
    // the rate holds. It is charged before the ammunition check, so dry clicks are spaced by the
    // same time.
    refireTimer += TOMMY_ROUND;
    if (!CWeapon::fire()) {
        // Without this, process would start the loop again for an empty gun.
        triggerHeld = 0;
        playSound("45-dry-!.wav @2.0");
        stopLoop();
        return 0;
    }
    SBulletTrace bullet;
    CVector muzzle;
    bullet.weapon = this;
    bullet.friendRule = isActorKindOf(carrier, gTypeCHero.hash) ? eFriendRefuse : eFriendHarm;
    shotSegment(*this, CVector(0.0f, 0.0f, range), 2.5f, muzzle, bullet.start, bullet.end);
    if (traceWeaponBullet(bullet)) {
        // The round goes back, but the refire time added above stays.
        ++ammoCount;
        return 0;
    }
    // Only the flash and the shell depend on the gun being drawn; the bullet has already been
    // traced.
    if (drawnThisFrame) {
        muzzleFlash(*this, muzzle);
        throwShell(*this, CVector(5.0f, 6.0f, -6.0f), "bullet.kfm");
    }
    return 1;
}

float CTommyGun::getDamage() { return randomFloat(10.0f, 15.0f); }

// With loopSound at 0, process plays no tail. If triggerHeld is still above 0, it starts a new
// loop.
void CTommyGun::setWeaponState(int state) {
    stopLoop();
    CWeapon::setWeaponState(state);
}

CMorvexActor* createCTommyGun() { return new (__FILE__, __LINE__) CTommyGun(); }
