// setrender.cpp - the set's drawing from its current fixed camera: the camera switch that draws
// everything static once into the background, the static scene pass, the frame that restores
// that background and draws what moves, the shadow passes and the display list.
#include <algorithm>
#include <cstdio>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "raster/hwdriver.h"
#include "props/glass.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "scene/models/keyframedmodel.h"
#include "scene/skydome.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "sets/water.h"
#include "sets/weather.h"
#include "sound/sound.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {
constexpr float AVOID_SECONDS = 3.0f;         // a camera switched away from is avoided this long
constexpr float SCENE_AMBIENT = 0.25f;        // the renderer's ambient in the static scene
// The flags are bits: 31 is 1 + 2 + 4 + 8 + 16, FRAME_PASSES is 4 + 8, and PASS_SPOT_MARK is
// PASS_SPOT with 0x20 added. An actor's renderFlags collect them, and buildDispList picks actors
// by them.
constexpr int32_t ALL_PASSES = 31;            // render flags after a camera switch
constexpr int32_t PASS_DYNAMIC = 1;           // drew in the dynamic-light pass
constexpr int32_t PASS_SPOT = 2;              // drew in the spot-light pass (with 0x20)
constexpr int32_t PASS_SPOT_MARK = 0x22;
constexpr int32_t PASS_NORMAL = 4;
constexpr int32_t PASS_LATE = 8;
constexpr int32_t PASS_BACKGROUND = 16;       // the camera switch's display list
constexpr int32_t FRAME_PASSES = 12;          // the normal and late passes
constexpr int32_t FULL_SHADE = 0xFFFF;

// Takes the actor's snapshot of its position and orientation.
void takeSnapshot(CMorvexActor* actor) {
    // The changed mark is not cleared here; initLightState does that itself.
    SActorRenderRecord& record = actor->renderRecord;
    record.position = actor->position();
    record.angles[0] = actor->orient.x;
    record.angles[1] = actor->orient.y;
    record.angles[2] = actor->orient.z;
}

// Whether the actor moved or turned since its snapshot, or was marked changed.
bool actorMoved(const CMorvexActor* actor) {
    const SActorRenderRecord& record = actor->renderRecord;
    // The floats are compared exactly, so the smallest movement counts. buildDispList uses the
    // answer to bring an actor back into passes it had dropped out of.
    return record.changed || record.position.x != actor->location.x ||
           record.position.y != actor->location.y || record.position.z != actor->location.z ||
           record.angles[0] != actor->orient.x || record.angles[1] != actor->orient.y ||
           record.angles[2] != actor->orient.z;
}

// Draws once more in every mirror: each call of draw runs between that mirror's begin and end.
template <class F>
void inEveryMirror(CMorvexSet& set, F&& draw) {
    // With no mirrors in the list draw does not run at all, so callers draw the direct view
    // themselves first.
    for (int32_t m = 0; m < set.mirrorCount; ++m) {
        set.beginMirror(m);
        draw();
        set.endMirror();
    }
}

// An actor of the display list with its sort key.
struct SDispEntry {
    CMorvexActor* actor;
    float distance;
};
// Scratch space for buildDispList, filled and sorted anew on each call; its contents mean nothing
// afterwards.
SDispEntry sSorted[MAX_SET_ACTORS];
// One effect (glow or lens flare) of every enabled dynamic light, in the light's object fog, then
// once in every mirror.
void drawDynamicLightEffect(CMorvexSet& set, void (CMorvexLight::*draw)()) {
    for (int32_t i = 0; i < dynamicCount; ++i) {
        CMorvexLight& light = *dynamicList[i];
        // Only enabled counts here, not castsShadows, so a light that casts no shadows still shows
        // its glow and flare.
        if (!light.enabled) continue;
        gSetCamera.setObjectFog(&light.position, nullptr);
        (light.*draw)();
        inEveryMirror(set, [&] { (light.*draw)(); });
    }
}

} // namespace

// Setting all the pass bits makes the actor a candidate for every pass, as if it had just moved.
// The drawing passes then clear the bits of those in which it draws nothing.
void CMorvexSet::initLightState(CMorvexActor* actor) {
    actor->renderRecord.renderFlags = ALL_PASSES;
    takeSnapshot(actor);
    actor->renderRecord.changed = 0;
}

