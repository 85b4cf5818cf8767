// boxactor.h - CBoxActor, the general physical prop of a mission: a keyframed model that rests,
// falls and tumbles as a rigid box (CBox), that characters may push, carry and throw, and that
// hurts the characters it flies into. CLightActor and the temple stone derive from it.
//
// Carry protocol: a character asks getPickupType; to carry the box it calls setCarrier with
// itself and from then on places the box each step (a carried box neither simulates nor
// collides); dropAt lets go, with no velocity to put it down or with a world velocity to throw it.
// Pushing: the hero's grab sets pushedByActor and starts pushSound tracked on the box
// (startHeldSound); each step the pusher calls push.
//
// Stored properties: version 15 written; versions 1 to 15 read (older keys are skipped or mapped
// as archive says). The transparent flag is the actor's late-drawing switch (drawLate): a
// transparent box draws only in the transparent pass. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/rigidbox.h"
#include "scene/models/keyframedinstance.h"

constexpr int BOX_WAV_NAME_SIZE = 20;
constexpr int BOX_TEXT_SIZE = 100;

// pickupType values (the editor's choice texts in the comments).
constexpr int32_t PICKUP_CANT = 0;      // "Cant"
constexpr int32_t PICKUP_RUMMAGE = 1;   // "Rummage"
constexpr int32_t PICKUP_INVENTORY = 2; // "Inventory"
constexpr int32_t PICKUP_CARRY = 3;     // "Carry"
constexpr int32_t PICKUP_HEAVY = 4;     // "Heavy"

// The rigid box's set-up marker (simBoxState).
constexpr int32_t BOX_NOT_BUILDABLE = -1;
constexpr int32_t BOX_CLEARED = 0;
constexpr int32_t BOX_SET_UP = 1;

constexpr float BOX_SPIN_FACTOR = 0.10471976f; // revolutions per minute to radians per second
constexpr float BOX_HARMLESS_SPEED = 3.0f;     // units per second; faster boxes hurt
constexpr float BOX_DAMAGE_FACTOR = 0.2f;      // damage = speed x weight x this
constexpr float BOX_THROW_TUMBLE = 9.424778f;  // 3 pi: the pitch spin of a thrown box
constexpr float BOX_PUSH_EXTRA = 1.01f;        // a push gives way by (this - entry fraction)

class CBoxActor : public CMorvexActor {
public:
    // The defaults of the fields below; the model is named "question.kfm".
    CBoxActor();

    // Base setup, the model bound, currentFrame clamped into its frames, the rigid box built
    // when it is not set up (setupBox), no push sound.
    void setup() override;
    // One step of gFrameSeconds: animation, spin, loop sound, then (free and weighted) the rigid
    // box's step, the pose taken from it, and damage to characters above 3.0 units per second.
    void process() override;
    // The opaque pass (shadow passes included); 1 when drawn.
    int render() override;
    // The transparent pass: full shade, normals off while drawing with dontUseNormals.
    int renderTransparent() override;
    // The model's box at frame currentFrame (truncated); an empty box at the origin without a
    // bound model.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0 while carried or with collisionFlag clear; else 1, refined by the model's collision
    // triangles when it has them.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override;
    int blocksCameraView() override;
    // The base's, then the rigid box placed at the new pose.
    void setPosition(const CVector& position, const CVector& angles) override;
    void onAddedToInventory(CInventory* inventory) override;
    // allowedMeleeAttackTypes.
    int getStickShape() override;
    // pickupType to a hero; to another actor 3 when pickupType is 3 (Carry), else 0.
    int getPickupType(CMorvexActor* taker) override;
    void setCarrier(CMorvexActor* carrier) override;
    // The carrier lets go; velocity (world, may be null) throws the box tumbling.
    void dropAt(const CVector* velocity) override;
    CMorvexActor* getCarrier() override;
    SActorType* getActorType() override;
    // The base's handling; references to the deleted actor are forgotten.
    void actorDeleted(CMorvexActor* actor) override;
    // The base's slew, then the rigid box placed at the new pose.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    // "MODELS\<model>" and the model's texture lines.
    void addFilesToExtractList(std::FILE* list) override;
    ~CBoxActor() override;
    void archive() override;

    // A character at point (world) pushes by move (world displacement of this step).
    void push(const CVector& point, const CVector& move);
    // Rebuilds the rigid box from the actor's pose: cleared for weight 0 or less or a dead
    // actor, not buildable without a bound model, else set up as the model's box.
    void setupBox();
    // With constrainExtentsActor: the position moved to the nearest point of that actor's box.
    void constrainToExtents();
    // Starts pushSound following the box into pushSoundHandle (nothing without a name or while
    // it plays); stops it.
    void startHeldSound();
    void stopHeldSound();

    // Fields, in this order.
    CKeyFramedModelInstance model;
    char loopWavName[BOX_WAV_NAME_SIZE];
    char collisionWavName[BOX_WAV_NAME_SIZE]; // kept, edited and stored; not played here
    uint32_t loopSoundHandle;
    CVector rpm; // pitch, heading, bank revolutions per minute
    float fps;   // frames added at each step
    float currentFrame;
    int32_t pickupType;
    CMorvexActor* carriedByActor;
    int32_t canBePushed;
    CMorvexActor* pushedByActor;
    CMorvexActor* constrainExtentsActor;
    uint32_t pushSoundHandle;
    char pushSound[BOX_TEXT_SIZE];
    float weightInPounds; // 0 or less: never simulates
    CBox simBox;
    int32_t simBoxState; // BOX_SET_UP, BOX_CLEARED or BOX_NOT_BUILDABLE (built at setup)
    int32_t groundType;
    int32_t plotInShadowFlag;
    int32_t collisionFlag;
    int32_t dontUseNormals;
    char useEvent[BOX_TEXT_SIZE]; // kept, edited and stored; not raised here
    int32_t allowedMeleeAttackTypes;
    int32_t blockVirtualDirectorFlag;

private:
    // The model's frame count, 0 without a bound model.
    int32_t frameCount() const;
};
