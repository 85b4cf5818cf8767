// swarmrig.h - shared by the roach swarm's tests and benchmark: a host monster for the swarm to
// hunt and climb (registered as "CBugsHost": it accepts every hunter, has a path map of its own
// as a hero has, and records its hits), and its model written into the program folder with the
// vertex counts asked for per detail level.
//
// Header only; the program that includes it needs a program folder (tests/support/testhome.h).
#pragma once

#include <string>
#include <vector>

#include "monsters/enemy.h"
#include "sets/pathmap.h"
#include "tests/support/monsterrig.h"

namespace swarmrig {

inline int32_t gVersionCBugsHost = 1;
inline SActorType gTypeCBugsHost;
class CBugsHost;
inline CMorvexActor* createBugsHost();

// The class record, registered on first use.
inline SActorType* bugsHostType() {
    static SActorType* type = [] {
        registerActorClasses();
        return registerActorType(&gTypeCBugsHost, "CBugsHost", createBugsHost, &gVersionCBugsHost,
                                 1, &gTypeCEnemy);
    }();
    return type;
}

// A monster the swarm hunts and climbs ("host.dfm"). The swarm at floor level sees nothing over
// the floor's voxels and finds its victim by the victim's path map.
class CBugsHost : public CEnemy {
public:
    CBugsHost() { modelInstance.setModelName("host.dfm"); }
    SActorType* getActorType() override { return bugsHostType(); }
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    void takeDamage(SDamageInfo& damage) override { records.push_back(damage); }
    CPathMap* getPath() override {
        map.setTarget(position(), 1);
        return &map;
    }
    std::vector<SDamageInfo> records;
    CPathMap map;
};

inline CMorvexActor* createBugsHost() { return new (__FILE__, __LINE__) CBugsHost(); }

inline const monsterrig::SRig HOST_RIG = {
    {"Bip01 Spine"}, {{"stand", 10}, {"walk", 10}}, {{"body", ""}}};

// "models\<model>" on "data\host.skl": one part on the root, per LOD the vertex count given, the
// vertices on a grid of 20 columns from the feet up, rising 0.2 (51.2 model units) a row, the
// triangles a strip (i, i + 1, i + 2).
inline void writeHost(const std::string& model, const std::vector<int32_t>& lodVertices) {
    CSkeleton s;
    monsterrig::fillSkeleton(HOST_RIG, s);
    testhome::writeFile("data/host.skl", skeltest::skeletonText(s));
    CDeformableModel m;
    const int32_t lods = int32_t(lodVertices.size());
    m.allocMemory(lods, 1, 1, 1);
    m.setSkeletonName("host.skl");
    CDeformableModel::SPart& part = m.partList[0];
    part = CDeformableModel::SPart();
    copyString(part.name, PART_NAME_SIZE, "body");
    for (int32_t lod = 0; lod < lods; ++lod) {
        const int32_t n = lodVertices[size_t(lod)];
        m.allocLOD(lod, n, n - 2, 0);
        for (int32_t i = 0; i < n; ++i)
            dfmtest::setVert(m.vertexList[lod][i], 0,
                             CVector(0.1f * float(i % 20) - 1.0f, 0.2f * float(i / 20) - 2.0f, 0.3f));
        for (int32_t t = 0; t < n - 2; ++t) {
            dfmtest::setTri(m.triList[lod][t], t, t + 1, t + 2);
            m.triTexture[lod][t] = 0;
        }
        part.triCount[lod] = n - 2;
    }
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "skin.raw");
    for (int32_t b = 0; b < 2; ++b) {
        m.boneOrigins[b] = CVector(0.0f, b == 0 ? 2.0f : 1.25f, 0.0f);
        m.partForBoneList[b] = 0;
    }
    m.defaultRootOffsetScale = CVector(1, 1, 1);
    m.skeleton = &s;
    testhome::writeFile("models/" + model, dfmtest::modelText(m));
    m.skeleton = nullptr;
}

} // namespace swarmrig
