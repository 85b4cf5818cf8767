// boxactor.cpp - the box actor: its rigid box, step, pushing, carrying, drawing, property sheet,
// extract lines and stored properties.
#include "props/boxactor.h"

#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/actorutil.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/damage.h"
#include "sound/sfx.h"
#include "sound/sound.h"

namespace {

constexpr char DEFAULT_MODEL[] = "question.kfm";
constexpr int32_t FULL_SHADE = 0xFFFF;
constexpr int DESCRIPTIVE_NAME_SIZE = 256;
constexpr int32_t START_FRACTION = 2; // setNextSfxStartPos: a fraction of the length

const SPropertyChoice PICKUP_CHOICES[] = {
    {"Cant", PICKUP_CANT},   {"Rummage", PICKUP_RUMMAGE}, {"Inventory", PICKUP_INVENTORY},
    {"Carry", PICKUP_CARRY}, {"Heavy", PICKUP_HEAVY},
};

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

CMorvexActor* createCBoxActor() { return new (__FILE__, __LINE__) CBoxActor(); }

// simBoxState starts at BOX_NOT_BUILDABLE because setup() builds the rigid box only for a negative
// state.
CBoxActor::CBoxActor()
    : loopWavName{}, collisionWavName{}, loopSoundHandle(0), rpm(0.0f, 0.0f, 0.0f), fps(20.0f),
      currentFrame(0.0f), pickupType(PICKUP_CANT), carriedByActor(nullptr), canBePushed(0),
      pushedByActor(nullptr), constrainExtentsActor(nullptr), pushSoundHandle(0), pushSound{},
      weightInPounds(0.0f), simBoxState(BOX_NOT_BUILDABLE), groundType(0), plotInShadowFlag(1),
      collisionFlag(1), dontUseNormals(0), useEvent{}, allowedMeleeAttackTypes(0),
      blockVirtualDirectorFlag(0) {
    model.setModelName(DEFAULT_MODEL);
}

CBoxActor::~CBoxActor() = default;

// Returning 0 for an unbound model lets callers treat it like a model without frames.
int32_t CBoxActor::frameCount() const { return model.model ? model.model->frameCount : 0; }

void CBoxActor::setup() {
    CMorvexActor::setup();
    // The model must be bound before frameCount() is read, or the frame clamp below would see 0
    // frames.
    model.preCache();
    const int32_t count = frameCount();
    // The negated comparison also turns a NaN into 0. The next line handles the upper end: with 10
    // frames, 12.5 becomes 9.
    if (!(currentFrame >= 0.0f)) currentFrame = 0.0f;
    if (count > 0 && currentFrame >= float(count)) currentFrame = float(count - 1);
    // A rigid box restored by archive() is marked BOX_SET_UP and so keeps its stored state instead
    // of being rebuilt from the pose.
    if (simBoxState < 0) setupBox();
    pushSoundHandle = 0;
}

void CBoxActor::setupBox() {
    // Cleared first, so the early return for a weightless or dead actor leaves a state that
    // process() will not simulate.
    simBoxState = BOX_CLEARED;
    if (!(weightInPounds > 0.0f) || createStatus != ACTOR_ALIVE) return;
    if (!model.model) {
        simBoxState = BOX_NOT_BUILDABLE;
        return;
    }
    CBoundingBox3D box;
    getBoundingBox(box);
    CVector centre;
    // The rigid box is placed by its centre, the actor by its model's origin. For an upright model
    // reaching from y 0 to 2, the centre lies 1 above the actor's position. process() undoes this
    // shift after each step.
    localToWorld(centre, box.centre());
    const CVector size(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                       box.maximum.z - box.minimum.z);
    simBox.setupCuboid(centre, orient, size, weightInPounds);
    simBoxState = BOX_SET_UP;
}

void CBoxActor::process() {
    CHECK_ACTOR(this);
    const float dt = gFrameSeconds;

    // 1. Animation: fps frames per step, wrapped into the model's frames.
    const int32_t count = frameCount();
    if (count > 0) {
        // fps is added once per step, without the frame time. With 10 frames, 8.5 + 3 gives 11.5,
        // whose whole part 11 wraps to 1, so the result is 1.5. Running backwards, 1 - 3 gives -2,
        // which fmod leaves negative and the correction turns into 8.
        const double frame = double(currentFrame) + double(fps);
        const double whole = std::floor(frame);
        double wrapped = std::fmod(whole, double(count));
        if (wrapped < 0.0) wrapped += double(count);
        currentFrame = float(wrapped + (frame - whole));
        // Narrowing to float can round a value just under count up to count itself, which would be
        // past the last frame.
        if (!(currentFrame < float(count))) currentFrame = 0.0f;
    }

    // 2. Spin.
    orient.x = wrapAngle(orient.x + rpm.x * dt * BOX_SPIN_FACTOR);
    // At 60 rpm the factor gives about 6.283 radians per second, one full turn. A box that reaches
    // the rigid step below has these angles replaced by simBox.orientation, so the spin lasts only
    // while the box is carried, weightless or not set up.
    orient.y = wrapAngle(orient.y + rpm.y * dt * BOX_SPIN_FACTOR);
    orient.z = wrapAngle(orient.z + rpm.z * dt * BOX_SPIN_FACTOR);
    updateOrientation();

    // 3. The loop sound, restarted at a random point of its length once it stopped.
    if (loopWavName[0] != 0 && !gSound.isPlaying(loopSoundHandle)) {
        pushSfxOptions();
        // The random start keeps boxes that share a WAV from all beginning at the same point of
        // it.
        setNextSfxStartPos(double(randomFloat(0.0f, 1.0f)), START_FRACTION);
        loopSoundHandle = uint32_t(playSound(loopWavName));
        popSfxOptions();
    }

    // 4. - 6. The rigid box's step and the pose taken from it.
    if (carriedByActor || !(weightInPounds > 0.0f) || simBoxState != BOX_SET_UP) return;
    // Kept from before the step as the start of the damage segment.
    const CVector oldPosition = position();
    simBox.simulate(dt);
    orient = simBox.orientation;
    // Must come before rotateToWorld(), so that the offset is turned by the new orientation.
    updateOrientation();
    CBoundingBox3D box;
    getBoundingBox(box);
    const CVector centre = box.centre();
    CVector offset;
    // The vector from the box's centre back to the model's origin. If the centre is 1 above the
    // origin and the upright rigid box stands at y 5, location.y becomes 4.
    rotateToWorld(offset, CVector(-centre.x, -centre.y, -centre.z));
    location.x = simBox.position.x + offset.x;
    location.y = simBox.position.y + offset.y;
    location.z = simBox.position.z + offset.z;

    // 7. A fast box hurts the characters along its way.
    const CVector& v = simBox.velocity;
    const float speed = std::sqrt(dot(v, v));
    if (speed > BOX_HARMLESS_SPEED) {
        SDamageInfo damage;
        // At speed 10 and weight 50 the damage is 10 x 50 x 0.2 = 100; at exactly 3.0 there is
        // none.
        damage.amount = speed * weightInPounds * BOX_DAMAGE_FACTOR;
        damage.source = this;
        damage.sourceCarrier = this;
        // Testing the whole way travelled, not just the end point, reaches characters that a fast
        // box passes within one step.
        gSet.damageCharactersAlongSegment(oldPosition, position(), damage);
    }
}

void CBoxActor::push(const CVector& point, const CVector& move) {
    CHECK_ACTOR(this);
    CVector localPoint, localMove;
    worldToLocal(localPoint, point);
    rotateToLocal(localMove, move);
    // Only a move that heads towards the model's origin pushes; one leading away from it or square
    // to it is ignored.
    if (dot(localMove, localPoint) >= 0.0f) return;
    CBoundingBox3D box;
    getBoundingBox(box);
    const float t = box.intersectLine(localPoint, localMove, nullptr);
    // t is the fraction of the move at which it meets the box. Below 0 there is no hit; at 1 or
    // more the pusher does not reach the box in this step.
    if (t < 0.0f || !(t < 1.0f)) return;
    // The box takes the part of the move left after contact plus 1 percent, to end just clear of
    // the pusher: with t 0.25 it moves by 0.76 of the move.
    const float give = BOX_PUSH_EXTRA - t;
    location.x += move.x * give;
    location.y += move.y * give;
    location.z += move.z * give;
    // location was changed directly, so the rigid box must be rebuilt there; otherwise the next
    // process() would pull the actor back to simBox.position.
    setupBox();
    if (constrainExtentsActor) {
        constrainToExtents();
        setupBox(); // the rigid box follows the constrained position
    }
}

// Works in the other actor's local space, so a turned box is respected. Only this actor's position
// is held inside, not its whole extent, and only location changes: the caller must run setupBox()
// afterwards.
void CBoxActor::constrainToExtents() {
    if (!constrainExtentsActor) return;
    CHECK_ACTOR(constrainExtentsActor);
    CVector local, inside, world;
    constrainExtentsActor->worldToLocal(local, position());
    CBoundingBox3D box;
    constrainExtentsActor->getBoundingBox(box);
    box.closestPoint(local, inside);
    constrainExtentsActor->localToWorld(world, inside);
    location.x = world.x;
    location.y = world.y;
    location.z = world.z;
}

void CBoxActor::startHeldSound() {
    // The sound can be requested again at every step: while the tracked handle still plays,
    // nothing new starts.
    if (pushSound[0] == 0 || (pushSoundHandle != 0 && gSound.isPlaying(pushSoundHandle))) return;
    pushSoundHandle = uint32_t(playSoundTracked(pushSound));
}

void CBoxActor::stopHeldSound() {
    if (pushSoundHandle != 0) gSound.kill(pushSoundHandle);
    // With the handle zeroed, a second call does nothing and the next start begins afresh.
    pushSoundHandle = 0;
}

int CBoxActor::render() {
    CHECK_ACTOR(this);
    if (!model.model || model.model->polyCount <= 0) return 0;
    const bool shadow = gRenderer->getShadowMode() != 0;
    // A late-drawn box is left to renderTransparent() in ordinary passes, yet still draws here in
    // shadow passes if plotInShadowFlag allows it.
    if (!shadow && drawLate) return 0;
    if (shadow && !plotInShadowFlag) return 0;
    setRenderTransform();
    CBoundingBox3D box;
    getBoundingBox(box);
    const int visible = box.isVisible() ? 1 : 0;
    if (visible) model.draw(currentFrame, -1);
    restoreRenderTransform();
    return visible;
}

int CBoxActor::renderTransparent() {
    CHECK_ACTOR(this);
    if (!model.model || model.model->polyCount <= 0) return 0;
    setRenderTransform();
    CBoundingBox3D box;
    getBoundingBox(box);
    const int visible = box.isVisible() ? 1 : 0;
    if (visible) {
        gRenderer->setShade(FULL_SHADE);
        // The switch belongs to the whole set, so it must be cleared right after the draw or later
        // models would lose their normals too.
        if (dontUseNormals) gSet.ignoreNormals = 1;
        model.draw(currentFrame, -1);
        if (dontUseNormals) gSet.ignoreNormals = 0;
    }
    restoreRenderTransform();
    return visible;
}

CBoundingBox3D& CBoxActor::getBoundingBox(CBoundingBox3D& box) {
    const CKeyFramedModel* bound = model.model;
    if (!bound || bound->frameCount <= 0 || !bound->frameBounds) {
        box.minimum = CVector(0.0f, 0.0f, 0.0f);
        box.maximum = CVector(0.0f, 0.0f, 0.0f);
        return box;
    }
    const float frame = currentFrame;
    // Frame 8.7 uses box 8. A currentFrame outside the bound model's frames falls back to box 0,
    // which keeps the array index valid.
    const int32_t index = frame >= 0.0f && frame < float(bound->frameCount) ? int32_t(frame) : 0;
    box = bound->frameBounds[index];
    return box;
}

int CBoxActor::getCollisionType(SCollisionInfo& shape) {
    if (!collisionFlag || carriedByActor) return 0;
    if (model.model && model.model->collisionTriangles) shape.keyFramedModelInstancePtr = &model;
    return 1;
}

int CBoxActor::getGroundType() { return groundType; }

int CBoxActor::blocksCameraView() { return blockVirtualDirectorFlag; }

void CBoxActor::setPosition(const CVector& newPosition, const CVector& angles) {
    CMorvexActor::setPosition(newPosition, angles);
    // setupBox() replaces this raw pose with one based on the box's centre when it can build; for
    // a weightless, dead or unbound box these two assignments are what remains.
    simBox.position = newPosition;
    simBox.orientation = angles;
    setupBox();
}

void CBoxActor::onAddedToInventory(CInventory* inventory) {
    CMorvexActor::onAddedToInventory(inventory);
}

int CBoxActor::getStickShape() { return allowedMeleeAttackTypes; }

int CBoxActor::getPickupType(CMorvexActor* taker) {
    // A Heavy box, for example, answers 4 to a hero and 0 to anyone else.
    if (pickupType == PICKUP_CARRY || isActorKindOf(taker, gTypeCHero.hash)) return pickupType;
    return 0;
}

// Recording the carrier is enough: process() and getCollisionType() test carriedByActor. The rigid
// box stays where it was until dropAt() rebuilds it.
void CBoxActor::setCarrier(CMorvexActor* carrier) { carriedByActor = carrier; }

void CBoxActor::dropAt(const CVector* velocity) {
    carriedByActor = nullptr;
    // The rebuild takes up the pose the carrier left and must precede setVelocity(), so that the
    // throw acts on the new rigid box. If the box cannot be built, process() skips the simulation
    // and the throw moves nothing.
    setupBox();
    if (velocity) {
        const CVector tumble(BOX_THROW_TUMBLE, 0.0f, 0.0f);
        simBox.setVelocity(velocity, &tumble);
    }
}

CMorvexActor* CBoxActor::getCarrier() { return carriedByActor; }

SActorType* CBoxActor::getActorType() { return &gTypeCBoxActor; }

void CBoxActor::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    if (actor == nullptr) return;
    if (pushedByActor == actor) pushedByActor = nullptr;
    if (constrainExtentsActor == actor) constrainExtentsActor = nullptr;
}

