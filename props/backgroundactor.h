// backgroundactor.h - CBackgroundActor, a static model drawn into the set's static background in
// the game (and normally shown in the mission editor), optionally solid with its own ground
// type. Without collision it is dormant: never processed and out of the collision list.
//
// Stored properties: version 2 written, 1 and 2 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"

class CBackgroundActor : public CMorvexActor {
public:
    // Model "candle.kfm"; no collision; ground type 0.
    CBackgroundActor();

    // Binds the model, base set-up, dormant unless collideWithMe.
    void setup() override;
    void process() override; // nothing
    // Mission editor only: the model at frame 0 when visible. The visibility.
    int render() override;
    // While the background is rebuilt outside the mission editor: the model at frame 0.
    void renderBackground(int rebuilding) override;
    // The model's box (zero without a model).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0 unless collideWithMe; else 1, with the model instance when it has collision triangles.
    int getCollisionType(SCollisionInfo& shape) override;
    int getGroundType() override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override; // the model's files
    ~CBackgroundActor() override;
    void archive() override;

    // Fields, in this order.
    CKeyFramedModelInstance model;
    int32_t collideWithMe = 0;
    int32_t groundType = 0;

private:
    int drawModel();
};

// The class's factory: a new background actor, or null when out of memory.
CMorvexActor* createCBackgroundActor();
