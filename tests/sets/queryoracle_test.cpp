// queryoracle_test.cpp - traceLine and sweepCylinderXZ against a brute-force oracle (every world
// triangle, every actor's box or cylinder, no culling) on generated levels with up to 2,000
// turned box and cylinder actors, and queries with NaN, infinite and huge coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sets/cylinderquery.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using namespace querytest;

namespace {

struct SLevel {
    std::vector<geotest::STri> tris;
    std::vector<ActorPtr> actors;
};

// A level of random triangles in 0..60 with count actors, boxes and cylinders at random places
// and headings (boxes also pitched).
void makeLevel(SLevel& level, int count, uint32_t seed) {
    level.tris = geotest::randomTriangles(800, 0, 60, 5, seed);
    resetWorld([&] {
        for (const geotest::STri& t : level.tris)
            gRaytrace.addTriangle(t.c[0], t.c[1], t.c[2], t.ground);
    });
    std::mt19937 rng(seed + 1);
    std::uniform_real_distribution<float> pos(0, 60), angle(-3.1f, 3.1f), size(0.2f, 1.5f);
    level.actors.clear();
    std::vector<CShapeActor*> placed;
    for (int i = 0; i < count; ++i) {
        const bool box = (rng() & 1) != 0;
        const CVector angles = box ? CVector(angle(rng) * 0.3f, angle(rng), 0) : CVector(0, 0, 0);
        ActorPtr a = makeActor(CVector(pos(rng), pos(rng), pos(rng)), box ? 1 : 2, angles);
        a->localBox = CBoundingBox3D{CVector(-size(rng), 0, -size(rng)),
                                     CVector(size(rng), size(rng) * 2, size(rng))};
        a->cylinderBottom = -size(rng);
        a->cylinderTop = size(rng) * 2;
        a->cylinderRadius = size(rng);
        placed.push_back(a.get());
        level.actors.push_back(std::move(a));
    }
    place(placed);
}

struct SCandidate {
    float t;
    CMorvexActor* actor;
    CVector normal;
};

// The two best hits of the segment over everything (t in [0, 1]).
void oracleTrace(const SLevel& level, const CVector& a, const CVector& b, SCandidate& best,
                 SCandidate& second) {
    best = second = {2.0f, nullptr, CVector(0, 0, 0)};
    auto offer = [&](const SCandidate& c) {
        if (!(c.t >= 0.0f && c.t <= 1.0f)) return;
        if (c.t < best.t) {
            second = best;
            best = c;
        } else if (c.t < second.t) {
            second = c;
        }
    };
    const CVector d(b.x - a.x, b.y - a.y, b.z - a.z);
    for (const geotest::STri& s : level.tris) {
        CMorvexTriangle t;
        t.set(s.c[0], s.c[1], s.c[2]);
        offer({t.intersectSegment(a, d), nullptr, CVector(-t.normal.x, -t.normal.y, -t.normal.z)});
    }
    for (const ActorPtr& actor : level.actors) {
        CVector ls, ld, n(0, 0, 0);
        actor->worldToLocal(ls, a);
        actor->rotateToLocal(ld, d);
        float t;
        if (actor->collisionType == 1) {
            t = actor->localBox.intersectLine(ls, ld, &n);
        } else {
            SCollisionInfo shape;
            actor->getCollisionType(shape);
            t = intersectSegmentCylinderXZ(shape, ls, ld, &n);
        }
        CVector wn;
        actor->rotateToWorld(wn, n);
        // Actors count strictly after the start (a segment starting inside one passes it).
        if (t > 0.0f) offer({t, actor.get(), wn});
    }
}

TEST(QueryOracle, TraceLineMatchesBruteForce) {
    int compared = 0, close = 0, hits = 0;
    for (int count : {0, 200, 2000}) {
        SLevel level;
        makeLevel(level, count, 7 + uint32_t(count));
        std::mt19937 rng(99 + uint32_t(count));
        std::uniform_real_distribution<float> pos(-5, 65);
        for (int i = 0; i < 300; ++i) {
            const CVector a(pos(rng), pos(rng), pos(rng)), b(pos(rng), pos(rng), pos(rng));
            SCandidate best, second;
            oracleTrace(level, a, b, best, second);
            if (best.t <= 1.0f && second.t - best.t < 1e-4f) {
                ++close;
                continue;
            }
            gSet.resetRayQuery();
            const float t = gSet.traceLine(a, b);
            ++compared;
            if (best.t > 1.0f) {
                EXPECT_EQ(t, 1.01f) << i;
                continue;
            }
            ++hits;
            EXPECT_NEAR(t, best.t, 1e-5f) << count << " " << i;
            EXPECT_EQ(gSet.hitActor, best.actor) << count << " " << i;
            EXPECT_NEAR(gSet.hitNormal.x, best.normal.x, 1e-3f) << count << " " << i;
            EXPECT_NEAR(gSet.hitNormal.y, best.normal.y, 1e-3f) << count << " " << i;
            EXPECT_NEAR(gSet.hitNormal.z, best.normal.z, 1e-3f) << count << " " << i;
        }
    }
    std::printf("traceLine: %d compared (%d hits), %d with two hits within 1e-4 left out\n",
                compared, hits, close);
    EXPECT_GT(hits, 100);
}

// The oracle's first contact of a vertical cylinder moved horizontally: the world geometry's answer, boxes by their faces, actor cylinders by the circle equation in double precision.
void oracleSweep(const SLevel& level, float x, float z, float dx, float dz, float radius,
                 float bottom, float top, float& best, float& second) {
    best = second = 1.01f;
    auto offer = [&](float t) {
        if (t < best) {
            second = best;
            best = t;
        } else if (t < second) {
            second = t;
        }
    };
    // The world geometry's own sweep (checked against its oracle in the world geometry's tests).
    {
        SIntersectXZCylinder q;
        CMorvexRaytrace::setupCylinderQuery(q, x, z, dx, dz, radius, bottom, top);
        gRaytrace.intersectCylinderXZ(q);
        offer(q.t);
    }
    for (const ActorPtr& actor : level.actors) {
        const CVector at = actor->position();
        if (actor->collisionType == 1) {
            SIntersectXZCylinder q;
            CMorvexRaytrace::setupCylinderQuery(q, x, z, dx, dz, radius, bottom, top);
            gSet.intersectBoxCylinderXZ(q, actor->localBox, at, actor->matrix);
            offer(q.t);
            continue;
        }
        if (!(top > actor->cylinderBottom + at.y && bottom < actor->cylinderTop + at.y)) continue;
        const double r = double(actor->cylinderRadius) + radius;
        const double px = double(x) - at.x, pz = double(z) - at.z;
        const double qa = double(dx) * dx + double(dz) * dz;
        const double qb = 2.0 * (px * dx + pz * dz), qc = px * px + pz * pz - r * r;
        if (qc < 0.0) {
            offer(std::fmin(float(std::sqrt(px * px + pz * pz) - r), -0.001f));
            continue;
        }
        const double disc = qb * qb - 4 * qa * qc;
        if (qa == 0.0 || disc <= 0.0) continue;
        const double u = (-qb - std::sqrt(disc)) / (2 * qa);
        if (u >= 0.0 && u <= 1.0) offer(float(u));
    }
}

TEST(QueryOracle, SweepMatchesBruteForce) {
    int compared = 0, close = 0, hits = 0;
    for (int count : {0, 200, 2000}) {
        SLevel level;
        makeLevel(level, count, 17 + uint32_t(count));
        std::mt19937 rng(5 + uint32_t(count));
        std::uniform_real_distribution<float> pos(0, 60), move(-8, 8);
        for (int i = 0; i < 300; ++i) {
            const float x = pos(rng), z = pos(rng), y = pos(rng);
            const float dx = move(rng), dz = move(rng);
            float best, second;
            oracleSweep(level, x, z, dx, dz, 0.5f, y, y + 2, best, second);
            if (best <= 1.0f && second - best < 1e-4f) {
                ++close;
                continue;
            }
            gSet.resetRayQuery();
            const float t = gSet.sweepCylinderXZ(x, z, dx, dz, 0.5f, y, y + 2);
            ++compared;
            if (best <= 1.0f) ++hits;
            EXPECT_NEAR(t, best, 1e-4f)
                << count << " " << i << " actor type "
                << (gSet.hitActor ? static_cast<CShapeActor*>(gSet.hitActor)->collisionType : -1);
        }
    }
    std::printf("sweepCylinderXZ: %d compared (%d hits), %d with two hits within 1e-4 left out\n",
                compared, hits, close);
    EXPECT_GT(hits, 50);
}

TEST(QueryOracle, AbsurdCoordinatesGiveTheNoHitAnswers) {
    SLevel level;
    makeLevel(level, 50, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Equal, NaN included.
    auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 5.0f};
    for (float v : values) {
        SCOPED_TRACE(testing::Message() << "v = " << v);
        const CVector a(v, 5, 5), b(5, v, 30), c(v, v, v);
        gSet.resetRayQuery();
        EXPECT_EQ(gSet.traceLine(a, b), 1.01f);
        // From far along the diagonal the segment ends at (5, 5, 5), inside the level's floor.
        EXPECT_EQ(gSet.traceLine(c, CVector(5, 5, 5)), v == 1e30f ? 1.0f : 1.01f);
        EXPECT_EQ(gSet.isLineBlocked(a, b), 0);
        EXPECT_EQ(gSet.segmentHitsGeometry(a, b), 0);
        EXPECT_EQ(gSet.getFloorHeight(a, 1.0f), -5.0f);
        // No floor (but at (5, 5, 5), above the level's floor at -5) or ceiling: the point's own
        // height, and 151.51 above it.
        const float floor = gSet.getFloorHeight(c, 0.0f);
        EXPECT_TRUE(same(floor, v == 5.0f ? -5.0f : c.y)) << floor;
        EXPECT_TRUE(same(gSet.getCeilingHeight(c), c.y + 151.51f)) << gSet.getCeilingHeight(c);
        EXPECT_EQ(gSet.sweepCylinderXZ(v, 5, 3, v, 0.5f, 0, 4), 1.01f);
        EXPECT_EQ(gSet.sweepCylinderXZ(5, 5, v, 0, 0.5f, v, v), 1.01f);
        EXPECT_EQ(gSet.isUnderWater(c), 0);
        const float flight = gSet.traceTrajectory(CVector(5, 50, 5), CVector(v, 0, 1));
        if (v == 1e30f)
            EXPECT_TRUE(flight >= 0.0f && flight < 1e-20f) << flight; // through the wall at once
        else
            EXPECT_EQ(flight, -1.0f); // nothing within 10 s
    }
}

// Today's exhaustive walk: traceSegment, then every collision-list actor asked in turn with the
// nearest hit narrowing the segment's box (ray type 0, nothing ignored).
float exhaustiveTrace(const CVector& a, const CVector& b, CMorvexActor*& actor, CVector& normal) {
    int32_t ground = 0;
    float tMax = gRaytrace.traceSegment(a, b, &normal, &ground);
    if (tMax < 0.0f) tMax = TRACE_NO_HIT;
    actor = nullptr;
    if (!(tMax > 0.0f)) return 0.0f;
    CVector dir;
    CBoundingBox3D cull;
    const auto narrow = [&](float s) {
        const CVector e(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
        dir = CVector(e.x - a.x, e.y - a.y, e.z - a.z);
        cull.clear();
        cull.addPoint(a);
        cull.addPoint(e);
    };
    float scale = std::fmin(tMax, 1.0f);
    narrow(scale);
    for (int32_t i = 0; i < gSet.collisionList.count; ++i) {
        SCollisionReturnInfo answer;
        CMorvexActor* candidate = gSet.collisionList.actors[i];
        const float u = candidate->intersectSegment(a, dir, answer, 0, &cull);
        if (!(u <= 1.0f)) continue;
        const float s = u * scale;
        if (!(s > 0.0f && s < tMax)) continue;
        tMax = scale = s;
        normal = answer.normal;
        actor = candidate;
        narrow(s);
    }
    return tMax;
}

} // namespace

// traceLine passes over actors by their shapes cached for the step; its answers stay those of
// the exhaustive walk bit for bit while actors move and turn between queries, and after an
// actor's shape changes and the actor has run its step.
TEST(QueryOracle, TraceLineEqualsTheExhaustiveWalkAsActorsMove) {
    SLevel level;
    makeLevel(level, 2000, 31);
    std::mt19937 rng(32);
    std::uniform_real_distribution<float> pos(-5, 65), angle(-3.1f, 3.1f), size(0.2f, 3.0f);
    int hits = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 200; ++i) {
            const CVector a(pos(rng), pos(rng), pos(rng)), b(pos(rng), pos(rng), pos(rng));
            CMorvexActor* expectedActor = nullptr;
            CVector expectedNormal;
            const float expected = exhaustiveTrace(a, b, expectedActor, expectedNormal);
            gSet.resetRayQuery();
            const float t = gSet.traceLine(a, b);
            ASSERT_EQ(t, expected) << round << " " << i;
            ASSERT_EQ(gSet.hitActor, expectedActor) << round << " " << i;
            ASSERT_EQ(gSet.hitNormal.x, expectedNormal.x) << round << " " << i;
            ASSERT_EQ(gSet.hitNormal.y, expectedNormal.y) << round << " " << i;
            ASSERT_EQ(gSet.hitNormal.z, expectedNormal.z) << round << " " << i;
            hits += expectedActor != nullptr;
        }
        // Between rounds: a tenth of the actors move or turn, the list is not rebuilt; one
        // actor changes its shape where it stands and has run its step.
        for (int k = 0; k < 200; ++k) {
            CShapeActor* actor = level.actors[rng() % level.actors.size()].get();
            if (k & 1) {
                actor->location.x = pos(rng);
                actor->location.z = pos(rng);
            } else {
                actor->orient.y = angle(rng);
                actor->updateOrientation();
            }
        }
        const int32_t changed = int32_t(rng() % level.actors.size());
        CShapeActor* reshaped = level.actors[size_t(changed)].get();
        reshaped->localBox = CBoundingBox3D{CVector(-size(rng), 0, -size(rng)),
                                            CVector(size(rng), size(rng) * 2, size(rng))};
        reshaped->cylinderRadius = size(rng);
        gSet.forgetRayShape(changed);
    }
    EXPECT_GT(hits, 200);
}