int32_t CMorvexSet::isCameraPanning() {
    if (currentCamera < 0 || currentCamera >= cameraCount)
        GTFO("CMorvexSet::isCameraPanning - no camera selected");
    return cameras[currentCamera].panning;
}

void CMorvexSet::requestCameraRefresh() { cameraRefreshRequest = 1; }

void CMorvexSet::refreshCamera() {
    // setCameraView makes the current camera the avoided one, which on a refresh would be the very
    // camera in use. The earlier avoided camera is therefore put back, and the avoid timer is
    // ended.
    const int32_t avoid = avoidCamera;
    setCameraView(currentCamera);
    avoidCamera = avoid;
    avoidTimer = 0.0f;
}

void CMorvexSet::resetCamera(int32_t, int32_t, int32_t height) {
    // The camera switch has to follow init, because it is what draws the background and the
    // lights' images again.
    gSetCamera.init(height);
    setCameraView(currentCamera);
}

void CMorvexSet::setCameraView(int32_t index) {
    if (index < 0 || index >= cameraCount)
        GTFO("CMorvexSet::setCameraView - invalid index: %d", int(index));

    // The previous view's lights give back what they borrowed.
    for (int32_t i = 0; i < dynamicCount; ++i)
        if (dynamicList[i]->masterDepth) dynamicList[i]->blitZBuffer();
    for (int32_t i = 0; i < visibleSpotCount; ++i) {
        // A spot light's master depth is allocated further down, once for each camera switch, and
        // released here at the next one. Dynamic lights only copy theirs back.
        CMorvexLight* light = visibleSpotList[i];
        if (light->masterDepth) {
            light->blitZBuffer();
            light->releaseZBuffer();
        }
    }
    CMorvexLight::resetRestoreMemory();

    avoidTimer = AVOID_SECONDS;
    lightingOverride = 1;
    normaliseBackgroundLight = 1;
    avoidCamera = currentCamera;
    currentCamera = index;
    // The light lists belong to one camera and are refilled below. dynamicCount is left alone,
    // since render() or its caller manages that list.
    visibleSpotCount = omniCount = pointLightCount = deferredCount = 0;
    // With all pass bits set, the display list built below takes in the actors that stand still
    // too, not just those that moved.
    for (int32_t i = 0; i < actors.count; ++i) initLightState(actors.actors[i]);

    // The background: static world, its depth and fog image, the backdrop, the background actors.
    C3DSCamera& camera = cameras[index];
    // The camera must be in place before buildDispList, which sorts by the distance to
    // gSetCamera.position, and currentCamera must be set already, as the panning test reads it.
    camera.apply(gSetCamera, ambient);
    currentFog = camera.useSetDefaults ? fog : camera.fog;
    setFog(currentFog);
    gRaytrace.drawMode = 0;
    gSetCamera.beginScene(0);
    gSetCamera.beginBackgroundScene();
    // renderBackgroundActors walks this list, so it has to exist before the first background pass.
    // The later background passes of the switch use the same list.
    buildDispList(PASS_BACKGROUND);
    renderScene(STATIC_FAR_DISTANCE, 1);
    gSetCamera.copyZFromMaster();
    lightlessBackground = 1;
    renderBackgroundActors(1);
    lightlessBackground = 0;
    gSetCamera.buildPixelGeometry();
    gSetCamera.copyZToMaster();
    // The 8 extra bytes leave room for the extension after the longest name: a camera called
    // "hall" loads "hall.raw".
    char backdrop[SET_NAME_SIZE + 8];
    std::snprintf(backdrop, sizeof backdrop, "%s.raw", camera.name);
    gSetCamera.loadImage(backdrop);
    renderBackgroundActors(1);
    gSetCamera.endBackgroundScene();
    // With the hardware renderer active the world, opaque water and background actors are drawn
    // once more, outside the background scene.
    if (gRendererActive) {
        renderScene(STATIC_FAR_DISTANCE, 0);
        if (!gWater.transparent) gWater.render(1);
        renderBackgroundActors(1);
    }
    gSetCamera.endScene();

    // The lights this camera sees.
    if (!lightsDisabled) {
        // Counts every spot light in file order, seen or not, since masterSpotList is indexed that
        // way. For spot, omni, spot the third light takes masterSpotList[1]. Counting only the
        // seen ones would pair lights with the wrong renderer light.
        int32_t spot = 0;
        for (int32_t i = 0; i < lightCount; ++i) {
            C3DSLight& light = lights[i];
            const bool seen = light.visible[index] != 0;
            if (light.type != eSpotLight) {
                if (!seen) continue;
                if (omniCount >= MAX_OMNI_LIGHTS)
                    GTFO("CMorvexSet::setCameraView - Too many omni lights");
                omniList[omniCount++] = &light;
                continue;
            }
            CMorvexLight* renderLight = spot < MAX_SPOT_LIGHTS ? masterSpotList[spot] : nullptr;
            ++spot;
            if (!seen || renderLight == nullptr) continue;
            // The box shares its index with the renderer light, and the shadow loop below relies
            // on the two lists staying parallel.
            visibleSpotBox[visibleSpotCount] = light.box[index];
            visibleSpotList[visibleSpotCount++] = renderLight;
        }
        process();
        for (int32_t i = 0; i < visibleSpotCount; ++i) {
            CMorvexLight& light = *visibleSpotList[i];
            // Each spot light draws the background actors once into its master depth; the frames
            // then draw only the moving actors over that. The buffer is held until the next camera
            // switch releases it.
            light.allocMasterZBuffer();
            light.beginScene(1);
            light.beginBackgroundScene();
            renderBackgroundActors(1);
            light.endBackgroundScene();
            light.endScene();
            light.blitZBuffer();
            // A panning camera gets neither precomputed light nor the second background pass
            // below, since both are made for one fixed view.
            if (!camera.panning) {
                const SLightBox& box = visibleSpotBox[i];
                const SDirtyRect footprint = {box.x0, box.x1, box.y0, box.y1};
                gSetCamera.precomputeLight(light, &footprint);
            }
        }
    }

    // The second background pass: sky, background actors, decals, opaque water.
    lightingOverride = 0;
    if (!camera.panning) {
        gSetCamera.beginScene(1);
        gSetCamera.beginBackgroundScene();
        if (hasSky) setupSkyDome(skyName, skyParam);
        renderBackgroundActors(1);
        gGore->renderDecals(1, 1);
        gFire.renderBulletHoles(1, 1);
        if (!gWater.transparent) gWater.render(0);
        gSetCamera.endBackgroundScene();
        gSetCamera.endScene();
    }

    // Back to 0 before the shadow passes, so the normalising covers just the two background passes
    // and the spot shadow images.
    normaliseBackgroundLight = 0;
    renderStaticLights();
    gSound.setReverbPreset(camera.useSetDefaults ? defaultReverb : camera.reverbPreset);
    CVector angles;
    gSetCamera.orientation.getAngles(angles);
    gWeather.setCamera(gSetCamera.position, angles);
    // The passes above changed the flags, so they are set once more and the first frame from this
    // camera considers every actor. The dirty mark likewise forces a new light buffer, even when
    // shadowFlag is 0.
    for (int32_t i = 0; i < actors.count; ++i) initLightState(actors.actors[i]);
    lightBufferDirty = 1;
}

