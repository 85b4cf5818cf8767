// lightcone.h - CLightCone, a visible cone of light from the actor's place along its heading,
// switched on and off by two conditions. Drawn after the water.
//
// Stored properties: version 2 written, 1 and 2 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr int LIGHT_CONE_EVENT_SIZE = 100;
constexpr float LIGHT_CONE_SPREAD = 18.0f; // the box's half size is 18 / fov x falloff

class CLightCone : public CMorvexActor {
public:
    // fov 56.0, falloff 6.0, on, both conditions "none"; drawn late.
    CLightCone();

    void setup() override;
    // On: the off condition switches it off; off: the on condition switches it on.
    void process() override;
    // On, outside shadow passes and with the box visible: the lamp's glow cone. The visibility.
    int renderTransparent() override;
    // With r = 18 / fov x falloff: (-r, -r, 0) .. (r, r, falloff).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override; // 0
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    ~CLightCone() override;
    void archive() override;

    // Fields, in this order.
    float fov = 56.0f;
    float falloff = 6.0f; // the cone's length
    int32_t state = 1;
    char onEvent[LIGHT_CONE_EVENT_SIZE] = "none";
    char offEvent[LIGHT_CONE_EVENT_SIZE] = "none";
};

// The class's factory: a new light cone, or null when out of memory.
CMorvexActor* createCLightCone();
