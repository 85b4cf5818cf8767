// kfm_fuzz.cpp - fuzz target of the keyframed model reader: each input is models\case.kfm, text
// when it starts with '/', binary otherwise. A model that loads answers segment, cylinder and
// floor queries on every frame, builds its collision list, lists its textures, and saves as
// text that loads again with the same counts; a refused one stops with its report (the end of
// that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/cylinderquery.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/scene/models/kfm_testutil.h"

namespace {

void exercise(CKeyFramedModel& m) {
    for (int32_t frame = -1; frame <= m.frameCount; ++frame)
        (void)m.intersectSegment(frame, m.bounds.minimum, m.bounds.maximum, nullptr);
    m.buildCollisionTriList();
    if (m.collisionTriangles) {
        const CVector angles(0.1f, 0.2f, 0.3f);
        for (int32_t frame = -1; frame <= m.frameCount && frame < 4; ++frame) {
            SIntersectXZCylinder q{};
            CMorvexRaytrace::setupCylinderQuery(q, m.bounds.minimum.x, m.bounds.minimum.z, 3.0f,
                                                2.0f, 0.5f, m.bounds.minimum.y, m.bounds.maximum.y);
            m.intersectCylinderXZ(frame, q, angles);
            float height = -1e30f;
            (void)m.getFloorHeight(frame, m.bounds.maximum, 1.0f, height, CVector(0, 0, 0));
        }
    }
    std::FILE* list = DEBUG_FOPEN("refs.txt", "wt");
    if (!list) std::abort();
    m.writeTextureRefs(list, 0);
    DEBUG_FCLOSE(list);
    m.saveText("out.kfm");
    CKeyFramedModel back;
    back.load("out.kfm");
    if (back.frameCount != m.frameCount || back.vertexCount != m.vertexCount ||
        back.polyCount != m.polyCount || back.textureCount != m.textureCount)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("models/case.kfm", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([] {
        CKeyFramedModel m;
        m.load("case.kfm");
        exercise(m);
    });
    return 0;
}

// A two-part, three-frame model with every flag set, in each text and binary version.
std::vector<std::string> fuzzSeeds() {
    const kfmtest::SModel model = kfmtest::flaggedModel();
    std::vector<std::string> seeds;
    for (int version : {6, 7, 8}) seeds.push_back(kfmtest::text(model, version));
    seeds.push_back(kfmtest::text(kfmtest::quadModel(1), 8, "\r\n"));
    for (int version : {3, 4}) seeds.push_back(kfmtest::binary(model, version));
    return seeds;
}
