// enemy.cpp - CEnemy: construction, the stored properties and the sheet, the victim search, the
// scripted victim, being hurt, the melee hit, patrolling, the blood pool and the frame steps the
// monster classes share; and the monster queries the other subsystems make.
#include "monsters/enemy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/motionlist.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

// Only the address matters: it is a pointer value no actor can have, which lets scriptVictim tell
// "hunt nobody" from null, "not scripted". Compare against it before using scriptVictim; it must
// not be dereferenced as an actor.
char sDisabledMarker;

constexpr float ENEMY_GRAVITY = 32.0f;
// chooseVictim writes this over the distance of a candidate it has ruled out. It must stay above
// NEVER_COUNTS, and both far above real squared distances: a range of 50 gives 2500.
constexpr float REMOVED = 1e30f;
constexpr float NEVER_COUNTS = 1e20f;

CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

// The blood of a hit that took: trunc(amount x 1.2 x 0.25) droplets at the point.
void sprayHit(const CVector& point, const SDamageInfo& damage, int bloodType) {
    // The fraction is cut off, not rounded: 25 damage gives 7.5, so 7 droplets, and 3 damage gives
    // 0.9, so none.
    const int count = int(double(damage.amount) * 1.2 * 0.25);
    gGore->bleed(point, nullptr, count, bloodType);
}

} // namespace

CMorvexActor* const ENEMY_VICTIM_DISABLED = reinterpret_cast<CMorvexActor*>(&sDisabledMarker);

bool SMotionEvents::has(int32_t code) const {
    for (int32_t i = 0; i < count; ++i)
        if (codes[i] == code) return true;
    return false;
}

float fastDistance(float squaredDistance) {
    const int32_t bits = std::bit_cast<int32_t>(squaredDistance);
    return std::bit_cast<float>((bits >> 1) + 0x1FC00000);
}

// Maps a draw of 0 to 16777215 onto lo to hi, with both ends reachable.
float enemyRandomFloat(float lo, float hi) {
    const float u = float(simRandom()) / 16777215.0f;
    return lo + u * (hi - lo);
}

// Adding 0.99999 gives each integer a nearly equal share: for 0 to 2, u = 0.5 gives 1 and u = 1
// gives 2.99999, cut to 2. The clamp is needed for wide ranges, where float rounding swallows the
// gap: for -8191 to 8191 the factor becomes 16383, and u = 1 would give 8192.
int32_t enemyRandomInt(int32_t lo, int32_t hi) {
    const float u = float(simRandom()) / 16777215.0f;
    const int32_t value = int32_t(u * (float(hi - lo) + 0.99999f)) + lo;
    return std::clamp(value, lo, hi);
}

// The game's developer switch that freezes every monster.
bool enemiesFrozen() { return gGame->freezeEnemiesFlag != 0; }

// --- Construction -------------------------------------------------------------------------------

CEnemy::CEnemy()
    : speed(0.0f), poolMe(0), randomizeMe(1), provoked(0), guardDistance(100.0f), attackTimer(0.0f),
      victim(nullptr), victimTimer(0.0f), sightRange(50.0f), patrolNamePattern{}, isMorphCopy(0),
      victimHeight(6.0f), scriptVictim(nullptr), huntByPath(1) {
    // Each channel is rolled separately and strays at most 12.5 % from 65536. The rolls use up
    // simRandom draws, so adding or removing one shifts the results of later callers.
    for (int32_t& channel : scale) channel = 65536 + enemyRandomInt(-8191, 8191);
    copyString(footstepTag, sizeof footstepTag, "ene");
    speed = enemyRandomFloat(0.9f, 1.1f);
}

CEnemy::~CEnemy() = default;

SActorType* CEnemy::getActorType() { return &gTypeCEnemy; }

void CEnemy::setup() { CCharacter::setup(); }

void CEnemy::randomize() {}

// --- Stored properties and the sheet -------------------------------------------------------------

