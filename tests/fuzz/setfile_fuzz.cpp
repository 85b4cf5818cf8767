// setfile_fuzz.cpp - fuzz target of the set file reader: each input holds the set file
// (models\case.set) and, when not empty, its world geometry (data\case.geo; the set names the
// geometry it wants). The geometry always loads anew; a missing one shows its warning, which a
// key from the headless frame hook answers. The set is read through the editors' tryLoad first: a
// file it refuses must stop the game's load too (the end of that input). A set that loads is
// written back and must read again; a refused one stops with its report (the end of that
// input), after which the set lets go.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

namespace {

void pressKey(uint32_t, void*) { plat::headless::injectText(" "); }

// Lets go of what a stopped load left: the PVS lists and the environment model through their
// owners, the geometry's cubes.
void letGo() {
    gSet.freeResources();
    gRaytrace.freeCubeList();
    gRaytrace.freeNewCubeList();
    gRaytrace.freeTriList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput input(data, size);
    const std::string set = input.part();
    const std::string geometry = input.rest();
    fuzz::putFile("models/case.set", set);
    fuzz::putFile("data/case.geo", geometry, !geometry.empty());
    plat::headless::setFrameHook(pressKey, nullptr);
    fuzz::runInput(
        [] {
            fuzz::CToolkit toolkit;
            gSet.geometryName[0] = '\0';
            std::string failure;
            if (!gSet.tryLoad("case.set", &failure)) {
                gSet.load("case.set");
                std::abort(); // the game's load read what the editors' refused
            }
            gSet.save("back.set");
            gSet.load("back.set");
        },
        letGo);
    plat::headless::setFrameHook(nullptr, nullptr);
    letGo();
    return 0;
}

// A set of every section naming case.geo, with a small geometry and without one.
std::vector<std::string> fuzzSeeds() {
    geotest::build(geotest::randomTriangles(8, 0, 20, 5, 7));
    gRaytrace.save("seed.geo");
    const std::string geo = testhome::readFile("data/seed.geo");
    gRaytrace.freeNewCubeList();
    gRaytrace.freeTriList();

    CMorvexSet& s = gSet;
    copyString(s.geometryName, sizeof s.geometryName, "case.geo");
    s.hasSky = 1;
    copyString(s.skyName, sizeof s.skyName, "SKY.RAW");
    s.lightCount = 1;
    copyString(s.lights[0].name, SET_NAME_SIZE, "Lamp");
    s.lights[0].filterCount = 1;
    copyString(s.lights[0].filterName[0], LIGHT_FILTER_NAME_SIZE, "fan.raw");
    s.lights[0].visible[0] = 1;
    s.cameraCount = 1;
    copyString(s.cameras[0].name, SET_NAME_SIZE, "HALL");
    s.cameras[0].useSetDefaults = 0;
    s.roomCount = 1;
    s.rooms[0].orientation.setRotation(CVector(0, 0.5f, 0));
    s.vdBoxCount = 1;
    s.vdBoxes[0].orientation.setRotation(CVector(0, 0, 0));
    s.save("seed.set");
    const std::string text = testhome::readFile("models/seed.set");
    gSet.freeResources();
    gSet.lightCount = gSet.cameraCount = gSet.roomCount = gSet.vdBoxCount = 0;
    return {fuzz::COutput().part(text).rest(geo).bytes(), fuzz::COutput().part(text).bytes()};
}
