// boundingbox_test.cpp - the box and vector value operations: the segment test (each face,
// starting inside, stopping short, closed bounds, ties between axes), building, overlap,
// corners, clamping and distances, and the vector's length and fixed-point form.
#include <gtest/gtest.h>

#include "actors/boundingbox.h"

namespace {

// Three different side lengths, so that mixing up two axes changes a result.
const CBoundingBox3D BOX{CVector(0, 0, 0), CVector(2, 4, 6)};

// t is the fraction of delta at which the segment enters the box, or -1 when it misses; normal is
// that of the face it enters through.
struct SCase {
    const char* what;
    CVector start, delta;
    float t;
    CVector normal;
};

} // namespace

TEST(BoundingBox, SegmentEntersThroughTheFaceReachedLast) {
    // Each t is the distance to the entered plane over the length of the move along that axis.
    // From -z, the start is 3 away and delta is 6, so t is 0.5. The grazing row runs at y = 4,
    // exactly on the upper bound, and still hits.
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
        // No expected normal contains a 9, so a component that was not written is noticed.
        CVector n(9, 9, 9);
        EXPECT_FLOAT_EQ(BOX.intersectLine(c.start, c.delta, &n), c.t);
        EXPECT_EQ(n.x, c.normal.x);
        EXPECT_EQ(n.y, c.normal.y);
        EXPECT_EQ(n.z, c.normal.z);
        // The normal is optional, and leaving it out must not change t.
        EXPECT_FLOAT_EQ(BOX.intersectLine(c.start, c.delta, nullptr), c.t);
    }
}

TEST(BoundingBox, SegmentsThatMissGiveMinusOne) {
    // The first row would need t = 2/1.5, which is past the end of the segment. The last reaches
    // the plane x = 0 at t = 0.25, where z is 6.875 and so beyond the face's edge at 6.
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
        // A miss leaves the caller's normal alone.
        EXPECT_EQ(n.x, 9.0f);
    }
}

// A start inside has no entry face, so the normal is the direction reversed and scaled to length
// 1: (0, 3, 4) has length 5 and gives (0, -0.6, -0.8).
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

TEST(BoundingBox, BuildingAndComparingBoxes) {
    // Boxes sharing only a face, an edge or a corner intersect; a gap on one axis does not.
    const CBoundingBox3D a{CVector(0, 0, 0), CVector(1, 1, 1)};
    const struct {
        const char* what;
        CBoundingBox3D other;
        bool meets;
    } overlaps[] = {
        {"shared face", {CVector(1, 0, 0), CVector(2, 1, 1)}, true},
        {"shared corner", {CVector(1, 1, 1), CVector(2, 2, 2)}, true},
        {"inside", {CVector(0.2f, 0.2f, 0.2f), CVector(0.4f, 0.4f, 0.4f)}, true},
        {"gap in z", {CVector(0, 0, 1.01f), CVector(1, 1, 2)}, false},
        {"gap below y", {CVector(0, -2, 0), CVector(1, -0.5f, 1)}, false},
    };
    for (const auto& c : overlaps) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.intersects(c.other), c.meets);
        // Overlap must not depend on which of the two boxes is asked.
        EXPECT_EQ(c.other.intersects(a), c.meets);
    }

    CBoundingBox3D box;
    // Clearing turns the bounds inside out, with a huge minimum and a hugely negative maximum. The
    // first point added then replaces both on every axis, without a special case for an empty box.
    box.clear();
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.minimum.x, 1e37f);
    EXPECT_EQ(box.maximum.z, -1e37f);
    box.addPoint(CVector(2, -3, 5));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.minimum.x, 2.0f);
    EXPECT_EQ(box.maximum.x, 2.0f);
    EXPECT_EQ(box.minimum.y, -3.0f);
    EXPECT_EQ(box.maximum.z, 5.0f);
    box.addPoint(CVector(-1, 0, 9));
    EXPECT_EQ(box.minimum.x, -1.0f);
    EXPECT_EQ(box.maximum.y, 0.0f);
    EXPECT_EQ(box.maximum.z, 9.0f);

    // The largest z not last still becomes the maximum z; bounds are the points / 256.
    const int32_t points[3][3] = {{256, 512, 2560}, {-256, 0, 768}, {512, -128, 1024}};
    // The box still holds the points added above, and setting must replace them: the old minimum y
    // of -3 becomes -128/256 = -0.5 instead of surviving.
    box.setFromPoints(3, points);
    EXPECT_EQ(box.minimum.x, -1.0f);
    EXPECT_EQ(box.maximum.x, 2.0f);
    EXPECT_EQ(box.minimum.y, -0.5f);
    EXPECT_EQ(box.maximum.y, 2.0f);
    EXPECT_EQ(box.minimum.z, 3.0f);
    EXPECT_EQ(box.maximum.z, 10.0f);

    const CVector vectors[] = {CVector(1, 1, 1), CVector(0, 3, -2), CVector(4, 2, 0)};
    // This replaces too, so the maximum z falls from 10 to 1.
    box.setFromVectors(3, vectors);
    EXPECT_EQ(box.minimum.x, 0.0f);
    EXPECT_EQ(box.maximum.x, 4.0f);
    EXPECT_EQ(box.maximum.y, 3.0f);
    EXPECT_EQ(box.minimum.z, -2.0f);
    EXPECT_EQ(box.maximum.z, 1.0f);

    // Only x and z are the wrong way round. One such axis is enough to make a box empty, and
    // normalize must swap those two and leave y as it is.
    CBoundingBox3D inverted{CVector(3, 0, 5), CVector(1, 2, -5)};
    EXPECT_TRUE(inverted.isEmpty());
    inverted.normalize();
    EXPECT_FALSE(inverted.isEmpty());
    EXPECT_EQ(inverted.minimum.x, 1.0f);
    EXPECT_EQ(inverted.maximum.x, 3.0f);
    EXPECT_EQ(inverted.minimum.y, 0.0f);
    EXPECT_EQ(inverted.minimum.z, -5.0f);
    EXPECT_EQ(inverted.maximum.z, 5.0f);
}

