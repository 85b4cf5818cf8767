// vampireboss.cpp - CVampireBoss: the human form's way points, summons and attacks, the bat's
// flight, bite and escape, the two morphs, the holy blow that ends the fight, its drawing and
// its stored properties.
#include "monsters/vampireboss.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "monsters/tvbat.h"
#include "props/drip.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "weapons/emitter.h"
#include "weapons/melee.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float PITCH_LIMIT = 0.3926991f; // pi / 8
constexpr float FLIGHT_SPEED = 20.0f;
constexpr float TURN_FACTOR = 1.2f;
constexpr float HOVER_RAISE = 4.0f;
// Time to regain the whole of maxHitPoints. With a maximum of 100 that is 0.83 a second, so going
// from 25 to 50 takes 30 s.
constexpr float REGENERATION_SECONDS = 120.0f;
constexpr int32_t DAMAGE_HOLY = 1;
constexpr int32_t DAMAGE_LITHIUM = 7;
constexpr int32_t SUMMON_STALACTITES = 1;
constexpr int32_t SUMMON_FIREBALLS = 2;
constexpr int32_t SUMMON_BATS = 3;
constexpr int32_t DEATH_BURST = 666;

// Null when there is no local hero or it is not a character; the callers test for this.
CCharacter* localHero() {
    CMorvexActor* hero = actorCast(gLocalHero, gTypeCCharacter.hash);
    return hero ? static_cast<CCharacter*>(hero) : nullptr;
}

bool inCinematic() { return gGame->letterboxMode != 0; }

// A cloth without positions is skipped. The skin's pose must be current, because the cloth is
// collided against it.
void collideCloth(CCloth& cloth, CCharacter& body, float dt, CDeformableModelInstance& skin) {
    if (cloth.positions) cloth.collide(body.position(), body.orient, dt, body.floorHeight, &skin);
}

} // namespace

CMorvexActor* createCVampireBoss() { return new (__FILE__, __LINE__) CVampireBoss(); }

CVampireBoss::CVampireBoss() {
    modelInstance.setModelName("nosfer.dfm");
    batModel.setModelName("batboss.dfm");
    floorRadius = 2.0f;
    collisionRadius = 3.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    canBurn = 0;
}

CVampireBoss::~CVampireBoss() = default;

SActorType* CVampireBoss::getActorType() { return &gTypeCVampireBoss; }

// --- Set-up ---------------------------------------------------------------------------------------

void CVampireBoss::buildMorphPart(int32_t n) {
    // The order in which the cloths are added fixes their part numbers, which animateMorphPart
    // repeats: cape 1 and 2, skirt 3 and 4, and on the bat side the wings 1 and 2. Change both
    // methods together.
    if (n == 0) {
        morph.setupPart(0, &modelInstance);
        morphAddBothSides(morph, 0, &capeCloth, 0);
        morphAddBothSides(morph, 0, &skirtCloth, 0);
    } else {
        morph.setupPart(1, &batModel);
        morphAddBothSides(morph, 1, &batWingCloth, 0);
    }
}

void CVampireBoss::animateMorphPart(int32_t n) {
    if (n == 0) {
        morph.animateModel(0, &modelInstance, 0);
        int32_t part = 1;
        for (CCloth* cloth : {&capeCloth, &skirtCloth})
            for (int side = 0; side < 2; ++side) morph.animateKeyFramed(0, cloth, 0, part++);
    } else {
        morph.animateModel(1, &batModel, 0);
        for (int32_t part = 1; part <= 2; ++part) morph.animateKeyFramed(1, &batWingCloth, 0, part);
    }
}

