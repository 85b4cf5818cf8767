// setheroview.cpp - the view from the local hero's head: the hero light placed at the head bone,
// and the frame drawn from there, plainly or as the light's shadow image.
#include "actors/actorclasses.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "raster/backend.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "scene/light.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "skeletal/skeleton.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {
constexpr const char* HEAD_BONE = "Bip01 Head";
const CVector HEAD_POINT(0.0f, 0.338f, 0.75f); // in the head bone's frame
constexpr float HEAD_PITCH = 0.261799f;        // 15 degrees down
constexpr float HEAD_VIEW = 32.0f;             // the light's view value and far distance
constexpr int32_t PASS_DYNAMIC = 1;            // the display list of the dynamic-light pass
constexpr int32_t NO_FLASH_LIGHT = 128;
constexpr int32_t WEATHER_FLASH_LIGHT = 32768;
constexpr int DOUBLE_ABOVE_ROWS = 240;

// The head's world position and the light's angles, from the local hero's skeleton: false when
// there is no local character with a posed skeleton holding the head bone.
bool headPlacement(CVector& at, CVector& angles) {
    auto* hero = static_cast<CCharacter*>(actorCast(gLocalHero, gTypeCCharacter.hash));
    if (!hero || !hero->hasModel() || !hero->modelInstance.modelPtr) return false;
    const CSkeleton* skeleton = hero->modelInstance.getSkeleton();
    const int32_t bone = skeleton ? skeleton->findBone(HEAD_BONE, 0) : -1;
    if (bone < 0) return false;
    const CXform& local = hero->modelInstance.boneTransforms[bone];
    CXform actor;
    actor.set(hero->position(), hero->orient);
    CXform::multiply(local, actor).transformPoint(at, HEAD_POINT);
    CVector boneAngles;
    local.getAngles(boneAngles);
    angles = CVector(boneAngles.x + HEAD_PITCH, boneAngles.y + hero->orient.y, 0.0f);
    return true;
}
} // namespace

void CMorvexSet::placeHeroLight() {
    CVector at, angles;
    if (!headPlacement(at, angles)) return;
    gHeroLight.position = at;
    gHeroLight.orientation.setRotation(angles);
    gHeroLight.zoom = HEAD_VIEW;
    gHeroLight.farDistance = HEAD_VIEW;
    gHeroLight.setFilterScale(1.0f);
}

void CMorvexSet::renderHeroView() {
    CVector at, angles;
    if (!headPlacement(at, angles)) return;
    placeHeroLight();
    gSetCamera.position = at;

    if (gGame->plainHeadView) {
        gSetCamera.zoom = HEAD_VIEW;
        gSetCamera.orientation.setRotation(angles);
        const int32_t hardware = gRendererActive;
        gRendererActive = 0;
        gSetCamera.beginScene(0);
        clearWindow(0);
        gRaytrace.drawMode = 1;
        renderScene(STATIC_FAR_DISTANCE, 0);
        gRaytrace.drawMode = 0;
        gSetCamera.endScene();
        gRendererActive = hardware;
        return;
    }

    // The light's shadow scene, as a dynamic light's in the shadow passes.
    CMorvexLight& light = gHeroLight;
    const float far = light.farDistance;
    light.beginScene(0);
    light.reduceMask();
    mirrorShadowing = 0;
    renderScene(light.farDistance, 0);
    mirrorShadowing = 1;
    buildDispList(PASS_DYNAMIC);
    renderBackgroundActors(1);
    for (int32_t d = 0; d < dispList.count; ++d) {
        CMorvexActor* actor = dispList.actors[d];
        actor->render();
        for (int32_t m = 0; m < mirrorCount; ++m) {
            beginMirror(m);
            actor->render();
            endMirror();
        }
    }
    gGore->renderParticles();
    gFire.renderParticles();
    light.endScene(&light);
    light.farDistance = far;

    CHero* hero = getLocalHero();
    if (!hero || !(hero->inventory.batteryStrength > 0.0f)) {
        clearFrameBuffer();
        return;
    }
    const int32_t point[3] = {int32_t(at.x * 256.0f), int32_t(at.y * 256.0f),
                              int32_t(at.z * 256.0f)};
    int32_t brightness = getLightAt(point, nullptr) / 128;
    if (gFire.isIdle()) brightness += NO_FLASH_LIGHT;
    brightness += gWeather.flashActive * WEATHER_FLASH_LIGHT;
    const int scale = gScreen.height > DOUBLE_ABOVE_ROWS ? 2 : 1;
    light.drawDepthView((gScreen.width - light.depthWidth * scale) / 2,
                        (gScreen.height - light.depthHeight * scale) / 2, brightness, scale);
}
