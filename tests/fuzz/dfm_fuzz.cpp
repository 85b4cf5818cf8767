// dfm_fuzz.cpp - fuzz target of the deformable model reader. The input holds two fields (CInput
// parts): the .dfm text (models\case.dfm) and its skeleton's text (data\rig.skl). A model that
// loads is bound to its skeleton and posed, saved, and loaded again with the same counts. A
// refused input stops with its report (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "skeletal/deformable.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/skeletal/dfm_testutil.h"

namespace {

void loadModel(const std::string& model, const std::string& skeleton) {
    fuzz::putFile("models/case.dfm", model);
    fuzz::putFile("data/rig.skl", skeleton);
    CDeformableModel m;
    m.load("case.dfm");
    m.cacheResources();
    CDeformableModelInstance instance;
    instance.bindModel(&m);
    for (int32_t lod = 0; lod < m.lodCount; ++lod) instance.deformVerticies(lod);
    CBoundingBox3D box;
    instance.getBoundingBox(box);
    std::FILE* out = DEBUG_FOPEN("models/out.dfm", "wt");
    if (!out) std::abort();
    m.saveStream(out);
    DEBUG_FCLOSE(out);
    CDeformableModel back;
    back.load("out.dfm");
    if (back.lodCount != m.lodCount || back.partCount != m.partCount ||
        back.textureCount != m.textureCount || back.vertexCount[0] != m.vertexCount[0] ||
        back.triCount[0] != m.triCount[0])
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const std::string model = input.part();
    const std::string skeleton = input.part();
    fuzz::runInput([&] { loadModel(model, skeleton); }, [] { freeAllSkeletons(); });
    freeAllSkeletons();
    return 0;
}

// The test model in versions 7, 6 and 2 on the test rig.
std::vector<std::string> fuzzSeeds() {
    const std::string rig = dfmtest::rigText();
    const std::string v7 = dfmtest::testModelText();
    std::string v6 = v7.substr(0, v7.find("// partForBoneList"));
    v6 = dfmtest::replaced(v6, "version\n7", "version\n6");
    std::vector<std::string> seeds;
    for (const std::string& model : {v7, v6, dfmtest::testModelV2Text()})
        seeds.push_back(fuzz::COutput().part(model).part(rig).bytes());
    return seeds;
}
