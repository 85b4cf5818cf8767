// lcmerge_fuzz.cpp - fuzz target of the camera editor's backdrop merge ("Merge2"): each input is
// models\case.lc, merged into a set of two cameras whose backdrops are generated for each input.
// A file that merges leaves every backdrop whole (an image of 307,200 bytes and a palette of
// 768); a refused one is an error box (answered from the headless frame hook with Escape), and
// the backdrops stay as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/sets/cameraeditor.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "platform/headless.h"
#include "sets/set.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/edtools.h"

namespace {

constexpr int KEY_ESCAPE = 1;
const char* const CAMERAS[2] = {"cam0", "cam1"};

// The set: two cameras, at (0, 8, -6) and (5, 8, -6), both pitched by 0.45, each with a
// backdrop of one value.
void prepareSet() {
    for (C3DSCamera& camera : gSet.cameras) camera.reset();
    gSet.cameraCount = 2;
    copyString(gSet.geometryName, sizeof gSet.geometryName, "case.geo");
    for (int i = 0; i < 2; ++i) {
        C3DSCamera& camera = gSet.cameras[i];
        copyString(camera.name, sizeof camera.name, CAMERAS[i]);
        camera.pos = CVector(5.0f * float(i), 8.0f, -6.0f);
        camera.orient = CVector(0.45f, 0.0f, 0.0f);
        camera.vmat.setRotation(camera.orient);
        fuzz::putFile(std::string("backdrop/") + CAMERAS[i] + ".raw",
                      std::string(size_t(BACKDROP_IMAGE_BYTES), char(10 + i)));
        fuzz::putFile(std::string("backdrop/") + CAMERAS[i] + ".act",
                      std::string(size_t(BACKDROP_PALETTE_BYTES), char(10 + i)));
    }
}

long sizeOf(const std::string& name) {
    std::FILE* file = openHostFile(("backdrop\\" + name).c_str(), "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Closes whatever box is shown.
void answer(uint32_t, void*) {
    if (gEdToolsState.windowCount <= 0) return;
    plat::headless::injectKey(KEY_ESCAPE, true);
    plat::headless::injectKey(KEY_ESCAPE, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("models/case.lc", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput(
        [] {
            fuzz::CToolkit toolkit;
            prepareSet();
            plat::headless::setFrameHook(answer, nullptr);
            mergeBackdrops(gSet, "case.lc");
            plat::headless::setFrameHook(nullptr, nullptr);
            for (const char* name : CAMERAS) {
                if (sizeOf(std::string(name) + ".raw") != BACKDROP_IMAGE_BYTES ||
                    sizeOf(std::string(name) + ".act") != BACKDROP_PALETTE_BYTES) {
                    std::fprintf(stderr, "lcmerge_fuzz: the backdrop of %s is damaged\n", name);
                    std::abort();
                }
            }
        },
        [] { plat::headless::setFrameHook(nullptr, nullptr); });
    return 0;
}

// A file whose first camera matches cam1 with a backdrop of its own, and one whose source is
// missing.
std::vector<std::string> fuzzSeeds() {
    fuzz::putFile("backdrop/src.raw", std::string(size_t(BACKDROP_IMAGE_BYTES), char(77)));
    fuzz::putFile("backdrop/src.act", std::string(size_t(BACKDROP_PALETTE_BYTES), char(77)));
    const std::string header = "// version\n1\n// lightCount,cameraCount\n1,2\n// light list\n"
                               "\"lamp\",0,1,2,3,255,255,255 ,0.5,0,0.25\n// camera list\n";
    return {header + "\"src\",5,8,-6,0.45,0,0,1\n1,0,0\n0,1,0\n0,0,1\n5,8,-6\n"
                     "\"gone\",0,8,-6,0.45,0,0,1\n1,0,0\n0,1,0\n0,0,1\n0,8,-6\n",
            "// version\n1\n// lightCount,cameraCount\n0,1\n// light list\n// camera list\n"
            "\"../x\",0,8,-6,0.45,0,0,1\n1,0,0\n0,1,0\n0,0,1\n0,8,-6\n"};
}