void CMorvexSet::renderScene(float farDistance, int32_t pvsMode) {
    // Both are set on every call, so the shadow scenes and the view start from the same light
    // direction and ambient.
    gRenderer->setLightVectorFixed(FIXED_LIGHT_DIRECTION);
    gRenderer->setAmbient(SCENE_AMBIENT);

    // The camera's visible-cube list: used in mode 1, computed and stored in mode 2.
    C3DSCamera* camera =
        currentCamera >= 0 && currentCamera < cameraCount ? &cameras[currentCamera] : nullptr;
    // A request for the stored list falls back to mode 2 when the camera has none yet. The first
    // draw from a camera then works without the list and saves what it found, and later draws in
    // mode 1 use it.
    if (pvsMode != 0 && camera != nullptr) {
        if (camera->pvsCount >= 1 && camera->pvsList != nullptr)
            gRaytrace.setPVS(camera->pvsCount, camera->pvsList);
        else
            pvsMode = 2;
    }
    gRaytrace.draw(farDistance, pvsMode == 1 && camera != nullptr ? 1 : 0);
    // The list is kept only if the draw left a valid, non-empty one; otherwise the camera stays as
    // it was and the next call with a non-zero mode tries again.
    if (pvsMode == 2 && camera != nullptr && gDrawnCubes.pvsValid && gDrawnCubes.count > 0) {
        int32_t count = 0;
        int32_t* list = camera->pvsList;
        gRaytrace.getPVS(count, list);
        camera->pvsList = list;
        camera->pvsCount = count;
    }

    // Each mirror: clip to its glass, draw its pane, then the world seen through it.
    const auto drawMirrorViews = [&] {
        // The clip and the pane come before beginMirror because they belong to the unreflected
        // view. The world behind the glass is drawn with mode 0, since the camera's list was
        // gathered from the real eye and not from the reflected one.
        for (int32_t m = 0; m < mirrorCount; ++m) {
            CGlass* glass = static_cast<CGlass*>(mirrors[m]);
            mirrorSetClip(glass);
            if (glass->hasPane) glass->drawPane();
            beginMirror(m);
            gRaytrace.draw(farDistance, 0);
            endMirror();
        }
    };

    // A shadow image needs just the world, and its reflections if mirrorShadowing is set. Sky,
    // water, ground and the rebuilding of the mirror list are left out, so shadow passes use the
    // list built before.
    if (gRenderer->getShadowMode()) {
        if (!mirrorShadowing) return;
        drawMirrorViews();
        return;
    }

    if (!gRendererActive) {
        // Built before the mirror views at the end of this method. The shadow passes and
        // inEveryMirror go on using this list until the next build.
        buildMirrorList();
        if (useEnviroModel) {
            gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
            gEnviroModel.draw(0, nullptr, -1);
        }
        if (!noSky && hasSky) setupSkyDome(skyName, skyParam);
        if (!noWater) {
            gWater.update();
            if (!gWater.transparent) gWater.render(1);
        }
        if (groundPlane) renderGroundPlane(gGroundPhase, 0);
    }
    drawMirrorViews();
}

