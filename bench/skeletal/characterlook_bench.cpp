// characterlook_bench.cpp - CCharacter::findSomethingToLookAt of 100 characters of one set (a
// 10 x 10 grid, 8 units apart, each making a new choice) against the same number of bare
// line-of-sight queries (the set's ray of type 2 with two actors left out, from each character's
// eyes to the one in front of it) in the same run. Ratio: reference time / our time (below 1:
// the choice does more than one query: every candidate's place and interest, and the line of
// sight of each one that would win).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/timepair.h"
#include "tests/skeletal/charactertest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestNPC;

constexpr int GRID = 10; // 10 x 10 characters
constexpr float SPACING = 8.0f;

CVector homeOf(int i) {
    return CVector(float(i % GRID) * SPACING - 36.0f, 0.0f, float(i / GRID) * SPACING - 36.0f);
}

void BM_FindSomethingToLookAt(benchmark::State& state) {
    chartest::npcType();
    chartest::flatSet();
    std::vector<CTestNPC*> npcs;
    gSet.characters.clear();
    for (int i = 0; i < GRID * GRID; ++i) {
        CTestNPC* npc = new (__FILE__, __LINE__) CTestNPC();
        std::snprintf(npc->name, sizeof npc->name, "npc%d", i);
        npc->setPosition(homeOf(i), CVector(0, 0.3f * float(i % 7), 0));
        npcs.push_back(npc);
        gSet.characters.add(npc);
    }
    int looking = 0;
    int clear = 0;
    benchpair::timePair(
        state,
        [&] {
            for (CTestNPC* npc : npcs) {
                npc->lookTimer = 0.0f;
                npc->findSomethingToLookAt(0.05f, 0);
                looking += npc->lookAtTarget != nullptr;
            }
        },
        [&] {
            for (int i = 0; i < GRID * GRID; ++i) {
                CTestNPC* from = npcs[i];
                CTestNPC* to = npcs[(i + GRID) % (GRID * GRID)];
                gSet.setRayType(2);
                gSet.ignore(from);
                gSet.ignore(to);
                const CVector a = from->position(), b = to->position();
                clear += gSet.isLineBlocked(CVector(a.x, a.y + 5.5f, a.z),
                                            CVector(b.x, b.y + 5.5f, b.z));
                gSet.resetRayQuery();
            }
        });
    benchmark::DoNotOptimize(looking);
    benchmark::DoNotOptimize(clear);
    state.counters["looking"] = double(looking) / double(state.iterations());
    gSet.characters.clear();
    for (CTestNPC* npc : npcs) destroyActor(npc);
}
BENCHMARK(BM_FindSomethingToLookAt)->Unit(benchmark::kMillisecond);

} // namespace