// The cloths are loaded and laid on the bodies first. Then both models go to their reset pose with
// fresh bone matrices, the morph is built from that pose, and only afterwards are the normal poses
// computed again.
void CVampireBoss::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    batModel.scale = sizeScale;
    batModel.preCache();
    batWingCloth.load("batwing.cth");
    capeCloth.load("noscape.cth");
    skirtCloth.load("nosskirt.cth");
    batWingCloth.reset(position(), orient, &batModel);
    capeCloth.reset(position(), orient, &modelInstance);
    skirtCloth.reset(position(), orient, &modelInstance);
    // Set-up has no frame time to use, so a fixed step of 0.05 s settles each cloth once.
    collideCloth(batWingCloth, *this, 0.05f, batModel);
    collideCloth(capeCloth, *this, 0.05f, modelInstance);
    collideCloth(skirtCloth, *this, 0.05f, modelInstance);
    modelInstance.resetPose();
    batModel.resetPose();
    modelInstance.computeBoneMatrices();
    batModel.computeBoneMatrices();
    morph.clear();
    buildMorphPart(0);
    buildMorphPart(1);
    morph.getReady();
    modelInstance.computePose();
    batModel.computePose();
    drawNormal = 1;
    // Hand 0 is tied to the spine, so whatever is picked up with it sits in the chest.
    // takeTheStake relies on this.
    carryHands[0].bone = modelInstance.getSkeleton()->findBone("Bip01 Spine2", 1);
    hurtVoice = 0;
}

// --- The frame ------------------------------------------------------------------------------------

void CVampireBoss::chooseDestWayPoint() {
    // Picks the way point with the largest sum of squared distances to the boss and to the hero. A
    // point 10 from the boss and 5 from the hero scores 125; one at 8 and 12 scores 208 and wins.
    // Without a hero only the boss's distance counts, and a tie keeps the lower index.
    CCharacter* hero = localHero();
    destWayPoint = 0;
    // Below any sum of squares, so the first way point is accepted whatever its score.
    float best = -8675309.0f;
    for (int i = 0; i < VAMPIRE_WAY_POINTS; ++i) {
        if (!wayPoint[i]) GTFO("CVampireBoss::chooseDestWayPoint - wayPoint[%d] == NULL", i);
        const CVector at = wayPoint[i]->position();
        const CVector me = position();
        float score = (at.x - me.x) * (at.x - me.x) + (at.y - me.y) * (at.y - me.y) +
                      (at.z - me.z) * (at.z - me.z);
        if (hero) {
            const CVector h = hero->position();
            score += (at.x - h.x) * (at.x - h.x) + (at.y - h.y) * (at.y - h.y) +
                     (at.z - h.z) * (at.z - h.z);
        }
        if (score > best) {
            best = score;
            destWayPoint = i;
        }
    }
}

// Only the form and the flight plan change here; morphing then raises morphT frame by frame.
// Starting in eRetreat makes the new bat gain distance before its first approach.
void CVampireBoss::startMorphToBat() {
    form = eToBat;
    batMode = eRetreat;
    actionTimer = 2.0f;
    playSound("voicubat.wav");
}

void CVampireBoss::startMorphToHuman() {
    form = eToHuman;
    if (modelInstance.getMotionList()) modelInstance.setMotionByName("float", 0.0f);
    // Cleared so that the walk to the way point starts without the status of an earlier one.
    followStatus = 0;
    playSound("voicuhuman.wav");
}

// Moves the bat's motion on and plays the sounds its events call for. The volume of event 101
// follows how far the boss is a bat: at morphT 0.4 it is 2.5 x 0.4 = 1.0, and at 0 nothing is
// played.
void CVampireBoss::playWingSounds(float dt) {
    SMotionEvents events;
    playInstanceMotion(batModel, dt, events);
    const float v = form == eBat ? 1.0f : form == eHuman ? 0.0f : morphT;
    for (int32_t i = 0; i < events.count; ++i) {
        if (events.codes[i] == 101 && v != 0.0f) {
            char sound[64];
            std::snprintf(sound, sizeof sound, "wing?.wav @%f", double(2.5f * v));
            playSound(sound);
        } else if (events.codes[i] == 102 || events.codes[i] == 103) {
            playSound("wing?.wav @1.5 *1.2");
        }
    }
}

// Each stalactite gets its own random draw, so one summons may leave some of them hanging.
void CVampireBoss::dropStalactites() {
    for (int32_t i = 0; i < gSet.actors.count; ++i)
        if (CMorvexActor* drip = actorCast(gSet.actors.actors[i], gTypeCDrip.hash))
            if (static_cast<CDrip*>(drip)->type == DRIP_STALACTITE && enemyRandomInt(0, 1) == 0)
                static_cast<CDrip*>(drip)->drop();
}