namespace {

// A reference that holds a name or nothing; with allowDisabled the disabled marker too, stored
// as ENEMY_DISABLED_MARKER. Any other reserved marker is malformed.
void ioVictim(CMorvexActor** reference, const char* name, bool allowDisabled) {
    // The marker's address can differ from run to run, so a fixed reserved value is stored in its
    // place. The swap is made in a local copy, leaving the monster's own field untouched.
    if (gActorIo.mode == ACTOR_IO_WRITE) {
        CMorvexActor* stored = *reference;
        if (stored == ENEMY_VICTIM_DISABLED)
            stored = reinterpret_cast<CMorvexActor*>(ENEMY_DISABLED_MARKER);
        ioActorPointer(&stored, name);
        return;
    }
    CMorvexActor* read = nullptr;
    ioActorPointer(&read, name);
    // Values in the marker range are codes, not addresses, so they are checked as integers before
    // the result reaches the field. Only scriptVictim accepts the disabled code; victim does not.
    const uintptr_t value = reinterpret_cast<uintptr_t>(read);
    if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST) {
        if (!allowDisabled || value != ENEMY_DISABLED_MARKER)
            propertyIoError("Actor pointer", name);
        read = ENEMY_VICTIM_DISABLED;
    }
    *reference = read;
}

} // namespace

// The calls follow the stored order, and each version test marks when a field joined the record.
// Add a new field at the end under a new version, or older records are read out of step. Fields
// absent from an older record keep their present value: a version 7 record, for instance, leaves
// guardDistance and victimHeight alone. Up to version 3 the record has no CCharacter part at all.
void CEnemy::archive() {
    const int32_t version = gVersionCEnemy;
    if (version <= 3) {
        CMorvexActor::archive();
        if (version >= 2) ioFloat(&speed, "speed");
        if (version >= 3) {
            ioFloat(&hitPoints, "hitPoints");
            ioInt(&poolMe, "poolMe");
        }
        return;
    }
    CCharacter::archive();
    ioFloat(&speed, "speed");
    ioInt(&poolMe, "poolMe");
    if (version >= 5) ioInt(&randomizeMe, "randomizeMe");
    if (version >= 6) ioVictim(&scriptVictim, "scriptVictim", true);
    if (version >= 7) ioString(patrolNamePattern, "patrolNamePattern");
    if (version >= 8) ioFloat(&guardDistance, "guardDistance");
    if (version >= 9) ioFloat(&victimHeight, "victimHeight");
    if (version >= 10) ioVictim(&victim, "victim", false);
}

void CEnemy::buildPropertyList(CActorPropertyList* list) {
    CCharacter::buildPropertyList(list);
    list->addFloatRange("Speed", &speed, 0.1f, 20.0f, nullptr);
    list->addBool("Randomize me", &randomizeMe);
    list->addFloat("Size scale", &sizeScale, nullptr)->resetOwner = 1;
    list->addFloat("hitPoints", &hitPoints, nullptr);
    list->addString("patrolNamePattern", patrolNamePattern, ENEMY_PATTERN_SIZE - 1, nullptr);
    list->addFloatRange("Guard distance", &guardDistance, 1.0f, 400.0f, nullptr);
    list->addFloat("Victim height", &victimHeight, nullptr);
}

// Both references are dropped, or the next frame would follow a dangling pointer. Losing the
// scripted victim returns the monster to its own search, while the disabled marker equals no actor
// and so stays in force.
void CEnemy::actorDeleted(CMorvexActor* actor) {
    if (victim == actor) victim = nullptr;
    if (scriptVictim == actor) scriptVictim = nullptr;
    CCharacter::actorDeleted(actor);
}

// --- Points and sight ---------------------------------------------------------------------------

CVector& CEnemy::getTargetPoint(CVector& out) {
    // The result is in the monster's own space and lies a sixth of the height below the top: a box
    // from 0 to 6 gives y = 5. canSeeActor uses it as the eye.
    CBoundingBox3D box;
    getBoundingBox(box);
    const float height = box.maximum.y - box.minimum.y;
    out = CVector((box.minimum.x + box.maximum.x) * 0.5f, box.maximum.y - height / 6.0f,
                  (box.minimum.z + box.maximum.z) * 0.5f);
    return out;
}