void CMorvexSet::render(int32_t lightsPrepared) {
    const uint32_t start = readClock();
    gGame->passLightSwitches();
    // A caller that passes non-zero has filled the dynamic lists and drawn the shadow images
    // itself. Otherwise the hero's light is the one added here, and it must be in the list before
    // renderStaticLights draws the shadows.
    if (!lightsPrepared) {
        dynamicCount = 0;
        pointLightCount = 0;
        addDynamicLight(&gHeroLight);
        renderStaticLights();
    }
    gSetCamera.restoreMasterZ();
    // A requested refresh waits until here, so the camera is never switched in the middle of a
    // frame.
    if (cameraRefreshRequest) {
        refreshCamera();
        cameraRefreshRequest = 0;
    }

    // The light buffer.
    gSetCamera.beginScene(1);
    // The light buffer is kept from the last frame unless it was marked dirty or shadowFlag is
    // set; then it is cleared and every light is added again.
    if (lightBufferDirty || gGame->shadowFlag) {
        gSetCamera.clearLightBuffer();
        lightBufferDirty = 0;
        for (int32_t i = 0; i < visibleSpotCount; ++i)
            if (visibleSpotList[i]->enabled) gSetCamera.addLightToBuffer(*visibleSpotList[i]);
        for (int32_t i = 0; i < dynamicCount; ++i) {
            CMorvexLight& light = *dynamicList[i];
            // Lights without shadows are left out of the buffer, although their glow and flare are
            // still drawn later.
            if (!light.enabled || !light.castsShadows) continue;
            gSetCamera.renderLightVolume(light);
            inEveryMirror(*this, [&] { gSetCamera.renderLightVolume(light); });
        }
        for (int32_t i = 0; i < pointLightCount; ++i) {
            gSetCamera.renderPointLight(pointLightList[i], 0);
            inEveryMirror(*this, [&] { gSetCamera.renderPointLight(pointLightList[i], 1); });
        }
        extraPointCount = 0;
        for (int32_t i = 0; i < deferredCount; ++i) {
            const SDeferredPointLight& queued = deferredList[i];
            // Mirror numbers are one above the list index, and 0 is the direct view. With 3
            // mirrors, a light queued for mirror 2 is drawn in beginMirror(1), and one queued for
            // mirror 4 is dropped, as that mirror is no longer listed.
            if (queued.mirror > 0 && queued.mirror <= mirrorCount) {
                beginMirror(queued.mirror - 1);
                gSetCamera.renderPointLight(queued.light, 1);
                endMirror();
            } else if (queued.mirror == 0) {
                gSetCamera.renderPointLight(queued.light, 0);
                extraPointList[extraPointCount++] = queued.light;
            }
        }
        deferredCount = 0;
    }
    const uint32_t composeStart = readClock();
    gSetCamera.compositeLighting();
    const uint32_t composeEnd = readClock();

    // What moves.
    buildDispList(FRAME_PASSES);
    // Drawn over the lit background, so it has to follow compositeLighting.
    renderCustomActors();
    gSetCamera.setObjectFog(nullptr, nullptr);
    gGore->renderParticles();
    gFire.renderParticles();
    inEveryMirror(*this, [] {
        gGore->renderParticles();
        gFire.renderParticles();
    });
    // Transparent water comes after the solid actors, which then show through it, and before the
    // late pass with the transparent actors. Opaque water is drawn in the background scene further
    // down instead.
    if (gWater.transparent) gWater.render(0);
    renderCustomActorsLate();
    if (groundPlane) renderGroundPlane(gGroundPhase, 1);
    // The effect pools advance in the game's simulation step, once a step; advancing them here
    // as well would run every effect at twice its speed.
    gWeather.render();

    drawDynamicLightEffect(*this, &CMorvexLight::drawGlow);

    gSetCamera.beginBackgroundScene();
    gGore->renderDecals(0, 1);
    gFire.renderBulletHoles(0, 1);
    if (!gWater.transparent) gWater.render(0);
    for (int32_t i = 0; i < actors.count; ++i)
        if (isActorKindOf(actors.actors[i], gTypeCGlass.hash)) actors.actors[i]->renderBackground(0);
    gSetCamera.endBackgroundScene();

    // The flares come last among the scene's effects, so decals, water and glass do not cover
    // them; the HUD alone goes on top.
    drawDynamicLightEffect(*this, &CMorvexLight::drawLensFlare);

    if (gLocalHero != nullptr && !gSit->editing && isActorKindOf(gLocalHero, gTypeCHero.hash))
        static_cast<CHero*>(gLocalHero)->inventory.drawHud();
    gSetCamera.endScene();
    // Copies the master depth back over each spot light's image, so the actors drawn there this
    // frame leave no trace in the next one.
    for (int32_t i = 0; i < visibleSpotCount; ++i) visibleSpotList[i]->blitZBuffer();

    if (gGame->profileLevel > 0) {
        const float frame = gGame->getFrameTime();
        // The first two figures both count from the start of the frame, so the second includes the
        // first and their difference is the cost of compositing. The third runs from the end of
        // compositing.
        consolePrintf(gConsole, "comp: %3.2f/%3.2f actren : %3.2f\n",
                      double(profileMilliseconds(composeStart - start, frame)),
                      double(profileMilliseconds(composeEnd - start, frame)),
                      double(profileMilliseconds(readClock() - composeEnd, frame)));
    }
    if (gDirectorDebug) drawDirectorDebug();
    // Taken after all drawing, so the next frame's movement test compares with where the actors
    // were when this frame was drawn.
    for (int32_t i = 0; i < actors.count; ++i) takeSnapshot(actors.actors[i]);
}

