// imp.cpp - CImp: its frame (laughing, walking and running, leaping, clinging and biting,
// clawing), being hurt and cut apart, its grip, its points and its stored properties.
#include "monsters/imp.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/frametime.h"
#include "game/herotable.h"
#include "monsters/ghoul.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/gore.h"

// The order must match the enum eLArm to eHead, because the members of that enum index the table
// filled from these names.
const char* const IMP_PART_NAMES[IMP_PARTS] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                               "rthigh01", "rshin01", "lthigh01", "lshin01",
                                               "ass01",    "torso01", "head01"};
// CHotMorvex fills its own bone table from this list as well, so the order is shared by both
// classes and their bone enums.
const char* const IMP_BONE_NAMES[IMP_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine1",    "Bip01 Spine2"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.5235988f;
constexpr int32_t MERCURY = 8; // the damage type of Mercury ammunition

// Callers test the result for null and treat that as having no victim.
CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

bool dyingOrDead(CCharacter* character) { return character->getDeathState() != 0; }

} // namespace

// Bones come from the skeleton and parts from the model, and neither pointer is tested, so the
// model must be bound first. CImp::setup calls this after preCache.
void findImpBones(CCharacter& body, int32_t bones[IMP_BONES], int32_t parts[IMP_PARTS]) {
    for (int i = 0; i < IMP_BONES; ++i)
        bones[i] = body.modelInstance.getSkeleton()->findBone(IMP_BONE_NAMES[i], 1);
    for (int i = 0; i < IMP_PARTS; ++i)
        parts[i] = body.modelInstance.getModelPtr()->findPart(IMP_PART_NAMES[i], 1);
}

float headingError(CCharacter& body, const CVector& point) {
    CVector local;
    body.worldToLocal(local, point);
    // The sign is dropped, so the result runs from 0, straight ahead, to pi, straight behind. A
    // local point of (1, 0, 1) or (-1, 0, 1) gives about 0.785, or 45 degrees. Height plays no
    // part.
    return std::fabs(std::atan2(local.x, local.z));
}

CMorvexActor* createCImp() { return new (__FILE__, __LINE__) CImp(); }

CImp::CImp() {
    modelInstance.setModelName("imp.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    canBurn = 1;
}

CImp::~CImp() = default;

SActorType* CImp::getActorType() { return &gTypeCImp; }

void CImp::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    findImpBones(*this, bones, parts);
    tauntSound = painSound = 0;
    // The carry hands copy looked-up indices, so this must follow findImpBones; before it, the
    // tables still hold -1.
    carryHands[0].bone = bones[bLHand];
    carryHands[0].part = parts[eL4Arm];
    carryHands[1].bone = bones[bRHand];
    carryHands[1].part = parts[eR4Arm];
    laughTimer = enemyRandomFloat(10.0f, 20.0f);
}

void CImp::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCImp);
}

void CImp::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CImp::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// A part that was not found has index -1 and counts as not whole, without partPresent being asked.
bool CImp::whole(int part) const { return parts[part] >= 0 && partPresent(parts[part]); }

int CImp::moveToward(CMorvexActor* held, const CVector&) { return held ? 1 : 0; }

CXform CImp::getCarryObjToBodyXForm(int hand) {
    // Hand 1 is the right; any other value falls back to the left.
    const int32_t bone = carryHands[hand == 1 ? 1 : 0].bone;
    CXform grip;
    grip.set(hand == 1 ? CVector(0.206f, -0.505f, 0.389f) : CVector(-0.417f, -0.53f, 0.41f),
             CVector(-0.683f, 0.439f, 0.993f));
    // With no bone or no model there is no transform to combine, so the bare grip offset is
    // returned.
    if (bone < 0 || !modelInstance.modelPtr) return grip;
    return CXform::multiply(grip, modelInstance.boneTransforms[bone]);
}

int CImp::getAimPoints(CVector* points) {
    // Each part is paired with the bone that stands for it. A severed part loses its aim point and
    // the rest are packed without gaps, so the array needs room for up to five.
    static const int PAIRS[5][2] = {{eHead, bHead},
                                    {eLArm, bLUpperArm},
                                    {eRArm, bRUpperArm},
                                    {eAss, bSpine},
                                    {eTorso, bSpine2}};
    int count = 0;
    for (const auto& pair : PAIRS)
        if (whole(pair[0])) count += aimAtBone(points + count, bones[pair[1]]);
    return count;
}

// --- The frame ------------------------------------------------------------------------------------

