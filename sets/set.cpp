// set.cpp - the set object: construction, resources, actor lists, queries and settings, the
// vertex projection through which models reach the renderer; the globals beside the set.
#include "sets/set.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/trigger.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/thumbnails.h"
#include "sets/water.h"
#include "sound/sound.h"

// Holds the single current set with its renderer camera and environment model, and implements the
// set's upkeep of lists, its lookups and its small settings. The actors list is the source: the
// class lists and the collision list are filtered from it and must be rebuilt when its contents
// change, since they hold plain pointers. Rebuilding the collision list also renumbers the
// positions by which the ray shape cache is indexed. Camera settings are stored in the set's own
// records, and the ambient of the current camera is passed on to the renderer camera as well.
CMorvexSet gSet;
CMorvexCamera gSetCamera;
CKeyFramedModel gEnviroModel;
CMorvexLight* masterSpotList[MAX_SPOT_LIGHTS] = {};
int32_t masterSpotCount = 0;
int32_t gFaceNormals[MAX_FACE_NORMALS][3] = {};

namespace {
constexpr float AVOID_NONE = 0.0f;

// A "!" in a sound name is the room size where the sound plays, in the program's set.
int32_t roomSizeInTheSet(const CVector& point) { return gSet.getRoomSize(point); }
// The initialiser is there for its side effect: the comma expression installs the hook during
// static initialisation, and the bool only gives it somewhere to run. gSet is defined earlier in
// this file, so it is already constructed by then.
[[maybe_unused]] const bool sRoomSizeHooked = (setSfxRoomSizeHook(roomSizeInTheSet), true);
} // namespace

// The indices currentCamera, avoidCamera and heldCamera start at -1 because 0 is a valid camera.
// Rooms and director boxes get no values here; their counts of 0 keep the loops from reading them.
CMorvexSet::CMorvexSet()
    : cameraCount(0), lightCount(0), geometryName{}, hitGroundType(0), hitActor(nullptr),
      hitActorPart(-1), hitActorBone(-1), ambient(0.0f), outlinePass(0), defaultReverb(0),
      lightingOverride(0), lightsDisabled(0), ignoreNormals(0), noWater(0), noSky(0),
      useEnviroModel(0), enviroModelName("none"), groundPlane(0), version(0),
      mirrorCount(0), mirrors{}, heroOutsideDirectorBoxes(0), useWorldGeometry(0),
      worldGeometryName("none"),
      fixedLightMode(0), fixedLightDirection{FIXED_LIGHT_DIRECTION[0], FIXED_LIGHT_DIRECTION[1],
                                             FIXED_LIGHT_DIRECTION[2]},
      fixedLightAmbient(FIXED_LIGHT_AMBIENT),
      zeroNormalTolerance(0), actorLightScale{FULL_LIGHT_SCALE, FULL_LIGHT_SCALE, FULL_LIGHT_SCALE},
      setScale(1.0f), lightsEnabled(1), currentCamera(-1), avoidCamera(-1), avoidTimer(AVOID_NONE),
      heldCamera(-1), holdTime(0.0f), defaultRoomSize(0), roomCount(0), vdBoxCount(0),
      defaultGroundType(DEFAULT_GROUND_TYPE), rayType(0), laserParams{}, ignoreCount(0),
      ignoreCharactersFlag(0), ignoreList{}, collisionBoxesOnly(0), normaliseBackgroundLight(0),
      hasSky(0), skyName{}, skyParam(0), currentMirror(nullptr), cameraRefreshRequest(0),
      fixedLighting(0), fixedColour{}, weatherType(0) {
    resetRayQuery();
}

CMorvexSet::~CMorvexSet() {
    // A scratch set must not free anything here: freeResources acts on the global environment
    // model and the ground plane, which belong to the set in use.
    if (!mScratch) freeResources();
}

void CMorvexSet::freeResources() {
    gEnviroModel.freeMemory();
    // Goes over the whole array rather than the first cameraCount entries, so the result does not
    // depend on the count being right at this moment.
    for (C3DSCamera& camera : cameras) camera.reset();
    disableGroundPlane(gGroundPhase);
    releaseZThumbs();
}

void CMorvexSet::resetRayQuery() {
    ignoreCount = 0;
    ignoreCharactersFlag = 0;
    collisionBoxesOnly = 0;
    rayType = 0;
}

