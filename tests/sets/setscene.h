// setscene.h - shared by the set frame, drawing and state tests: a set built in the test (a room
// of world geometry built in memory, one fixed camera with a generated backdrop, a static spot
// light projecting a gobo filter, fog), test actors that record their calls and draw a box in
// their own vertex colours, and test glass mirrors. Includes the scene rig for the screen.
#pragma once

#include "tests/scene/scenerig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "props/glass.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/filter.h"
#include "scene/light.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "tests/scene/world/geometry_testutil.h"

namespace setscene {

// Every call of a recording actor, in order: "<name>.<call>".
inline std::vector<std::string>& callLog() {
    static std::vector<std::string> log;
    return log;
}

// An actor that records its process and draw calls; with a box size it draws a box of that size
// (world units, from its position) in its own vertex colours, lit by nothing.
// The projected box corners' rectangle, reported to the open incremental view.
inline void reportDirtyCorners();

class CRecordingActor : public CMorvexActor {
public:
    explicit CRecordingActor(const char* actorName, float size = 0.0f) : boxSize(size) {
        copyString(name, sizeof name, actorName);
        processPriority = 100;
    }
    SActorType* getActorType() override { return &gTypeCTrash; }
    void process() override {
        callLog().push_back(std::string(name) + ".process");
        if (turn) orient.y += 0.5f;
    }
    int render() override {
        callLog().push_back(std::string(name) + ".render");
        if (fade != 0xFFFF) gRenderer->setShade(fade);
        return boxSize > 0.0f ? drawBox() : 0;
    }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(0, 0, 0);
        box.maximum = CVector(boxSize, boxSize, boxSize);
        return box;
    }
    float boxSize;
    bool turn = false;
    int32_t fade = 0xFFFF; // the renderer's shade level while it draws (0xFFFF: as given)

private:
    void reportDirtyBox() { reportDirtyCorners(); }
    // Twelve triangles through the set's lit triangle route on a white texture, each corner in
    // a colour of its own (light words 0x3000 or 0xFFFF per channel).
    int drawBox() {
        static STextureRef white = {TEXTURE_REF_TYPE, 0, "WHITE.RAW"};
        static const int FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        const float s = boxSize;
        for (int c = 0; c < 8; ++c) {
            const CVector p(location.x + ((c & 1) ? s : 0), location.y + ((c & 2) ? s : 0),
                            location.z + ((c & 4) ? s : 0));
            int32_t fixed[3];
            fixedPointOf(p, fixed);
            projectVertex(&gVertexPool[c], fixed);
            gVertexPool[c].shade = (c & 1) ? 0xFFFF : 0x3000;
            gVertexPool[c].lightGreen = (c & 2) ? 0xFFFF : 0x3000;
            gVertexPool[c].lightBlue = (c & 4) ? 0xFFFF : 0x3000;
            gVertexPool[c].fog = 0;
            // The corner's direction from the box centre as its world normal (the vertex
            // lighting's scratch, read by the environment-mapped route).
            const float k = 65536.0f / std::sqrt(3.0f);
            gVertexNormals[c][0] = int32_t(((c & 1) ? k : -k));
            gVertexNormals[c][1] = int32_t(((c & 2) ? k : -k));
            gVertexNormals[c][2] = int32_t(((c & 4) ? k : -k));
        }
        reportDirtyBox();
        SPackedTriangle tris[12] = {};
        for (int f = 0; f < 6; ++f) {
            const int* q = FACES[f];
            tris[2 * f] = SPackedTriangle{{uint16_t(q[0]), uint16_t(q[1]), uint16_t(q[2])}, {}, {}};
            tris[2 * f + 1] =
                SPackedTriangle{{uint16_t(q[0]), uint16_t(q[2]), uint16_t(q[3])}, {}, {}};
        }
        gRenderer->texture(&white);
        gSet.drawLitTriangles(tris, 12, -1);
        return 1;
    }
};