void CMorvexSet::renderStaticLights() {
    // Without shadowFlag the images stay as they were; setCameraView calls this too and gets the
    // same early return.
    if (!gGame->shadowFlag) return;
    const uint32_t start = readClock();
    gRaytrace.drawMode = 0;

    for (int32_t i = 0; i < dynamicCount; ++i) {
        CMorvexLight& light = *dynamicList[i];
        if (!light.enabled) continue;
        // farDistance is saved before the light's scene and put back after it, so nothing the
        // scene does to it carries over to the next frame.
        const float far = light.farDistance;
        light.beginScene(0);
        light.reduceMask();
        if (light.castsShadows) {
            renderScene(light.farDistance, 0);
            buildDispList(PASS_DYNAMIC);
            renderBackgroundActors(0);
            for (int32_t d = 0; d < dispList.count; ++d) {
                // Each actor is drawn directly and then in every mirror, so that light reflected
                // by a mirror is blocked by it as well.
                dispList.actors[d]->render();
                inEveryMirror(*this, [&] { dispList.actors[d]->render(); });
            }
        }
        gGore->renderParticles();
        gFire.renderParticles();
        light.endScene(&light);
        light.farDistance = far;
    }

    for (int32_t i = 0; i < visibleSpotCount; ++i) {
        CMorvexLight& light = *visibleSpotList[i];
        if (!light.enabled) continue;
        light.beginScene(1);
        // The list is made anew for each light because the loop below changes the flags it is
        // chosen by.
        buildDispList(PASS_SPOT_MARK);
        gShadowLight = &light;
        for (int32_t d = 0; d < dispList.count; ++d) {
            CMorvexActor* actor = dispList.actors[d];
            // An actor that draws nothing loses bit 2 but keeps 0x20 if it has it. Flags of 0x22
            // become 0x20, which still meets the pass mask while spot lights are visible, so it is
            // tried again.
            if (actor->render())
                actor->renderRecord.renderFlags |= PASS_SPOT_MARK;
            else
                actor->renderRecord.renderFlags &= ~PASS_SPOT;
        }
        gGore->renderParticles();
        gFire.renderParticles();
        // gShadowLight is set just while the actors and particles draw into this light, so it must
        // be null again before anything else is drawn.
        gShadowLight = nullptr;
        light.endScene();
    }

    if (gGame->profileLevel > 0)
        consolePrintf(gConsole, "renderStaticLights : %3.2f ms\n",
                      double(profileMilliseconds(readClock() - start, gGame->getFrameTime())));
}