// Clearing a list resets only its count, so old pointers stay beyond it and must not be read. An
// actor can land in several lists: an enemy goes into characters, enemies and targets. Once a list
// holds MAX_SET_ACTORS entries, further actors are dropped without a report.
void CMorvexSet::buildActorLists() {
    characters.clear();
    enemies.clear();
    targets.clear();
    wayPoints.clear();
    selfDrawn.clear();
    for (int32_t i = 0; i < actors.count; ++i) {
        CMorvexActor* actor = actors.actors[i];
        // Tested before the class checks because the character branch leaves the iteration early;
        // placed later, self-drawn characters would be missed.
        if (actor->drawNormal || actor->drawLate) selfDrawn.add(actor);
        if (isActorKindOf(actor, gTypeCCharacter.hash)) {
            characters.add(actor);
            if (isActorKindOf(actor, gTypeCEnemy.hash)) {
                enemies.add(actor);
                targets.add(actor);
            }
            continue;
        }
        if (isActorKindOf(actor, gTypeCWayPoint.hash)) wayPoints.add(actor);
        if (isActorKindOf(actor, gTypeCTrigger.hash)) {
            // The cast is valid only because the registry test above has established that the
            // actor is a trigger.
            const CTrigger* trigger = static_cast<const CTrigger*>(actor);
            if (trigger->whoTriggers == TRIGGER_BY_BULLET && trigger->autoAimAtMe)
                targets.add(actor);
        }
    }
}

void CMorvexSet::buildCollisionList() {
    collisionList.clear();
    // Starts every actor at -1, which stays for exempt actors. With three actors of which the
    // second is exempt, the result is 0, -1, 1.
    rayShapeOfActor.assign(size_t(actors.count), -1);
    for (int32_t i = 0; i < actors.count; ++i) {
        if (actors.actors[i]->collisionExempt) continue;
        // Must run before add, while count is still the position the actor is about to take. The
        // limit matches the one in add: a full list drops the actor, and it then keeps -1 instead
        // of a position that does not exist.
        if (collisionList.count < MAX_SET_ACTORS) rayShapeOfActor[size_t(i)] = collisionList.count;
        collisionList.add(actors.actors[i]);
    }
    // Positions may now stand for other actors, so shapes cached under the old numbering must not
    // be matched again.
    forgetRayShapes();
}

void CMorvexSet::forgetRayShape(int32_t actorIndex) {
    if (actorIndex < 0 || size_t(actorIndex) >= rayShapeOfActor.size()) return;
    const int32_t position = rayShapeOfActor[size_t(actorIndex)];
    // Key 0 marks an entry as never made, which makes it stale for the next query. The size test
    // is needed because rayShapes is sized separately from the position table and may be shorter.
    if (position >= 0 && size_t(position) < rayShapes.size()) rayShapes[size_t(position)].key = 0;
}

int32_t CMorvexSet::findCamera(const char* name) const {
    for (int32_t i = 0; i < cameraCount; ++i)
        if (equalFolded(cameras[i].name, name)) return i;
    return -1;
}

// Spot lights are counted separately from the set's light index, because the master list holds no
// omni lights. For the order omni, spot A, omni, spot B, looking up B gives lights[3] and
// masterSpotList[1].
void CMorvexSet::findLight(const char* name, C3DSLight*& light, CMorvexLight*& renderLight) {
    int32_t spot = 0;
    for (int32_t i = 0; i < lightCount; ++i) {
        if (lights[i].type != eSpotLight) continue;
        if (equalFolded(lights[i].name, name)) {
            light = &lights[i];
            // The set's record can be found while the renderer lights are not built; renderLight
            // is then null although light is not, so callers must check both.
            renderLight = spot < masterSpotCount ? masterSpotList[spot] : nullptr;
            return;
        }
        ++spot;
    }
    light = nullptr;
    renderLight = nullptr;
}

