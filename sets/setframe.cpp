// setframe.cpp - the set's frame: its renderer lights (made from the spot lights, their static
// shadows), which lights each camera sees, the lights' step, the actors' step in priority order
// with the blast pass, and the lights actors register each frame.
#include <cstdio>
#include <cstring>
#include <utility>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/trigger.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/loadscreen.h"
#include "props/glass.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/filter.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "scene/world/raytrace.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "weapons/firesystem.h"
#include "weapons/flamecan.h"

// Makes renderer lights from the set's spot lights, records which lights each camera sees, and
// steps the lights and actors of a frame. initScene fills masterSpotList and resetLights empties
// it; the two must alternate, because initScene stops on any entry left over. The lists here are
// shared state whose counts say how much is valid, so emptying one means setting its count to 0.
// processActors empties the dynamic and point lists, and addDynamicLight and addPointLight then
// refill them.
CMorvexLight* visibleSpotList[MAX_SPOT_LIGHTS] = {};
SLightBox visibleSpotBox[MAX_SPOT_LIGHTS] = {};
int32_t visibleSpotCount = 0;
C3DSLight* omniList[MAX_OMNI_LIGHTS] = {};
int32_t omniCount = 0;
CMorvexLight* dynamicList[MAX_DYNAMIC_LIGHTS] = {};
int32_t dynamicCount = 0;
SPointLight pointLightList[MAX_POINT_LIGHTS];
int32_t pointLightCount = 0;
SDeferredPointLight deferredList[MAX_POINT_LIGHTS];
int32_t deferredCount = 0;
SPointLight extraPointList[MAX_POINT_LIGHTS];
int32_t extraPointCount = 0;
int32_t lightBufferDirty = 0;
// processActors sets this around an actor's process() and clears it afterwards.
CMorvexActor* gCurrentActor = nullptr;

namespace {
// An actor with a priority below this is not reached, as each pass only looks upward for the next
// level.
constexpr int32_t PRIORITY_FIRST = -999999; // the first pass's level
constexpr int32_t PRIORITY_LIMIT = 999999;  // levels at or above it never run
constexpr int32_t MIN_POINT_STRENGTH = 256;
constexpr int PROFILE_RANKS = 20;
constexpr int TEXT_ROW = 11;              // pixels between text rows
constexpr int CAMERA_BOX_ROW = 22;        // the camera's box line
constexpr int FIRST_LIGHT_ROW = 33;       // the first visible light's line
constexpr float STATIC_FAR = STATIC_FAR_DISTANCE;

// The spot light's renderer light at entry k of masterSpotList, or null past the list.
CMorvexLight* spotEntry(int32_t k) { return k < MAX_SPOT_LIGHTS ? masterSpotList[k] : nullptr; }

// Whether the renderer light is in the visible spot list.
bool isVisibleSpot(const CMorvexLight* light) {
    for (int32_t i = 0; i < visibleSpotCount; ++i)
        if (visibleSpotList[i] == light) return true;
    return false;
}

// One actor's recorded process time (clock ticks).
struct SProfileEntry {
    CMorvexActor* actor;
    uint32_t ticks;
};
// Filled only at profile level 2; processActors sorts it in place and prints the first
// PROFILE_RANKS entries.
SProfileEntry sProfile[MAX_SET_ACTORS];
int32_t sProfileCount = 0;
} // namespace

void CMorvexSet::initScene() {
    drawLoadScreen(gLevelIndicator, "Initializing scene", 0);
    CMorvexLight::resetRestoreMemory();
    gFilterCache.freeAll();
    dynamicCount = 0;
    mirrorCount = 0;

    gSetCamera.prepare();
    setFog(fog);
    currentFog = fog;
    gSetCamera.setAmbient(ambient);

    // create() results are stored over these entries below, so a light still here would be lost
    // without being deleted. resetLights clears them.
    for (CMorvexLight* entry : masterSpotList)
        if (entry != nullptr) GTFO("CMorvexSet::initScene - Memory leakage detected in masterSpotList");

    masterSpotCount = 0;
    for (int32_t i = 0; i < lightCount; ++i) {
        // Only spot lights get a renderer light, so entry k belongs to the k-th spot light and not
        // to lights[k]. With the types omni, spot, omni, spot, entries 0 and 1 belong to lights[1]
        // and lights[3]. Other methods rely on this order.
        if (lights[i].type != eSpotLight) continue;
        if (masterSpotCount >= MAX_SPOT_LIGHTS) GTFO("CMorvexSet::initScene - Too many spotlights!");
        CMorvexLight* renderLight = lights[i].create();
        masterSpotList[masterSpotCount++] = renderLight;
        lights[i].setup(*renderLight);
    }

    // A second loop, so every spot light exists and is set up before the scene is drawn from any
    // of them for its static shadows.
    for (int32_t i = 0; i < masterSpotCount; ++i) {
        CMorvexLight& light = *masterSpotList[i];
        light.beginScene(0);
        light.reduceMask();
        renderScene(STATIC_FAR, 0);
        light.endScene();
    }

    currentCamera = avoidCamera = -1;
    avoidTimer = 0.0f;
    visibleSpotCount = omniCount = pointLightCount = deferredCount = 0;
    // The grouping must be done before findDirectorGroup is asked for the cameras' groups.
    groupDirectorBoxes();
    for (int32_t i = 0; i < cameraCount; ++i)
        cameras[i].directorGroup = findDirectorGroup(cameras[i].pos);
    gWeather.setType(weatherType);
}

