// setrig.h - the scene tests' rig: a set built in the test whose own initScene, setCameraView,
// render and renderStaticLights drive the scene camera, its lights, light buffer and fog, so
// that the scene tests see the scene layer in the order the set uses it.
//
// The set: world geometry of a floor (x -16..16, z 0..32 at y 0) and a box (x 1..4, y 0..3,
// z 10..13, all five faces) built into gRaytrace; camera 0 "rigcam" at (0, 8, -6) looking down
// the floor (its backdrop "rigcam.raw" when the test writes one); the static spot lights as the
// set's lights (made by initScene, reached through light()); the moving spot lights and point
// lights, owned by the rig, registered with the set as the frame's dynamic and point lights
// before each of the set's passes (what the actors do in the simulation step); a test actor
// `mover` drawing a box of mover.boxSize units (none while 0) at its position; the set's fog
// record as `fog`. The screen (scenerig::CScreen) must exist before the rig and end after it.
//
// The world geometry draws its own triangles (cube by cube, through the set's triangle route):
// their depths lie within a few 1/256 units of the same faces drawn as quads, and outlines a
// pixel apart in places, so counts a test measures (the edge list, foggy pixels) may move by a
// fraction of a percent against quads drawn by hand.
#pragma once

#include "tests/sets/setscene.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scene/pointlight.h"

namespace setrig {

class CRig {
public:
    CMorvexCamera& camera = gSetCamera;
    SFogParams& fog = gSet.fog;
    std::vector<std::unique_ptr<CMorvexLight>> movingLights;
    std::vector<SPointLight> pointLights;
    // Draws its box (in its own vertex colours, through the set's lit triangle route) in every
    // pass of the set: the frame, the static lights' shadows and the moving lights'.
    setscene::CRecordingActor mover{"mover"};

    CRig() {
        setscene::resetSet();
        setscene::writeWhiteTexture();
        gFilterCache.freeAll();
        geotest::build(setscene::roomTriangles(false, true));
        setscene::setCamera(0, "rigcam", CVector(0, 8, -6), CVector(0.45f, 0, 0));
        mover.setPosition(CVector(-6, 0, 12), CVector(0, 0, 0));
        setscene::addActor(&mover);
    }
    ~CRig() {
        setscene::resetSet();
        gFilterCache.freeAll();
    }
    CRig(const CRig&) = delete;
    CRig& operator=(const CRig&) = delete;

    // A static spot light of size x size texels at a position looking along the angles (pitch,
    // heading, bank), lens 28: the set's next light record. Its renderer light exists after
    // initScene as light(k), k counting the static lights from 0.
    C3DSLight& addLight(const CVector& at, const CVector& angles, int size = 64) {
        const int index = gSet.lightCount;
        const std::string name = "lamp" + std::to_string(index);
        C3DSLight& light = setscene::setLight(index, name.c_str(), eSpotLight, at, angles);
        light.sizeX = light.sizeY = size;
        return light;
    }
    CMorvexLight& light(int k) {
        CMorvexLight* renderLight = k >= 0 && k < MAX_SPOT_LIGHTS ? masterSpotList[k] : nullptr;
        if (renderLight == nullptr) {
            std::fprintf(stderr, "the rig has no renderer light %d (before initScene?)\n", k);
            std::abort();
        }
        return *renderLight;
    }
    // A moving spot light of size x size texels, lens 28, owned by the rig.
    CMorvexLight& addMovingLight(const CVector& at, const CVector& angles, int size = 64) {
        movingLights.push_back(std::make_unique<CMorvexLight>(size, size));
        CMorvexLight& light = *movingLights.back();
        scenerig::place(light, at, angles);
        return light;
    }

    // Which lights the camera sees, then the set's initialisation (the scene camera prepared,
    // the fog and ambient, every static light made with its static depth); the moving lights'
    // buffers.
    void initScene() {
        gSet.precomuputeLightVisibility(-1);
        gSet.initScene();
        for (auto& light : movingLights) light->init();
    }
    // The set's switch to camera 0 (its own shadow passes at the end).
    void setCameraView() {
        registerLights();
        gSet.setCameraView(0);
    }
    // One frame of the game loop: the lights the actors registered, then the set's frame.
    void render() {
        registerLights();
        gSet.render(1);
    }
    void renderStaticLights() {
        registerLights();
        gSet.renderStaticLights();
    }

private:
    // The frame's dynamic and point lists: what the actors' step registers.
    void registerLights() {
        dynamicCount = 0;
        pointLightCount = 0;
        for (auto& light : movingLights) gSet.addDynamicLight(light.get());
        for (const SPointLight& source : pointLights) gSet.addPointLight(source);
    }
};

} // namespace setrig
