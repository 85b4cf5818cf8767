// firearms_bench.cpp - a shotgun spray of 15 pellets traced through four characters in a line
// (each pellet pierces all four and ends in the fourth pass) against the bare traceLine calls of
// the same segments with the same ignore lists. Ratio: reference time / our time (1 would be as
// fast as the bare ray queries).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/timepair.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firearms.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int PELLETS = 15;

// A wide character that takes its damage records without acting on them.
class CTarget : public querytest::CShapeActor {
public:
    CTarget() { localBox = CBoundingBox3D{CVector(-5, -5, -1), CVector(5, 8, 1)}; }
    void takeDamage(SDamageInfo&) override { ++hits; }
    int hits = 0;
};
using TargetPtr = std::unique_ptr<CTarget, querytest::SActorDeleter>;

void buildFloor() { querytest::addFloor(-20.0f, -60.0f, 60.0f, 2); }

void BM_ShotgunSprayAgainstBareTraceLines(benchmark::State& state) {
    querytest::resetWorld(buildFloor);
    weapontest::writeBoxModel("shotgun.kfm");
    std::vector<TargetPtr> line;
    std::vector<querytest::CShapeActor*> placed;
    for (int i = 0; i < 4; ++i) {
        line.emplace_back(new ("firearms_bench", 1) CTarget());
        line.back()->setPosition(CVector(0, -2, 3.0f + 2.5f * float(i)), CVector(0, 0, 0));
        placed.push_back(line.back().get());
    }
    querytest::place(placed);
    CShotgun gun;
    gun.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    // Fifteen pellets spread over the cone as the spray spreads them.
    std::vector<SBulletTrace> pellets(PELLETS);
    const float radius = std::tan(gun.spreadAngle * 3.14159265f / 180.0f) * gun.range;
    for (int i = 0; i < PELLETS; ++i) {
        const float a = 6.2831853f * float(i) / PELLETS, d = radius * float(i % 5) / 5.0f;
        CVector muzzle;
        pellets[size_t(i)].weapon = &gun;
        pellets[size_t(i)].friendRule = eFriendStop;
        pellets[size_t(i)].pelletCount = PELLETS;
        shotSegment(gun, CVector(d * std::cos(a), d * std::sin(a), gun.range), 1.5f, muzzle,
                    pellets[size_t(i)].start, pellets[size_t(i)].end);
    }
    float sink = 0.0f;
    benchpair::timePair(
        state,
        [&] {
            for (const SBulletTrace& p : pellets) traceWeaponBullet(p);
            if (line[3]->hits == 0) state.SkipWithError("the spray did not reach the fourth");
        },
        [&] {
            for (const SBulletTrace& p : pellets) {
                gSet.resetRayQuery();
                gSet.setRayType(1);
                gSet.ignore(&gun);
                for (int pass = 0; pass < 4; ++pass) {
                    sink += gSet.traceLine(p.start, p.end);
                    gSet.ignore(gSet.hitActor);
                }
            }
            gSet.resetRayQuery();
        });
    benchmark::DoNotOptimize(sink);
    querytest::place({});
}
BENCHMARK(BM_ShotgunSprayAgainstBareTraceLines)->Unit(benchmark::kMicrosecond);

} // namespace
