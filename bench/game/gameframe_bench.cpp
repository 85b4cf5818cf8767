// gameframe_bench.cpp - the game's simulation step (CGame::simulate, every stage) on the flat test
// set with 1 and 10 characters walking back and forth between two points, against the same step
// with the actors' stage stubbed, measured in the same run. Ratio: reference time / our time
// (below 1: the walking characters cost that much of the step).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/timepair.h"
#include "actors/mission.h"
#include "game/game.h"
#include "game/gameframe.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "tests/skeletal/charactertest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

// A character that walks to its target and, once there, back to where it started.
class CWalker : public chartest::CTestNPC {
public:
    void process() override {
        const float dt = gGame->getFrameTime();
        if (!updateTimers(dt)) return;
        const CVector& target = targets[leg];
        if (std::hypot(target.x - location.x, target.z - location.z) < 1.0f) leg ^= 1;
        turnToward(targets[leg]);
        applyTurn();
        move(CVector(0.0f, 0.0f, walkSpeed * dt));
        ++steps;
    }
    int steps = 0;
    CVector targets[2];
    int leg = 0;
};

void noActors() {}

void BM_SimulateWithWalkingCharacters(benchmark::State& state) {
    chartest::freshStart();
    std::vector<CWalker*> walkers;
    for (int i = 0; i < state.range(0); ++i) {
        auto* w = new (__FILE__, __LINE__) CWalker();
        std::snprintf(w->name, sizeof w->name, "walker%d", i);
        const float x = float(i) * 8.0f - 40.0f;
        chartest::placeAt(*w, CVector(x, 0.0f, -30.0f));
        w->walkSpeed = 4.0f;
        w->activityRadius = 1000.0f;
        w->activityHeight = 1000.0f;
        w->targets[0] = CVector(x, 0.0f, 30.0f);
        w->targets[1] = CVector(x, 0.0f, -30.0f);
        w->floorHeight = 0.0f;
        w->onGround = 1;
        gSit->addActor(w);
        walkers.push_back(w);
    }
    // Characters act only near a hero: one stands in the middle.
    chartest::CTestNPC hero;
    copyString(hero.name, sizeof hero.name, "hero");
    hero.setPosition(CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f));
    gHeros[0] = &hero;
    gHeroCount = 1;
    // The mission's step rebuilds the set's list from the mission's actors of the current set.
    gSit->setCount = 1;
    gSit->currentSet = 0;
    gSit->buildActiveSetActorList();
    gGame->slamDT(0.05f);
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gGame->simulate();
        const auto t1 = std::chrono::steady_clock::now();
        gSimulationStages.actors = noActors;
        gGame->simulate();
        gSimulationStages = DEFAULT_SIMULATION_STAGES;
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
    }
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["stubbed_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
    state.counters["steps"] = walkers.empty() ? 0.0 : double(walkers[0]->steps); // it walked
    gHeros[0] = nullptr;
    gHeroCount = 0;
    gSit->deleteAllActors();
    gSit->init();
    gSet.actors.clear();
    gGame->slamDT(0.0f);
    gGame->levelTime = 0.0f;
}
BENCHMARK(BM_SimulateWithWalkingCharacters)->Arg(1)->Arg(10);

} // namespace