void CVampireBoss::fireEmitters() {
    for (int32_t i = 0; i < gSet.actors.count; ++i)
        if (CMorvexActor* emitter = actorCast(gSet.actors.actors[i], gTypeCEmitter.hash))
            if (static_cast<CEmitter*>(emitter)->emitterType == EMITTER_FIREBALL)
                CEmitter::launchFireball(static_cast<CEmitter*>(emitter));
}

// Bats that do not follow orders are passed over; the others get their attack timer restarted.
void CVampireBoss::orderBats() {
    for (int32_t i = 0; i < gSet.actors.count; ++i)
        if (CMorvexActor* bat = actorCast(gSet.actors.actors[i], gTypeCTVBat.hash))
            if (static_cast<CTVBat*>(bat)->followOrders) static_cast<CTVBat*>(bat)->orderAttack();
}

// The matrices are derived from the pose, so the two calls must keep this order, and both must
// come before the cloth is collided.
void CVampireBoss::poseBat() {
    if (!batModel.modelPtr) return;
    batModel.computePose();
    batModel.computeBoneMatrices();
}

void CVampireBoss::poseHuman() {
    if (!modelInstance.modelPtr) return;
    modelInstance.computePose();
    modelInstance.computeBoneMatrices();
}

// Joins the boxes of the two forms, since parts of both can show during a morph. Adding the two
// opposite corners of the bat's box is enough to enclose it.
void CVampireBoss::bothBoxes() {
    CBoundingBox3D human, bat;
    modelInstance.getBoundingBox(human);
    batModel.getBoundingBox(bat);
    boundingBox = human;
    boundingBox.addPoint(bat.minimum);
    boundingBox.addPoint(bat.maximum);
}

// One frame as a bat: sounds, pose and wings, then the choice of mode, a target for that mode, and
// a limited turn with flight at constant speed. Without a local hero it ends after the pose and
// the low-health check, and the bat does not move.
void CVampireBoss::flyAsBat(float dt) {
    playWingSounds(dt);
    poseBat();
    collideCloth(batWingCloth, *this, dt, batModel);
    // Low health sends the bat away instead of killing it. The mode test keeps a bat already
    // escaping from choosing another way point or restarting its 5 s.
    if (hitPoints < 25.0f) {
        hitPoints = VAMPIRE_BAT_FLOOR;
        if (batMode != eEscapeOut && batMode != eEscapeBack) {
            chooseDestWayPoint();
            batMode = eEscapeOut;
            flightTimer = 5.0f;
        }
    }
    CCharacter* hero = localHero();
    if (!hero) return;
    if (batMode == eApproach || batMode == eRetreat) {
        const CVector h = hero->position();
        // Horizontal distance only. Under 5 the bat turns to retreat, over 40 to approach, and in
        // between it keeps its mode, so it makes long passes instead of wavering at one limit.
        const float d = std::hypot(location.x - h.x, location.z - h.z);
        if (d < 5.0f) {
            batMode = eRetreat;
            if (location.y - h.y < 10.0f) {
                SDamageInfo bite;
                bite.amount = 10.0f;
                bite.source = this;
                bite.sourceCarrier = this;
                hero->takeDamage(bite);
            }
        }
        // Repeated on every frame beyond 40, so the 5 s allowed for an approach begin to run only
        // once the bat is inside that distance.
        if (d > 40.0f) {
            actionTimer = 5.0f;
            swoopChosen = 0;
            batMode = eApproach;
        }
        if (batMode == eApproach) {
            actionTimer -= dt;
            if (actionTimer < 0.0f) {
                batMode = eRetreat;
                actionTimer = 0.0f;
            }
        }
        // At most one swoop an approach: swoopChosen stays set until the bat has been more than 40
        // away again. It starts only from the plain flight state and within 24.
        if (batModel.getMotionList() && batModel.getCurrentMotion()->state == eFlight &&
            batMode == eApproach && d < 24.0f && !swoopChosen) {
            swoopChosen = 1;
            batModel.setDesiredState(eSwoop1 + enemyRandomInt(0, 1), 0);
        }
    }
    CVector target = hero->position();
    if (batMode == eEscapeOut || batMode == eEscapeBack) {
        // The escape goes first to the mirrored index and then back to the chosen one: 1 means
        // point 2, then point 1. As 3 - i never equals i for a whole number, the two are different
        // points.
        const int32_t index = batMode == eEscapeOut ? 3 - destWayPoint : destWayPoint;
        target = wayPoint[index]->position();
        flightTimer -= dt;
        const float h = std::hypot(target.x - location.x, target.z - location.z);
        if (batMode == eEscapeOut) {
            // The timer ends a leg after 5 s even if the point is not reached, so the bat cannot
            // circle it for ever. The second leg has its own 5 s and ends in the change to human
            // form.
            if (flightTimer <= 0.0f || h < 6.0f) {
                flightTimer = 5.0f;
                batMode = eEscapeBack;
            }
        } else if (flightTimer <= 0.0f || h < 4.0f) {
            startMorphToHuman();
        }
    }
    target.y += HOVER_RAISE;
    const float dx = target.x - location.x, dy = target.y - location.y, dz = target.z - location.z;
    float yaw = std::atan2(dx, dz);
    float pitch = -std::atan2(dy, std::hypot(dx, dz));
    if (batMode == eRetreat) {
        yaw = -yaw;
        pitch = -pitch;
    }
    CVector angles = orient;
    const float difference = wrapAngle(yaw - angles.y);
    const float yawStep = difference * dt * TURN_FACTOR;
    // Guards against overshoot. The step exceeds the gap only when dt x 1.2 is above 1, that is,
    // in a frame longer than about 0.83 s; the yaw then goes straight to its goal.
    angles.y = std::fabs(yawStep) > std::fabs(difference) ? yaw : angles.y + yawStep;
    angles.x += wrapAngle(pitch - angles.x) * dt * TURN_FACTOR;
    // At the limit of 22.5 degrees the climb or dive is 20 x sin(0.3927), about 7.7 units a
    // second.
    angles.x = std::clamp(angles.x, -PITCH_LIMIT, PITCH_LIMIT);
    location.y -= std::sin(angles.x) * FLIGHT_SPEED * dt;
    location.x += std::sin(angles.y) * std::cos(angles.x) * FLIGHT_SPEED * dt;
    location.z += std::cos(angles.y) * std::cos(angles.x) * FLIGHT_SPEED * dt;
    // target.y already includes the raise of 4, so the bat is kept at least that far above the
    // hero or way point it is heading for, and is lifted at once if it is lower.
    location.y = std::max(location.y, target.y);
    setOrientation(angles);
    batModel.getBoundingBox(boundingBox);
}

