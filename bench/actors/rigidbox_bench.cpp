// rigidbox_bench.cpp - the rigid-box body against a reference in the same run: 50 bodies
// dropped, tumbling and bouncing for one second (80 sub-steps) over a generated level (a floor
// strewn with 5,000 small triangles), against the world geometry's traceSegment alone on the
// same segments the bodies traced (their floor probes and moving contact points). Ratio:
// reference time / our time (below 1: the body does more than its traces).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "actors/rigidbox.h"
#include "bench/timepair.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/sets/querytest.h"

namespace {

constexpr int BODIES = 50;
constexpr int STEPS = 80;
constexpr float STEP = 0.0125f;

struct SDrop {
    CVector position, angles, size, velocity, spin;
};

struct SSegment {
    CVector start, end;
};

std::vector<SDrop> makeDrops() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(10, 190), height(5, 30), angle(-3.1f, 3.1f),
        extent(0.5f, 3.0f), speed(-8, 8);
    std::vector<SDrop> drops;
    for (int i = 0; i < BODIES; ++i) {
        drops.push_back({CVector(place(rng), height(rng), place(rng)),
                         CVector(angle(rng), angle(rng), angle(rng)),
                         CVector(extent(rng), extent(rng), extent(rng)),
                         CVector(speed(rng), speed(rng), speed(rng)),
                         CVector(speed(rng), speed(rng), speed(rng))});
    }
    return drops;
}

void setUp(std::vector<CBox>& bodies, const std::vector<SDrop>& drops) {
    for (size_t i = 0; i < drops.size(); ++i) {
        const SDrop& d = drops[i];
        bodies[i].setupCuboid(d.position, d.angles, d.size, 64.0f);
        bodies[i].setVelocity(&d.velocity, &d.spin);
    }
}

// The segments one run traces: each awake step's floor probe, then every contact point that was
// not under the floor and moved more than 0.01.
std::vector<SSegment> recordSegments(const std::vector<SDrop>& drops) {
    std::vector<CBox> bodies(drops.size());
    setUp(bodies, drops);
    std::vector<SSegment> segments;
    for (CBox& body : bodies) {
        for (int s = 0; s < STEPS; ++s) {
            if (!body.awake) break;
            const CVector p = body.position;
            segments.push_back({CVector(p.x, p.y + 1.0f, p.z), CVector(p.x, p.y - 100.0f, p.z)});
            body.integrate(STEP);
            for (int i = 0; i < body.contactCount; ++i) {
                const SScrape& c = body.contacts[i];
                if (c.worldPoint.y >= body.floorHeight &&
                    distanceBetween(c.previousWorldPoint, c.worldPoint) > 0.01f)
                    segments.push_back({c.previousWorldPoint, c.worldPoint});
            }
        }
    }
    return segments;
}

void BM_BoxesOverALevel(benchmark::State& state) {
    static const std::vector<geotest::STri> tris = geotest::randomTriangles(5000, 0, 200, 3, 5);
    querytest::resetWorld([&] {
        querytest::addFloor(0.0f, -10.0f, 210.0f, 3);
        for (const geotest::STri& t : tris)
            gRaytrace.addTriangle(t.c[0], CVector(t.c[1].x, t.c[1].y * 0.1f, t.c[1].z), t.c[2],
                                  t.ground);
    });
    const std::vector<SDrop> drops = makeDrops();
    const std::vector<SSegment> segments = recordSegments(drops);
    std::vector<CBox> bodies(drops.size());
    benchpair::timePair(
        state,
        [&] {
            setUp(bodies, drops);
            for (CBox& body : bodies)
                for (int s = 0; s < STEPS; ++s) body.simulate(STEP);
            benchmark::DoNotOptimize(bodies.data());
        },
        [&] {
            CVector n;
            for (const SSegment& s : segments)
                benchmark::DoNotOptimize(gRaytrace.traceSegment(s.start, s.end, &n, nullptr));
        });
    state.counters["segments"] = double(segments.size());
}
BENCHMARK(BM_BoxesOverALevel)->Unit(benchmark::kMillisecond);

} // namespace
