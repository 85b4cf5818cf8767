// tvbat.h - CTVBat, the caged bat: a keyframed bat ("bat.kfm") that flutters inside an invisible
// cage, a vertical cylinder around its home. A free bat chases the local hero while inside the
// cage and flies home when outside it; a bat that follows orders hovers 4.0 above the vampire
// boss and, on the boss's order, chases and bites the hero for 3 s. A killed bat falls and lands.
// It skips the character frame (it has no skinned model). Main thread only.
//
// References: boss points at the vampire boss found in the set's enemy list (cleared when that
// actor is deleted).
//
// Stored form: below version 3 the actor base's keys, from 3 the monster's; "homePos",
// "modelName"; from 2 "speed", "maxDistance", "maxHeight", "rotSpeed", "moveSpeed",
// "followOrders"; from 4 "state"; from 5 the periodic sound as a string line without a key,
// "periodicSoundTimerMin", "periodicSoundTimerMax". Written at version 5. A text longer than its
// field is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/bat.h"
#include "monsters/enemy.h"
#include "scene/models/keyframedinstance.h"

constexpr float TVBAT_ORDER_SECONDS = 3.0f;
constexpr float TVBAT_HIT_POINTS = 10.0f;

class CTVBat : public CEnemy {
public:
    enum { eFlying = 0, eFalling = 1, eDown = 2, eDormant = 3 };

    // "bat.kfm"; flap speed, turning and flying speed each x a fresh random 0.9 .. 1.1; the cage
    // 15.0 across and 5.0 high; a random height jitter 0 .. 1; impacts leave no hit marks.
    CTVBat();

    // Pre-caches the model, the monster's set-up, 10 hit points, no boss, no sound playing, the
    // sound timer a random pause.
    void setup() override;
    // The boss search, then flying (chase, cage, order, bite, flight, flapping, sound) or falling.
    void process() override;
    // Nothing when dormant; the model at frame animTime when its box is on screen; the cage of
    // the editor's selected bat. 1 when the model was drawn.
    int render() override;
    // The model's box of frame animTime.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0 with no hit points or dormant, else 1 (the box).
    int getCollisionType(SCollisionInfo& shape) override;
    // None: a caged bat cannot be locked on to.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // Editor: without Ctrl the character's slew; with Ctrl the slew keys size the cage. A free
    // bat's home follows it; the hit points return to 10.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    // The actor base's help, then the cage line.
    int showEditorHelp(int row) override;
    // What the actor base lists.
    void addFilesToExtractList(std::FILE* list) override;
    ~CTVBat() override;
    void archive() override;
    // Hit points; at 0 or below 10 drops of blood and falling; then the monster's handling.
    void takeDamage(SDamageInfo& damage) override;
    // 2 for an actor marked not created; else 0 flying, 1 falling, 2 down or dormant.
    int getDeathState() override;
    // Clears boss naming the actor, then the monster's handling.
    void actorDeleted(CMorvexActor* actor) override;

    // The boss's order: 3 s of chase and bite.
    void orderAttack();

    // Fields, in this order, after CEnemy.
    float animTime = 0.0f;
    CKeyFramedModelInstance model;
    float flapSpeed;
    float flapRate = 0.0f;
    CVector homePos{0.0f, 0.0f, 0.0f};
    float maxDistance = 15.0f;
    float maxHeight = 5.0f;
    float rotSpeed;
    float moveSpeed;
    float heightJitter;
    int32_t followOrders = 0;
    float orderTimer = 0.0f;
    CVector velocity{0.0f, 0.0f, 0.0f};
    int32_t state = eFlying;
    char periodicSound[BAT_SOUND_NAME_SIZE] = {};
    float periodicSoundTimerMin = 15.0f;
    float periodicSoundTimerMax = 30.0f;
    uint32_t periodicSoundHandle = 0;
    float periodicSoundTimer = 0.0f;
    CMorvexActor* boss = nullptr;

private:
    void fly(float dt);
    void fall(float dt);
    void bite(float horizontal);
};