int CEnemy::getAimPoints(CVector* points) {
    CBoundingBox3D box;
    getBoundingBox(box);
    const float height = box.maximum.y - box.minimum.y;
    // Half the height plus 0.3 of it puts the point at 80 %: a box from 0 to 6 gives 3 + 1.8 =
    // 4.8.
    points[0] = CVector((box.minimum.x + box.maximum.x) * 0.5f,
                        (box.minimum.y + box.maximum.y) * 0.5f + 0.3f * height,
                        (box.minimum.z + box.maximum.z) * 0.5f);
    return 1;
}

// Tests one segment, from the eye to the point of the other's box nearest to it. The clamping is
// done in the other's space, where the box is aligned to the axes: for a box of -1 to 1 in x and 0
// to 6 in y, an eye at (5, 2, 0) gives (1, 2, 0). Which way the monster faces plays no part, so it
// also sees behind itself.
bool CEnemy::canSeeActor(CMorvexActor* other) {
    if (!other) return false;
    CVector eyeLocal, eye, eyeInOther;
    getTargetPoint(eyeLocal);
    localToWorld(eye, eyeLocal);
    other->worldToLocal(eyeInOther, eye);
    CBoundingBox3D box;
    other->getBoundingBox(box);
    const CVector nearestLocal(std::clamp(eyeInOther.x, box.minimum.x, box.maximum.x),
                               std::clamp(eyeInOther.y, box.minimum.y, box.maximum.y),
                               std::clamp(eyeInOther.z, box.minimum.z, box.maximum.z));
    CVector nearest;
    other->localToWorld(nearest, nearestLocal);
    return gSet.segmentHitsGeometry(eye, nearest) == 0;
}

// --- The victim -----------------------------------------------------------------------------------

void CEnemy::setScriptVictim(CMorvexActor* actor) {
    // With the timer at zero the next chooseVictim acts at once. Null ends the scripting and lets
    // the monster search for itself again.
    scriptVictim = actor;
    victimTimer = 0.0f;
}

// 1. A scripted victim decides. 2. Frozen enemies, attacks not allowed or "Capture": none.
// 3. While the timer runs only a dying victim is dropped. 4. A search: the range is sightRange,
// or guardDistance below it while the monster has no victim. 5. The candidates: characters that
// accept this hunter, alive, targetable, not talking, within victimHeight, within the range by
// the distance with height counted three times. 6. The nearest seen candidate, else one a path
// reaches (with huntByPath or when it is the previous victim); the previous victim stays when
// nobody better is found.
void CEnemy::chooseVictim(float dt) {
    if (scriptVictim) {
        // The scripted victim is taken with no test of life, range or sight. The marker becomes
        // null here so that code following victim does not meet it.
        victim = scriptVictim == ENEMY_VICTIM_DISABLED ? nullptr : scriptVictim;
        provoked = 0;
        victimTimer = 0.0f;
        return;
    }
    if (enemiesFrozen() || !gGame->allowEnemyAttackFlag || gEventList.testCondition("Capture")) {
        provoked = 0;
        victimTimer = 0.0f;
        victim = nullptr;
        return;
    }
    // The timer runs only while this method is called; a state that skips the call, such as the
    // drone's claw, also holds up the next search.
    victimTimer -= dt;
    if (victimTimer > 0.0f) {
        CCharacter* current = asCharacter(victim);
        if (victim && (!current || current->getDeathState() != 0)) {
            victim = nullptr;
            provoked = 0;
            victimTimer = 0.0f;
        }
        return;
    }
    provoked = 0;
    victimTimer = enemyRandomFloat(0.5f, 1.5f);
    float range = sightRange;
    // A monster without a victim notices less than one that has one. With guardDistance 20 and
    // sightRange 50, a hero must come within 20 to be noticed but is then kept up to 50. At the
    // default 100 guardDistance changes nothing.
    if (!victim && guardDistance < sightRange) range = guardDistance;
    const float rangeSquared = range * range;

    struct SCandidate {
        CCharacter* character;
        float distanceSquared;
    };
    std::vector<SCandidate> candidates;
    const CVector here = position();
    // The limit cuts by list order, not by distance: once the list is full, later characters are
    // not considered even if they are nearer.
    for (int32_t i = 0; i < gSet.characters.count && int(candidates.size()) < ENEMY_MAX_CANDIDATES;
         ++i) {
        CCharacter* other = asCharacter(gSet.characters.actors[i]);
        if (!other || other == this) continue;
        if (!other->canBeGrabbedBy(this) || other->getDeathState() != 0) continue;
        if (other->isUntargetable() || other->talkTimer > 0.0f) continue;
        const float dx = other->location.x - here.x;
        const float dy = other->location.y - here.y;
        const float dz = other->location.z - here.z;
        if (std::fabs(dy) > victimHeight) continue;
        // Someone 10 away and 4 higher counts as 100 + 144 = 244, so a range of 15 (225) leaves
        // them out although the true distance is under 11.
        const float distanceSquared = dx * dx + 9.0f * dy * dy + dz * dz;
        if (distanceSquared > rangeSquared) continue;
        candidates.push_back({other, distanceSquared});
    }

    CMorvexActor* previous = victim;
    victim = nullptr;
    for (;;) {
        // Each round tries the nearest candidate left, by sight and then by path, and rules it out
        // if both fail, so the loop ends after at most one round per candidate. The pointer stays
        // valid because the vector no longer grows.
        SCandidate* best = nullptr;
        for (SCandidate& candidate : candidates)
            if (candidate.distanceSquared < NEVER_COUNTS &&
                (!best || candidate.distanceSquared < best->distanceSquared))
                best = &candidate;
        // By now victim is either null or the previous one put back below. A previous victim that
        // failed the candidate tests is not put back and is therefore dropped.
        if (!best) return;
        CCharacter* other = best->character;
        if (canSeeActor(other)) {
            victim = other;
            consolePrintf(gConsole, "%s can see hero\n", name);
            return;
        }
        if (huntByPath || other == previous) {
            // The path map belongs to the hunted character and is asked for the way from this
            // monster's place; only the answer 1 counts as a way.
            CPathMap* path = other->getPath();
            CVector heading;
            if (path && path->getDirectionTo(here, heading, setListIndex) == 1) {
                victim = other;
                return;
            }
        }
        best->distanceSquared = REMOVED;
        // Neither seen nor reachable, the previous victim is kept for now, but the loop goes on
        // and a farther candidate that passes replaces it.
        if (other == previous) victim = previous;
    }
}