void CMorvexSet::buildDispList(int32_t mask) {
    const uint32_t start = readClock();
    // The mask argument says which bits a moved actor gains, while passMask says which bits keep
    // an actor in the list. They differ, so one that stands still stays listed as long as any pass
    // in use drew it last time.
    int32_t passMask = FRAME_PASSES;
    if (dynamicCount > 0 || gGame->heroView) passMask |= PASS_DYNAMIC;
    if (visibleSpotCount > 0) passMask |= PASS_SPOT_MARK;
    const bool panning = currentCamera >= 0 && isCameraPanning() != 0;

    const CVector eye = gSetCamera.position;
    int32_t count = 0;
    for (int32_t i = 0; i < selfDrawn.count; ++i) {
        CMorvexActor* actor = selfDrawn.actors[i];
        // The local hero is added by hand at the head of the list below; taking him here as well
        // would draw him twice.
        if (actor == gLocalHero) continue;
        if (gSit->editing && actor->editorHidden) continue;
        int32_t& flags = actor->renderRecord.renderFlags;
        if (mask == -1) flags = -1;
        // Under a panning camera every actor counts as moved. An actor with flags 0 that moves
        // under mask 12 gets 12, passes the test below and is listed; standing still it would be
        // skipped.
        if (panning || actorMoved(actor)) flags |= mask;
        if ((flags & passMask) == 0) continue;
        CBoundingBox3D box;
        actor->getBoundingBox(box);
        const CVector centre = box.centre();
        CVector world;
        actor->localToWorld(world, centre);
        const float dx = world.x - eye.x, dy = world.y - eye.y, dz = world.z - eye.z;
        // The squared distance to the centre of the actor's box is enough for sorting and saves a
        // square root.
        sSorted[count++] = SDispEntry{actor, dx * dx + dy * dy + dz * dz};
    }
    std::sort(sSorted, sSorted + count,
              [](const SDispEntry& a, const SDispEntry& b) { return a.distance < b.distance; });

    dispList.clear();
    // First in the list whatever his distance, so the passes that run from the end draw the local
    // hero last, over everything else.
    if (gLocalHero != nullptr) dispList.add(gLocalHero);
    for (int32_t i = 0; i < count; ++i) dispList.add(sSorted[i].actor);

    if (gGame->profileLevel > 0)
        consolePrintf(gConsole, "buildDispList %d items : %3.2f ms\n", int(dispList.count),
                      double(profileMilliseconds(readClock() - start, gGame->getFrameTime())));
}

