// sentinel.cpp - CSentinel: its frame (standing, walking, the long approach, facing, the strike,
// the seizing attack), the seizing and the pull of the held victim, being hurt, its points and its
// stored properties.
#include "monsters/sentinel.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "foundation/frametime.h"
#include "monsters/enemyeffects.h"
#include "skeletal/deformable.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float WALK_ANGLE = 0.1745329f;   // 10 degrees
constexpr float FACING_ANGLE = 0.5235988f; // 30 degrees
// One distance for three uses: how far from the victim the walk aims to stop, how near an attack
// may begin, and where the grab point lies ahead. Changing it moves all three together.
constexpr float REACH = 4.0f;
constexpr float SEIZE_HEIGHT = 4.0f;
constexpr float SEIZE_ACROSS = 0.8f;
constexpr float SEIZE_SECONDS = 5.0f;

} // namespace

CMorvexActor* createCSentinel() { return new (__FILE__, __LINE__) CSentinel(); }

CSentinel::CSentinel() {
    modelInstance.setModelName("sentinel.dfm");
    floorRadius = 0.6f;
    // Just the starting value; process sets the radius again by state on frames without a scripted
    // walk.
    collisionRadius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CSentinel::~CSentinel() = default;

SActorType* CSentinel::getActorType() { return &gTypeCSentinel; }

void CSentinel::setup() {
    CEnemy::setup();
    modelInstance.preCache();
    findWingedBones(*this, bones);
    voiceSound = 0;
    stateTimer = 0.0f;
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CSentinel::archive() {
    // The order of these calls is the stored layout. guardDistance is read here for versions below
    // 2 only, and must keep its place between the model name and the motion state.
    CEnemy::archive();
    ioDeformableModelName(&modelInstance, "modelName");
    if (gVersionCSentinel < 2) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
}

void CSentinel::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CSentinel::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Points ---------------------------------------------------------------------------------------

int CSentinel::getAimPoints(CVector* points) {
    // The head stands for the whole skeleton: if it was not found, the base class gives the
    // points. Otherwise five are written, so the caller's array needs room for that many.
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    int count = 0;
    for (int bone : {eBoneHead, eBoneLeftUpperArm, eBoneRightUpperArm, eBoneSpine, eBoneSpine2})
        points[count++] = modelInstance.getBoneOrigin(bones[bone]);
    return count;
}

// --- Seizing and holding --------------------------------------------------------------------------

void CSentinel::seizeVictim() {
    if (!victim) return;
    CCharacter* prey = asCharacter(victim);
    // Prey that is dying or dead, already held or not to be grabbed now sends it back to standing,
    // where it decides anew.
    if (!prey || prey->getDeathState() != 0 || prey->getGrabbedBy() ||
        !prey->canBeGrabbedNow(this, 0)) {
        setState(eStand);
        return;
    }
    CVector grab;
    // The grab is measured from a point 4 units straight ahead, not from the hands. A victim level
    // with it and 4.5 ahead is 0.5 off and gets caught; at 5 ahead he is 1.0 off, beyond the 0.8
    // allowed, and escapes.
    localToWorld(grab, CVector(0.0f, 0.0f, REACH));
    const CVector at = prey->position();
    if (std::fabs(at.y - grab.y) > SEIZE_HEIGHT ||
        std::hypot(at.x - grab.x, at.z - grab.z) > SEIZE_ACROSS) {
        setState(eStand);
        return;
    }
    // The prey can still refuse at this last step, and then the attack ends as a miss.
    if (!prey->setGrabbed(this, 0)) setState(eStand);
}

// Pulls the held victim along. Both arguments are ignored, because the place follows from the
// hands: midway between them, or a fixed point near the body when the left hand bone is unknown.
int CSentinel::moveToward(CMorvexActor*, const CVector&) {
    if (!victim) return 0;
    CVector local = position();
    if (modelInstance.modelPtr && bones[eBoneLeftHand] >= 0) {
        const CVector left = modelInstance.getBoneOrigin(bones[eBoneLeftHand]);
        const CVector right = modelInstance.getBoneOrigin(bones[eBoneRightHand]);
        local = CVector((left.x + right.x) * 0.5f, (left.y + right.y) * 0.5f,
                        (left.z + right.z) * 0.5f - 0.5f);
    } else {
        local = CVector(0.0f, 0.0f, -0.5f);
    }
    CVector at;
    localToWorld(at, local);
    // The victim's position is set 4 units below the hands, so that he hangs from them by the
    // upper body. His own orientation is kept.
    at.y -= 4.0f;
    victim->setPosition(at, victim->orient);
    return 1;
}

// The motions time the attack through these codes: 100 grabs, 102 squeezes for 1 to 5 points and
// 101 lets go. A changed motion therefore has to keep its events for the seizing to work.
void CSentinel::handleEvent(int32_t event) {
    switch (event) {
    case 100:
        seizeVictim();
        break;
    case 101:
        releaseVictim();
        break;
    case 102:
        if (CCharacter* prey = asCharacter(victim)) {
            SDamageInfo squeeze;
            squeeze.amount = enemyRandomFloat(1.0f, 5.0f);
            prey->takeDamage(squeeze);
        }
        break;
    case 103:
        playSound("wing?.wav");
        break;
    case 104:
        playSound("sentinel-fall.wav");
        break;
    default:
        break;
    }
}

// --- The frame ------------------------------------------------------------------------------------

bool CSentinel::facesPoint(const CVector& point) {
    const float toward = std::atan2(point.x - location.x, point.z - location.z);
    // The difference is wrapped before the test. With a heading of 3.1 and a target at -3.1 the
    // raw value is -6.2, but the true gap is about 0.083, well within the 30 degrees.
    return std::fabs(wrapAngle(toward - orient.y)) < FACING_ANGLE;
}

void CSentinel::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    for (int i = 0; i < events.count; ++i) handleEvent(events.codes[i]);
    // Read after the events, so a failed grab already counts as standing this frame. A state set
    // inside the switch takes effect on the next one.
    const int32_t state = currentState();
    if (!scriptWalk(dt, eStand, eWalk)) {
        // The wide radius would keep a victim at a distance, so it shrinks while the sentinel
        // seizes or holds one.
        collisionRadius = state == eSeize || state == eSeized ? 0.5f : 2.0f;
        switch (state) {
        // Standing is a point of decision more than a rest: it leads on to the approach, the walk
        // or the still stand. A failed grab or a lost victim comes back here.
        case eStand:
            chooseVictim(dt);
            if (victim)
                setState(distanceBetween(victim->position(), position()) > SENTINEL_FAR ? eApproach
                                                                                        : eWalk);
            else
                setState(patrol(dt) ? eWalk : eStandStill);
            break;
        case eStandStill:
            chooseVictim(dt);
            if (victim) setState(eStand);
            break;
        case eWalk: {
            chooseVictim(dt);
            if (!victim) {
                setState(patrol(dt) ? eWalk : eStand);
                break;
            }
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            const CVector target = victim->position();
            // With no way to the victim the frame's choices of attack and state are skipped.
            if (walkToPoint(target, victim->getPath(), CVector(0.0f, 0.0f, REACH), 0.5f,
                            WALK_ANGLE) < 0)
                break;
            const float d = std::hypot(target.x - location.x, target.z - location.z);
            if (d > SENTINEL_FAR) setState(eApproach);
            // Close, rested and facing him, it strikes or seizes with equal chance. stateTimer
            // then limits the seizing state to 5 seconds, and attackTimer spaces the tries.
            if (d <= REACH && attackTimer <= 0.0f && facesPoint(target)) {
                if (enemyRandomFloat(0.0f, 1.0f) < 0.5f) {
                    setState(eStrike);
                } else {
                    setState(eSeize);
                    stateTimer = SEIZE_SECONDS;
                }
                attackTimer = 1.0f;
            }
            // Tested last, so that a victim beyond guardDistance ends the chase even when the
            // approach was just chosen above.
            if (d > guardDistance) setState(eStand);
            break;
        }
        case eApproach: {
            chooseVictim(dt);
            if (!victim) {
                setState(eStand);
                break;
            }
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            walkToPoint(victim->position(), victim->getPath(), CVector(0.0f, 0.0f, REACH), 0.5f,
                        WALK_ANGLE);
            const int32_t face = enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eFace1 : eFace2;
            // Far off, it breaks the approach to face him on about one frame in ten. Once nearer
            // it leaves the approach at once: half the time to face him, a quarter to strike and a
            // quarter to walk.
            if (distanceBetween(victim->position(), position()) >= SENTINEL_FAR) {
                if (enemyRandomFloat(0.0f, 1.0f) < 0.1f) setState(face);
            } else if (enemyRandomFloat(0.0f, 1.0f) < 0.5f) {
                setState(face);
            } else {
                setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eStrike : eWalk);
            }
            break;
        }
        // Hand and head are tested separately on each frame of the strike, and the head does about
        // twice the damage of the hand.
        case eStrike: {
            SDamageInfo hand = meleeDamage(7.0f, 15.0f);
            hitVictimAt(boneWorld(bones[eBoneRightHand]), 1.0f, hand);
            SDamageInfo head = meleeDamage(15.0f, 30.0f);
            hitVictimAt(boneWorld(bones[eBoneHead]), 1.0f, head);
            break;
        }
        case eDead:
            leaveBloodPool();
            break;
        case eSeize:
            stateTimer -= dt;
            if (stateTimer < 0.0f) setState(eSeized);
            break;
        case eFace1:
        case eFace2:
            chooseVictim(dt);
            if (victim) {
                const CVector to = victim->position();
                // Turns to the victim in one step, not gradually; updateOrientation has to follow
                // because orient was changed directly.
                orient.y = std::atan2(to.x - location.x, to.z - location.z);
                updateOrientation();
            } else {
                setState(eStand);
            }
            break;
        default:
            break;
        }
    }
    endFrame(dt);
}

// --- Damage ---------------------------------------------------------------------------------------

void CSentinel::takeDamage(SDamageInfo& damage) {
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Hits on a dying or dead sentinel must not start the fall and the cry again.
        if (state != eDying && state != eDead) {
            setState(eDying, 1);
            // Cuts off a cry of pain that may still sound, since both cries share voiceSound.
            stopSound(voiceSound);
            voiceSound = uint32_t(playSound("sentinel-die.wav"));
        }
    } else {
        const int32_t flinch = enemyRandomInt(0, 2);
        // Relies on the three flinch states being numbered in a row. The change comes whatever it
        // was doing, so a hit also breaks off a strike or a seizing.
        setState(eFlinch1 + flinch);
        sayOnce(voiceSound, "sentinel-hurt?.wav");
    }
    CEnemy::takeDamage(damage);
}
