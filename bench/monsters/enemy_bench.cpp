// enemy_bench.cpp - the monsters' victim choice and chase: for 10, 30 and 50 monsters among 5, 20
// and 50 hunted characters on the monsters' test set, every monster searches anew
// (CEnemy::chooseVictim) and walks a step toward its victim (CCharacter::walkToPoint), against
// the same number of bare line-of-sight queries (CMorvexSet::segmentHitsGeometry, one per
// monster from its eyes to a character) in the same run. Ratio: reference time / our time (below
// 1: a search weighs every candidate and looks at the nearest one or more).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/timepair.h"
#include "monsters/enemy.h"
#include "tests/support/monsterrig.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// A character every monster may hunt, as a hero.
class CQuarry : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

CVector spot(int i, float radius) {
    const float angle = float(i) * 2.39996f;
    return CVector(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
}

void BM_ChooseVictimAndChase(benchmark::State& state) {
    const int monsters = int(state.range(0));
    const int characters = int(state.range(1));
    chartest::npcType();
    monsterrig::monsterSet(false);
    gSet.characters.clear();
    std::vector<CEnemy*> hunters;
    std::vector<CQuarry*> quarry;
    for (int i = 0; i < characters; ++i) {
        CQuarry* q = new (__FILE__, __LINE__) CQuarry();
        std::snprintf(q->name, sizeof q->name, "quarry%d", i);
        q->setPosition(spot(i, 8.0f + float(i % 5) * 6.0f), CVector(0, 0, 0));
        quarry.push_back(q);
        gSet.characters.add(q);
    }
    for (int i = 0; i < monsters; ++i) {
        CEnemy* m = new (__FILE__, __LINE__) CEnemy();
        std::snprintf(m->name, sizeof m->name, "monster%d", i);
        m->setPosition(spot(i, 20.0f + float(i % 3) * 10.0f), CVector(0, 0, 0));
        m->walkSpeed = 0.5f;
        m->maxTurnRate = 0.3f;
        hunters.push_back(m);
        gSet.characters.add(m);
    }
    int chasing = 0, clear = 0;
    benchpair::timePair(
        state,
        [&] {
            for (CEnemy* m : hunters) {
                m->victimTimer = 0.0f;
                m->chooseVictim(0.05f);
                if (m->victim) {
                    const CVector zero(0, 0, 0);
                    chasing +=
                        m->walkToPoint(m->victim->position(), nullptr, zero, 0.5f, 0.17f) >= 0;
                }
            }
        },
        [&] {
            for (int i = 0; i < monsters; ++i) {
                CVector eye;
                hunters[size_t(i)]->getTargetPoint(eye);
                CVector from;
                hunters[size_t(i)]->localToWorld(from, eye);
                const CVector to = quarry[size_t(i % characters)]->position();
                clear += gSet.segmentHitsGeometry(from, CVector(to.x, to.y + 4.0f, to.z)) == 0;
            }
        });
    benchmark::DoNotOptimize(chasing);
    benchmark::DoNotOptimize(clear);
    gSet.characters.clear();
    for (CEnemy* m : hunters) destroyActor(m);
    for (CQuarry* q : quarry) destroyActor(q);
}

BENCHMARK(BM_ChooseVictimAndChase)
    ->ArgsProduct({{10, 30, 50}, {5, 20, 50}})
    ->Unit(benchmark::kMillisecond);

} // namespace
