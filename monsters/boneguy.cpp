// boneguy.cpp - CBoneGuy: falling apart and coming together, its frame (swipe, club search and
// swing, walk loop), drawing only its shadow, and its stored properties.
#include "monsters/boneguy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"

namespace {

// Drives a skeleton through walking, fighting and a cycle of collapse and return. The field
// blownUp steers it: explode turns the model's parts into loose bodies and records them in boxes,
// process waits out recombineTime, recombine notes where the pieces lie, and process then flies
// them back and makes the model whole. While whole, process picks a victim, lets searchClub take
// the frame if a club is worth fetching, and otherwise chases and strikes. The field param is
// shared by both broken phases, as seconds in the first and as a fraction in the second.
constexpr float PI = 3.14159265f;
constexpr float WALK_LOOP_DISTANCE = 100.0f;

// The order must match the eHead to eSpine2 enumerators, because setup stores the lookup of entry
// i in bones[i] and the other methods index bones by enumerator.
const char* const BONE_NAMES[CBoneGuy::eBoneCount] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine2"};

// The standard HSV to RGB conversion on a 0..255 scale (six hue sectors).
void hsvToRgb(int32_t h, int32_t s, int32_t v, int32_t rgb[3]) {
    // Grey is handled apart because the shifts below lose a level: for v = 200 and s = 0, p would
    // be (200 * 255) >> 8 = 199 instead of 200.
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    // Each sector is 43 hues wide, and the position within it is stretched by 6 to nearly 0..255.
    // For h = 100, s = 40, v = 200: region 2, remainder 84, p = 167, t = 178, so the row {p, v, t}
    // gives 167, 200, 178.
    const int32_t region = h / 43;
    const int32_t remainder = (h - region * 43) * 6;
    const int32_t p = (v * (255 - s)) >> 8;
    const int32_t q = (v * (255 - ((s * remainder) >> 8))) >> 8;
    const int32_t t = (v * (255 - ((s * (255 - remainder)) >> 8))) >> 8;
    const int32_t table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // Hue 255 still falls in sector 5; the limit keeps a hue of 258 or more from reading past the
    // table.
    for (int i = 0; i < 3; ++i) rgb[i] = table[std::min(region, 5)][i];
}

// The body part of a box (null when it is gone).
CBodyPart* boxPart(const SBoneGuyBox& box) {
    return static_cast<CBodyPart*>(actorCast(box.part, gTypeCBodyPart.hash));
}

// The model's part count, fatal above the boxes.
int32_t checkedPartCount(CDeformableModelInstance& instance) {
    const int32_t parts = instance.modelPtr ? instance.modelPtr->partCount : 0;
    // boxes has a fixed 20 entries and is indexed by part number, so a larger model must stop
    // here, before explode writes to it. An unbound model counts as 0 parts.
    if (parts > BONEGUY_MAX_BOXES) GTFO("CBoneGuy::explode - Not enough containers");
    return parts;
}

} // namespace

CMorvexActor* createCBoneGuy() { return new (__FILE__, __LINE__) CBoneGuy(); }

CBoneGuy::CBoneGuy() : deathEvent{} {
    modelInstance.setModelName("boneguy.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    drawNormal = 1;
    bloodType = 2;
    victimHeight = 6.0f;
    copyString(deathEvent, sizeof deathEvent, "boneguydie");
    int32_t rgb[3];
    const int32_t hue = enemyRandomInt(0, 255);
    const int32_t saturation = enemyRandomInt(0, 40);
    const int32_t value = enemyRandomInt(106, 256);
    hsvToRgb(hue, saturation, value, rgb);
    // With the ranges above, a channel lies between 89 and 256, so each entry of scale lies
    // between 22784 and 65536.
    for (int i = 0; i < 3; ++i) scale[i] = rgb[i] * 256;
}

CBoneGuy::~CBoneGuy() = default;

SActorType* CBoneGuy::getActorType() { return &gTypeCBoneGuy; }

void CBoneGuy::randomize() {}

void CBoneGuy::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    // The names are looked up after preCache has readied the model, and before the hands below
    // copy two of the results.
    for (int i = 0; i < eBoneCount; ++i) bones[i] = boneNamed(BONE_NAMES[i]);
    boxCount = checkedPartCount(modelInstance);
    carryHands[0].bone = bones[eLeftHand];
    carryHands[1].bone = bones[eRightHand];
    CEnemy::setup();
    walkLoopVoice = 0;
}