// Both forms are moved and posed on each morph frame because the blend draws on both. The joint
// box comes last, when the two poses are final.
void CVampireBoss::animateBoth(float dt) {
    playWingSounds(dt);
    poseBat();
    collideCloth(batWingCloth, *this, dt, batModel);
    SMotionEvents events;
    playMotion(dt, events);
    poseHuman();
    collideCloth(capeCloth, *this, dt, modelInstance);
    collideCloth(skirtCloth, *this, dt, modelInstance);
    bothBoxes();
}

// Going to the bat, morphT climbs to 1 while the body rises 1 unit a second; going back, it falls
// to 0 while the body sinks to the floor. The form changes in the frame that reaches the end, so
// each event is raised once a morph.
void CVampireBoss::morphing(float dt) {
    if (form == eToBat) {
        morphT += dt / VAMPIRE_MORPH_SECONDS;
        if (morphT >= 1.0f) {
            morphT = 1.0f;
            form = eBat;
            gEventList.raiseEventList("morphCompleted");
        }
        animateBoth(dt);
        location.y += dt;
        return;
    }
    const float s = dt / VAMPIRE_MORPH_SECONDS;
    const float m = morphT;
    morphT -= s;
    if (morphT <= 0.0f) {
        form = eHuman;
        gEventList.raiseEventList("backToHuman");
        morphT = 0.0f;
        location.y = floorHeight;
    } else {
        // The share s / m spreads the remaining drop evenly over the remaining morph. With m = 0.5
        // and s = 0.1 a fifth is covered, next frame at 0.4 a quarter of what is left. Here m is
        // above s, so it is not 0.
        location.y += (floorHeight - location.y) * s / m;
    }
    animateBoth(dt);
}

