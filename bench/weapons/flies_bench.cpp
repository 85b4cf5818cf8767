// flies_bench.cpp - 20 fly swarms of 200 flies, each stepped and drawn in software at 32 bits per
// pixel, against 4000 bare projectPoint calls of the same kind of points. Ratio: reference time /
// our time (1 would be as fast as projecting the flies alone).
#include <benchmark/benchmark.h>

#include <vector>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "bench/sets/screenrig.h"
#include "bench/timepair.h"
#include "game/game.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "tests/sets/querytest.h"
#include "weapons/flies.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int SWARMS = 20;

// The reference projects a snapshot of the flies taken before timing starts, while the timed
// swarms keep moving from one iteration to the next.
void BM_FliesAgainstBareProjection(benchmark::State& state) {
    benchsets::SScreenRig rig;
    querytest::resetWorld([] { querytest::addFloor(0.0f, -100.0f, 100.0f, 2); });
    registerActorClasses();
    gGame->slamDT(1.0f / 60.0f);
    // Seeded before any swarm is built, so each call of the benchmark starts from the same seed.
    setSimRandomSeed(20);
    std::vector<CFlies*> swarms;
    for (int i = 0; i < SWARMS; ++i) {
        swarms.push_back(new (__FILE__, __LINE__) CFlies());
        CFlies& s = *swarms.back();
        s.count = MAX_FLIES;
        // Five swarms to a row, 4 units apart from x = -8 to 8, in four rows from z = 10 to 22:
        // swarm 7 stands at x = 0, z = 14.
        s.setPosition(CVector(float(i % 5) * 4.0f - 8.0f, 0.0f, 10.0f + float(i / 5) * 4.0f),
                      CVector(0, 0, 0));
        s.setup();
    }
    std::vector<int32_t> points;
    for (const CFlies* s : swarms)
        for (int f = 0; f < MAX_FLIES; ++f)
            for (int c = 0; c < 3; ++c) {
                const CVector at = vecAdd(s->position(), s->flies[f].points[1]);
                // Three integers per fly, in units of 1/256 and cut toward zero: 1.5 becomes 384.
                points.push_back(int32_t((c == 0 ? at.x : c == 1 ? at.y : at.z) * 256.0f));
            }
    CMorvexRenderer& r = *gRenderer;
    r.setCameraPosition(CVector(0.0f, 3.0f, -4.0f));
    r.setCameraAngles(CVector(0.2f, 0.0f, 0.0f));
    r.translate(CVector(0.0f, 0.0f, 0.0f));
    int drawn = 0;
    benchpair::timePair(
        state,
        [&] {
            for (CFlies* s : swarms) {
                s->process();
                drawn += s->render();
            }
        },
        [&] {
            SVertex48 vertex{};
            for (size_t i = 0; i < points.size(); i += 3) {
                projectPoint(&vertex, &points[i]);
                // Forces each projected vertex to be produced, though the next call overwrites it.
                benchmark::DoNotOptimize(vertex);
            }
        });
    benchmark::DoNotOptimize(drawn);
    state.counters["flies"] = double(SWARMS * MAX_FLIES);
    // The vector holds bare pointers, and the library may call this function several times while
    // it settles the iteration count, so each call destroys its own swarms.
    for (CFlies* s : swarms) destroyActor(s);
}
BENCHMARK(BM_FliesAgainstBareProjection)->Unit(benchmark::kMicrosecond);

} // namespace
