// vph_fuzz.cpp - fuzz target of the skin-weight import from VPH files. Input fields (CInput):
// part() the .BON file, part() the S3D scene, rest() the VPH file. The bones and the geometry
// are imported first (a refusal ends the input), then the weights; every vertex must then hang
// on bones of the structure with weights that were read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/skeletal/bonestructure.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/import_testutil.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/bon_testutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::CInput in(data, size);
    fuzz::putFile("case.bon", in.part());
    fuzz::putFile("case.s3d", in.part());
    fuzz::putFile("case.vph", in.rest());
    fuzz::runInput([] {
        fuzz::CToolkit toolkit;
        CBoneStructure bones;
        bones.importBON("case.bon");
        CDeformableModel model;
        model.importGeometryS3D("case.s3d");
        model.importVertexAssignmentsVPH("case.vph", bones);
        for (int32_t v = 0; v < model.vertexCount[0]; ++v) {
            const CDeformableModel::SVert& vert = model.vertexList[0][v];
            if (vert.boneCount < 1 || vert.boneCount > 2) std::abort();
            for (int i = 0; i < vert.boneCount; ++i)
                if (vert.boneIndex[i] >= (bones.boneCount > 0 ? bones.boneCount : 1)) std::abort();
        }
    });
    return 0;
}

// The chain's bones, a four-vertex scene and links to two of the bones and a missing one.
std::vector<std::string> fuzzSeeds() {
    const std::vector<uint8_t> vph = importtest::vphBytes(
        {"ghost", "head", "spine"}, {{0, 0, 0.5f}, {0, 1, 0.5f}, {2, -1, 0}, {0, 2, 0.25f}});
    return {fuzz::COutput()
                .part(bontest::bonText(bontest::chainBones(), bontest::chainFrames(1, 0)))
                .part(importtest::s3dText(101, {"a"}, {}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}))
                .rest(std::string(vph.begin(), vph.end()))
                .bytes()};
}