void CVampireBoss::turnTowardHero(float dt) {
    CCharacter* hero = localHero();
    if (!hero) return;
    // The limit is for one frame, hence the dt: half a turn a second.
    maxTurnRate = PI * dt;
    turnToward(hero->position());
}

void CVampireBoss::burstApart() {
    // The item in the chest is let go before the body bursts.
    dropCarriedItem(0, nullptr);
    CVector direction;
    // Up and forward in the boss's own frame, turned into world space so the pieces fly the way he
    // faces.
    rotateToWorld(direction, CVector(0.0f, 20.0f, 20.0f));
    burst(&direction, -1.0f, 0);
    for (int32_t i = 0; i < gSet.enemies.count; ++i)
        if (CMorvexActor* found = actorCast(gSet.enemies.actors[i], gTypeCTVBat.hash)) {
            CTVBat* bat = static_cast<CTVBat*>(found);
            if (!bat->followOrders) continue;
            SDamageInfo death;
            // Far above a bat's 10 hit points, so CTVBat::takeDamage makes it fall. Bats that do
            // not follow orders live on.
            death.amount = 999.0f;
            bat->takeDamage(death);
        }
}

// One frame in human form. The motion runs first, and its events trigger the summons and the final
// burst at the moments set in the motion; then the state decides what he does, he moves, and the
// cloths follow the finished pose.
void CVampireBoss::actAsHuman(float dt) {
    SMotionEvents events;
    playMotion(dt, events);
    walkSpeed = std::hypot(modelInstance.movement.x, modelInstance.movement.z);
    for (int32_t i = 0; i < events.count; ++i) {
        const int32_t event = events.codes[i];
        if (event == SUMMON_STALACTITES || event == SUMMON_FIREBALLS || event == SUMMON_BATS) {
            playSound("voicusummon.wav");
            // Leaves at least a second after a summons before the next attack can be chosen.
            actionTimer = 1.0f;
            if (event == SUMMON_STALACTITES)
                dropStalactites();
            else if (event == SUMMON_FIREBALLS)
                fireEmitters();
            else
                orderBats();
        } else if (event == DEATH_BURST) {
            burstApart();
        } else {
            playFootEvent(event);
        }
    }
    modelInstance.getBoundingBox(boundingBox);
    const int32_t state = currentState();
    if (state == eFree) {
        maxTurnRate = PI * dt;
        if (inCinematic()) {
            // Held at 3 s during a cinematic, so no attack comes directly after it.
            actionTimer = 3.0f;
            if (gEventList.testCondition("morphToBat"))
                startMorphToBat();
            else
                turnTowardHero(dt);
        } else {
            maxTurnRate = 10.0f * dt;
            followActor(wayPoint[destWayPoint], 0.2f, 999999.0f, followStatus);
            // With either status the timer is held at 3 s and he does not heal. Regeneration and
            // attacks need the walk to the way point to be over.
            if (followStatus == 1 || followStatus == 2) {
                actionTimer = 3.0f;
            } else {
                hitPoints += maxHitPoints * dt / REGENERATION_SECONDS;
                bool heroNear = false;
                for (int32_t h = 0; h < gHeroCount; ++h)
                    if (gHeros[h] && distanceBetween(gHeros[h]->position(), position()) < 12.0f)
                        heroNear = true;
                // Tested before the nearness of a hero, so a boss with more than 50 points becomes
                // a bat even when someone stands beside him. Below that, a hero within 12 drives
                // him to another way point.
                if (hitPoints > 50.0f) {
                    startMorphToBat();
                } else if (heroNear) {
                    chooseDestWayPoint();
                } else {
                    turnTowardHero(dt);
                    actionTimer -= dt;
                    if (actionTimer <= 0.0f) {
                        actionTimer = 0.0f;
                        // Only starts an attack motion; its effect comes later, from the summons
                        // event handled above.
                        setState(eAttack1 + enemyRandomInt(0, 2));
                    }
                }
            }
        }
    } else if (state == eWait) {
        if (gEventList.testCondition("flyout")) setState(eFree);
    }
    // In a cinematic or while waiting he is not moved, though his motion still plays.
    if (!inCinematic() && state != eWait) {
        CVector delta(step.x + modelInstance.movement.x, step.y + modelInstance.movement.y,
                      step.z + modelInstance.movement.z);
        // A steady pull of 3 units a second downward, added to the motion's own movement.
        delta.y -= 3.0f * dt;
        move(delta);
    }
    settlePose();
    animate(dt);
    collideCloth(capeCloth, *this, dt, modelInstance);
    collideCloth(skirtCloth, *this, dt, modelInstance);
}

