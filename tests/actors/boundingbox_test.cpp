// boundingbox_test.cpp - the box's segment test: entering through each face, starting inside,
// segments that stop short or pass beside the box, closed bounds and ties between axes.
#include <gtest/gtest.h>

#include "actors/boundingbox.h"

namespace {

const CBoundingBox3D BOX{CVector(0, 0, 0), CVector(2, 4, 6)};

struct SCase {
    const char* what;
    CVector start, delta;
    float t;
    CVector normal;
};

} // namespace

TEST(BoundingBox, SegmentEntersThroughTheFaceReachedLast) {
    const SCase cases[] = {
        {"from -x", CVector(-2, 1, 1), CVector(4, 0, 0), 0.5f, CVector(-1, 0, 0)},
        {"from +x", CVector(4, 1, 1), CVector(-8, 0, 0), 0.25f, CVector(1, 0, 0)},
        {"from -y", CVector(1, -1, 1), CVector(0, 4, 0), 0.25f, CVector(0, -1, 0)},
        {"from +y", CVector(1, 8, 1), CVector(0, -8, 0), 0.5f, CVector(0, 1, 0)},
        {"from -z", CVector(1, 1, -3), CVector(0, 0, 6), 0.5f, CVector(0, 0, -1)},
        {"from +z, ending on the face", CVector(1, 1, 8), CVector(0, 0, -2), 1.0f,
         CVector(0, 0, 1)},
        // Outside two slabs: the later of the two planes is where it enters.
        {"diagonal", CVector(-1, -3, 1), CVector(2, 4, 0), 0.75f, CVector(0, -1, 0)},
        // Both planes reached at once: x, tested first, keeps the tie.
        {"tie", CVector(-1, -1, 1), CVector(2, 2, 0), 0.5f, CVector(-1, 0, 0)},
        {"grazing an edge", CVector(-1, 4, 1), CVector(2, 0, 0), 0.5f, CVector(-1, 0, 0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVector n(9, 9, 9);
        EXPECT_FLOAT_EQ(BOX.intersectLine(c.start, c.delta, &n), c.t);
        EXPECT_EQ(n.x, c.normal.x);
        EXPECT_EQ(n.y, c.normal.y);
        EXPECT_EQ(n.z, c.normal.z);
        EXPECT_FLOAT_EQ(BOX.intersectLine(c.start, c.delta, nullptr), c.t);
    }
}

TEST(BoundingBox, SegmentsThatMissGiveMinusOne) {
    const SCase cases[] = {
        {"stops short", CVector(-2, 1, 1), CVector(1.5f, 0, 0), -1, CVector()},
        {"points away", CVector(-2, 1, 1), CVector(-4, 0, 0), -1, CVector()},
        {"parallel outside", CVector(-1, 1, 1), CVector(0, 2, 0), -1, CVector()},
        {"passes beside", CVector(-1, 5, 1), CVector(4, 0, 0), -1, CVector()},
        {"enters the plane off the face", CVector(-1, 1, 7), CVector(4, 0, -0.5f), -1, CVector()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVector n(9, 9, 9);
        EXPECT_EQ(BOX.intersectLine(c.start, c.delta, &n), -1.0f);
        EXPECT_EQ(n.x, 9.0f);
    }
}

TEST(BoundingBox, StartInsideGivesZeroAndTheReversedDirection) {
    CVector n;
    EXPECT_EQ(BOX.intersectLine(CVector(1, 1, 1), CVector(0, 3, 4), &n), 0.0f);
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, -0.6f);
    EXPECT_FLOAT_EQ(n.z, -0.8f);
    // On the boundary counts as inside; a zero delta gives the zero normal.
    EXPECT_EQ(BOX.intersectLine(CVector(2, 4, 6), CVector(0, 0, 0), &n), 0.0f);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
}
