// stairs.h - CStairs, an invisible staircase that gives characters a walkable surface where the
// world's steps are coarse or missing: per step two collision triangles forming a sloping strip
// at the step's nose. It answers ordinary collision queries (rays, cylinder pushes, floor
// heights) through its triangles; rays of other types pass. The mission editor shows its
// treads, risers and strips and sizes it with the slew keys.
//
// Stored properties: rise, run, width, count (1..20; another stored count is the actor format's
// property error) and groundType; version 2 written, every version read alike. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/world/triangle.h"

constexpr int STAIRS_MAX_STEPS = 20;
constexpr int STAIRS_MAX_TRIANGLES = 2 * STAIRS_MAX_STEPS;
constexpr float STAIRS_MIN_SIZE = 0.2f; // width, rise and run after slewing
constexpr float STAIRS_MIN_BEVEL = 0.1f;
constexpr float STAIRS_NO_HIT = 1.01f; // customRayIntersect's answer without a hit

class CStairs : public CMorvexActor {
public:
    CStairs();

    // Base set-up; count kept within 1..20; the triangles built.
    void setup() override;
    void process() override; // nothing
    // Mission editor only, outside shadow mode: lines, blue treads and risers, green strips.
    // The visibility.
    int render() override;
    // (-width / 2, 0, 0) .. (width / 2, count x rise, count x run).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 3 (custom) for ordinary queries (rayType 0); 0 for the others.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override; // groundType
    // The nearest triangle's fraction (its negated plane normal into normalOut); 1.01 for none.
    float customRayIntersect(const CVector& start, const CVector& dir, CVector* normalOut) override;
    // Every triangle pushes the cylinder, in order; the number of triangles.
    int customIntersectCylinderXZ(SIntersectXZCylinder& query) override;
    // The highest strip height under the point within radius (local), or 0 when none answered.
    float customGetFloorHeight(const CVector& point, float radius, CVector* normalOut) override;
    SActorType* getActorType() override;
    // Without Ctrl the base move; with Ctrl (x 0.5 a second, x 0.1 more with Alt) Left/Right
    // width, A/Q rise, Down/Up run. Then the clamps, pitch and bank 0, the position moved so
    // that the top step stays, the matrix and the triangles rebuilt.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    ~CStairs() override;
    void archive() override;

    // Builds triangles 2(i - 1) and 2(i - 1) + 1 of every step i = 1..count.
    void buildTriangles();

    // Fields, in this order.
    float rise = 1.0f;
    float run = 1.0f;
    float width = 3.0f;
    float bevelY = 0.5f;
    float bevelZ = 0.3f;
    int32_t count = 5;
    CMorvexTriangle triangles[STAIRS_MAX_TRIANGLES];
    int32_t groundType = 0;
};

// The class's factory: new stairs, or null when out of memory.
CMorvexActor* createCStairs();