// Checks the way points, then gives the frame to the method for the present form. When
// updateTimers answers false nothing else happens, not even the health bar.
void CVampireBoss::process() {
    const float dt = gFrameSeconds;
    for (CMorvexActor* point : wayPoint)
        if (!point) GTFO("CVampireBoss::process - Need 4 waypoints");
    if (!updateTimers(dt)) return;
    switch (form) {
    case eBat:
        flyAsBat(dt);
        break;
    case eToBat:
    case eToHuman:
        morphing(dt);
        break;
    default:
        actAsHuman(dt);
        break;
    }
    // The test of maxHitPoints also protects the division for the bar.
    if (!inCinematic() && currentState() != eWait && maxHitPoints > 0.0f)
        gGame->showHealthBar(descriptiveName, hitPoints / maxHitPoints, 0.5f);
}

// --- Being hurt -----------------------------------------------------------------------------------

void CVampireBoss::takeTheStake(SDamageInfo& damage) {
    // takeDamage comes here only after damage.source has passed the cast to CMelee, so the weapon
    // is not null.
    setState(eDeath);
    CMorvexActor* weapon = damage.source;
    // The weapon has to leave its carrier before the boss can take it. A hero may also hold it in
    // the inventory, so it is removed there and given back to the mission's actor list.
    if (CMorvexActor* carrier = weapon->getCarrier()) {
        carrier->releaseCarriedActor(weapon);
        if (CMorvexActor* found = actorCast(carrier, gTypeCHero.hash)) {
            CInventory& inventory = static_cast<CHero*>(found)->inventory;
            for (int i = 0; i < inventory.itemCount; ++i)
                if (inventory.itemAt(i) == weapon) {
                    inventory.removeItem(weapon, 0);
                    gSit->addActor(weapon);
                    break;
                }
        }
    }
    pickupObjectNow(0, weapon, 0.2f);
    gEventList.raiseEventList("VampireBossBitesIt");
    // The hurt cry is cut off so that it does not run on under the death sound.
    if (hurtVoice) killSfx(SfxHandle(hurtVoice));
    hurtVoice = 0;
    gSound.playNonSpatial(this, "voicudeath.wav @ 2.5");
    hitPoints = 0.0f;
}

// As a bat he loses hit points but is kept from dying. In human form ordinary damage is wiped out,
// and only a holy blow from a melee weapon that is itself holy ends the fight. During a morph
// nothing harms him.
void CVampireBoss::takeDamage(SDamageInfo& damage) {
    if (damage.effect == DAMAGE_LITHIUM) doubleHitWithSparks(damage);
    if (form == eBat) {
        hitPoints = std::max(hitPoints - damage.amount, 0.0f);
        if (hitPoints < 25.0f) hitPoints = VAMPIRE_BAT_FLOOR;
        if (batModel.getMotionList()) batModel.setDesiredState(eFlinch1 + enemyRandomInt(0, 2), 0);
        sayOnce(hurtVoice, "voicuhurt.wav");
        CEnemy::takeDamage(damage);
        return;
    }
    // The record belongs to the caller, so a zero here also tells it that the blow did nothing;
    // CTVBat::bite, for one, then draws no blood.
    damage.amount = 0.0f;
    if (form != eHuman) return;
    CMorvexActor* melee = actorCast(damage.source, gTypeCMelee.hash);
    if (damage.effect != DAMAGE_HOLY || !melee ||
        static_cast<CMelee*>(melee)->damageType != DAMAGE_HOLY)
        return;
    takeTheStake(damage);
}

// Reports him as alive even after the stake. Code that needs the real answer calls
// CCharacter::getDeathState directly, as getCollisionType does.
int CVampireBoss::getDeathState() { return 0; }

