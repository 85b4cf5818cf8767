// character_bench.cpp - CCharacter::move of 100 characters, each walking diagonally into a
// corner of two walls so that it takes three sweeps (stop, slide into the other wall, slide
// back out), against the same number of bare sweeps (CMorvexSet::sweepCylinderXZ, three per
// character, from the same places) in the same run. Ratio: reference time / our time (below 1:
// the move does more than its sweeps: floor searches, sliding, the ray query's state).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/timepair.h"
#include "tests/skeletal/charactertest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;
using chartest::CTestNPC;

constexpr int GRID = 10; // 10 x 10 characters
constexpr float SPACING = 20.0f;
const CVector DELTA(4.0f, 0.0f, 4.0f);

CVector homeOf(int i) {
    return CVector(float(i % GRID) * SPACING - 90.0f, 0.0f, float(i / GRID) * SPACING - 90.0f);
}

void BM_CharacterMove(benchmark::State& state) {
    chartest::npcType();
    querytest::resetWorld([] {
        chartest::addRect(0.0f, -110.0f, 110.0f, -110.0f, 110.0f);
        for (int i = 0; i < GRID * GRID; ++i) {
            const CVector home = homeOf(i);
            chartest::addWall(home.z + 4.0f, home.x - 8.0f, home.x + 8.0f);
            const CVector along(1, 0, 0); // the x wall, met by moving along +x
            querytest::addFacing(CVector(home.x + 4.0f, 0, home.z - 8.0f),
                                 CVector(home.x + 4.0f, 0, home.z + 8.0f),
                                 CVector(home.x + 4.0f, 10, home.z + 8.0f), along, 1);
            querytest::addFacing(CVector(home.x + 4.0f, 0, home.z - 8.0f),
                                 CVector(home.x + 4.0f, 10, home.z + 8.0f),
                                 CVector(home.x + 4.0f, 10, home.z - 8.0f), along, 1);
        }
    });
    gFrameSeconds = 0.05f;
    std::vector<CTestNPC*> npcs;
    for (int i = 0; i < GRID * GRID; ++i) {
        npcs.push_back(new (__FILE__, __LINE__) CTestNPC());
        std::snprintf(npcs.back()->name, sizeof npcs.back()->name, "npc%d", i);
    }
    auto reset = [&] {
        for (int i = 0; i < GRID * GRID; ++i) {
            npcs[i]->setPosition(homeOf(i), CVector(0, 0, 0));
            npcs[i]->floorHeight = 0.0f;
            npcs[i]->onGround = 1;
        }
    };
    float sum = 0;
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        reset();
        const auto t0 = std::chrono::steady_clock::now();
        for (CTestNPC* npc : npcs) npc->move(DELTA);
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < GRID * GRID; ++i) {
            const CVector home = homeOf(i);
            for (int sweep = 0; sweep < 3; ++sweep)
                sum += gSet.sweepCylinderXZ(home.x, home.z, DELTA.x, DELTA.z, 2.0f, 2.0f, 8.0f);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
    }
    state.counters["ours_ms"] = oursTime * 1e3 / double(state.iterations());
    state.counters["sweeps_ms"] = referenceTime * 1e3 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
    for (CTestNPC* npc : npcs) destroyActor(npc);
}
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMillisecond);

} // namespace
