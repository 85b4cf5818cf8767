// turret_bench.cpp - one tracking step of an active gun turret over a set of 2,000 actors (a
// third of them characters, half of those moving, a guard zone over a quarter of the ground),
// against the bare class-expression loop over the same actors (what any tracking step must do
// at least). Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/trigger.h"
#include "bench/timepair.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "weapons/turret.h"

namespace {

using benchpair::seconds;

constexpr int ACTOR_COUNT = 2000;

class CTypedActor : public CMorvexActor {
public:
    CTypedActor(SActorType* type, int moving) : mType(type), mMoving(moving) {}
    SActorType* getActorType() override { return mType; }
    int isMoving() override { return mMoving; }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box = CBoundingBox3D{CVector(-1, 0, -1), CVector(1, 3, 1)};
        return box;
    }

private:
    SActorType* mType;
    int mMoving;
};

uint32_t sState = 11;
float nextUnit() {
    sState = sState * 1103515245u + 12345u;
    return float((sState >> 8) & 0xFFFF) / 65535.0f;
}

void BM_TurretTrack(benchmark::State& state) {
    registerActorClasses();
    SActorType* const types[] = {&gTypeCHostage, &gTypeCCrate, &gTypeCTrigger};
    std::vector<CMorvexActor*> actors;
    gSet.actors.clear();
    for (int i = 0; i < ACTOR_COUNT; ++i) {
        CMorvexActor* actor = new (__FILE__, __LINE__) CTypedActor(types[i % 3], (i / 3) % 2);
        std::snprintf(actor->name, sizeof actor->name, "a%d", i);
        actor->setPosition(CVector(nextUnit() * 200 - 100, 0, nextUnit() * 200 - 100),
                           CVector(0, 0, 0));
        actors.push_back(actor);
        gSet.actors.add(actor);
    }
    CTrigger zone;
    zone.triggerSize = CVector(100, 10, 100);
    zone.setPosition(CVector(0, 0, 50), CVector(0, 0, 0));
    CTurret turret;
    copyString(turret.name, sizeof turret.name, "gun1");
    turret.state = TURRET_ACTIVE;
    turret.guardZoneTriggerPtr = &zone;
    turret.setPosition(CVector(0, 5, 0), CVector(0, 0, 0));
    int matched = 0;
    double oursTime = 0, referenceTime = 0;
    for (auto _ : state) {
        turret.refireTimer = 1e9f; // tracking only: no shot
        const auto t0 = std::chrono::steady_clock::now();
        turret.track(1.0f / 60.0f);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < gSet.actors.count; ++i)
            matched += isActorOfType(gSet.actors.actors[i], turret.allowedVictimTypes);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += seconds(t1 - t0);
        referenceTime += seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(matched);
    gSet.actors.clear();
    for (CMorvexActor* actor : actors) destroyActor(actor);
    state.counters["ours_us"] = oursTime * 1e6 / double(state.iterations());
    state.counters["types_us"] = referenceTime * 1e6 / double(state.iterations());
    state.counters["ratio"] = referenceTime / oursTime;
}
BENCHMARK(BM_TurretTrack)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