void CEnemy::releaseVictim() {
    if (!victim) return;
    CCharacter* held = asCharacter(victim);
    // A victim that is merely chased, not held, stays the victim. This lets takeDamage call the
    // method on every hit without ending a chase.
    if (!held || held->getGrabbedBy() != this) return;
    held->releaseFromGrabber();
    if (getDeathState() == 0 && hasModel() && modelInstance.modelPtr)
        move(CVector(0.0f, 0.0f, -0.001f));
    victim = nullptr;
}

void CEnemy::victimQuery(CMorvexActor* actor) {
    if (actor && actor == victim) releaseVictim();
}

void CEnemy::takeDamage(SDamageInfo& damage) {
    // The grip is let go first, since releaseVictim may clear victim, and the attacker is written
    // into it below.
    releaseVictim();
    CCharacter::takeDamage(damage);
    if (damage.amount <= 0.0f) return;
    // The carrier is asked before the source, so a hit by a carried thing is blamed on whoever
    // carries it. Damage without a character behind it, or caused by the monster itself, changes
    // no victim.
    CMorvexActor* attacker = asCharacter(damage.sourceCarrier);
    if (!attacker) attacker = asCharacter(damage.source);
    if (!attacker || attacker == this) return;
    // The attacker replaces even a nearer victim, with no test of range or sight, and the timer
    // holds off the next search. A scripted victim still wins at the next chooseVictim.
    victim = attacker;
    provoked = 1;
    victimTimer = ENEMY_PROVOKED_SECONDS;
}

// Only the current victim is tested; others within reach are not hit. The target works on the
// caller's damage record, and the amount left afterwards decides between hit and miss, so use a
// fresh record for each test.
int CEnemy::hitVictimAt(const CVector& point, float radius, SDamageInfo& damage) {
    CCharacter* target = asCharacter(victim);
    if (!target) return 0;
    target->damageInCylinder(point, radius, damage);
    if (damage.amount <= 0.0f) return 0;
    sprayHit(point, damage, target->bloodType);
    return 1;
}