// --- Drawing and shape ----------------------------------------------------------------------------

int CBoneGuy::render() {
    if (!gRenderer->getShadowMode()) return 0;
    return CEnemy::render();
}

// STAND-IN: the character's shadow drawing (drawShadow) replaces this; until then the
// character's transparent pass.
int CBoneGuy::renderTransparent() { return CEnemy::renderTransparent(); }

int CBoneGuy::getCollisionType(SCollisionInfo& shape) {
    if (blownUp) return 0;
    return CEnemy::getCollisionType(shape);
}

int CBoneGuy::getAimPoints(CVector* points) {
    if (blownUp || !modelInstance.modelPtr) return 0;
    int count = 0;
    // Each call writes at the next free slot and returns how many points it added, so a bone that
    // adds none leaves no gap. The caller's array must have room for all five.
    for (int bone : {eHead, eLeftUpperArm, eRightUpperArm, eSpine, eSpine2})
        count += aimAtBone(points + count, bones[bone]);
    return count;
}

CXform CBoneGuy::getCarryObjToBodyXForm(int hand) {
    CMorvexActor* item =
        hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].item : nullptr;
    const int32_t bone = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].bone : -1;
    // A hand number out of range, an empty hand or an unusable bone index falls back to the
    // character's own placement, which also protects the boneTransforms lookup below.
    if (!item || bone < 0 || bone >= MAX_BONES) return CCharacter::getCarryObjToBodyXForm(hand);
    CBoundingBox3D box;
    item->getBoundingBox(box);
    CXform grip;
    grip.setIdentity();
    // Moves the grip point of the item to the origin. For a box running from -2 to 2 in z the
    // shift is -(-2 + 0.4) = 1.6, so the point at z = -1.6, 0.4 from the low end, comes to lie in
    // the hand.
    grip.setTranslation(CVector(-(box.minimum.x + box.maximum.x) * 0.5f,
                                -(box.minimum.y + box.maximum.y) * 0.5f, -(box.minimum.z + 0.4f)));
    CXform onHand;
    onHand.set(CVector(0.032f, 0.209f, -0.082f), CVector(-0.771f, -2.536f, 2.536f));
    // Composed from the item outwards: grip point to origin, then the fixed placement in the hand,
    // then the bone's current pose. Changing the order would turn the item about the wrong point.
    return CXform::multiply(CXform::multiply(grip, onHand), modelInstance.boneTransforms[bone]);
}

// --- Stored properties ----------------------------------------------------------------------------

void CBoneGuy::archive() {
    const int32_t version = gVersionCBoneGuy;
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    // The version tests decide which fields are present in the stored form, so their conditions
    // and the order of the calls must stay as they are for older data to be read.
    if (version < 4) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
    if (version >= 2) {
        ioString(deathEvent, "deathEvent");
        ioFloat(&recombineTime, "recombineTime");
        ioInt(&blownUp, "blownUp");
        ioFloat(&param, "param");
        ioInt(&boxCount, "boxCount");
        // Checked before the loop, since a stored count outside 0 to 20 would index past boxes.
        if (boxCount < 0 || boxCount > BONEGUY_MAX_BOXES) propertyIoError("int", "boxCount");
        ioPartStatus(&modelInstance, "partStatus");
        for (int32_t i = 0; i < boxCount; ++i) {
            SBoneGuyBox& box = boxes[i];
            ioVector(&box.pos, "boxListPos");
            ioVector(&box.orient, "boxListOrient");
            ioQuaternion(&box.destOrient, "boxListDestOrient");
            ioQuaternion(&box.startOrient, "boxListStartOrient");
            ioVector(&box.sourcePos, "sourcePos");
            ioActorPointer(&box.part, "boxListPart");
            const uintptr_t value = reinterpret_cast<uintptr_t>(box.part);
            // A pointer value inside the marker range stands for no live actor, so it is reported
            // as malformed.
            if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST)
                propertyIoError("Actor pointer", "boxListPart");
        }
    }
    if (version == 3 || version == 4) ioFloat(&victimHeight, "victimHeight");
}

void CBoneGuy::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addFloat("Recombine time", &recombineTime, nullptr);
    list->addCondition("Death condition", deathEvent);
}