// The rectangle of the eight projected corners (pool slots 0..7) in the open incremental view,
// reported to its dirty list (what the set's vertex projection does for the models it draws).
inline void reportDirtyCorners() {
    if (gDirtyRectTarget == nullptr) return;
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (int c = 0; c < 8; ++c) {
        if (isOffScreen(gVertexPool[c])) continue;
        x0 = std::min(x0, gVertexPool[c].screenX >> 16);
        x1 = std::max(x1, gVertexPool[c].screenX >> 16);
        y0 = std::min(y0, gVertexPool[c].screenY >> 16);
        y1 = std::max(y1, gVertexPool[c].screenY >> 16);
    }
    if (x0 <= x1) gDirtyRectTarget->addDirtyRect(x0 - 1, x1 + 1, y0 - 1, y1 + 1);
}

// The white texture the recording actors draw with.
inline void writeWhiteTexture() {
    std::vector<uint8_t> palette(768, 0);
    palette[3] = palette[4] = palette[5] = 255;
    testhome::writeFile("art/WHITE.RAW", std::vector<uint8_t>(64 * 64, 1));
    testhome::writeFile("art/WHITE.act", palette);
}

// A glass pane that is a mirror, 2 x 2 x 0.2 units from its position.
class CTestMirror : public CGlass {
public:
    CTestMirror() { mirror = 1; }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-1, 0, -0.1f);
        box.maximum = CVector(1, 2, 0.1f);
        return box;
    }
};

// The room's triangles: a floor x -16..16, z 0..32 at y 0, a box x 1..4, z 10..13 of height 3
// (its back face only with boxBack), and with backWall a back wall at z 32. Stored normals as
// the world geometry keeps them (the floor's points down).
inline std::vector<geotest::STri> roomTriangles(bool backWall, bool boxBack) {
    std::vector<geotest::STri> tris;
    geotest::addQuad(tris, 1, 0.0f, 0.0f, 32.0f, -16.0f, 16.0f, -1, 2);       // floor
    if (backWall) geotest::addQuad(tris, 2, 32.0f, -16.0f, 16.0f, 0.0f, 12.0f, 1, 2);
    geotest::addQuad(tris, 1, 3.0f, 10.0f, 13.0f, 1.0f, 4.0f, -1, 2);         // box top
    geotest::addQuad(tris, 2, 10.0f, 1.0f, 4.0f, 0.0f, 3.0f, 1, 2);           // box front
    if (boxBack) geotest::addQuad(tris, 2, 13.0f, 1.0f, 4.0f, 0.0f, 3.0f, -1, 2);
    geotest::addQuad(tris, 0, 1.0f, 0.0f, 3.0f, 10.0f, 13.0f, 1, 2);          // box left
    geotest::addQuad(tris, 0, 4.0f, 0.0f, 3.0f, 10.0f, 13.0f, -1, 2);         // box right
    return tris;
}

// The test set's room (floor, back wall, box without its back face), built into gRaytrace in
// memory.
inline void buildRoom() { geotest::build(roomTriangles(true, false)); }

// A window-frame gobo: four panes of full light with bars and a soft rim.
inline void writeGobo() {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool bar = std::abs(x - 32) < 3 || std::abs(y - 32) < 3;
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const int value = bar || d >= 1.0 ? 0 : int(63 * (1.0 - d * d));
            texels[size_t(y) * 64 + size_t(x)] = uint8_t(value * 4);
        }
    testhome::writeFile("art/gobo.raw", texels);
}

// Camera `index` of gSet at a position and angles.
inline void setCamera(int index, const char* cameraName, const CVector& at, const CVector& angles) {
    C3DSCamera& camera = gSet.cameras[index];
    camera.reset();
    copyString(camera.name, sizeof camera.name, cameraName);
    camera.pos = at;
    camera.orient = angles;
    camera.vmat.setRotation(angles);
    camera.fov = 28.0f;
    camera.ambient = 0.25f;
    camera.directorEnabled = 1;
    if (gSet.cameraCount <= index) gSet.cameraCount = index + 1;
}