// Overlapping rooms are settled by index: the lowest one containing the point wins, so the order
// of rooms matters.
int32_t CMorvexSet::getRoomSize(const CVector& point) const {
    for (int32_t i = 0; i < roomCount; ++i) {
        const SRoom& room = rooms[i];
        CVector local;
        // Turns the offset from the centre into the room's own axes, which reduces the test to
        // comparing each coordinate with a half size. In an unrotated room with centre.x 100 and
        // halfSize.x 10, x = 110 is inside and x = 110.5 is outside.
        room.orientation.inverseTransformVector(
            local,
            CVector(point.x - room.centre.x, point.y - room.centre.y, point.z - room.centre.z));
        if (local.x >= -room.halfSize.x && local.x <= room.halfSize.x &&
            local.y >= -room.halfSize.y && local.y <= room.halfSize.y &&
            local.z >= -room.halfSize.z && local.z <= room.halfSize.z)
            return room.roomSize;
    }
    return defaultRoomSize;
}

void CMorvexSet::setCameraAmbient(int32_t index, float level) {
    // Checked against the array's capacity, not cameraCount, so a slot not in use is written
    // without complaint; an index outside the array is ignored.
    if (index < 0 || index >= MAX_SET_CAMERAS) return;
    cameras[index].ambient = level;
    if (index == currentCamera) gSetCamera.setAmbient(level);
}

void CMorvexSet::setCameraAmbientByTag(int32_t tag, float level) {
    for (int32_t i = 0; i < cameraCount; ++i)
        if (cameras[i].tag == tag) setCameraAmbient(i, level);
}

void CMorvexSet::setCameraEnabled(int32_t index, int32_t on) {
    if (index < 0 || index >= MAX_SET_CAMERAS) return;
    cameras[index].directorEnabled = on;
}

void CMorvexSet::setCameraEnabledByTag(int32_t tag, int32_t on) {
    for (int32_t i = 0; i < cameraCount; ++i)
        if (cameras[i].tag == tag) cameras[i].directorEnabled = on;
}

void CMorvexSet::shakeCamera(float magnitude, float attack, float sustain, float decay) {
    // The shake is started on the camera class, not on one of the set's cameras, so no camera
    // index is involved.
    CMorvexCamera::startCameraShake(magnitude, attack, sustain, decay);
}

void CMorvexSet::setActorLightScale(int32_t red, int32_t green, int32_t blue) {
    // FULL_LIGHT_SCALE (0x10000) leaves a channel unchanged and 0x8000 halves it. Values are
    // stored without clamping.
    actorLightScale[0] = red;
    actorLightScale[1] = green;
    actorLightScale[2] = blue;
}

void CMorvexSet::reloadTextures() {
    CMorvexLight::preloadFlareTextures();
    gWater.loadTextures();
}

void CMorvexSet::geomName(std::FILE* stream) {
    // The thumbnail names further down are derived from this name by exchanging its extension, so
    // the check comes before anything is written.
    if (!std::strchr(geometryName, '.')) GTFO("Unable to find ext in geomName");
    std::fprintf(stream, "data\\%s\n", geometryName);
    if (useEnviroModel) writeModelRefsByName(stream, enviroModelName);
    // The thumbnails and director tables are listed as they are now.
    buildThumbnails(1);
    char name[SET_FILE_NAME_SIZE + 8];
    thumbnailFileName(geometryName, ".zth", name, int(sizeof name));
    std::fprintf(stream, "data\\%s\n", name);
    thumbnailFileName(geometryName, ".thm", name, int(sizeof name));
    std::fprintf(stream, "data\\%s\n", name);
    for (int32_t i = 0; i < cameraCount; ++i) {
        const char* camera = cameras[i].name;
        // Only plain names name files of the folders.
        if (!isPlainName(camera)) continue;
        char raw[SET_NAME_SIZE + 8];
        std::snprintf(raw, sizeof raw, "%s.raw", camera);
        // Opened only to learn whether the file exists; nothing is read from it. The palette
        // follows the image's folder while the fog line does not: for a camera "cam01" without a
        // backdrop image the lines are art\cam01.raw, art\cam01.act and backdrop\cam01.fog.
        std::FILE* image = openInDir("backdrop", raw, "rb");
        const char* folder = image ? "backdrop" : "art";
        if (image) DEBUG_FCLOSE(image);
        std::fprintf(stream, "%s\\%s.raw\n", folder, camera);
        std::fprintf(stream, "%s\\%s.act\n", folder, camera);
        std::fprintf(stream, "backdrop\\%s.fog\n", camera);
    }
}
