// character.cpp - CCharacter: construction, set-up, the stored properties, the editor sheet, the
// checksum, the box, the collision shape, the death state and the damage entry points.
#include "skeletal/character.h"

#include <cstdio>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/propertylist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedinstance.h"
#include "sets/collision.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/flies.h"

namespace {

// The enum row in buildPropertyList passes the row count 3 by hand, so a row added here needs that
// number raised too. The values themselves are what archive stores from version 6 on, so
// renumbering them would change the meaning of saved characters.
const SPropertyChoice HEALTH_BAR_CHOICES[] = {{"None", 0}, {"When hurt", 1}, {"Always", 2}};

// The shared body of the grab questions and the attack point: no.
int noGrab() { return 0; }
// The shared body of the victim operations: nothing.
void noVictim() {}

// "Items Carried": the names of the carried actors joined by ", ", or "(none)".
void displayCarried(CMorvexActor* owner, CActorProperty*, char* buffer) {
    CCharacter* self = static_cast<CCharacter*>(owner);
    buffer[0] = 0;
    // The separator depends on whether the buffer already holds text, which is why its first byte
    // is cleared beforehand. Hands holding "Axe" and "Lamp" give "Axe, Lamp"; with the first hand
    // empty the result is "Lamp", without a leading comma.
    for (const SCarryHand& hand : self->carryHands)
        if (hand.item)
            appendFormat(buffer, PROPERTY_VALUE_SIZE, "%s%s", buffer[0] ? ", " : "",
                         hand.item->name);
    if (buffer[0] == 0) copyString(buffer, PROPERTY_VALUE_SIZE, "(none)");
}

// "Items Carried": the editor's loop over the hands (editors/actors/carriededit.cpp).
int editCarried(CMorvexActor* owner, CActorProperty*) {
    return static_cast<CCharacter*>(owner)->editCarriedItems();
}

} // namespace

// One instance serves all characters: it is constructed on the first call and lives until the
// program ends, so callers must not delete the pointer. It has no model until setup names one.
CKeyFramedModelInstance* stakeModel() {
    static CKeyFramedModelInstance sStake;
    return &sStake;
}

// The starting bodyHeight of -999 is below any sensible step height, so cylinderExtent takes the
// top from the bounding box until a real height is set.
CCharacter::CCharacter()
    : inBackground(0), onGround(0), floorHeight(CHARACTER_FLOOR_UNKNOWN), turn(0.0f),
      step(0.0f, 0.0f, 0.0f), velocity(0.0f, 0.0f, 0.0f), walkSpeed(0.0f), maxTurnRate(0.0f),
      hitPoints(100.0f), maxHitPoints(100.0f), healthBarMode(0), descriptiveName{},
      talkToMeEvent{}, grabbedBy(nullptr), grabbedType(0), followTarget(nullptr),
      followMinDistance(-1.0f), followMaxDistance(1e30f), followWarpTimer(-1.0f),
      followStatus(0), pendingDoor(nullptr), doorStandOffset(0.0f, 0.0f, 2.0f),
      gestureBranchRoot(-1), gestureMotion(-1), gestureTime(0.0f), lookAtTarget(nullptr),
      forcedLookAtTarget(nullptr), lookYaw(0.0f), lookPitch(0.0f), lookWeight(0.0f),
      lookAtHeadBone(-1), lookTimer(0.0f), wanderTarget(nullptr), wanderDestination(nullptr),
      wanderTimer(0.0f), boundingBox{CVector(-4, 0, -4), CVector(4, 8, 4)}, bloodType(0),
      ethereal(0), talkTimer(0.0f), sizeScale(1.0f), drawn(0), canBurn(1), layerActionCount(0),
      layerActionIndex(0), layerBlend(0.0f), breathPuffTimer(0.0f), breathPhaseTimer(0.0f),
      breathPhase(0), giveWayTimer(0.0f), giveWayDestination(0.0f, 0.0f, 0.0f),
      giveWayWait(0.0f), voiceTimer(0.0f), floorRadius(1.0f), collisionRadius(2.0f),
      activityHeight(20.0f), activityRadius(50.0f), stepHeight(2.0f), bodyHeight(-999.0f),
      stakeCount(0), fireCount(0), fireFlameKind(0), fireGrowthRate(2.0f), fireSound(0),
      burnt(0), burnOutTimer(0.0f), shockTimer(0.0f) {
    for (int r = 0; r < CHARACTER_PROBE_ROWS; ++r)
        for (int i = 0; i < 3; ++i) {
            sweepProbes[r][i] = CVector(0.0f, 0.0f, 0.0f);
            floorProbes[r][i] = CVector(0.0f, 0.0f, 0.0f);
        }
    // The huge cost stands in every cell until setup calls buildLayerDistanceTable.
    for (auto& row : layerDistanceTable)
        for (float& cost : row) cost = 1e10f;
    for (SCarryHand& hand : carryHands) hand.grip.setIdentity();
    for (SStake& stake : stakes) stake.transform.setIdentity();
}

