// trigger_bench.cpp - the step of 100 matched-actor triggers ("CEnemy & !CZombie", names
// "guard*") over a collision list of 2,000 actors, against the same loop with only the shape
// test (what every step must do at least). Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/trigger.h"
#include "bench/timepair.h"
#include "game/herotable.h"
#include "sets/set.h"

namespace {

using benchpair::seconds;

// Each pass of the reference loop makes 100 x 2,000 = 200,000 shape tests.
constexpr int ACTOR_COUNT = 2000;
constexpr int TRIGGER_COUNT = 100;

// Reports whatever type it was built with, so one class can stand in for several actor types. The
// pointer is borrowed: the benchmark passes addresses of global types.
class CTypedActor : public CMorvexActor {
public:
    explicit CTypedActor(SActorType* type) : mType(type) {}
    SActorType* getActorType() override { return mType; }

private:
    SActorType* mType;
};

uint32_t sState = 7;
// Steps the shared generator and maps bits 8 to 23 to 0..1, both ends included. The seed is fixed,
// but sState runs on between calls of the benchmark, so a repeated call gets other positions.
float nextUnit() {
    sState = sState * 1103515245u + 12345u;
    return float((sState >> 8) & 0xFFFF) / 65535.0f;
}

void BM_TriggerProcess(benchmark::State& state) {
    registerActorClasses();
    SActorType* const types[] = {&gTypeCZombie, &gTypeCGhoul, &gTypeCHostage, &gTypeCCrate};
    std::vector<CMorvexActor*> actors;
    gSet.collisionList.clear();
    for (int i = 0; i < ACTOR_COUNT; ++i) {
        CMorvexActor* actor =
            new (__FILE__, __LINE__) CTypedActor(types[i % (sizeof types / sizeof *types)]);
        // Names repeat every three actors and types every four, so each type gets both kinds of
        // name within twelve actors. Multiples of three become "other" (other0, guard1, guard2,
        // other3), which leaves 667 of the 2,000 outside "guard*".
        std::snprintf(actor->name, sizeof actor->name, i % 3 ? "guard%d" : "other%d", i);
        // Scales 0..1 to -200..200 on x and z; 0.75 gives 100.
        actor->setPosition(CVector(nextUnit() * 400 - 200, 0, nextUnit() * 400 - 200),
                           CVector(0, 0, 0));
        actors.push_back(actor);
        gSet.collisionList.add(actor);
    }
    // Actor 0, a gTypeCZombie named "other0", is the only hero and stays in the collision list
    // too.
    gHeros[0] = actors[0];
    gHeroCount = 1;
    std::vector<CTrigger*> triggers;
    for (int i = 0; i < TRIGGER_COUNT; ++i) {
        CTrigger* trigger = new (__FILE__, __LINE__) CTrigger();
        std::snprintf(trigger->name, sizeof trigger->name, "t%d", i);
        trigger->setPosition(CVector(nextUnit() * 400 - 200, 0, nextUnit() * 400 - 200),
                             CVector(0, 0, 0));
        trigger->whoTriggers = TRIGGER_BY_MATCHED;
        trigger->triggerSize = CVector(20, 9, 20);
        std::snprintf(trigger->actorTriggerTypes, sizeof trigger->actorTriggerTypes,
                      "CEnemy & !CZombie");
        std::snprintf(trigger->actorTriggerName, sizeof trigger->actorTriggerName, "guard*");
        triggers.push_back(trigger);
    }
    int contained = 0;
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (CTrigger* trigger : triggers) trigger->process();
        const auto t1 = std::chrono::steady_clock::now();
        for (CTrigger* trigger : triggers)
            for (int i = 0; i < gSet.collisionList.count; ++i)
                contained += trigger->containsActor(gSet.collisionList.actors[i]) ? 1 : 0;
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
        gEventList.init();
    }
    // Using the sum keeps the compiler from dropping the containsActor loop as unused work.
    benchmark::DoNotOptimize(contained);
    // The hero table and the collision list still point at these actors, so both are emptied
    // before the actors are destroyed.
    gHeroCount = 0;
    gHeros[0] = nullptr;
    gSet.collisionList.clear();
    for (CTrigger* trigger : triggers) destroyActor(trigger);
    for (CMorvexActor* actor : actors) destroyActor(actor);
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["contains_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
}
BENCHMARK(BM_TriggerProcess)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
