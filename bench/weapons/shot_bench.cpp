// shot_bench.cpp - a laser shot traced by the fire system through a pass-through trigger and two
// mirrors (to the wall behind them) against the bare traceLine calls of the same three segments.
// Ratio: reference time / our time (1 would be as fast as the bare ray queries).
#include <benchmark/benchmark.h>

#include "bench/timepair.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/weapons/lasertest.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float WALL_Z = 50.0f;

// A wall across z = 50 facing the origin.
void buildWall() {
    const CVector along(0, 0, 1);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, -50, WALL_Z),
                         CVector(50, 50, WALL_Z), along, 3);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, 50, WALL_Z),
                         CVector(-50, 50, WALL_Z), along, 3);
}

void BM_TraceShotAgainstBareTraceLines(benchmark::State& state) {
    querytest::resetWorld(buildWall);
    // The beam along +z passes the trigger at z = 10, turns to -x at the first mirror (z = 20)
    // and back to +z at the second (x = -10), ending on the wall.
    auto trigger = lasertest::makeTarget(CVector(0, 0, 10), lasertest::FACING_BACK, 0, 1, true);
    auto first = lasertest::makeTarget(CVector(0, 0, 20), CVector(0, -2.3561945f, 0), 1, 0, false);
    auto second =
        lasertest::makeTarget(CVector(-10, 0, 20), CVector(0, 0.7853982f, 0), 1, 0, false);
    querytest::place({trigger.get(), first.get(), second.get()});
    const CVector start(0, 0, 0), beam(0, 0, 100);
    const CVector segments[3][2] = {{CVector(0, 0, 0), CVector(0, 0, 100)},
                                    {CVector(0, 0, 20), CVector(-100, 0, 20)},
                                    {CVector(-10, 0, 20), CVector(-10, 0, 120)}};
    float sink = 0.0f;
    benchpair::timePair(
        state,
        [&] {
            gFire.laserCount = 0;
            gSet.resetRayQuery();
            SLaserInfo info;
            info.showSpot = 1;
            gFire.traceShot(start, beam, info, 0);
            if (gFire.laserCount != 3) state.SkipWithError("the shot did not make three segments");
        },
        [&] {
            gSet.resetRayQuery();
            gSet.ignore(trigger.get());
            for (const auto& s : segments) {
                gSet.setRayTypeLaser(0, 255, 0, 0);
                sink += gSet.traceLine(s[0], s[1]);
            }
        });
    benchmark::DoNotOptimize(sink);
    gFire.laserCount = 0;
    querytest::place({});
}
BENCHMARK(BM_TraceShotAgainstBareTraceLines)->Unit(benchmark::kMicrosecond);

} // namespace