// The members go in reverse order: flames, fires, the probe tables, the cloth list, the model
// instance, then the actor base.
CCharacter::~CCharacter() = default;

// --- Set-up ---------------------------------------------------------------------------------------

void CCharacter::setup() {
    CMorvexActor::setup();
    stakeCount = 0;
    floorHeight = CHARACTER_FLOOR_UNKNOWN;
    stakeModel()->setModelName("stake_b.kfm");
    stakeModel()->preCache();
    // The carrying link runs both ways, hand to item and item to carrier, and is reconciled here.
    // An item without a carrier is given this one; an item that names another character is a fatal
    // error, since two owners would both try to move it.
    for (SCarryHand& hand : carryHands) {
        if (!hand.item) continue;
        CHECK_ACTOR(hand.item);
        CMorvexActor* carrier = hand.item->getCarrier();
        if (!carrier) {
            hand.item->setCarrier(this);
        } else if (carrier != this) {
            GTFO("%s is carrying %s, but %s thinks it is being carried by %s", name,
                 hand.item->name, hand.item->name, carrier->name);
        }
    }
    // The model comes first because later steps lean on it: the bounding box is measured from it,
    // the ethereal fires walk its bones and the cloth collides with it.
    if (hasModel()) {
        modelInstance.scale = sizeScale;
        modelInstance.preCache();
        lookAtHeadBone = modelInstance.getSkeleton()->findBone("bip01 head", 0);
    }
    updateBoundingBox();
    // An ethereal character burns on its bones from the start. The flame kind is set before
    // igniting, then the size and kind are forced on whatever fires resulted; that loop runs to
    // fireCount, not the bone count, and uses one index for both fires and flames.
    if (ethereal) {
        fireFlameKind = 4;
        if (hasModel())
            for (int32_t bone = 0; bone < modelInstance.getSkeleton()->boneCount; ++bone)
                igniteBone(bone);
        for (int i = 0; i < fireCount; ++i) {
            fires[i].size = 2.0f;
            flames[i].whichFlame = 4;
        }
    }
    // The cloth is loaded, placed at the character's current position and then collided once.
    // Without a model the skin pointer is null, and floorHeight is still the unknown value set
    // above.
    clothList.load();
    CDeformableModelInstance* skin = hasModel() ? &modelInstance : nullptr;
    clothList.reset(position(), orient, skin);
    clothList.collide(position(), orient, 0.05f, floorHeight, skin);
    buildLayerDistanceTable();
    // Only an empty name is filled in, so a stored one survives. The first letter of the type name
    // is skipped, turning CCharacter into Character; the test for an empty type name keeps the
    // pointer from stepping past the terminator.
    if (descriptiveName[0] == 0) {
        const char* type = getTypeName();
        copyString(descriptiveName, sizeof descriptiveName, type[0] ? type + 1 : type);
    }
    fireSound = 0;
}

// --- Stored properties ----------------------------------------------------------------------------