void CBoneGuy::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CBoneGuy::actorDeleted(CMorvexActor* actor) {
    // Searches the whole array, not just the first boxCount entries. The cleared pointers are what
    // lets recombine and process skip pieces that were deleted while lying about.
    for (SBoneGuyBox& box : boxes)
        if (box.part == actor) box.part = nullptr;
    if (pickupTarget == actor) pickupTarget = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Falling apart and coming together ------------------------------------------------------------

void CBoneGuy::explode() {
    // Whatever the hands hold is let go first, while the skeleton is still marked whole.
    dropAll();
    blownUp = 1;
    param = 0.0f;
    boxCount = checkedPartCount(modelInstance);
    for (int32_t p = 0; p < boxCount; ++p) {
        // The sideways components go either way, but the vertical one is between 0 and 10, so no
        // piece is thrown downwards.
        const CVector velocity(enemyRandomFloat(-5.0f, 5.0f), enemyRandomFloat(0.0f, 10.0f),
                               enemyRandomFloat(-5.0f, 5.0f));
        CBodyPart* part = createBodyPart(position(), orient, &velocity, this, 0, 0, 2);
        attachSeveredPart(part, p, 0);
        part->dontPickMeUp = 1;
        part->launch();
        SBoneGuyBox& box = boxes[p];
        box.part = part;
        // Read back from the piece once it has been attached and launched. This is the pose that
        // process returns it to, so it must be stored before the piece moves in later frames.
        box.pos = part->position();
        box.orient = part->orient;
        box.startOrient.setAngles(part->orient);
    }
    playSound("boneguy-fallapart.wav");
}

void CBoneGuy::recombine() {
    for (int32_t i = 0; i < boxCount; ++i) {
        SBoneGuyBox& box = boxes[i];
        CBodyPart* part = boxPart(box);
        if (!part) continue;
        // Despite its name, destOrient is where the turn begins: process interpolates from it to
        // startOrient, the orientation recorded by explode.
        box.destOrient.setAngles(part->orient);
        box.sourcePos = part->position();
        part->renderInBackground = 0;
    }
    blownUp = 2;
    // From here param is no longer elapsed seconds but the fraction of the flight back, so it must
    // restart at 0.
    param = 0.0f;
    playSound("boneguy-comeback.wav");
}

void CBoneGuy::takeDamage(SDamageInfo& damage) {
    loopNearListener(walkLoopVoice, "boneGuy-walkloop.wav", false, WALK_LOOP_DISTANCE);
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        // Left at 1 because process runs the return timer only while hit points are above 0. With
        // 3 points and a blow of 10, the result -7 becomes 1 and the skeleton comes apart; further
        // blows while in pieces do not call explode again or reset param.
        hitPoints = 1.0f;
        if (!blownUp) explode();
    } else {
        setState(eHurt, 1);
    }
    CEnemy::takeDamage(damage);
}

// --- The frame ------------------------------------------------------------------------------------