int CEnemy::hitVictimAlong(const CVector& from, const CVector& to, SDamageInfo& damage) {
    CCharacter* target = asCharacter(victim);
    if (!target) return 0;
    // Starting at the segment's end gives the blood a place even if the target reports no hit
    // point.
    CVector hit = to;
    target->damageAlongSegment(from, to, damage, &hit);
    if (damage.amount <= 0.0f) return 0;
    sprayHit(hit, damage, target->bloodType);
    return 1;
}

int CEnemy::patrol(float dt) {
    const bool stopped = enemiesFrozen() || gEventList.testCondition("Capture");
    return wanderToActors(dt, stopped ? nullptr : patrolNamePattern);
}

// Counts living monsters of the caller's own class, since getActorType is virtual, and does not
// leave out the caller. Without a local hero the result is 0.
int CEnemy::countHuntersOfLocalHero() {
    const uint32_t hash = getActorType()->hash;
    int count = 0;
    for (int32_t i = 0; i < gSet.enemies.count; ++i) {
        CMorvexActor* actor = actorCast(gSet.enemies.actors[i], hash);
        if (!actor) continue;
        CEnemy* other = static_cast<CEnemy*>(actor);
        if (other->getDeathState() == 0 && gLocalHero && other->victim == gLocalHero) ++count;
    }
    return count;
}

// --- Blood pool and drawing -----------------------------------------------------------------------

void CEnemy::leaveBloodPool() {
    // poolMe allows one pool per monster, so a class can call this on each frame of its dead
    // state. The flag is stored with the monster, which keeps a reloaded body from leaving a
    // second pool.
    if (poolMe || floorActor) return;
    CVector at = position();
    if (hasModel() && modelInstance.modelPtr) localToWorld(at, modelInstance.getBoneOrigin(0));
    gGore->addBloodPool(at, bloodType);
    poolMe = 1;
}

void CEnemy::renderBackground(int rebuilding) {
    // The flag also serves as the sign that the body belongs in the background; until it is set,
    // nothing is handed to the base's background drawing.
    if (!poolMe) return;
    if (rebuilding) drawn = 1;
    CCharacter::renderBackground(rebuilding);
}

// --- The frame's shared steps ---------------------------------------------------------------------

int32_t CEnemy::stateIndex(const char* stateName) {
    if (!hasModel() || !modelInstance.getMotionList()) return -1;
    return modelInstance.getMotionList()->findState(stateName, 0);
}

const char* CEnemy::currentStateName() {
    if (!hasModel() || !modelInstance.getMotionList()) return "";
    return modelInstance.getStateName();
}

void CEnemy::requestState(const char* stateName, int32_t now) {
    const int32_t state = stateIndex(stateName);
    if (state >= 0) modelInstance.setDesiredState(state, now);
}

// Must run before any walking request, because it sets the walkSpeed and maxTurnRate of the frame.
// On 0 nothing was played and the caller should leave without endFrame, as CDrone does; events is
// emptied first and can be read either way.
int CEnemy::beginFrame(float dt, float turnRate, float stepFactor, SMotionEvents& events) {
    events.count = 0;
    if (!updateTimers(dt)) return 0;
    advanceMotion(dt, turnRate, stepFactor, events);
    return 1;
}

void playInstanceMotion(CDeformableModelInstance& instance, float seconds,
                        SMotionEvents& events) {
    events.count = 0;
    // Cleared even when there is no model, so that travel from an earlier frame is not used again.
    instance.rootOffset = CVector(0.0f, 0.0f, 0.0f);
    instance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (!instance.modelPtr || !instance.getMotionList()) return;
    float left = seconds;
    // Each call plays up to the next signal; a call that plays nothing ends the loop.
    for (int round = 0; round < 32 && left > 0.0f; ++round) {
        const float before = left;
        const int32_t event = instance.advance(left);
        if (event == 0) break;
        // Signals beyond the eighth are lost, but the motion still plays on. advance lowers left
        // by the time it used.
        if (events.count < 8) events.codes[events.count++] = event;
        if (left >= before) break;
    }
}

