// effecttest.h - shared by the tests of the fire system's effects: small keyframed models and
// textures written into the test's program folder, the fire system's own models bound, the
// sounds played at a point recorded, characters and heroes with the test model placed into the
// set, and a fixed step time.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

namespace effecttest {

constexpr float DT = 1.0f / 60.0f;

// A keyframed model (text version 8) of one tetrahedron half a unit across with the texture:
// models/<name>.
inline void writeModel(const std::string& name, const char* texture = "bhole.raw") {
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n4,4,1,1,1\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n-64,0,-64\n64,0,-64\n0,128,-64\n0,32,128\n";
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    const char* const faces[4] = {"0,1,2", "0,1,3", "1,2,3", "2,0,3"};
    for (const char* f : faces) {
        const int a = f[0] - '0', b = f[2] - '0', c = f[4] - '0';
        t += "0,3, " + std::to_string(a) + ",0,4194304, " + std::to_string(b) +
             ",4194304,4194304, " + std::to_string(c) + ",2097152,0\n";
    }
    t += std::string("// texture list\n") + texture + "\n";
    t += "// part list (vertexCount, polyCount)\n4,4\n";
    testhome::writeFile("models/" + name, t);
}

// The fire system's models written and bound as its loadTextures binds them (without its
// textures, which the tests that draw write themselves).
inline void bindFireModels() {
    for (const char* m : {"stake.kfm", "fball.kfm", "smfball.kfm", "grnball.kfm", "gunflash.kfm",
                          "dynamitestick.kfm", "debris01.kfm", "debris02.kfm", "debris03.kfm",
                          "debris04.kfm", "debris05.kfm", "question.kfm", "shell.kfm"})
        writeModel(m);
    const auto bind = [](CKeyFramedModelInstance& instance, const char* name) {
        instance.setModelName(name);
        instance.preCache();
    };
    bind(gFire.stakeModel, "stake.kfm");
    bind(gFire.fireballModels[0], "fball.kfm");
    bind(gFire.fireballModels[1], "smfball.kfm");
    bind(gFire.fireballModels[2], "grnball.kfm");
    bind(gFire.gunFlashModel, "gunflash.kfm");
    for (int i = 0; i < 5; ++i)
        bind(gFire.debrisModels[i], ("debris0" + std::to_string(i + 1) + ".kfm").c_str());
}

// The sounds played at a point since the last clear, with where.
struct SPlayed {
    std::string name;
    CVector at;
};
inline std::vector<SPlayed> gPlayed;
inline SfxHandle recordPlay(const void*, const char* sound, const CVector& at) {
    gPlayed.push_back({sound, at});
    return SfxHandle(gPlayed.size());
}
inline int countPlayed(const std::string& name) {
    int n = 0;
    for (const SPlayed& p : gPlayed) n += p.name == name;
    return n;
}

// A test character that records each damage-in-cylinder request.
class CCylinderNPC : public chartest::CTestNPC {
public:
    int damageInCylinder(const CVector& point, float radius, SDamageInfo& damage) override {
        requests.push_back({radius, damage.amount});
        return chartest::CTestNPC::damageInCylinder(point, radius, damage);
    }
    struct SRequest {
        float radius, amount;
    };
    std::vector<SRequest> requests;
};

// A character class whose parent is the hero's.
inline int32_t gVersionTestHero = 1;
inline SActorType gTypeTestHero;
inline CMorvexActor* createTestHero();
inline SActorType* heroType() {
    static SActorType* type = [] {
        registerActorClasses();
        return registerActorType(&gTypeTestHero, "CEffectTestHero", createTestHero,
                                 &gVersionTestHero, 1, &gTypeCHero);
    }();
    return type;
}
class CTestHero : public chartest::CTestNPC {
public:
    SActorType* getActorType() override { return heroType(); }
};
inline CMorvexActor* createTestHero() { return new (__FILE__, __LINE__) CTestHero(); }

// The character named and placed with the test model "npc.dfm" (chartest::writeModel first).
inline void bindCharacter(CCharacter& c, const char* name, const CVector& at) {
    copyString(c.name, sizeof c.name, name);
    c.modelInstance.setModelName("npc.dfm");
    c.modelInstance.preCache();
    c.setPosition(at, CVector(0, 0, 0));
    c.modelInstance.computeBoneMatrices();
    c.updateBoundingBox();
}

// The actors become the set's actor list (characters and enemies by class).
inline void placeActors(const std::vector<CMorvexActor*>& actors) {
    gSet.actors.clear();
    for (CMorvexActor* a : actors) gSet.actors.add(a);
    gSet.buildActorLists();
}

// The hero is the table's only one, the local hero.
inline void makeLocalHero(CMorvexActor* hero) {
    gHeroCount = 1;
    gHeros[0] = hero;
    gLocalHeroIndex = 0;
    gLocalHero = hero;
}
inline void clearHeroes() {
    gHeroCount = 0;
    gHeros[0] = nullptr;
    gLocalHeroIndex = -1;
    gLocalHero = nullptr;
}

// An empty program folder with the fire models bound and the NPC model, a floor at height 0
// over [-50, 50] of ground type 2, an empty fire system, the step time 1/60 s and sounds at a
// point recorded.
inline void freshStart() {
    chartest::freshStart();
    chartest::writeModel("Bip01 head");
    querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
    bindFireModels();
    gSet.windVector = CVector(0, 0, 0);
    gGame->slamDT(DT);
    gFire.reset();
    gFire.advance();
    gPlayed.clear();
    setSoundPlayAtTestHook(recordPlay);
}

inline void finish() {
    setSoundPlayAtTestHook(nullptr);
    clearHeroes();
    gSet.actors.clear();
    gSet.buildActorLists();
    gFire.reset();
    gFire.advance();
    gSit->deleteAllActors();
    gSit->init();
    freeAllSkeletons();
}

// Advances the fire system by steps steps.
inline void advance(int steps) {
    for (int i = 0; i < steps; ++i) gFire.advance();
}

} // namespace effecttest
