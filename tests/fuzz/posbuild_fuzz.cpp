// posbuild_fuzz.cpp - fuzz target of the model build's .POS reader. Input fields (CInput):
// part() the .POS file, rest() the segmented S3D scene (empty: the model is one part). The
// build runs in batch mode (no questions) for the three-bone test rig; the clock runs fast so
// that the completion window's three seconds pass at once. A build that succeeds leaves LOD 0
// with its parts' counts adding up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "foundation/clock.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/modelbuild_testutil.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/dfm_testutil.h"

namespace {

uint64_t sTicks = 0;
const SClockSource FAST_CLOCK = {
    [] { return sTicks += 1u << 20; }, [] { return uint64_t(CLOCK_TICKS_PER_SECOND); },
    [] { return uint32_t(sTicks / 1180); }, [](uint32_t) { return true; }, [](uint32_t) {}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput in(data, size);
    fuzz::putFile("case.pos", in.part());
    const std::string scene = in.rest();
    fuzz::putFile("case.s3d", scene);
    setClockSource(&FAST_CLOCK);
    initClock();
    fuzz::runInput([&] {
        fuzz::CToolkit toolkit;
        CSkeleton rig;
        dfmtest::fillRig(rig);
        CDeformableModel model;
        model.setSkeletonName("rig.skl");
        model.setSkeleton(&rig);
        SModelBuildProject project;
        copyString(project.posFilename, sizeof project.posFilename, "case.pos");
        copyString(project.sklFilename, sizeof project.sklFilename, "rig.skl");
        if (!scene.empty()) copyString(project.s3dFilename, sizeof project.s3dFilename, "case.s3d");
        project.buildMode = eBuildBatch;
        if (model.buildFromProject(project)) {
            int32_t tris = 0;
            for (int32_t p = 0; p < model.partCount; ++p) tris += model.partList[p].triCount[0];
            if (tris != model.triCount[0]) std::abort();
        }
    });
    setClockSource(nullptr);
    return 0;
}

// A square on the rig, as one part and with a segmented scene of two parts.
std::vector<std::string> fuzzSeeds() {
    bontest::SBonFrame frame(3);
    for (int b = 0; b < 3; ++b) frame[size_t(b)].position = CVector(0, float(b), 0);
    const std::vector<CVector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<buildtest::STri> tris = {buildtest::tri(0, 0, 1, 2),
                                               buildtest::tri(1, 0, 2, 3)};
    const std::string pos =
        buildtest::posText({{"root", -1}, {"a", 0}, {"b", 1}}, frame, {"stone.tga", "wood.tga"},
                           tris, square, {{{0, 0.5f}, {1, 0.5f}}, {{0, 1}}, {{1, 1}}, {{2, 1}}});
    const std::string scene = buildtest::segmentedText({{"lower", {tris[0]}}, {"upper", {tris[1]}}},
                                                       {"stone.tga", "wood.tga"}, square);
    return {fuzz::COutput().part(pos).rest("").bytes(),
            fuzz::COutput().part(pos).rest(scene).bytes()};
}