// The offset is given in the space of the chest bone and carried along by that bone's transform.
// For a hand out of range, an unset bone or a missing model the plain offset is returned.
CXform CVampireBoss::getCarryObjToBodyXForm(int hand) {
    CXform inChest;
    inChest.set(CVector(0.0f, 0.128f, 4.14f), CVector(0.0f, 3.14f, 0.0f));
    const int32_t bone = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].bone : -1;
    if (bone < 0 || !modelInstance.modelPtr) return inChest;
    return CXform::multiply(inChest, modelInstance.boneTransforms[bone]);
}

// A way point emptied here makes process call GTFO on its next run, since all four are required.
void CVampireBoss::actorDeleted(CMorvexActor* actor) {
    for (CMorvexActor*& point : wayPoint)
        if (point == actor) point = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Drawing and queries --------------------------------------------------------------------------

int CVampireBoss::render() {
    CHECK_ACTOR(this);
    if ((uint32_t(gScreen.currentColor) >> 24) == 0) drawn = 0;
    if (inBackground) return 0;
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        drawn = 1;
        CModelDrawRoute* route = characterDrawRoute();
        if (form == eHuman) {
            modelInstance.draw(-1, -1, 1, 0, route);
            capeCloth.drawJoined(&modelInstance);
            skirtCloth.drawJoined(&modelInstance);
        } else if (form == eBat) {
            batModel.draw(-1, -1, 1, 0, route);
            batWingCloth.drawJoined(&batModel);
        } else {
            // Both sets of parts are brought up to the current poses before the blend, where
            // morphT 0 is the human and 1 the bat.
            animateMorphPart(0);
            animateMorphPart(1);
            morph.blend(morphT);
        }
        drawStakes();
        if (gMotionDebugFlag && !gRenderer->getShadowMode() && modelInstance.getMotionList())
            modelInstance.drawDebugText(this);
    }
    restoreRenderTransform();
    return visible ? 1 : 0;
}

int CVampireBoss::getCollisionType(SCollisionInfo& shape) {
    CHECK_ACTOR(this);
    // The base answer is asked for by name because this class's own getDeathState is 0 at all
    // times and would never end the collisions.
    if (shape.rayType == 2 || CCharacter::getDeathState() > 1) return 0;
    // These rays are pointed at the bat's model, the one being drawn, instead of going to the
    // base's handling.
    if (form == eBat && (shape.rayType == 1 || shape.rayType == 3)) {
        shape.deformableModelInstancePtr = &batModel;
        return 1;
    }
    return CEnemy::getCollisionType(shape);
}

int CVampireBoss::getAimPoints(CVector* points) {
    // The box is refreshed each frame for the form in use, and covers both during a morph, so the
    // point stays in the middle of what is seen.
    points[0] = boundingBox.centre();
    return 1;
}

// --- Stored properties ----------------------------------------------------------------------------

void CVampireBoss::archive() {
    CEnemy::archive();
    if (gVersionCVampireBoss >= 2) {
        ioMotionState(&modelInstance, "human model motion state");
        ioMotionState(&batModel, "bat model motion state");
    }
    if (gVersionCVampireBoss >= 3) {
        static const char* const KEYS[VAMPIRE_WAY_POINTS] = {"wayPoint0", "wayPoint1", "wayPoint2",
                                                             "wayPoint3"};
        for (int i = 0; i < VAMPIRE_WAY_POINTS; ++i) ioActorPointer(&wayPoint[i], KEYS[i]);
    }
    // Form and morphT go together, so a game saved halfway through a morph resumes at the same
    // blend. The flight mode and its timers have no keys here.
    if (gVersionCVampireBoss >= 4) {
        ioInt(&form, "form");
        ioFloat(&morphT, "morphT");
    }
}

void CVampireBoss::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addState("Model state", &modelInstance);
    static const char* const NAMES[VAMPIRE_WAY_POINTS] = {"Waypoint 0", "Waypoint 1", "Waypoint 2",
                                                          "Waypoint 3"};
    // All four must be filled in, as process does not accept an empty one.
    for (int i = 0; i < VAMPIRE_WAY_POINTS; ++i)
        list->addActor(NAMES[i], &wayPoint[i], 1, "CWayPoint", nullptr);
}
