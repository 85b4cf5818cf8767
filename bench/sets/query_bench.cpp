// query_bench.cpp - the set's queries against references in the same run: traceLine on a
// 50,000-triangle level with 0, 200 and 2,000 actors against the world geometry's traceSegment
// alone on the same segments, and (the Plain cases) against traceSegment plus one plain loop
// over the actors doing the same per-actor tests on world boxes computed beforehand; and a path map's getDirectionTo answered by a maze search against
// a plain std::queue breadth-first search over the same 100 x 100 grid. Ratio: reference time /
// our time (below 1: ours does more than the reference).
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "bench/timepair.h"
#include "sets/pathmap.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/sets/querytest.h"

namespace {

using namespace querytest;

void buildLevel(const std::vector<geotest::STri>& tris) {
    resetWorld([&] {
        for (const geotest::STri& t : tris) gRaytrace.addTriangle(t.c[0], t.c[1], t.c[2], t.ground);
    });
}

// The benchmark level: 50,000 triangles, `count` box and cylinder actors at random places and
// headings, and 1,000 random segments (ends[2i] .. ends[2i + 1]).
struct SLevel {
    std::vector<ActorPtr> actors;
    std::vector<CShapeActor*> placed;
    std::vector<CVector> ends;
};

void makeLevel(SLevel& level, int64_t count) {
    static const std::vector<geotest::STri> tris = geotest::randomTriangles(50000, 0, 300, 4, 77);
    buildLevel(tris);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 300), angle(-3.1f, 3.1f);
    for (int i = 0; i < count; ++i) {
        ActorPtr a = makeActor(CVector(pos(rng), pos(rng), pos(rng)), 1 + (i & 1),
                               CVector(0, angle(rng), 0));
        level.placed.push_back(a.get());
        level.actors.push_back(std::move(a));
    }
    place(level.placed);
    for (int i = 0; i < 2000; ++i) level.ends.push_back(CVector(pos(rng), pos(rng), pos(rng)));
}

void BM_TraceLineAmongActors(benchmark::State& state) {
    SLevel level;
    makeLevel(level, state.range(0));
    const std::vector<CVector>& ends = level.ends;
    benchpair::timePair(
        state,
        [&] {
            for (size_t i = 0; i + 1 < ends.size(); i += 2)
                benchmark::DoNotOptimize(gSet.traceLine(ends[i], ends[i + 1]));
        },
        [&] {
            CVector n;
            int32_t g;
            for (size_t i = 0; i + 1 < ends.size(); i += 2)
                benchmark::DoNotOptimize(gRaytrace.traceSegment(ends[i], ends[i + 1], &n, &g));
        });
    gSet.actors.clear();
    gSet.buildCollisionList();
}
BENCHMARK(BM_TraceLineAmongActors)->Arg(0)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// An actor of the plain reference: its shape and world box, asked for once.
struct SPlainActor {
    CShapeActor* actor;
    int type;
    SCollisionInfo shape;
    CBoundingBox3D world;
};

