// segmentedparts_fuzz.cpp - fuzz target of the part determination's segmented S3D reader. Input
// fields (CInput): u8() the build mode (even: quick test, odd: batch; neither asks a question),
// rest() the scene. The model is a fixed square of two triangles with a triangle beside it. A
// run that succeeds leaves the parts' triangle and cap counts adding up to the LOD's, every cap
// facing an existing part and every corner on a vertex.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/modelbuild_testutil.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

const std::vector<CVector> VERTS = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}};
const std::vector<buildtest::STri> TRIS = {buildtest::tri(0, 0, 1, 2), buildtest::tri(1, 0, 2, 3),
                                           buildtest::tri(0, 1, 4, 2)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput in(data, size);
    const int mode = (in.u8() & 1) ? eBuildBatch : eBuildQuickTest;
    fuzz::putFile("case.s3d", in.rest());
    fuzz::runInput([&] {
        fuzz::CToolkit toolkit;
        CDeformableModel model;
        buildtest::fillModel(model, VERTS, TRIS, {"stone.raw", "wood.raw"});
        SModelBuildProject project;
        copyString(project.s3dFilename, sizeof project.s3dFilename, "case.s3d");
        project.buildMode = mode;
        if (!model.determinePartsFromS3D(project)) return;
        int32_t tris = 0, caps = 0;
        for (int32_t p = 0; p < model.partCount; ++p) {
            tris += model.partList[p].triCount[0];
            caps += model.partList[p].capTriCount[0];
        }
        if (tris != model.triCount[0] || caps != model.capTriCount[0]) std::abort();
        for (int32_t i = 0; i < model.capTriCount[0]; ++i)
            if (model.capTriPart[0][i] < 0 || model.capTriPart[0][i] >= model.partCount)
                std::abort();
        for (int32_t i = 0; i < tris + caps; ++i)
            for (int c = 0; c < 3; ++c)
                if (model.triList[0][i].index[c] >= model.vertexCount[0]) std::abort();
    });
    return 0;
}

// The model's own scene in two parts, and with two caps facing each other.
std::vector<std::string> fuzzSeeds() {
    const std::vector<std::string> textures = {"stone.tga", "wood.tga"};
    const std::string plain = buildtest::segmentedText(
        {{"lower", {TRIS[0], TRIS[2]}}, {"upper", {TRIS[1]}}}, textures, VERTS);
    const std::string capped =
        buildtest::segmentedText({{"lower", {TRIS[0], buildtest::tri(1, 0, 2, 1)}},
                                  {"upper", {TRIS[1], buildtest::tri(1, 0, 3, 2)}}},
                                 textures, VERTS, 101);
    return {fuzz::COutput().u8(0).rest(plain).bytes(), fuzz::COutput().u8(1).rest(capped).bytes()};
}
