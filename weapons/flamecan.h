// flamecan.h - CFlameCan, a fuel can that catches fire (from its event condition, a shot, the
// set's blast pass or a flame thrower's flames) and explodes through the fire system after its
// delay, a flame burning on top of it meanwhile. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"
#include "weapons/flame.h"

constexpr int FLAME_CAN_CONDITION_SIZE = 100; // the condition that sets it on fire

class CFlameCan : public CMorvexActor {
public:
    // "question.kfm", not on fire, 10 s to explode, condition "none".
    CFlameCan();

    SActorType* getActorType() override;
    // The base's set-up and the model bound; the flame, out, stands on the can: as wide and deep
    // as its box and at least twice as high as wide, a torch without a light globe.
    void setup() override;
    // Ignites while its condition holds; on fire the flame burns and the delay runs down: at its
    // end the can is marked for deletion and explodes at the flame (16, 1500, 4).
    void process() override;
    // The model at frame 0; drawn = its visibility.
    int render() override;
    // The flame, when the can was drawn; drawn.
    int renderTransparent() override;
    // The model's frame-0 box (bound by setup).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1: a box.
    int getCollisionType(SCollisionInfo& shape) override;
    // One: the centre of its box.
    int getAimPoints(CVector* points) override;
    void buildPropertyList(CActorPropertyList* list) override;
    // Version 1.
    void archive() override;

    // On fire, five sparks at the flame, the flame lit. Callers rely on nothing but the effect;
    // a can on fire only throws the sparks again.
    virtual void ignite();

    // Fields, in this order.
    CKeyFramedModelInstance model;
    int32_t onFire = 0;
    float timeToExplode = 10.0f; // seconds
    char onFireCondition[FLAME_CAN_CONDITION_SIZE] = "none";
    CFlame flame;
    int32_t drawn = 0;
};

// The class's factory: a new can, or null when out of memory.
CMorvexActor* createCFlameCan();