void CBoxActor::slew() {
    CMorvexActor::slew();
    // Without the rebuild, a weighted box would return to its old place at the next process().
    setupBox();
}

void CBoxActor::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addFloatRange("weight (lbs)", &weightInPounds, 0.0f, 1000000.0f, nullptr);
    // A model with a single frame has nothing to animate, so the row is left out.
    if (frameCount() > 1) list->addFloatRange("Animation fps", &fps, -100.0f, 100.0f, nullptr);
    list->addVector("PHB RPM", &rpm, nullptr);
    list->addSound("Loop WAV", loopWavName);
    list->addSound("Collision WAV", collisionWavName);
    list->addEnum("Pickup type", 5, PICKUP_CHOICES, &pickupType);
    list->addBool("canBePushed", &canBePushed);
    if (canBePushed) {
        list->addActor("Constrain to this actor's box", &constrainExtentsActor, 1, "CMorvexActor",
                       nullptr);
        list->addSound("push sound", pushSound);
    }
    list->addGroundType("groundType", &groundType);
    list->addBool("plotInShadowFlag", &plotInShadowFlag);
    list->addBool("collisionFlag", &collisionFlag);
    list->addBool("isTransparent", &drawLate);
    list->addBool("dontUseNormals", &dontUseNormals);
    list->addRaiseEvent("Raise event when used", useEvent);
    if (pickupType != PICKUP_CANT && pickupType != PICKUP_RUMMAGE)
        list->addAttackTypes("Melee attack types", &allowedMeleeAttackTypes);
    list->addBool("Block virtual director", &blockVirtualDirectorFlag);
}