void CImp::handleEvent(int32_t event) {
    CCharacter* prey = asCharacter(victim);
    // Event 666 decides whether a grab succeeds: the prey must be alive, held by nobody, and
    // accept the grab. If any test fails, the imp goes back to standing.
    if (event == 666) {
        bool clung = false;
        if (prey && !dyingOrDead(prey) && !prey->getGrabbedBy() && prey->canBeGrabbedNow(this, 0)) {
            CVector ahead;
            localToWorld(ahead, CVector(0.0f, 0.0f, 2.0f));
            const CVector at = prey->position();
            // The reach is measured round a point ahead of the imp, not from the imp itself. Prey
            // 0.6 aside and 0.5 beyond that point is 0.78 off and can be caught; at 0.6 and 0.6 it
            // is 0.85 off and cannot.
            if (std::hypot(ahead.x - at.x, ahead.z - at.z) <= 0.8f &&
                std::fabs(ahead.y - at.y) <= 4.0f)
                clung = prey->setGrabbed(this, 0) != 0;
        }
        setState(clung ? eCling : eStand);
    } else if (event == 667) {
        if (!prey) {
            setState(eStand);
            return;
        }
        SDamageInfo bite = meleeDamage(5.0f, 10.0f);
        const CVector at = boneWorld(bones[bHead]);
        // The hit point travels in the victim's own frame; CLarva::takeDamage, for one, turns it
        // back to world space to place its blood.
        prey->worldToLocal(bite.hitPoint, at);
        prey->takeDamage(bite);
        // The amount is read after takeDamage, which receives it by reference and may have changed
        // it. The cast truncates: 8 gives 5, and 9 gives 5.625, which also becomes 5.
        gGore->bleed(at, nullptr, int(double(bite.amount) * 2.5 * 0.25), prey->bloodType);
        if (!dyingOrDead(prey)) {
            playSound("ghoul-eat-?.wav");
        } else {
            // The prey is let go only if this imp is the one holding it.
            if (prey->getGrabbedBy() == this) prey->releaseFromGrabber();
            setState(eStand);
        }
    }
}

void CImp::countLaugh(float step) {
    laughTimer -= step;
    if (laughTimer >= 0.0f) return;
    // While either cry is still playing, the timer rests at 0 and the laugh is tried again on the
    // next call. A new wait of 10 to 20 is drawn only once the laugh has started.
    laughTimer = 0.0f;
    const bool taunting = tauntSound && isSfxPlaying(SfxHandle(tauntSound));
    const bool hurting = painSound && isSfxPlaying(SfxHandle(painSound));
    if (taunting || hurting) return;
    tauntSound = uint32_t(playSound("imp-laugh?.wav"));
    laughTimer = enemyRandomFloat(10.0f, 20.0f);
}

void CImp::hunt(int32_t state, float dt) {
    chooseVictim(dt);
    CCharacter* prey = asCharacter(victim);
    if (!prey) {
        setState(patrol(dt) ? eWalk : eStand);
        return;
    }
    // Prey already in somebody's grip is not chased; the imp laughs instead.
    if (prey->getGrabbedBy()) {
        setState(eLaugh);
        return;
    }
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    // A negative result leaves the rest of the frame's choices out, the laugh countdown included.
    if (walkToPoint(prey->position(), prey->getPath(), CVector(0.0f, 0.0f, 2.0f), 0.5f,
                    DEGREES_10) < 0)
        return;
    const CVector at = prey->position();
    const float r = std::hypot(at.x - location.x, at.z - location.z);
    const float aside = headingError(*this, at);
    if (state == eWalk && r > 10.0f) setState(eRun);
    // The leap needs the head, since the bite is made from the head bone. The 0.1 chance is drawn
    // anew on each frame that meets the other conditions.
    if (r < 4.0f && whole(eHead) && aside < DEGREES_30 && enemyRandomFloat(0.0f, 1.0f) < 0.1f) {
        setState(eLeap);
        sayOnce(tauntSound, "imp-jump?.wav");
    }
    // Close prey can pass both this test and the leap's, in which case the claw is the later
    // request. The 4.0 then delays the next claw from this method.
    if (r < 2.0f && attackTimer <= 0.0f && aside < DEGREES_30) {
        setState(eClaw);
        attackTimer = 4.0f;
    }
    if (r > guardDistance) setState(eStand);
    countLaugh(dt);
}

