// lightcone.cpp - the light cone: its conditions, its glow, its box, property sheet and stored
// properties.
#include "props/lightcone.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "raster/rastersettings.h"
#include "scene/light.h"
#include "sets/collision.h"

// Draws a glow and adds no light to the set. One on/off state links the methods: process flips it
// from the two conditions and renderTransparent reads it. The fov and falloff shape both the glow
// and the box tested for visibility, so the two change together.
CMorvexActor* createCLightCone() { return new (__FILE__, __LINE__) CLightCone(); }

CLightCone::CLightCone() { drawLate = 1; }

CLightCone::~CLightCone() = default;

SActorType* CLightCone::getActorType() { return &gTypeCLightCone; }

void CLightCone::setup() { CMorvexActor::setup(); }

void CLightCone::process() {
    // Only the condition that would leave the present state is tested, so a step switches at most
    // once; if both conditions hold, the state alternates from step to step.
    if (state) {
        if (gEventList.testCondition(offEvent)) state = 0;
    } else if (gEventList.testCondition(onEvent)) {
        state = 1;
    }
}

int CLightCone::renderTransparent() {
    CHECK_ACTOR(this);
    if (!state || gRaster.shadowModeFlag) return 0;
    CBoundingBox3D world;
    SCollisionInfo boxShape;
    if (!getCollisionShape(world, boxShape, 1).isVisible()) return 0;
    CMorvexLight::drawLightGlow(position(), orient, fov, falloff);
    return 1;
}

CBoundingBox3D& CLightCone::getBoundingBox(CBoundingBox3D& box) {
    // A larger fov gives a narrower box: 56 with falloff 6 makes r about 1.93.
    const float r = LIGHT_CONE_SPREAD / fov * falloff;
    box.minimum = CVector(-r, -r, 0.0f);
    box.maximum = CVector(r, r, falloff);
    return box;
}

int CLightCone::getCollisionType(SCollisionInfo&) { return 0; }

void CLightCone::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addFloat("fov", &fov, nullptr);
    list->addFloat("falloff", &falloff, nullptr);
    list->addBool("state", &state);
    list->addCondition("On condition", onEvent);
    list->addCondition("Off condition", offEvent);
}

void CLightCone::archive() {
    CMorvexActor::archive();
    ioFloat(&fov, "fov");
    ioFloat(&falloff, "falloff");
    // Version 1 data ends after falloff, so the state and conditions keep the values they already
    // have.
    if (gVersionCLightCone >= 2) {
        ioInt(&state, "state");
        ioString(onEvent, "onEvent");
        ioString(offEvent, "offEvent");
    }
}