void CCharacter::archive() {
    // Reading and writing share this one sequence, so the order of the calls is the stored format.
    // New fields belong at the end behind a higher version test, or older blocks would be read out
    // of step.
    CMorvexActor::archive();
    const int32_t version = gVersionCCharacter;
    ioFloat(&hitPoints, "hitPoints");
    if (version >= 2) {
        int32_t count = 0;
        if (gActorIo.mode == ACTOR_IO_WRITE) {
            for (const SCarryHand& hand : carryHands)
                if (hand.item) ++count;
        }
        ioInt(&count, "numCarryHands");
        // The hands are two: a stored count outside 0..2 or a hand outside 0..1 is malformed.
        if (count < 0 || count > CHARACTER_CARRY_HANDS) propertyIoError("int", "numCarryHands");
        if (gActorIo.mode == ACTOR_IO_WRITE) {
            // Only occupied hands are written, each as its index followed by the actor. With just
            // hand 1 full the block holds count 1, hand 1, actor.
            for (int32_t i = 0; i < CHARACTER_CARRY_HANDS; ++i) {
                if (!carryHands[i].item) continue;
                int32_t hand = i;
                ioInt(&hand, "carry hand");
                ioActorPointer(&carryHands[i].item, "carry actor");
            }
        } else {
            // Empty hands are absent from the block, so both are cleared first; otherwise an item
            // held before the read would remain. If a hand is listed twice, the later entry wins.
            for (SCarryHand& hand : carryHands) hand.item = nullptr;
            for (int32_t i = 0; i < count; ++i) {
                int32_t hand = 0;
                ioInt(&hand, "carry hand");
                if (hand < 0 || hand >= CHARACTER_CARRY_HANDS) propertyIoError("int", "carry hand");
                ioActorPointer(&carryHands[hand].item, "carry actor");
            }
        }
    }
    if (version >= 3) ioString(talkToMeEvent, "talkToMeEvent");
    if (version >= 4) {
        ioActorPointer(&grabbedBy, "grabbedBy");
        ioInt(&grabbedType, "grabbedType");
        ioClothList(&clothList, "clothList");
    }
    if (version >= 5) ioFloat(&sizeScale, "sizeScale");
    if (version >= 6) {
        ioInt(&healthBarMode, "healthBarMode");
        ioLocalizedString(descriptiveName, "descriptiveName");
        ioFloat(&maxHitPoints, "maxHitPoints");
    } else if (gActorIo.mode == ACTOR_IO_READ) {
        // Blocks before version 6 have no maximum, so the hit points just read serve as one: a
        // character stored with 40 loads as 40 of 40. Writing leaves the maximum alone.
        maxHitPoints = hitPoints;
    }
}

void CCharacter::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addClothList("cloth", &clothList, CLOTH_LIST_MAX);
    // A negative bone marks a hand the character lacks; with neither hand present the row is left
    // out.
    if (carryHands[0].bone >= 0 || carryHands[1].bone >= 0)
        list->addCustom("Items Carried", displayCarried, editCarried);
    list->addRaiseEvent("talkToMeEvent", talkToMeEvent);
    list->addBool("Etheral", &ethereal);
    list->addString("Descriptive name", descriptiveName, CHARACTER_NAME_SIZE, nullptr);
    list->addEnum("Health bar", 3, HEALTH_BAR_CHOICES, &healthBarMode);
}

void CCharacter::addToChecksum(uint32_t& crc) {
    CMorvexActor::addToChecksum(crc);
    int32_t bits;
    // The float's bits are copied unrounded, so even a difference in the last bit changes the
    // checksum.
    std::memcpy(&bits, &hitPoints, sizeof bits);
    crcAddInt(crc, bits);
    if (!hasModel()) return;
    crcAddString(crc, modelInstance.getModelName());
    // Without a motion list there is no current motion to dereference, so the sum ends at the
    // model name.
    if (!modelInstance.getMotionList()) return;
    crcAddString(crc, modelInstance.getCurrentMotion()->name);
    std::memcpy(&bits, &modelInstance.curFrameNumber, sizeof bits);
    crcAddInt(crc, bits);
}

// --- Shape --------------------------------------------------------------------------------------

CBoundingBox3D& CCharacter::getBoundingBox(CBoundingBox3D& box) {
    box = boundingBox;
    return box;
}

void CCharacter::updateBoundingBox() {
    // Without a loaded model the previous box stays, at first the one from the constructor.
    if (hasModel() && modelInstance.modelPtr) modelInstance.getBoundingBox(boundingBox);
}

void CCharacter::cylinderExtent(float& bottom, float& top) {
    // Each fallback applies only while the top lies below the bottom. With the constructor's
    // values the bottom is 2 and the top -999, so the box's 8 is used; were the box top 1, the
    // result would be 2.5, keeping the cylinder's height positive. The box top is taken without
    // multiplying by sizeScale.
    bottom = stepHeight * sizeScale;
    top = bodyHeight * sizeScale;
    if (top < bottom) top = boundingBox.maximum.y;
    if (top < bottom) top = bottom + 0.5f * sizeScale;
}

int CCharacter::getCollisionType(SCollisionInfo& shape) {
    CHECK_ACTOR(this);
    // Only death state 2 removes the character from collision; one still dying (state 1) can be
    // hit.
    if (shape.rayType == 2 || getDeathState() > 1) return 0;
    // These ray types get the skinned model to test against, when there is one; the remaining
    // types get an upright cylinder scaled by sizeScale, so a radius of 2 at scale 1.5 becomes 3.
    if (shape.rayType == 1 || shape.rayType == 3) {
        if (hasModel()) shape.deformableModelInstancePtr = &modelInstance;
        return 1;
    }
    cylinderExtent(shape.cylinderBottom, shape.cylinderTop);
    shape.cylinderRadius = collisionRadius * sizeScale;
    return 2;
}