// Light `index` of gSet: a spot light of 64 x 64 texels, or an omni light.
inline C3DSLight& setLight(int index, const char* lightName, int type, const CVector& at,
                           const CVector& angles) {
    C3DSLight& light = gSet.lights[index];
    light = C3DSLight();
    light.type = type;
    copyString(light.name, sizeof light.name, lightName);
    light.pos = at;
    light.orient = angles;
    light.sizeX = light.sizeY = 64;
    if (gSet.lightCount <= index) gSet.lightCount = index + 1;
    return light;
}

// The whole frame state back to rest: no lights, cameras, actors or mirrors, the game's
// switches at their defaults, the frame time 0.
// The set's camera as a fresh process has it, never sized: a camera that an earlier test sized for
// its own screen would draw into rows that are gone.
inline void resetSetCamera() {
    gSetCamera.~CMorvexCamera();
    new (&gSetCamera) CMorvexCamera();
}

inline void resetSet() {
    resetSetCamera();
    gSet.resetLights();
    gSet.cameraCount = 0;
    for (C3DSCamera& camera : gSet.cameras) camera.reset();
    gSet.lightCount = 0;
    gSet.actors.clear();
    gSet.selfDrawn.clear();
    gSet.dispList.clear();
    gSet.collisionList.clear();
    gSet.mirrorCount = 0;
    gSet.currentMirror = nullptr;
    gSet.currentCamera = gSet.avoidCamera = -1;
    gSet.avoidTimer = 0.0f;
    gSet.fog = SFogParams();
    gSet.ambient = 0.25f;
    gSet.hasSky = 0;
    gSet.heroOutsideDirectorBoxes = 0;
    gSet.cameraRefreshRequest = 0;
    dynamicCount = pointLightCount = deferredCount = visibleSpotCount = omniCount = 0;
    gLocalHero = nullptr;
    gLocalHeroIndex = -1;
    gSit->editing = 0;
    gGame->profileLevel = 0;
    gGame->enviroMapMode = 0;
    gGame->noDraw = 0;
    gGame->shadowFlag = 1;
    gGame->slamDT(0.0f);
}

// Adds an actor to the set's lists (it draws itself when it has a box).
inline void addActor(CMorvexActor* actor) {
    gSet.actors.add(actor);
    gSet.selfDrawn.add(actor);
}

// The test set of the golden images and benchmarks: the room (saved as data\room.geo and loaded
// back), camera 0 (cameraName, with a
// generated backdrop of that name) at (0, 8, -6) looking down the floor, a static spot light of
// 128 x 128 projecting the gobo, still fog; the light visibility worked out and the renderer
// lights made. The screen must exist.
inline void buildTestSet(const char* cameraName) {
    resetSet();
    writeGobo();
    writeWhiteTexture();
    scenerig::writeBackdrop(cameraName);
    gFilterCache.freeAll();
    // The room goes through its .geo file, as a set's world geometry does.
    buildRoom();
    gRaytrace.save("room.geo");
    gRaytrace.init();
    if (!gRaytrace.load("room.geo")) {
        std::fprintf(stderr, "room.geo did not load\n");
        std::abort();
    }
    copyString(gSet.geometryName, sizeof gSet.geometryName, "room.geo");
    setCamera(0, cameraName, CVector(0, 8, -6), CVector(0.45f, 0, 0));
    C3DSLight& lamp = setLight(0, "lamp", eSpotLight, CVector(-1, 12, 9), CVector(1.3f, 0.25f, 0));
    lamp.sizeX = lamp.sizeY = 128;
    lamp.filterCount = 1;
    copyString(lamp.filterName[0], sizeof lamp.filterName[0], "gobo.raw");
    gSet.fog.colorIndex[0] = 90;
    gSet.fog.colorIndex[1] = 100;
    gSet.fog.colorIndex[2] = 130;
    gSet.fog.density = 0.02f;
    gSet.precomuputeLightVisibility(-1);
    gSet.initScene();
}

} // namespace setscene