void CMorvexSet::resetLights() {
    // Walks the whole array, not just masterSpotCount entries; deleting a null entry does nothing.
    for (CMorvexLight*& entry : masterSpotList) {
        delete entry;
        entry = nullptr;
    }
    masterSpotCount = 0;
    // The visible list points at the lights just deleted, so it has to be emptied with them.
    visibleSpotCount = 0;
    CMorvexLight::resetRestoreMemory();
    gSetCamera.freeBuffers();
}

// Fills in, for each camera, the visible flag and screen box of one light, or of all of them when
// lightIndex is -1. It draws every camera's view on the way and shows its progress on the screen.
void CMorvexSet::precomuputeLightVisibility(int32_t lightIndex) {
    // With no renderer lights present they are made here and released again at the end; lights
    // that already existed are left in place.
    const bool madeLights = masterSpotCount == 0;
    if (madeLights) initScene();
    dynamicCount = omniCount = visibleSpotCount = 0;

    for (int32_t c = 0; c < cameraCount; ++c) {
        C3DSCamera& camera = cameras[c];
        camera.apply(gSetCamera, ambient);
        gRaytrace.drawMode = 1;
        // The background is drawn first, because the bounds and the light tests below are asked of
        // this same camera.
        gSetCamera.beginScene(0);
        gSetCamera.beginBackgroundScene();
        renderScene(STATIC_FAR, 0);
        gSetCamera.buildPixelGeometry();
        gSetCamera.endBackgroundScene();
        gSetCamera.endScene();
        gSetCamera.getViewBounds(camera.boxMin, camera.boxMax);
        printAt(0, CAMERA_BOX_ROW, "Camera box (%7.2f, %7.2f, %7.2f) - (%7.2f, %7.2f, %7.2f)",
                double(camera.boxMin.x), double(camera.boxMin.y), double(camera.boxMin.z),
                double(camera.boxMax.x), double(camera.boxMax.y), double(camera.boxMax.z));

        int row = FIRST_LIGHT_ROW;
        int32_t spot = 0; // the spot lights' count so far, as findLight counts them
        for (int32_t i = 0; i < lightCount; ++i) {
            C3DSLight& light = lights[i];
            const bool chosen = lightIndex == -1 || lightIndex == i;
            if (light.type != eSpotLight) {
                if (!chosen) continue;
                int visible = 1;
                // An end distance of 0 counts as visible to every camera. Otherwise the cube
                // around the light's reach is tested: a light at (10, 0, 5) with end 4 gives (6,
                // -4, 1) to (14, 4, 9).
                if (light.attenEnd != 0.0f) {
                    const CVector half(light.attenEnd, light.attenEnd, light.attenEnd);
                    CBoundingBox3D box;
                    box.minimum = CVector(light.pos.x - half.x, light.pos.y - half.y,
                                          light.pos.z - half.z);
                    box.maximum = CVector(light.pos.x + half.x, light.pos.y + half.y,
                                          light.pos.z + half.z);
                    gSetCamera.beginScene(1);
                    visible = box.isVisible() ? 1 : 0;
                    gSetCamera.endScene();
                }
                light.visible[c] = uint8_t(visible);
                // Lights that are not spots get an empty box, so only their visible flag means
                // something.
                light.box[c] = SLightBox{0, 0, 0, 0};
                continue;
            }
            // The k-th spot light's renderer light is entry k (names need not be unique).
            CMorvexLight* renderLight = spotEntry(spot++);
            // Tested after spot has moved on, so a skipped spot light still takes up its place in
            // the count.
            if (!chosen) continue;
            if (renderLight == nullptr)
                GTFO("CMorvexSet::precomuputeLightVisibility - Unable to find light in master "
                     "list");
            gSetCamera.precomputeLight(*renderLight, nullptr);
            const int visible = gSetCamera.isLightVisible(*renderLight);
            const SDirtyRect bounds = gSetCamera.getLightBounds(*renderLight);
            light.visible[c] = uint8_t(visible);
            light.box[c] = SLightBox{bounds.x0, bounds.x1, bounds.y0, bounds.y1};
            if (visible) {
                printAt(0, row, "Light %d, Box : %d,%d,%d,%d", int(i), int(bounds.x0),
                        int(bounds.x1), int(bounds.y0), int(bounds.y1));
                row += TEXT_ROW;
            }
        }
        printAt(0, 0, "Precomputing lights from camera : %d", int(c));
        pagePresent();
    }

    if (madeLights) resetLights();
    gRaytrace.drawMode = 0;
}