CFlies* CCharacter::getFlies(float a, float b) {
    CHECK_ACTOR(this);
    // A burning character has no flies; the base class is asked only when no fire is left.
    if (fireCount > 0) return nullptr;
    return CMorvexActor::getFlies(a, b);
}

// --- Death and damage -----------------------------------------------------------------------------

int CCharacter::getDeathState() {
    CHECK_ACTOR(this);
    // This mark outranks the animation, so such a character counts as dead even without motions.
    // Otherwise the state name decides: "DIE_BACK" matches by prefix and gives 1, while "DEAD"
    // must match whole, so "DEADLY" gives 0.
    if (wasCreated == 2) return 2;
    if (!modelInstance.getMotionList()) return 0;
    const char* state = modelInstance.getStateName();
    if (hasPrefixFolded(state, "DIE")) return 1;
    if (equalFolded(state, "DEAD")) return 2;
    return 0;
}

void CCharacter::inflictDamage(int kind, float amount) {
    CHECK_ACTOR(this);
    // Further damage to a dying or dead character is dropped, so its death is not set off again.
    if (getDeathState() > 0) return;
    SDamageInfo damage;
    damage.damageKind = kind;
    damage.amount = amount;
    takeDamage(damage);
}

void CCharacter::kill(int kind, const CVector* direction, float force) {
    CHECK_ACTOR(this);
    if (getDeathState() > 0) return;
    // The handle is cleared after the sound is stopped, so no later call stops it a second time.
    if (fireSound) killSfx(fireSound);
    fireSound = 0;
    SDamageInfo damage;
    damage.damageKind = kind;
    damage.amount = CHARACTER_KILL_AMOUNT;
    // A null direction or a negative force leaves the default of SDamageInfo in place.
    if (direction) damage.direction = *direction;
    if (force >= 0.0f) damage.force = force;
    takeDamage(damage);
    // Both hands are emptied after the damage has been dealt, with no throw velocity.
    dropCarriedItem(0, nullptr);
    dropCarriedItem(1, nullptr);
}

int CCharacter::isFriendly() {
    CHECK_ACTOR(this);
    return 0;
}

int CCharacter::canBeGrabbedBy(CMorvexActor*) { return noGrab(); }
int CCharacter::canBeGrabbedNow(CMorvexActor*, int) { return noGrab(); }
int CCharacter::setGrabbed(CMorvexActor*, int) { return noGrab(); }
// The answer 0 means no attack point, and the vector passed in is left untouched.
int CCharacter::getAttackPoint(CVector&) { return noGrab(); }

CMorvexActor* CCharacter::getGrabbedBy() { return grabbedBy; }

// Monsters release their victim; every other character holds none.
void CCharacter::releaseVictim() { noVictim(); }
void CCharacter::victimQuery(CMorvexActor*) { noVictim(); }

int CCharacter::getModelPart(int part) {
    // The result is a bone index, or -1 when there is no loaded model or the part is out of range;
    // with 12 parts, 0 to 11 are valid.
    if (!hasModel() || !modelInstance.modelPtr) return -1;
    const CDeformableModel* model = modelInstance.modelPtr;
    if (part < 0 || part >= model->partCount) return -1;
    return model->partList[part].dominantBone;
}

// --- Placement ------------------------------------------------------------------------------------

void CCharacter::setPosition(const CVector& newPosition, const CVector& angles) {
    // The victim is let go before the move, so it is not dragged along. Speed and floor height
    // belong to the old place and are reset afterwards.
    releaseVictim();
    CMorvexActor::setPosition(newPosition, angles);
    velocity = CVector(0.0f, 0.0f, 0.0f);
    floorHeight = CHARACTER_FLOOR_UNKNOWN;
}

int CCharacter::isMoving() {
    CHECK_ACTOR(this);
    if (getDeathState() > 1) return 0;
    // With no motions to judge by, the character is taken to be moving.
    if (!hasModel() || !modelInstance.getMotionList()) return 1;
    const int32_t stand = modelInstance.getMotionList()->findState("STAND", 0);
    // A model without a STAND state yields a negative index, which must not reach getStateWeight.
    // Standing has to dominate the blend: a weight of 0.97 counts as still, 0.5 in mid-transition
    // as moving.
    if (stand >= 0 && modelInstance.getStateWeight(stand) > 0.95f) return 0;
    return 1;
}
