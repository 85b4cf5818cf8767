// setimport_fuzz.cpp - fuzz target of the S3D scene import: the input is the scene, imported into
// the set with every kind chosen and nothing precomputed (the questions answered from the
// headless frame hook: Y to the four questions, no to the precomputations, the ground-type list's
// second choice, Escape to other boxes), then exported as models\case.lc and its records read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/textdamage.h"
#include "ui/edtools.h"

namespace {

constexpr int KEY_ENTER = 28, KEY_ESCAPE = 1, KEY_DOWN = 336;
bool sMovedDown = false;

void press(int code) {
    plat::headless::injectKey(code, true);
    plat::headless::injectKey(code, false);
}

// Answers what is shown: the questions drawn without a window with Y; the ground-type choice
// with Down, then Enter; every other box with Escape (no, cancel, close).
void answer(uint32_t, void*) {
    if (gEdToolsState.windowCount <= 0) {
        plat::headless::injectText("Y");
        return;
    }
    const char* heading = gEdToolsState.windows[gEdToolsState.windowCount - 1].text;
    if (std::strstr(heading, "What do you want")) {
        press(sMovedDown ? KEY_ENTER : KEY_DOWN);
        sMovedDown = !sMovedDown;
        return;
    }
    sMovedDown = false;
    // The ground-type editor's question, should it open: leave without saving.
    if (std::strstr(heading, "Save changes?")) {
        plat::headless::injectText("n");
        return;
    }
    press(KEY_ESCAPE);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("case.s3d", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::putFile("GroundTypes/case.txt", "", false);
    fuzz::runInput(
        [] {
            plat::headless::reset();
            plat::headless::setFrameHook(answer, nullptr);
            fuzz::CToolkit toolkit;
            gSet.resetLights();
            gSet.cameraCount = gSet.lightCount = 0;
            copyString(gSet.geometryName, sizeof gSet.geometryName, "case.geo");
            std::FILE* file = DEBUG_FOPEN("case.s3d", "rt");
            if (!file) std::abort();
            gSet.importS3D(file);
            DEBUG_FCLOSE(file);
            gSet.exportLC();
            // The export reads back: its counts are the set's.
            std::FILE* lc = DEBUG_FOPEN("models\\case.lc", "rt");
            if (!lc) std::abort();
            char line[256];
            int lights = -1, cameras = -1;
            for (int i = 0; i < 4 && std::fgets(line, sizeof line, lc); ++i)
                if (i == 3 && std::sscanf(line, "%d,%d", &lights, &cameras) != 2) std::abort();
            DEBUG_FCLOSE(lc);
            if (lights != gSet.lightCount || cameras != gSet.cameraCount) std::abort();
            plat::headless::setFrameHook(nullptr, nullptr);
        },
        // What points into the input's blocks goes before they are released.
        [] {
            plat::headless::setFrameHook(nullptr, nullptr);
            gSet.releaseZThumbs();
            gSet.resetLights();
            for (C3DSCamera& camera : gSet.cameras) camera.reset();
            gSet.cameraCount = gSet.lightCount = 0;
            gRaytrace.freeCubeList();
            gRaytrace.freeNewCubeList();
            gRaytrace.freeTriList();
        });
    gSet.releaseZThumbs();
    return 0;
}

// A room of two triangles with one texture, an omni and a spot light and one camera; the same
// with CRLF lines.
std::vector<std::string> fuzzSeeds() {
    const std::string scene =
        "// S3D\n103\n// counts\n1,2,4,1,1,2,1\n// parts\n\"p\",2\n// textures\nstone.raw\n"
        "// triangles\n0, 0,0,0, 1,1,0, 2,1,1\n0, 0,0,0, 2,1,1, 3,0,1\n// vertices\n"
        "-5,0,-5\n5,0,-5\n5,0,5\n-5,0,5\n// lights\n\"o\",1,0,4,0,255,255,255 ,1,20\n"
        "\"s\",0,0,6,0,200,200,200 ,1.5,0,0\n// cameras\n\"c\",0,3,-4,0.3,0,0,1.2\n1,0,0\n"
        "0,1,0\n0,0,1\n0,3,-4\n";
    const std::string crlf = textdamage::withCrlf(scene);
    return {scene, crlf};
}