void CMorvexSet::process() {
    int32_t spot = 0;
    char event[SET_NAME_SIZE + 8];
    for (int32_t i = 0; i < lightCount; ++i) {
        C3DSLight& light = lights[i];
        if (light.type != eSpotLight) continue;
        CMorvexLight* renderLight = spotEntry(spot++);
        // Entries are filled from the front without gaps, so the first null means no later spot
        // light has one either.
        if (renderLight == nullptr) break;
        if (!lightFreeze) light.process(renderLight, isVisibleSpot(renderLight) ? 1 : 0);
        // A light named "lamp" answers to the events "lampon" and "lampoff". Off is tested second,
        // so it wins when both hold. The events work even while lightFreeze holds back the light's
        // own step.
        std::snprintf(event, sizeof event, "%son", light.name);
        if (gEventList.testCondition(event)) renderLight->enabled = 1;
        std::snprintf(event, sizeof event, "%soff", light.name);
        if (gEventList.testCondition(event)) renderLight->enabled = 0;
        // Comes last, so for these lights the hero's place overrides the events above.
        if (hasPrefixFolded(light.name, "moon"))
            renderLight->enabled = heroOutsideDirectorBoxes ? 1 : 0;
    }
}

void CMorvexSet::processActors() {
    forgetRayShapes(); // a paused frame too: what changed since the last query is seen
    for (int32_t i = 0; i < actors.count; ++i) CHECK_ACTOR(actors.actors[i]);
    const int32_t profiling = gGame->profileLevel;
    const uint32_t start = profiling > 0 ? readClock() : 0;
    sProfileCount = 0;
    int32_t processed = 0;

    dynamicCount = 0;
    pointLightCount = 0;
    const float frameTime = gGame->getFrameTime();
    // Written so that NaN leaves here as well as zero and negative times. The light lists are
    // already empty by now, so a paused frame carries over no lights from the one before.
    if (!(frameTime > 0.0f)) return;

    buildCollisionList();
    for (int32_t i = 0; i < actors.count; ++i) actors.actors[i]->setListIndex = i;

    // Priority passes: each runs the actors at its level and finds the next level above it.
    int32_t level = PRIORITY_FIRST;
    for (;;) {
        // With priorities 5, 0, 2, 0 the first pass runs nobody and finds 0; the next runs both
        // actors at 0 and finds 2, then 5, and then the loop ends. Within a level, actors run in
        // list order.
        int32_t nextLevel = PRIORITY_LIMIT;
        for (int32_t i = 0; i < actors.count; ++i) {
            CMorvexActor* actor = actors.actors[i];
            if (actor->noProcess) continue;
            const int32_t priority = actor->processPriority;
            if (priority != level) {
                if (priority > level && priority < nextLevel) nextLevel = priority;
                continue;
            }
            gCurrentActor = actor;
            // Kept so that updateOrientation is called only when process() has turned the actor.
            const CVector oldOrient = actor->orient;
            const uint32_t before = profiling == 2 ? readClock() : 0;
            actor->process();
            forgetRayShape(i); // its shape may have changed where it stands
            if (profiling == 2 && sProfileCount < MAX_SET_ACTORS)
                sProfile[sProfileCount++] = SProfileEntry{actor, readClock() - before};
            ++processed;
            // Done after process(), so the path map aims at where the actor now stands.
            if (CPathMap* path = actor->getPath()) path->setTarget(actor->position(), 0);
            if (actor->orient.x != oldOrient.x || actor->orient.y != oldOrient.y ||
                actor->orient.z != oldOrient.z)
                actor->updateOrientation();
            gCurrentActor = nullptr;
        }
        if (nextLevel >= PRIORITY_LIMIT) break;
        level = nextLevel;
    }

    // The blast pass.
    for (int32_t i = 0; i < actors.count; ++i) {
        // Runs after all the priority passes, so blasts are tested against the places actors ended
        // up in. There is no noProcess test here, so actors skipped above can still be hit.
        CMorvexActor* actor = actors.actors[i];
        const CVector at = actor->position();
        CVector direction;
        float strength = 0.0f;
        if (isActorKindOf(actor, gTypeCCharacter.hash)) {
            CCharacter* character = static_cast<CCharacter*>(actor);
            // The death state is tested first, so a character already dying takes no more blast
            // damage.
            if (character->getDeathState() == 0 &&
                gFire.getBlastAt(at, 0.0f, &direction, &strength)) {
                SDamageInfo damage;
                damage.damageKind = DAMAGE_KIND_BLAST;
                damage.amount = strength;
                damage.direction = direction;
                character->takeDamage(damage);
            }
        } else if (isActorKindOf(actor, gTypeCGlass.hash)) {
            CGlass* glass = static_cast<CGlass*>(actor);
            if (gFire.getBlastAt(at, 0.0f, nullptr, nullptr) && glass->isBreakable())
                glass->shatter(at);
        } else if (isActorKindOf(actor, gTypeCTrigger.hash)) {
            CTrigger* trigger = static_cast<CTrigger*>(actor);
            // Only triggers set off by damage, and with an empty wildcard, react to a blast.
            if (trigger->whoTriggers == TRIGGER_BY_DAMAGE && trigger->damageActorWildcard[0] == 0 &&
                gFire.getBlastAt(at, 0.0f, nullptr, &strength))
                trigger->takeDamage(strength);
        } else if (isActorKindOf(actor, gTypeCFlameCan.hash)) {
            if (gFire.getBlastAt(at, 0.0f, nullptr, nullptr))
                static_cast<CFlameCan*>(actor)->ignite();
        }
    }

    if (profiling == 2) {
        // Exchange sort, longest first.
        for (int32_t a = 0; a < sProfileCount; ++a)
            for (int32_t b = a + 1; b < sProfileCount; ++b)
                if (sProfile[b].ticks > sProfile[a].ticks) std::swap(sProfile[a], sProfile[b]);
        for (int32_t r = 0; r < sProfileCount && r < PROFILE_RANKS; ++r)
            consolePrintf(gConsole, "%d. %s : %3.2f ms\n", int(r + 1), sProfile[r].actor->name,
                          double(profileMilliseconds(sProfile[r].ticks, frameTime)));
    }
    // start was read only when profiling is above 0, so the total is printed under the same
    // condition. Level 1 prints just this line.
    if (profiling > 0)
        consolePrintf(gConsole, "Process time (%d actors) : %3.2f ms\n", int(processed),
                      double(profileMilliseconds(readClock() - start, frameTime)));
    for (int32_t i = 0; i < actors.count; ++i) CHECK_ACTOR(actors.actors[i]);
}