void CEnemy::playMotion(float seconds, SMotionEvents& events) {
    if (!hasModel()) {
        events.count = 0;
        modelInstance.rootOffset = CVector(0.0f, 0.0f, 0.0f);
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    playInstanceMotion(modelInstance, seconds, events);
}

// speed scales the playing time, and with it both travel and turn. Both limits are for this frame,
// not per second: a turn rate of 3.14 at dt 0.02 and speed 1 allows 0.063 radians, and a travel of
// (0.03, 0.04) with stepFactor 2 gives a walkSpeed of 0.1.
void CEnemy::advanceMotion(float dt, float turnRate, float stepFactor, SMotionEvents& events) {
    playMotion(dt * speed, events);
    for (int32_t i = 0; i < events.count; ++i) playFootEvent(events.codes[i]);
    // The rates of this frame: the motion's own travel, and the class's turn on the scaled step.
    walkSpeed = stepFactor * std::hypot(modelInstance.movement.x, modelInstance.movement.z);
    maxTurnRate = turnRate * dt * speed;
}

// True means the script's path has taken the frame and the caller must skip its own state choices.
// A negative state number leaves the motion as it is.
bool CEnemy::scriptWalk(float dt, int32_t standState, int32_t walkState) {
    if (!followPath(dt)) return false;
    const int32_t outcome = followStatus;
    if (outcome == 1 || outcome == 2) {
        if (walkState >= 0) modelInstance.setDesiredState(walkState, 0);
    } else {
        if (outcome == 3)
            consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
        if (standState >= 0) modelInstance.setDesiredState(standState, 0);
    }
    // Without this, endMove would fall back on the motion's travel whenever the path gives no
    // step, and the monster would drift off its route.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    return true;
}

// The result of walkToPoint is passed on: negative when it gave up, which also brings back the
// standing motion, and positive when the drone takes it as close enough to strike. Having no
// victim also gives -1, but without message or change of motion.
int CEnemy::chase(const CVector& offset, float distTol, float angTol, int32_t standState) {
    if (!victim) return -1;
    const int result = walkToPoint(victim->position(), victim->getPath(), offset, distTol, angTol);
    if (result < 0) {
        consolePrintf(gConsole, "%s gave up chase - I'm confused\n", name);
        if (standState >= 0) modelInstance.setDesiredState(standState, 0);
    }
    return result;
}

// The order matters: endMove uses up step and the motion's travel, and settlePose then clears
// both.
void CEnemy::endFrame(float dt) {
    endMove(dt);
    settlePose();
    animate(dt);
}

void CEnemy::endMove(float dt) {
    if (attackTimer > 0.0f) attackTimer -= dt;
    if (needsMove()) {
        CCharacter* held = asCharacter(victim);
        const bool holding = held && held->getGrabbedBy() == this;
        // A held victim is left out of the ray query so that the monster is not blocked by its own
        // prey. The reset after the move must follow, or later queries would miss the victim too.
        if (holding) gSet.ignore(victim);
        // The new velocity is used at once: from rest with dt 0.02 it becomes -0.64, and the body
        // drops 0.0128 in this frame.
        velocity.y -= ENEMY_GRAVITY * dt;
        CVector delta = step;
        // The motion's own travel moves the body when no walk request took the frame.
        if (step.x == 0.0f && step.z == 0.0f) {
            delta.x += modelInstance.movement.x;
            delta.z += modelInstance.movement.z;
        }
        delta.y += velocity.y * dt;
        move(delta);
        if (holding) gSet.resetRayQuery();
    }
}

void CEnemy::settlePose() {
    // Both were spent in endMove; a leftover would be applied again next frame. The pose comes
    // last, after the turn.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    step = CVector(0.0f, 0.0f, 0.0f);
    applyTurn();
    if (hasModel() && modelInstance.modelPtr) modelInstance.computePose();
}

// --- The class skeleton's shared pieces ---------------------------------------------------------

void CEnemy::archiveModel(bool guardInVersion1, int32_t classVersion) {
    // The model name must come before the motion state, which refers to that model's motion list.
    // A version 1 record of some classes holds guardDistance between the two, and it has to be
    // read there to stay in step.
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (guardInVersion1 && classVersion == 1) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
}

void CEnemy::addModelProperties(CActorPropertyList* list) {
    list->addDeformableModel("Model", &modelInstance, 0);
    list->addState("State", &modelInstance);
}

void CEnemy::writeModelFiles(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    writeModelDependencies(&modelInstance, list);
}

// Call it once the model is loaded. The -1 it gives without one can be kept unchecked: boneWorld
// then answers with the monster's position, and aimAtBone with no points.
int32_t CEnemy::boneNamed(const char* boneName) {
    if (!hasModel() || !modelInstance.modelPtr) return -1;
    return modelInstance.getSkeleton()->findBone(boneName, 0);
}

int CEnemy::aimAtBone(CVector* points, int32_t bone) {
    if (bone < 0 || !modelInstance.modelPtr) return 0;
    points[0] = modelInstance.getBoneOrigin(bone);
    return 1;
}

CVector CEnemy::boneWorld(int32_t bone) {
    CVector at = position();
    if (bone >= 0 && modelInstance.modelPtr) localToWorld(at, modelInstance.getBoneOrigin(bone));
    return at;
}

// The -1 for a missing motion list matches no motion state, so a class's switch simply falls
// through to its default.
int32_t CEnemy::currentState() {
    if (!hasModel() || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// A state the loaded model's list does not have is ignored and the current motion goes on, so a
// class may ask without checking the model.
void CEnemy::setState(int32_t state, int32_t now) {
    CMotionList* list = hasModel() ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, now);
}

// The handle must live in the monster, not in a local: it is what keeps a call on each frame from
// stacking the same voice.
void CEnemy::sayOnce(uint32_t& handle, const char* sound) {
    if (handle && isSfxPlaying(SfxHandle(handle))) return;
    handle = uint32_t(playSound(sound));
}

// Meant to be called each frame with the present state: it stops the loop as soon as it is off or
// out of range, and restarts one that has ended. The random start keeps several monsters with the
// same loop from sounding in step, and the push and pop confine that option to this sound.
void CEnemy::loopNearListener(uint32_t& handle, const char* sound, bool on, float radius) {
    if (!on || !isNearListener(location.x, location.y, location.z, radius)) {
        if (handle) killSfx(SfxHandle(handle));
        handle = 0;
        return;
    }
    if (handle && isSfxPlaying(SfxHandle(handle))) return;
    pushSfxOptions();
    setNextSfxStartPos(enemyRandomFloat(0.0f, 1.0f), SFX_POS_FRACTION);
    handle = uint32_t(playSoundTracked(sound));
    popSfxOptions();
}

SDamageInfo CEnemy::meleeDamage(float lo, float hi) {
    SDamageInfo damage;
    damage.amount = enemyRandomFloat(lo, hi);
    // The monster is both source and carrier, so another monster struck by this damage turns on it
    // in takeDamage.
    damage.source = this;
    damage.sourceCarrier = this;
    return damage;
}

// Doubles the amount in the caller's record, so it must run before that record is subtracted or
// passed on. The hit point is in the monster's own space and is converted for the sparks.
void CEnemy::doubleHitWithSparks(SDamageInfo& damage) {
    damage.amount *= 2.0f;
    CVector at;
    localToWorld(at, damage.hitPoint);
    for (int i = 0; i < 5; ++i) gFire.addSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
}

// --- Queries of the other subsystems --------------------------------------------------------------

CMorvexActor* enemyVictim(CMorvexActor* enemy) {
    // Anything that is not a monster gives null here, false in enemyUntargetable, and no effect in
    // enemySetScriptVictim, so callers may pass other kinds of actor.
    CMorvexActor* monster = actorCast(enemy, gTypeCEnemy.hash);
    return monster ? static_cast<CEnemy*>(monster)->victim : nullptr;
}

bool enemyUntargetable(CMorvexActor* enemy) {
    CMorvexActor* monster = actorCast(enemy, gTypeCEnemy.hash);
    return monster && monster->isUntargetable() != 0;
}

void enemySetScriptVictim(CMorvexActor* enemy, CMorvexActor* victim) {
    CMorvexActor* monster = actorCast(enemy, gTypeCEnemy.hash);
    // ENEMY_VICTIM_DISABLED may be passed as well, to keep the monster from hunting until another
    // call replaces it.
    if (monster) static_cast<CEnemy*>(monster)->setScriptVictim(victim);
}