bool CBoneGuy::searchClub(float dt) {
    if (carryHands[1].item) return false;
    // Counts down only in calls that reach this point, which come from the walking state with a
    // victim chosen, so the pause can last longer than its seconds.
    if (pickupTimer > 0.0f) pickupTimer = std::max(pickupTimer - dt, 0.0f);
    if (pickupTarget) {
        if (pickupTarget->getCarrier()) {
            consolePrintf(gConsole, "%s can't pick up %s, sombody else beat me to it!\n", name,
                          pickupTarget->name);
            pickupTarget = nullptr;
            // Losing the object to another carrier costs no pause: the next call may look for a
            // new one at once, whereas giving up below sets 20 seconds.
            pickupTimer = 0.0f;
            setState(eWalk);
            return false;
        }
        // The pickup type is asked again on each call, since the object may have changed after it
        // was chosen.
        if (pickupTarget->getPickupType(this) == 3) {
            CBoundingBox3D box;
            pickupTarget->getBoundingBox(box);
            const CVector local((box.minimum.x + box.maximum.x) * 0.5f, box.minimum.y + 0.4f,
                                (box.minimum.z + box.maximum.z) * 0.5f);
            CVector point;
            pickupTarget->localToWorld(point, local);
            const int result = walkToPoint(point, nullptr, CVector(1.5f, 0.0f, 0.0f), 0.0f, 0.0f);
            // A negative result means the point can't be reached and falls through to giving up; 0
            // means still walking; a positive one means arrival. Arrival just starts the pick-up
            // motion: the object is taken in process, when that motion sends its event.
            if (result >= 0) {
                if (result > 0) {
                    consolePrintf(gConsole, "%s beginning to pickup %s\n", name,
                                  pickupTarget->name);
                    setState(ePickUp);
                }
                return true;
            }
        }
        consolePrintf(gConsole, "%s can't pick up %s, giving up!!!!\n", name, pickupTarget->name);
        pickupTarget = nullptr;
        pickupTimer = 20.0f;
        setState(eWalk);
        return false;
    }
    if (pickupTimer > 0.0f) return false;
    std::vector<CMorvexActor*> candidates;
    for (int32_t i = 0; i < gSet.actors.count && candidates.size() < 10; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (!actor || actor == this || actor->getCarrier()) continue;
        // Loose bones are passed over even if their type would fit, so a skeleton does not arm
        // itself with body parts.
        if (actor->getPickupType(this) != 3 || actorCast(actor, gTypeCBodyPart.hash)) continue;
        CBoundingBox3D box;
        actor->getBoundingBox(box);
        const float width = box.maximum.x - box.minimum.x;
        const float height = box.maximum.y - box.minimum.y;
        const float length = box.maximum.z - box.minimum.z;
        // Accepts long, thin objects lying along their own z axis: a box of 0.3 by 0.3 by 4
        // passes, while one 1.2 wide or 1.5 long does not.
        if (!(width < 1.0f && height < 1.0f && length >= 2.0f && length <= 6.0f)) continue;
        const float dx = actor->location.x - location.x;
        const float dy = actor->location.y - location.y;
        const float dz = actor->location.z - location.z;
        const float dy2 = dy * dy, dy4 = dy2 * dy2;
        // The height difference enters as its eighth power, which makes it count little below 1
        // and rule the object out soon after. A difference of 1 adds 1 under the root; a
        // difference of 2 adds 256, so the distance is at least 16 and fails the limit of 15.
        const float distance = std::sqrt(dx * dx + dy4 * dy4 + dz * dz);
        if (distance < 5.0f || distance > 15.0f) continue;
        candidates.push_back(actor);
    }
    if (candidates.empty()) return false;
    // The upper bound is inclusive, hence the size less one; the empty list has been turned away
    // above.
    pickupTarget = candidates[size_t(enemyRandomInt(0, int32_t(candidates.size()) - 1))];
    // Not positive, so once the target is cleared this value does not hold back another search.
    pickupTimer = -40.0f;
    consolePrintf(gConsole, "%s is going to try to pick up %s\n", name, pickupTarget->name);
    return true;
}

