// strangeraim_bench.cpp - the player's per-hand target search over 200 and 2000 set actors (each
// with one aim point, half of them in front within the limits), against one isLineBlocked call
// of the same set in the same run. Ratio: reference time / our time (the search tests every
// actor and traces the lines of the candidates that improve, so it stays below 1).
#include <benchmark/benchmark.h>

#include <vector>

#include "actors/mission.h"
#include "bench/timepair.h"
#include "characters/stranger.h"
#include "sets/set.h"
#include "tests/support/strangerrig.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// An actor offering one aim point (world).
class CMark : public chartest::CTestItem {
public:
    int getAimPoints(CVector* points) override {
        points[0] = point;
        return 1;
    }
    CVector point{0.0f, 0.0f, 0.0f};
};

void BM_TargetSearch(benchmark::State& state) {
    chartest::freshStart();
    monsterrig::monsterSet(false);
    strangerrig::write();
    CStranger* hero = new (__FILE__, __LINE__) CStranger();
    copyString(hero->name, sizeof hero->name, "hero");
    hero->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gSit->addActor(hero);
    hero->setup();
    const CVector start =
        hero->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRUpperArm]);
    gSet.actors.clear();
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        CMark* mark = new (__FILE__, __LINE__) CMark();
        // Alternately ahead (a fan within reach) and behind.
        const float side = float(i % 17 - 8) * 0.5f;
        const float depth = 2.0f + float(i % 23);
        mark->point = CVector(start.x + side, start.y, start.z + (i % 2 ? depth : -depth));
        gSit->addActor(mark);
        gSet.actors.add(mark);
    }
    SAimState aim;
    CVector angles;
    const CVector from(start.x, start.y, start.z);
    const CVector to(start.x, start.y, start.z + 20.0f);
    benchpair::timePair(
        state,
        [&] {
            benchmark::DoNotOptimize(hero->searchAimTarget(start, aim, -0.5236f, 1.308997f, angles));
        },
        [&] {
            gSet.setRayType(2);
            gSet.ignore(hero);
            benchmark::DoNotOptimize(gSet.isLineBlocked(from, to));
            gSet.resetRayQuery();
        });
    gSet.actors.clear();
    gSit->deleteAllActors();
    gSit->init();
}

BENCHMARK(BM_TargetSearch)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
