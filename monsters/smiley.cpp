// smiley.cpp - CSmiley: its frame (standing, walking, striking, lifting, holding and squeezing,
// moving by its motion alone), the held victim's place, being hurt by heavy rounds only, and its
// stored properties.
#include "monsters/smiley.h"

#include <algorithm>
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "monsters/ghoul.h"
#include "sound/sfx.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.5235988f;
constexpr int32_t ELEPHANT_GUN_KIND = 107;

// Gives null for an actor that is not a CCharacter; the callers test for that, since victim is a
// plain actor pointer.
CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

bool dyingOrDead(CCharacter* character) { return character->getDeathState() != 0; }

} // namespace

CMorvexActor* createCSmiley() { return new (__FILE__, __LINE__) CSmiley(); }

CSmiley::CSmiley() {
    modelInstance.setModelName("smiley.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CSmiley::~CSmiley() = default;

SActorType* CSmiley::getActorType() { return &gTypeCSmiley; }

void CSmiley::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    findImpBones(*this, bones, parts);
    squeezeCount = 0;
    heavyHits = 0;
    // A model name other than the two tested below, whatever its letter case, leaves variant 1,
    // the one variant that takeDamage lets lose hit points.
    variant = 1;
    if (equalFolded(modelInstance.getModelName(), "smiley2.dfm")) variant = 2;
    if (equalFolded(modelInstance.getModelName(), "smiley3.dfm")) {
        variant = 3;
        canBurn = 1;
    }
}

void CSmiley::archive() {
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    // The key does not match the field: "guardDistance" carries chaseDistance here, so it has to
    // keep this name to fit data already stored.
    ioFloat(&chaseDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
}

void CSmiley::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CSmiley::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

int CSmiley::getAimPoints(CVector* points) {
    if (variant == 3) return 0;
    int count = 0;
    for (int bone : {CImp::bHead, CImp::bLUpperArm, CImp::bRUpperArm, CImp::bSpine, CImp::bSpine2})
        count += aimAtBone(points + count, bones[bone]);
    return count;
}

// The grab point passed in plays no part. The prey keeps its own orientation and hangs from the
// hand's origin: a hand at y 9 puts it at y 5. A dying or dead smiley lets go only if it is the
// holder.
int CSmiley::moveToward(CMorvexActor* held, const CVector&) {
    CCharacter* prey = asCharacter(held);
    if (!prey) return 0;
    if (getDeathState() != 0) {
        if (prey->getGrabbedBy() == this) prey->releaseFromGrabber();
        return 0;
    }
    const CVector hand = boneWorld(bones[CImp::bRHand]);
    prey->setPosition(CVector(hand.x, hand.y - 4.0f, hand.z), prey->orient);
    return 1;
}

// --- The frame ------------------------------------------------------------------------------------

void CSmiley::handleEvent(int32_t event) {
    CCharacter* prey = asCharacter(victim);
    if (event == 101) {
        if (!prey || !prey->setGrabbed(this, 0)) setState(eStand);
    } else if (event == 102) {
        if (prey && prey->getGrabbedBy() == this) prey->releaseFromGrabber();
    } else if (event == 103) {
        // Counts the squeezes since eStand last reset the counter: the first two do nothing to the
        // prey, the third and each later one pass it a blast.
        ++squeezeCount;
        if (!prey) {
            setState(eStand);
        } else if (squeezeCount >= 3) {
            SDamageInfo squeeze; // the constructor's values: amount 0, no sources
            squeeze.damageKind = DAMAGE_KIND_BLAST;
            prey->takeDamage(squeeze);
        }
    }
}

void CSmiley::strike() {
    SDamageInfo damage = meleeDamage(7.0f, 15.0f);
    hitVictimAt(boneWorld(bones[CImp::bRHand]), 1.0f, damage);
}

void CSmiley::process() {
    const float dt = gFrameSeconds;
    // Runs down before beginFrame, so the gap between counted heavy hits also passes in frames
    // that end at the early return.
    heavyHitTimer = std::max(0.0f, heavyHitTimer - dt);
    // A lost head kills variant 1: the blow's kind is below 12, so takeDamage lets its amount
    // through. The death state test keeps the blow from being repeated once the death is under
    // way.
    if (parts[CImp::eHead] >= 0 && !partPresent(parts[CImp::eHead]) && getDeathState() == 0) {
        SDamageInfo self;
        self.amount = 9999.9f;
        self.damageKind = 0;
        self.source = this;
        self.sourceCarrier = this;
        takeDamage(self);
    }
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    for (int32_t i = 0; i < events.count; ++i) handleEvent(events.codes[i]);
    if (!scriptWalk(dt, eStand, eWalk)) {
        CCharacter* prey = nullptr;
        switch (currentState()) {
        case eStand:
            // While the condition holds, the smiley neither picks a victim nor leaves this state;
            // eWalk returns here for the same reason.
            if (gEventList.testCondition("Capture")) break;
            chooseVictim(dt);
            prey = asCharacter(victim);
            if (prey) {
                const float r = distanceBetween(prey->position(), position());
                if (r < 3.5f && headingError(*this, prey->position()) < DEGREES_30) {
                    squeezeCount = 0;
                    setState(eLift);
                }
                if (r < chaseDistance) setState(eWalk);
            }
            break;
        case eWalk: {
            if (gEventList.testCondition("Capture")) {
                setState(eStand);
                break;
            }
            chooseVictim(dt);
            prey = asCharacter(victim);
            if (!prey) {
                setState(eStand);
                break;
            }
            if (prey->getGrabbedBy() == this) prey->releaseFromGrabber();
            const float r = distanceBetween(prey->position(), position());
            // A strike needs a positive result from the walk, a distance under 3.5 as measured
            // before this step, and strikeTimer run out. The timer then blocks another strike from
            // this state for a second.
            if (walkToPoint(prey->position(), prey->getPath(), CVector(0.0f, 0.0f, 2.5f), 0.5f,
                            DEGREES_10) > 0 &&
                r < 3.5f && strikeTimer <= 0.0f) {
                setState(eStrike);
                strikeTimer = 1.0f;
            }
            break;
        }
        case eStrike:
            if (!victim)
                setState(eStand);
            else
                strike();
            break;
        case eDead:
            leaveBloodPool();
            break;
        case eLift:
            prey = asCharacter(victim);
            if (prey && prey->getGrabbedBy()) {
                if (dyingOrDead(prey)) {
                    prey->releaseFromGrabber();
                    setState(eStand);
                } else {
                    strike();
                }
            } else {
                setState(eStand);
            }
            break;
        case eHold:
            prey = asCharacter(victim);
            if (!prey) {
                setState(eStand);
            } else if (dyingOrDead(prey)) {
                prey->releaseFromGrabber();
                setState(eStand);
            }
            break;
        default:
            break;
        }
    }
    if (strikeTimer > 0.0f) strikeTimer -= dt;
    // In this state the motion's own displacement, turned into world axes, is added straight to
    // location in place of endMove. It is cleared afterwards so that the same step is not applied
    // again.
    if (currentState() == eRootOnly) {
        CVector moved;
        rotateToWorld(moved, modelInstance.movement);
        location.x += moved.x;
        location.y += moved.y;
        location.z += moved.z;
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    } else {
        endMove(dt);
    }
    settlePose();
    animate(dt);
}

// --- Being hurt -----------------------------------------------------------------------------------

void CSmiley::takeDamage(SDamageInfo& damage) {
    // The other variants return before CEnemy::takeDamage, so the base is not told of the hit; the
    // zeroed amount goes back to the caller through the reference.
    if (variant != 1) {
        damage.damageKind = DAMAGE_KIND_PLAIN;
        damage.amount = 0.0f;
        return;
    }
    if (damage.damageKind == DAMAGE_KIND_BLAST) {
        damage.damageKind = DAMAGE_KIND_PLAIN;
        damage.amount = 0.0f;
    } else if (damage.damageKind > 11 && damage.damageKind != ELEPHANT_GUN_KIND) {
        damage.amount = 0.0f;
    }
    // After the filter above, the only kind from 12 up that still has an amount is 107. Hits at 0,
    // 0.5 and 1.2 s count as one, not at all and two; the next at 2.3 s is the third and cuts. An
    // uncounted hit loses its amount even after that.
    if (damage.amount > 0.0f && damage.damageKind >= 12) {
        bool counted = false;
        if (heavyHitTimer <= 0.0f) {
            heavyHitTimer += 1.0f;
            ++heavyHits;
            counted = true;
        }
        if (counted && heavyHits >= 3) {
            damage.severChance = 1.0f;
            SLimbCut cut;
            const int order[6] = {CImp::eLArm,  CImp::eL4Arm, CImp::eRArm,
                                  CImp::eR4Arm, CImp::eHead,  CImp::eTorso};
            // The candidates run from the arms over the head to the torso, and parts[] turns the
            // imp's part names into this model's indices. If the head goes, the head test in
            // process follows it up.
            for (int i = 0; i < 6; ++i) cut.limbs[i] = parts[order[i]];
            cut.lowerTorso = parts[CImp::eAss];
            cut.certain = true;
            cutLimbs(*this, cut, damage);
        } else {
            damage.amount = 0.0f;
        }
    }
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Further hits on a dying or dead smiley leave the hit points at 0 without restarting the
        // motion, dropping the item again or replaying the sound.
        if (state != eDying && state != eDead) {
            setState(eDying, 1);
            dropCarriedItem(1, nullptr);
            playSound("smiley_die??.wav");
        }
    } else {
        // Reached even when the amount was reduced to 0 above, so a blocked hit still makes the
        // smiley flinch.
        setState(eHurt, 1);
    }
    CEnemy::takeDamage(damage);
}