void CBoneGuy::process() {
    const float dt = gFrameSeconds;
    if (gEventList.testCondition(deathEvent)) {
        // Zero hit points keep a skeleton lying in pieces from starting its return, since the
        // timer test below requires more than 0.
        hitPoints = 0.0f;
        poolMe = 1;
        param = 0.0f;
        if (!blownUp) explode();
        setState(eDead, 1);
    }
    if (!updateTimers(dt)) {
        // Each path that leaves the frame early or starts a blow has to end the walking sound
        // itself, because the call at the end of the frame is not reached or comes later.
        loopNearListener(walkLoopVoice, "boneGuy-walkloop.wav", false, WALK_LOOP_DISTANCE);
        return;
    }
    if (blownUp == 1 && hitPoints > 0.0f) {
        param += dt;
        if (param <= recombineTime) return;
        recombine();
    }
    if (blownUp == 2) {
        // Half of dt per second of play makes the flight take two seconds, whatever the distance
        // of the piece.
        param += dt * 0.5f;
        if (param < 1.0f) {
            for (int32_t i = 0; i < boxCount; ++i) {
                SBoneGuyBox& box = boxes[i];
                CBodyPart* part = boxPart(box);
                if (!part) continue;
                const CVector at(box.sourcePos.x + (box.pos.x - box.sourcePos.x) * param,
                                 box.sourcePos.y + (box.pos.y - box.sourcePos.y) * param,
                                 box.sourcePos.z + (box.pos.z - box.sourcePos.z) * param);
                CVector angles;
                CQuat::slerp(box.destOrient, box.startOrient, param).getAngles(angles);
                // Adds one full turn about x over the flight. At a fraction of 1 the extra angle
                // is 2 * PI, the same orientation as none, so the piece still ends in its recorded
                // pose.
                angles.x += param * 2.0f * PI;
                part->location.x = at.x;
                part->location.y = at.y;
                part->location.z = at.z;
                part->orient = angles;
                part->updateOrientation();
                // The simulation box gets the same pose as the actor; otherwise the two would
                // disagree about where the piece is.
                part->simBox.position = at;
                part->simBox.orientation = angles;
            }
            return;
        }
        // The real model takes over again: its parts are shown, the loose pieces are marked for
        // deletion, and the pointers are cleared so no later frame moves them.
        modelInstance.markAllPartsVisible();
        for (int32_t i = 0; i < boxCount; ++i) {
            if (boxes[i].part) gSit->markActorToDelete(boxes[i].part, 1);
            boxes[i].part = nullptr;
        }
        blownUp = 0;
        hitPoints = 100.0f;
        // Each return halves the next wait down to a floor of 2.5: from 10 seconds it goes to 5,
        // then 2.5, and stays there. A stored time below 2.5 is raised to it.
        recombineTime = std::max(recombineTime * 0.5f, 2.5f);
    }
    SMotionEvents events;
    advanceMotion(dt, PI / 4.0f, 1.0f, events);
    // The target is tested as well because actorDeleted may have cleared it between the start of
    // the motion and this event.
    if (events.has(BONEGUY_PICKUP_EVENT) && pickupTarget) {
        pickupObjectNow(1, pickupTarget, 0.2f);
        pickupTarget = nullptr;
    }
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (currentState()) {
        case eStand:
            if (patrol(dt)) {
                setState(eWalk);
                break;
            }
            chooseVictim(dt);
            if (victim) setState(eWalk);
            break;
        case eWalk: {
            chooseVictim(dt);
            if (!victim) {
                if (!patrol(dt)) setState(eStand);
                break;
            }
            // The search goes before the chase, so while it returns true no pursuit or attack
            // takes place in that frame.
            if (searchClub(dt)) break;
            const bool armed = carryHands[1].item != nullptr;
            const float standOff = armed ? 3.0f : 2.0f;
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            const int result = chase(CVector(0.0f, 0.0f, standOff), 0.5f, 0.17453292f, eStand);
            if (result < 0) break;
            const float dx = victim->location.x - location.x;
            const float dz = victim->location.z - location.z;
            // The half unit of slack matches the tolerance given to chase: blows start within 3.5
            // with a club and 2.5 without, measured on the ground plane and ignoring height.
            if (std::hypot(dx, dz) <= standOff + 0.5f && attackTimer <= 0.0f) {
                setState(armed ? eSwing : eSwipe);
                loopNearListener(walkLoopVoice, "boneGuy-walkloop.wav", false, WALK_LOOP_DISTANCE);
                playSound("boneguy-swing?.wav");
                attackTimer = 1.0f;
            }
            break;
        }
        case eSwipe: {
            SDamageInfo damage = meleeDamage(7.0f, 15.0f);
            // The unarmed blow is tested at the head bone, with a radius of 0.4, in each frame of
            // the swipe state.
            hitVictimAt(boneWorld(bones[eHead]), 0.4f, damage);
            break;
        }
        case eDead:
            if (!floorActor) poolMe = 1;
            break;
        case eSwing:
            if (CMorvexActor* club = carryHands[1].item) {
                CBoundingBox3D box;
                club->getBoundingBox(box);
                const float cx = (box.minimum.x + box.maximum.x) * 0.5f;
                const float cy = (box.minimum.y + box.maximum.y) * 0.5f;
                CVector from, to;
                // The striking line runs through the middle of the club's box from one z end to
                // the other, in world space, so the whole length can hit and not just the tip. The
                // club may have left the hand during the swing, hence the test above.
                club->localToWorld(from, CVector(cx, cy, box.minimum.z));
                club->localToWorld(to, CVector(cx, cy, box.maximum.z));
                SDamageInfo damage = meleeDamage(15.0f, 25.0f);
                damage.source = club;
                hitVictimAlong(from, to, damage);
            }
            break;
        default:
            break;
        }
    }
    endFrame(dt);
    loopNearListener(walkLoopVoice, "boneGuy-walkloop.wav", currentState() == eWalk,
                     WALK_LOOP_DISTANCE);
}