void CImp::process() {
    const float dt = gFrameSeconds;
    // A torso index of 0 or more tells a severed torso from one that was not found, as whole() is
    // false for both. The death-state test keeps the dying motion from being asked for again.
    if (!whole(eTorso) && parts[eTorso] >= 0 && getDeathState() == 0) setState(eDying);
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    // Events are handled ahead of scriptWalk, so a grab or bite still takes effect on frames where
    // a script moves the imp.
    for (int32_t i = 0; i < events.count; ++i) handleEvent(events.codes[i]);
    if (!scriptWalk(dt, eStand, eWalk)) {
        const int32_t state = currentState();
        switch (state) {
        case eStand: {
            CCharacter* hero = asCharacter(gLocalHero);
            // Over a dying or dead hero the imp chooses no victim; it stands and has a 0.1 chance
            // per frame of starting to laugh.
            if (hero && dyingOrDead(hero)) {
                if (enemyRandomFloat(0.0f, 1.0f) < 0.1f) setState(eLaugh);
                break;
            }
            chooseVictim(dt);
            CCharacter* prey = asCharacter(victim);
            if (!prey) {
                if (patrol(dt)) setState(eWalk);
            } else if (prey->getGrabbedBy()) {
                setState(eLaugh);
            } else {
                const float r = distanceBetween(prey->position(), position());
                if (r < 2.0f && headingError(*this, prey->position()) < DEGREES_30) setState(eClaw);
                if (r < guardDistance) setState(r >= 10.0f ? eRun : eWalk);
            }
            break;
        }
        case eWalk:
        case eRun:
            hunt(state, dt);
            break;
        case eLaugh:
            // The wait runs four times as fast in this state: 12 left on the timer passes in 3
            // seconds.
            countLaugh(4.0f * dt);
            break;
        case eClaw: {
            SDamageInfo damage = meleeDamage(3.0f, 5.0f);
            // When the claw lands, the other imps in the set that hunt the same victim start
            // laughing.
            if (hitVictimAt(boneWorld(bones[bRHand]), 0.4f, damage)) {
                for (int32_t i = 0; i < gSet.enemies.count; ++i) {
                    CMorvexActor* other = actorCast(gSet.enemies.actors[i], gTypeCImp.hash);
                    if (other && other != this && static_cast<CImp*>(other)->victim == victim)
                        static_cast<CImp*>(other)->setState(eLaugh);
                }
            }
            break;
        }
        case eDead:
            leaveBloodPool();
            break;
        case eCling: {
            CCharacter* prey = asCharacter(victim);
            // The grip ends when the prey is gone, dying, dead or held by someone else.
            if (!prey || dyingOrDead(prey) ||
                (prey->getGrabbedBy() && prey->getGrabbedBy() != this)) {
                setState(eHurt);
                break;
            }
            CVector forward;
            rotateToWorld(forward, CVector(0.0f, 0.0f, 1.0f));
            // The imp is kept 0.75 behind the prey along its own forward direction, so it stays
            // facing it. With forward (0, 0, 1) and prey at z 10, it sits at z 9.25. Its height is
            // left alone.
            location.x = prey->location.x - 0.75f * forward.x;
            location.z = prey->location.z - 0.75f * forward.z;
            break;
        }
        default:
            break;
        }
    }
    // A clinging imp takes its place from the prey, so endMove is skipped and attackTimer is
    // counted down here.
    if (currentState() == eCling) {
        if (attackTimer > 0.0f) attackTimer -= dt;
    } else {
        endMove(dt);
    }
    settlePose();
    animate(dt);
}

// --- Being hurt -----------------------------------------------------------------------------------

void CImp::takeDamage(SDamageInfo& damage) {
    if (tauntSound) killSfx(SfxHandle(tauntSound));
    tauntSound = 0;
    // This runs before the limb cutting and the subtraction, so both work with the doubled amount.
    if (damage.effect == MERCURY) {
        doubleHitWithSparks(damage);
    }
    SLimbCut cut;
    // The limbs are passed as model part indices in this fixed order, with no thigh or shin among
    // them.
    const int order[6] = {eLArm, eL4Arm, eRArm, eR4Arm, eHead, eTorso};
    for (int i = 0; i < 6; ++i) cut.limbs[i] = parts[order[i]];
    cut.lowerTorso = parts[eAss];
    cut.struckMode = 1;
    cut.lowerArmMode = 0;
    cut.piecesMode = 1;
    cut.headKills = false;
    cutLimbs(*this, cut, damage);
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // A corpse can be hit again, but the dying motion and cry start only once.
        if (state != eDying && state != eDead) {
            setState(eDying, 1);
            if (painSound) killSfx(SfxHandle(painSound));
            painSound = uint32_t(playSound("imp-die?.wav"));
        }
    } else {
        setState(eHurt, 1);
        sayOnce(painSound, "imp-hurt?.wav");
    }
    CEnemy::takeDamage(damage);
}
