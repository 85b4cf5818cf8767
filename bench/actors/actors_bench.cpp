// actors_bench.cpp - the two tests every frame and every trigger leans on, each against a
// reference in the same run: the box visibility test of 2,000 boxes against the projection of
// their eight corners alone (what the test must do at least), and a class expression
// ("CEnemy & !CZombie") over 2,000 actors against the plain cast to CEnemy. Ratio: reference
// time / our time (1 would be as fast as the reference).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/boundingbox.h"
#include "actors/boxfaces.h"
#include "bench/timepair.h"
#include "raster/displaylist.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "tests/support/rasterstate.h"

namespace {

using benchpair::seconds;

constexpr int COUNT = 2000;

// The camera's own box test and fog belong to the set and the fog; the benchmark measures the
// box test around them.
class CBenchCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
    void setObjectFog(const CVector*, const SVertex48*) override { gObjectFogLevel = 0; }
};

uint32_t sState = 1;
float nextUnit() {
    sState = sState * 1103515245u + 12345u;
    return float((sState >> 8) & 0xFFFF) / 65535.0f;
}

void BM_BoxVisibility(benchmark::State& state) {
    rastertest::resetRasterState();
    std::vector<uint32_t> pixels(320 * 240);
    mapFrameBuffer(pixels.data(), 320, 240, 32, 0);
    setWindow(0, 0, 319, 239);
    gRenderer->setZoom(28.0f);
    gRenderer->setCameraPosition(CVector(0, 0, 0));
    gRenderer->setCameraAngles(CVector(0, 0, 0));
    CBenchCamera camera;
    gCurrentCamera = &camera;

    // Boxes around the viewer: some in view, some beside or behind it.
    std::vector<CBoundingBox3D> boxes(COUNT);
    for (CBoundingBox3D& box : boxes) {
        const CVector at(nextUnit() * 80 - 40, nextUnit() * 20 - 10, nextUnit() * 80 - 20);
        const float size = 0.5f + nextUnit() * 4;
        box = {at, CVector(at.x + size, at.y + size, at.z + size)};
    }
    int visible = 0;
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const CBoundingBox3D& box : boxes) visible += box.isVisible() ? 1 : 0;
        const auto t1 = std::chrono::steady_clock::now();
        for (const CBoundingBox3D& box : boxes) {
            int32_t corners[8][3];
            boxCornersFixed(box, corners);
            for (int n = 0; n < 8; ++n) projectPoint(&gVertexPool[n], corners[n]);
        }
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(visible);
    gCurrentCamera = nullptr;
    unmapFrameBuffer();
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["project_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
}
BENCHMARK(BM_BoxVisibility)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

class CTypedActor : public CMorvexActor {
public:
    explicit CTypedActor(SActorType* type) : mType(type) {}
    SActorType* getActorType() override { return mType; }

private:
    SActorType* mType;
};

void BM_ClassExpression(benchmark::State& state) {
    SActorType* const types[] = {&gTypeCZombie,  &gTypeCGhoul,     &gTypeCStranger, &gTypeCHostage,
                                 &gTypeCTrigger, &gTypeCZombieDog, &gTypeCCrate};
    std::vector<CMorvexActor*> actors;
    for (int i = 0; i < COUNT; ++i)
        actors.push_back(new (__FILE__, __LINE__)
                             CTypedActor(types[i % (sizeof types / sizeof *types)]));
    const uint32_t enemy = gTypeCEnemy.hash;
    int matches = 0;
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (CMorvexActor* actor : actors) matches += isActorOfType(actor, "CEnemy & !CZombie");
        const auto t1 = std::chrono::steady_clock::now();
        for (CMorvexActor* actor : actors) matches += actorCast(actor, enemy) != nullptr;
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(matches);
    for (CMorvexActor* actor : actors) destroyActor(actor);
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["cast_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
}
BENCHMARK(BM_ClassExpression)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