// traceLine's answer by traceSegment and one plain loop over the actors: the box cull, then the
// actor's box or cylinder in its own space, the nearest hit narrowing the cull.
float plainTrace(const std::vector<SPlainActor>& actors, const CVector& a, const CVector& b,
                 const CShapeActor*& hit) {
    CVector n;
    int32_t g;
    float tMax = gRaytrace.traceSegment(a, b, &n, &g);
    if (tMax < 0.0f) tMax = TRACE_NO_HIT;
    hit = nullptr;
    if (!(tMax > 0.0f)) return 0.0f;
    float scale = std::fmin(tMax, 1.0f);
    const auto cullTo = [&](float s, CVector& dir, CBoundingBox3D& cull) {
        const CVector e(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
        dir = CVector(e.x - a.x, e.y - a.y, e.z - a.z);
        cull.clear();
        cull.addPoint(a);
        cull.addPoint(e);
    };
    CVector dir;
    CBoundingBox3D cull;
    cullTo(scale, dir, cull);
    for (const SPlainActor& p : actors) {
        if (!p.world.intersects(cull)) continue;
        CVector ls, ld, normal;
        p.actor->worldToLocal(ls, a);
        p.actor->rotateToLocal(ld, dir);
        const float t = p.type == 1 ? p.actor->localBox.intersectLine(ls, ld, &normal)
                                    : intersectSegmentCylinderXZ(p.shape, ls, ld, &normal);
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const float s = t * scale;
        if (!(s > 0.0f && s < tMax)) continue;
        tMax = scale = s;
        hit = p.actor;
        cullTo(s, dir, cull);
    }
    return tMax;
}

void BM_TraceLineAmongActorsPlain(benchmark::State& state) {
    SLevel level;
    makeLevel(level, state.range(0));
    const std::vector<CVector>& ends = level.ends;
    std::vector<SPlainActor> plain;
    for (CShapeActor* actor : level.placed) {
        SPlainActor p{actor, 0, SCollisionInfo(), CBoundingBox3D()};
        p.type = actor->getCollisionType(p.shape);
        actor->getCollisionShape(p.world, p.shape, p.type);
        plain.push_back(p);
    }
    const size_t segments = ends.size() / 2;
    std::vector<float> ours(segments), reference(segments);
    std::vector<const CMorvexActor*> oursHit(segments), referenceHit(segments);
    benchpair::timePair(
        state,
        [&] {
            for (size_t i = 0; i < segments; ++i) {
                ours[i] = gSet.traceLine(ends[2 * i], ends[2 * i + 1]);
                oursHit[i] = gSet.hitActor;
            }
        },
        [&] {
            for (size_t i = 0; i < segments; ++i) {
                const CShapeActor* hit = nullptr;
                reference[i] = plainTrace(plain, ends[2 * i], ends[2 * i + 1], hit);
                referenceHit[i] = hit;
            }
        });
    if (ours != reference || oursHit != referenceHit) state.SkipWithError("the answers differ");
    gSet.actors.clear();
    gSet.buildCollisionList();
}
BENCHMARK(BM_TraceLineAmongActorsPlain)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void addWall(float x0, float z0, float x1, float z1) {
    gRaytrace.addTriangle(CVector(x0, 0, z0), CVector(x1, 0, z1), CVector(x1, 20, z1), 1);
    gRaytrace.addTriangle(CVector(x0, 0, z0), CVector(x1, 20, z1), CVector(x0, 20, z0), 1);
}

void BM_PathSearchInMaze(benchmark::State& state) {
    // A comb of walls across the floor: the way to the target winds through every gap.
    resetWorld([] {
        const CVector down(0, -1, 0);
        addFacing(CVector(0, 0, 0), CVector(110, 0, 0), CVector(110, 0, 110), down, 5);
        addFacing(CVector(0, 0, 0), CVector(110, 0, 110), CVector(0, 0, 110), down, 5);
        for (int i = 1; i < 10; ++i) {
            const float z = float(i) * 11.0f;
            if (i & 1)
                addWall(0, z, 95, z);
            else
                addWall(15, z, 110, z);
        }
    });
    CPathMap map;
    map.setTarget(CVector(55, 1, 60.5f), 1);
    const CVector from(10, 1, 13);
    CVector out;
    map.getDirectionTo(from, out, 0); // fills the floor cache
    // The reference's grid: a column is open when its floor is the ground's.
    std::vector<char> open(PATH_MAP_SIZE * PATH_MAP_SIZE);
    for (int z = 0; z < PATH_MAP_SIZE; ++z)
        for (int x = 0; x < PATH_MAP_SIZE; ++x)
            open[z * PATH_MAP_SIZE + x] = map.getFloor(z, x, 0) == 0;
    int32_t cell[3];
    gRaytrace.pointToVoxel(cell, from);
    const int sx = cell[0] - map.origin[0], sz = cell[2] - map.origin[2];
    float jitter = 0.0f;
    benchpair::timePair(
        state,
        [&] {
            jitter = jitter > 0.001f ? 0.0f : jitter + 1e-5f; // a new position: no cached answer
            benchmark::DoNotOptimize(map.getDirectionTo(CVector(from.x + jitter, 1, 13), out, 0));
        },
        [&] {
            std::vector<char> seen(open.size(), 0);
            std::queue<std::pair<int, int>> q;
            q.push({sx, sz});
            seen[sz * PATH_MAP_SIZE + sx] = 1;
            const int dx[4] = {0, 1, 0, -1}, dz[4] = {1, 0, -1, 0};
            while (!q.empty() && !seen[PATH_MAP_CENTRE * PATH_MAP_SIZE + PATH_MAP_CENTRE]) {
                const auto [x, z] = q.front();
                q.pop();
                for (int i = 0; i < 4; ++i) {
                    const int nx = x + dx[i], nz = z + dz[i];
                    if (nx < 0 || nz < 0 || nx >= PATH_MAP_SIZE || nz >= PATH_MAP_SIZE) continue;
                    const int k = nz * PATH_MAP_SIZE + nx;
                    if (seen[k] || !open[k]) continue;
                    seen[k] = 1;
                    q.push({nx, nz});
                }
            }
            benchmark::DoNotOptimize(seen.data());
        });
    state.counters["answer"] = map.lastResult;
}
BENCHMARK(BM_PathSearchInMaze)->Unit(benchmark::kMillisecond);

} // namespace
