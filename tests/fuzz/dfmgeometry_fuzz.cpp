// dfmgeometry_fuzz.cpp - fuzz target of the deformable model's S3D geometry import: each input
// is case.s3d. A model that imports must be whole: one LOD and one part holding its triangles,
// every corner inside the vertex list, every texture index inside the list, rigid vertices.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "skeletal/deformable.h"
#include "tests/editors/skeletal/import_testutil.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("case.s3d", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        fuzz::CToolkit toolkit;
        CDeformableModel model;
        model.importGeometryS3D("case.s3d");
        if (model.lodCount != 1 || model.partCount != 1 ||
            model.partList[0].triCount[0] != model.triCount[0])
            std::abort();
        for (int32_t t = 0; t < model.triCount[0]; ++t) {
            if (model.triTexture[0][t] < 0 || model.triTexture[0][t] >= model.textureCount)
                std::abort();
            for (int k = 0; k < 3; ++k)
                if (model.triList[0][t].index[k] >= model.vertexCount[0]) std::abort();
        }
        for (int32_t v = 0; v < model.vertexCount[0]; ++v)
            if (model.vertexList[0][v].boneCount != 1) std::abort();
    });
    return 0;
}

// A scene of two textures, duplicate and tiled faces.
std::vector<std::string> fuzzSeeds() {
    using importtest::SFace;
    const std::vector<SFace> faces = {{1, {0, 1, 2}, {300, 310, 320}, {0, 5, 9}},
                                      {1, {1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
                                      {-1, {2, 3, 0}, {-2, 10, 900}, {0, 0, 0}}};
    return {importtest::s3dText(101, {"skin.bmp", "c:\\art\\face.tga"}, faces,
                                {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1})};
}