void CMorvexSet::addDynamicLight(CMorvexLight* renderLight) {
    if (renderLight == nullptr || !renderLight->enabled) return;
    // The duplicate test comes before the capacity test, so registering a light again on a full
    // list is harmless.
    for (int32_t i = 0; i < dynamicCount; ++i)
        if (dynamicList[i] == renderLight) return;
    // A full list is fatal here, whereas addPointLight simply drops what does not fit.
    if (dynamicCount >= MAX_DYNAMIC_LIGHTS) GTFO("Too many dynamic lights!");
    dynamicList[dynamicCount++] = renderLight;
}

void CMorvexSet::addPointLight(const SPointLight& pointLight) {
    // A strength of 256 is kept and 255 is dropped. Once the list is full, later lights are
    // ignored, so lights registered earlier take precedence.
    if (pointLight.strength < MIN_POINT_STRENGTH || pointLightCount >= MAX_POINT_LIGHTS) return;
    pointLightList[pointLightCount++] = pointLight;
}

void CMorvexSet::queueDeferredPointLight(const SPointLight& pointLight) {
    // Nothing is queued while editing. Otherwise the light is stored by value together with the
    // renderer's view slot at the time of the call.
    if (gSit->editing || deferredCount >= MAX_POINT_LIGHTS) return;
    deferredList[deferredCount++] = SDeferredPointLight{pointLight, int32_t(gRenderer->getViewSlot())};
}
