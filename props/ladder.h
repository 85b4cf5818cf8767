// ladder.h - CLadder, a climbable ladder: its width and height in whole units, an optional model
// and an optional master actor that it rides with (at the offset it had when read). The mission
// editor outlines it with rungs a unit apart and sizes it with the slew keys.
//
// Stored properties: version 2 written, 1 and 2 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"

constexpr float LADDER_MIN_WIDTH = 0.5f;
constexpr float LADDER_MIN_HEIGHT = 1.0f;

class CLadder : public CMorvexActor {
public:
    // Model "null.kfm"; size (2.0, 10.0, 0.0); no master.
    CLadder();

    // Base set-up, then the model bound.
    void setup() override;
    // With a master: the master's place combined with the offset.
    void process() override;
    // The model at frame 0 when visible; in the mission editor (outside shadow passes) the rungs
    // in colour 251. The visibility.
    int render() override;
    // The model's box when it has polygons; else (-width / 2, -0.1, -depth / 2) ..
    // (width / 2, height + 0.1, depth / 2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1 when the model has polygons, else 0.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override;
    SActorType* getActorType() override;
    // The base's; a deleted master is forgotten.
    void actorDeleted(CMorvexActor* actor) override;
    // With Ctrl: width by 4.0 a second (Left/Right, at least 0.5), each press of A/Q one unit of
    // height off/on (at least 1.0); without: the base move. Then the height rounded to whole
    // units and the depth 0.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    void addFilesToExtractList(std::FILE* list) override; // the model's files
    ~CLadder() override;
    void archive() override;

    // The offset to the master from the current positions (nothing without a master).
    void updateOffset();

    // Fields, in this order.
    CKeyFramedModelInstance model;
    CVector ladderSize{2.0f, 10.0f, 0.0f}; // width, height, depth
    CMorvexActor* masterActor = nullptr;
    CVector offsetPosition{0.0f, 0.0f, 0.0f};
    CVector offsetAngles{0.0f, 0.0f, 0.0f};
    int32_t groundType = 0;

private:
    bool hasPolygons() const;
};

// The class's factory: a new ladder, or null when out of memory.
CMorvexActor* createCLadder();
