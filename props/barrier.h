// barrier.h - CBarrier, an invisible box that blocks the moves of every actor, or of the actors
// of the classes its list names, and can be added to the path grid as an obstacle. Rays pass.
// The mission editor shows it as a dark red box, sized with the slew keys.
//
// Stored properties: version 2 written, 1 and 2 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr int BARRIER_CLASS_LIST_SIZE = 200;
constexpr float BARRIER_MIN_SIZE = 0.5f;

class CBarrier : public CMorvexActor {
public:
    CBarrier();

    // Base set-up; not drawn in the first pass; drawn late while editing.
    void setup() override;
    // Mission editor only, outside shadow passes: the box tinted (64, 0, 0), alpha 128 when
    // selected, else 64. 1 when drawn.
    int renderTransparent() override;
    // (-width / 2, -0.1, -depth / 2) .. (width / 2, height + 0.1, depth / 2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0 for queries other than ordinary ones (rayType 0); else 1 with an empty class list, or
    // only when the actor the set is processing (gCurrentActor) matches the list.
    int getCollisionType(SCollisionInfo& shape) override;
    // With addToPathGrid the box becomes a path grid obstacle.
    void addObstacles() override;
    SActorType* getActorType() override;
    // With Ctrl: frame time x 5.0 (x 5.0 more with Shift, x 0.2 with Alt): Left/Right width,
    // A/Q height, Down/Up depth, each at least 0.5; without: the base move.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    ~CBarrier() override;
    void archive() override;

    // Fields, in this order.
    CVector size{5.0f, 5.0f, 5.0f}; // width, height, depth
    int32_t addToPathGrid = 1;
    char effectClassNameList[BARRIER_CLASS_LIST_SIZE] = {};
};

// The class's factory: a new barrier, or null when out of memory.
CMorvexActor* createCBarrier();