void CBoxActor::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    std::fprintf(list, "MODELS\\%s\n", model.modelName);
    model.preCache();
    model.getModelPtr()->writeTextureRefs(list, 0);
}

void CBoxActor::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCBoxActor;
    ioModelInstanceName(&model, "modelName");
    ioFloat(&weightInPounds, "weightInPounds");
    ioFloat(&fps, "fps");
    ioVector(&rpm, "rpm");
    ioString(loopWavName, "loopWavName");
    ioString(collisionWavName, "collisionWavName");
    // Data before version 7 holds only a yes or no for carrying, which becomes Carry or Cant;
    // Rummage, Inventory and Heavy cannot come from it.
    if (version < 7) {
        int32_t canBeCarried = 0;
        ioInt(&canBeCarried, "canBeCarried");
        pickupType = canBeCarried ? PICKUP_CARRY : PICKUP_CANT;
    } else {
        ioInt(&pickupType, "pickupType");
    }
    ioActorPointer(&carriedByActor, "carriedByActor");
    if (version >= 2) {
        ioInt(&canBePushed, "canBePushed");
        ioActorPointer(&pushedByActor, "pushedByActor");
    }
    if (version >= 3) ioInt(&groundType, "groundType");
    if (version >= 4) {
        ioSimBoxState(&simBox, "simBox");
        // Tells setup() to keep the rigid box just read. A weightless box gets the mark too, but
        // process() tests the weight itself and leaves it at rest.
        if (gActorIo.mode == ACTOR_IO_READ) simBoxState = BOX_SET_UP;
    } else if (gActorIo.mode == ACTOR_IO_READ) {
        // Without a stored rigid box, the negative state makes setup() build one from the pose.
        simBoxState = BOX_NOT_BUILDABLE;
    }
    if (version >= 5)
        ioInt(&plotInShadowFlag, "plotInShadowFlag");
    else
        plotInShadowFlag = 1;
    if (version >= 6)
        ioInt(&collisionFlag, "collisionFlag");
    else
        collisionFlag = 1;
    if (version >= 8) {
        ioInt(&drawLate, "isTransparent");
        ioInt(&dontUseNormals, "dontUseNormals");
    }
    // Only version 9 carries this text, hence the exact test; it is read into a local and dropped.
    if (version == 9) {
        char descriptiveName[DESCRIPTIVE_NAME_SIZE] = {};
        ioString(descriptiveName, "descriptiveName");
    }
    // Keys newer than the data are not read, so those fields keep their constructor values: no
    // constraining actor, empty texts and zero flags.
    if (version >= 11) ioActorPointer(&constrainExtentsActor, "constrainExtentsActor");
    if (version >= 12) ioString(useEvent, "useEvent");
    if (version >= 13) ioInt(&allowedMeleeAttackTypes, "allowedMeleeAttackTypes");
    if (version >= 14) ioString(pushSound, "pushSound");
    if (version >= 15) ioInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
}
