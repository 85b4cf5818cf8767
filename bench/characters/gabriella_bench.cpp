// gabriella_bench.cpp - the companion heroine's per-frame arm reach (both arms, seven steps each,
// a segment test per step) against one computePose of the same rig in the same run. Ratio:
// reference time / our time (the reach poses and tests the arm fourteen times, so it stays
// below 1).
#include <benchmark/benchmark.h>

#include "bench/timepair.h"
#include "characters/gabriella.h"
#include "sets/set.h"
#include "tests/characters/gabriellarig.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

void BM_ArmReach(benchmark::State& state) {
    chartest::npcType();
    chartest::writeStakeModel();
    monsterrig::monsterSet(true);
    gabriellarig::write();
    CGabriella g;
    copyString(g.name, sizeof g.name, "gab");
    g.setPosition(CVector(0.0f, 0.0f, 4.6f), CVector(0.0f, 1.5707964f, 0.0f));
    g.setup();
    g.modelInstance.computePose();
    SSavedPose frame;
    g.modelInstance.savePose(frame);
    gSet.resetRayQuery();
    gSet.ignore(&g);
    benchpair::timePair(
        state,
        [&] {
            g.modelInstance.restorePose(frame);
            g.leftArmBlend = g.rightArmBlend = 0.0f;
            g.armReach(0, 0.02f);
            g.armReach(1, 0.02f);
            benchmark::DoNotOptimize(g.rightArmBlend);
        },
        [&] {
            g.modelInstance.computePose();
            benchmark::DoNotOptimize(g.modelInstance.boneRotations);
        });
    gSet.resetRayQuery();
}

BENCHMARK(BM_ArmReach)->Unit(benchmark::kMicrosecond);

} // namespace