namespace {
// The light sources, light scale and shade of one actor's drawing.
void prepareActorLight(CMorvexSet& set, CMorvexActor* actor, bool fullShade) {
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    const CVector at = actor->position();
    set.setLightSources(&at, &actor->orient, &box.minimum, &box.maximum, &actor->matrix);
    set.setActorLightScale(actor->scale[0], actor->scale[1], actor->scale[2]);
    // The late pass leaves the shade as it is, so it does not force the full value on transparent
    // drawing.
    if (fullShade) gRenderer->setShade(FULL_SHADE);
}
} // namespace

namespace {
// One drawing pass over the display list, far to near: each actor whose pass switch is set draws
// in its own light, then once in every mirror; the pass bit of its render flags says whether it
// drew anything.
void drawDisplayListPass(CMorvexSet& set, int32_t CMorvexActor::*enabled, int32_t passBit,
                         bool fullShade, int (CMorvexActor::*draw)()) {
    // The list is sorted near to far, so running it backwards lets nearer actors cover or blend
    // over farther ones.
    for (int32_t d = set.dispList.count - 1; d >= 0; --d) {
        CMorvexActor* actor = set.dispList.actors[d];
        int32_t& flags = actor->renderRecord.renderFlags;
        if (!(actor->*enabled)) {
            // Dropping the bit keeps a switched-off pass from holding the actor in the display
            // list.
            flags &= ~passBit;
            continue;
        }
        prepareActorLight(set, actor, fullShade);
        if ((actor->*draw)())
            flags |= passBit;
        else
            flags &= ~passBit;
        inEveryMirror(set, [&] {
            // Mirrors only ever set the bit. An actor hidden from the direct view but seen in a
            // mirror therefore stays in the list, and one missed by a mirror does not lose what
            // the direct view found.
            if ((actor->*draw)()) flags |= passBit;
        });
        // The scale is renderer-wide state, so it goes back to full before the next actor or
        // effect is drawn.
        set.setActorLightScale(FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE);
    }
}
} // namespace

void CMorvexSet::renderCustomActors() {
    drawDisplayListPass(*this, &CMorvexActor::drawNormal, PASS_NORMAL, true, &CMorvexActor::render);
}

void CMorvexSet::renderCustomActorsLate() {
    drawDisplayListPass(*this, &CMorvexActor::drawLate, PASS_LATE, false,
                        &CMorvexActor::renderTransparent);
}

void CMorvexSet::renderBackgroundActors(int32_t backgroundFlag) {
    // While editing, actors always get flag 0, even in the passes of a camera switch that ask for
    // 1.
    if (gSit->editing) backgroundFlag = 0;
    for (int32_t d = 0; d < dispList.count; ++d) {
        CMorvexActor* actor = dispList.actors[d];
        prepareActorLight(*this, actor, true);
        actor->renderBackground(backgroundFlag);
        setActorLightScale(FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE);
    }
}

void CMorvexSet::drawLightStats() {
    static const int POSITIONS[][2] = {{384, 0}, {512, 0}, {384, 128}, {512, 128}, {0, 352},
                                       {128, 352}};
    constexpr int POSITION_COUNT = int(sizeof POSITIONS / sizeof POSITIONS[0]);
    constexpr int IMAGE_SIZE = 128;
    int slot = 0;
    // Six places are laid out; a slot beyond them falls back to the top left corner instead of
    // reading past the table.
    auto at = [&](int n, int axis) { return n < POSITION_COUNT ? POSITIONS[n][axis] : 0; };
    gGame->passLightSwitches();
    for (int32_t i = 0; i < visibleSpotCount; ++i, ++slot)
        visibleSpotList[i]->drawShadowMap(at(slot, 0), at(slot, 1), IMAGE_SIZE);
    for (int32_t i = 0; i < dynamicCount; ++i, ++slot)
        dynamicList[i]->drawShadowMap(at(slot, 0), at(slot, 1), IMAGE_SIZE);
    // slot has moved past the last image, so the text takes the next free place: two spot lights
    // and one dynamic light give slot 3, at 512,128, with the second line at 139.
    printAt(at(slot, 0), at(slot, 1), "%d omni lights", int(omniCount));
    printAt(at(slot, 0), at(slot, 1) + 11, "%d spot lights", int(visibleSpotCount));
}