TEST(BoundingBox, CornersClampingAndDistances) {
    const CBoundingBox3D box{CVector(0, 0, 0), CVector(2, 4, 6)};
    CVector corner;
    // The corner is returned by reference to the caller's own vector, so the call can be used
    // inside an expression.
    EXPECT_EQ(&box.getCorner(corner, 0), &corner);
    EXPECT_EQ(corner.x, 0.0f);
    // The index is read as bits: 1 picks the maximum in x, 2 in y and 4 in z, so 5 is 1 + 4.
    box.getCorner(corner, 5); // max x, min y, max z
    EXPECT_EQ(corner.x, 2.0f);
    EXPECT_EQ(corner.y, 0.0f);
    EXPECT_EQ(corner.z, 6.0f);
    box.getCorner(corner, 7);
    EXPECT_EQ(corner.y, 4.0f);

    CVector clamped;
    // Each axis is clamped on its own: x rises to 0, y is already within the box, and z drops to
    // 6.
    box.closestPoint(CVector(-1, 2, 9), clamped);
    EXPECT_EQ(clamped.x, 0.0f);
    EXPECT_EQ(clamped.y, 2.0f);
    EXPECT_EQ(clamped.z, 6.0f);
    // The nearest point of the box is (0, 2, 6), so the offset is (-3, 0, 4) and its length 5. The
    // limit itself counts as within.
    EXPECT_TRUE(box.isWithinDistance(CVector(-3, 2, 10), 5.0f)); // exactly 5 away
    EXPECT_FALSE(box.isWithinDistance(CVector(-3, 2, 10), 4.99f));
    EXPECT_TRUE(box.isWithinDistance(CVector(1, 1, 1), 0.0f));

    // Each axis in turn holds the largest value, and the (3, 3, 1) row covers a tie.
    const struct {
        CVector maximum;
        float expected;
    } reaches[] = {
        {CVector(5, 1, 1), 5}, {CVector(1, 5, 1), 5}, {CVector(3, 3, 1), 3}, {CVector(1, 1, 5), 5}};
    for (const auto& c : reaches) {
        const CBoundingBox3D b{CVector(0, 0, 0), c.maximum};
        EXPECT_EQ(b.getMaxCoordinate(), c.expected);
    }
}

TEST(Vector, LengthZeroFixedPointAndDistance) {
    CVector v(3, 4, 12);
    // 9 + 16 + 144 is 169, whose root is a whole number, so the result can be compared exactly.
    // The distance below uses the same 3, 4, 12 as differences.
    EXPECT_EQ(v.length(), 13.0f);
    EXPECT_EQ(distanceBetween(CVector(1, 1, 1), CVector(4, 5, 13)), 13.0f);
    int32_t fixed[3];
    // Fixed point here means the value times 256, rounded to an integer: 1.5 becomes 384 and 100
    // becomes 25600.
    CVector(1.5f, -0.001953125f, 100.0f).toFixedPoint(fixed);
    EXPECT_EQ(fixed[0], 384);
    EXPECT_EQ(fixed[1], 0); // -0.5 rounds to even
    EXPECT_EQ(fixed[2], 25600);
    // 0.75 becoming 1 shows that the conversion rounds to the nearest integer, where cutting off
    // the fraction would give 0.
    CVector(0.0029296875f, -0.0048828125f, 0).toFixedPoint(fixed); // 0.75 and -1.25
    EXPECT_EQ(fixed[0], 1);
    EXPECT_EQ(fixed[1], -1);
    v.setZero();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}
