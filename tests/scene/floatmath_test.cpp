// floatmath_test.cpp - float rotations, transforms and quaternions: the one convention, angle
// round trips, inversion, view transforms, slerp, reflection and the singular-matrix stops.
#include <gtest/gtest.h>

#include <cmath>

#include "raster/angles.h"
#include "scene/floatmath.h"
#include "tests/support/testhome.h"

// Holds the matrix, transform and quaternion types to one rotation convention by building the same
// rotation in several ways and comparing the results within small tolerances. Angles are radians,
// with pitch, heading and bank in a vector's x, y and z. Matrices act on column vectors, a
// transform keeps its translation in the fourth column, and multiply(a, b) applies a first. The
// tests share helpers but no data, so they can run in any order.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The float nearest to pi is not pi, so sines and cosines that should be 0 come out up to about
// 1e-7 off; comparisons of rotated results need a tolerance.
constexpr float PI = 3.14159265359f;
constexpr float HALF_PI = PI / 2.0f;

// The tolerance is absolute and per component. Passing 0 asks for equal values, though -0 still
// equals 0.
void expectVector(const CVector& actual, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// Compares the translation column too, so a transform meant as a pure rotation must hold zeros
// there.
void expectSameXform(const CXform& a, const CXform& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << "element " << i << ", " << j;
}

// Signs count here: q and -q are the same rotation, yet they fail this comparison.
void expectQuat(const CQuat& q, float w, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(q.w, w, tolerance);
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
}

CXform rotationXform(float pitch, float heading, float bank) {
    CXform xform;
    xform.set(CVector(0, 0, 0), CVector(pitch, heading, bank));
    return xform;
}

} // namespace

TEST(FloatMathTest, AnglesTurnForwardAsTheConventionSays) {
    struct SCase {
        CVector angles;
        CVector forward; // M * (0, 0, 1)
    };
    const SCase cases[] = {
        {{0, HALF_PI, 0}, {1, 0, 0}},  // positive heading turns +z towards +x
        {{HALF_PI, 0, 0}, {0, -1, 0}}, // positive pitch turns +z towards -y
        {{0, 0, 1.0f}, {0, 0, 1}},     // bank turns about the forward axis
        {{0, PI, 0}, {0, 0, -1}},
    };
    for (const SCase& c : cases) {
        CMatrix matrix;
        matrix.setRotation(c.angles);
        CVector out;
        matrix.transformVector(out, CVector(0, 0, 1));
        expectVector(out, c.forward.x, c.forward.y, c.forward.z);
        CVector back;
        matrix.inverseTransformVector(back, out);
        expectVector(back, 0, 0, 1);
    }
    // The angle matrix is Ry(heading) * Rx(pitch) * Rz(bank).
    CXform ry, rx, rz;
    // All three angles are non-zero and different, since a wrong order of factors can go unnoticed
    // when one of them is zero.
    ry.setRotationY(0.7f);
    rx.setRotationX(-0.4f);
    rz.setRotationZ(1.9f);
    // The arguments read in the opposite order to the matrix product because multiply applies its
    // first argument first: bank, then pitch, then heading.
    expectSameXform(CXform::multiply(CXform::multiply(rz, rx), ry),
                    rotationXform(-0.4f, 0.7f, 1.9f));
}

TEST(FloatMathTest, AnglesSurviveARoundTripOnAGrid) {
    int checked = 0;
    // Pitch stays within a quarter turn, and heading and bank within half a turn, so each rotation
    // has just one set of angles to come back. The steps of 0.25 and 0.5 are exact in binary, so
    // the loops reach their end values and give 13 steps each.
    for (float pitch = -1.5f; pitch <= 1.5f; pitch += 0.25f) {
        for (float heading = -3.0f; heading <= 3.0f; heading += 0.5f) {
            for (float bank = -3.0f; bank <= 3.0f; bank += 0.5f) {
                const CVector angles(pitch, heading, bank);
                CMatrix matrix;
                matrix.setRotation(angles);
                CVector out;
                matrix.getAngles(out);
                expectVector(out, pitch, heading, bank, 2e-4f);
                // The transform form normalises its rows: a scaled rotation gives the same.
                CXform xform = rotationXform(pitch, heading, bank);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) xform.m[i][j] *= 2.5f;
                xform.getAngles(out);
                expectVector(out, pitch, heading, bank, 2e-4f);
                // Through a quaternion.
                CQuat q;
                q.setAngles(angles);
                q.getAngles(out);
                expectVector(out, pitch, heading, bank, 5e-4f);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 13 * 13 * 13);
}

// With the forward axis vertical, heading and bank turn about the same line, and only their
// combined turn can be recovered. The heading takes it all and the bank is 0, so the test compares
// the rebuilt matrices and not the angles put in.
TEST(FloatMathTest, VerticalPitchGivesBankZeroAndTheSameRotation) {
    for (float pitch : {HALF_PI, -HALF_PI}) {
        for (float bank : {-2.0f, 0.0f, 0.6f}) {
            SCOPED_TRACE(pitch);
            CMatrix matrix;
            matrix.setRotation(CVector(pitch, 0.9f, bank));
            CVector out;
            matrix.getAngles(out);
            EXPECT_FLOAT_EQ(out.x, pitch);
            EXPECT_EQ(out.z, 0.0f);
            CMatrix again;
            again.setRotation(out);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(again.m[i][j], matrix.m[i][j], 1e-5f);
        }
    }
}

TEST(FloatMathTest, AngleFromSinCosCoversTheCircle) {
    for (float angle = -3.1f; angle <= 3.1f; angle += 0.05f)
        EXPECT_NEAR(angleFromSinCos(std::sin(angle), std::cos(angle)), angle, 1e-5f);
    // Half a turn comes back as plus pi, not minus pi.
    EXPECT_NEAR(angleFromSinCos(0.0f, -1.0f), PI, 1e-6f);
    // The answer is 0 although the sine is 1; an arctangent of 1 and 1 would have given pi / 4.
    EXPECT_EQ(angleFromSinCos(1.0f, 1.5f), 0.0f); // cosine clamped at 1
}

TEST(FloatMathTest, ViewTransformGivesBackItsAnglesAndPosition) {
    const CVector position(3, -4, 12);
    const CVector angles(0.3f, -2.2f, 0.8f);
    CXform view;
    view.setView(position, angles);
    CVector out;
    view.getViewAngles(out);
    expectVector(out, angles.x, angles.y, angles.z, 1e-4f);
    // The view transform's own fourth column is not the camera position but its negative turned
    // into camera space, so the position has to be worked back through the rotation.
    expectVector(view.getInverseTranslation(), 3, -4, 12, 1e-4f);
    // The camera's position maps to the origin and its forward direction to +z.
    CVector p;
    view.transformPoint(p, position);
    expectVector(p, 0, 0, 0, 1e-4f);
    CMatrix matrix;
    matrix.setRotation(angles);
    CVector forward;
    matrix.transformVector(forward, CVector(0, 0, 1));
    // A direction must not pick up the translation, which is 13 units long here and would swamp
    // the unit vector.
    view.rotateVector(p, forward);
    expectVector(p, 0, 0, 1);
}

TEST(FloatMathTest, CompositionAppliesFirstThenSecond) {
    CXform move, turn;
    move.setTranslation(CVector(0, 0, 5));
    turn.setRotationY(HALF_PI);
    const CXform both = CXform::multiply(move, turn);
    CVector p(1, 0, 0);
    both.transformPointInPlace(p);
    // The other order would turn the point to (0, 0, -1) first and then move it to (0, 0, 4).
    expectVector(p, 5, 0, -1); // moved to (1, 0, 5), then turned about y

    CXform post = move;
    // The argument is applied after what the transform already does, so this matches
    // multiply(move, turn).
    post.postMultiply(turn);
    expectSameXform(post, both);

    // A transform and its inverse give the identity either way round.
    CXform general = rotationXform(0.4f, 1.3f, -0.7f);
    general.m[0][3] = 2;
    general.m[1][3] = -7;
    general.m[2][3] = 0.5f;
    general.m[1][1] *= 3; // not a pure rotation: the adjugate inverse still holds
    CXform identity;
    identity.setIdentity();
    expectSameXform(CXform::multiply(general, general.inverse()), identity);
    CXform inverted = general;
    inverted.invert();
    // Here the inverse comes first, the reverse of the check above; together they cover both sides
    // and both the copying and in-place forms.
    expectSameXform(CXform::multiply(inverted, general), identity);

    CMatrix a, b;
    a.setRotation(CVector(0.2f, 0.5f, 0.1f));
    b = a;
    b.invert();
    const CMatrix product = CMatrix::multiply(a, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

TEST(FloatMathTest, QuaternionsComposeLikeTransforms) {
    const CVector first(0.3f, 1.1f, -0.4f), second(-0.9f, 0.2f, 2.0f);
    CQuat qa, qb;
    qa.setAngles(first);
    qb.setAngles(second);
    CXform fromQuat;
    // The comparison below includes the translation column, so it is set to zero before the
    // quaternion supplies the rotation.
    fromQuat.setIdentity();
    CQuat::multiply(qa, qb).toXform(fromQuat);
    expectSameXform(fromQuat, CXform::multiply(rotationXform(0.3f, 1.1f, -0.4f),
                                               rotationXform(-0.9f, 0.2f, 2.0f)));

    CQuat composed = qa;
    composed.postMultiply(qb);
    const CQuat direct = CQuat::multiply(qa, qb);
    expectQuat(composed, direct.w, direct.x, direct.y, direct.z);

    // The negated conjugate undoes a rotation (up to the sign of the quaternion).
    const CQuat undone = CQuat::multiply(qa, qa.inverse());
    // Only the size of w is checked, as -1 stands for the same rotation as 1.
    EXPECT_NEAR(std::fabs(undone.w), 1.0f, 1e-5f);

    // The inverse is (-w, x, y, z), not the plain conjugate (w, -x, -y, -z): the two differ in
    // every component of a rotation with w, x, y and z all non-zero, and composing a rotation
    // with it gives the negated identity.
    CQuat q;
    // The axis has length 1 (0.2304 + 0.36 + 0.4096), so the quaternion has unit length too and
    // its product with the inverse is exactly minus one in w, within rounding.
    q.setAxisAngle(1.2f, CVector(0.48f, 0.6f, 0.64f));
    const CQuat inverse = q.inverse();
    expectQuat(inverse, -q.w, q.x, q.y, q.z);
    // A w or x near zero would look the same in both forms of inverse, and the test above could
    // not tell them apart.
    ASSERT_GT(std::fabs(q.w), 0.1f);
    ASSERT_GT(std::fabs(q.x), 0.1f);
    expectQuat(CQuat::multiply(q, inverse), -1.0f, 0.0f, 0.0f, 0.0f);

    CQuat ry;
    ry.setRotationY(0.8f);
    CXform viaQuat;
    viaQuat.fromQuat(ry);
    CXform direct2;
    direct2.setRotationY(0.8f);
    expectSameXform(viaQuat, direct2);

    CQuat view;
    view.setViewAngles(first);
    CVector out;
    view.getViewAngles(out);
    expectVector(out, first.x, first.y, first.z, 2e-4f);
}

TEST(FloatMathTest, FromXformTakesTheBranchOfTheLargestDiagonal) {
    CXform xform;
    CQuat q;
    // After half a turn w is 0, so the components cannot be found by dividing by it. The diagonal
    // is (1, -1, -1), and its largest entry picks x as the component to start from; the turns
    // about y and z move the 1 to the other places.
    xform.setRotationX(PI); // trace -1
    q.fromXform(xform);
    expectQuat(q, 0, 1, 0, 0);
    xform.setRotationY(PI);
    q.fromXform(xform);
    expectQuat(q, 0, 0, 1, 0);
    xform.setRotationZ(PI);
    q.fromXform(xform);
    expectQuat(q, 0, 0, 0, 1);
}

TEST(FloatMathTest, SlerpTakesTheShorterArc) {
    CQuat q;
    q.setAngles(CVector(0.5f, -1.2f, 0.3f));
    // The same rotation with opposite signs, so the two ends have a dot product of -1 and a blend
    // that ignored this would sweep through other rotations.
    const CQuat negated{-q.w, -q.x, -q.y, -q.z};
    for (float t : {0.01f, 0.25f, 0.5f, 0.75f, 0.99f}) {
        SCOPED_TRACE(t);
        const CQuat r = CQuat::slerp(q, negated, t);
        // The result keeps the first end's signs all the way.
        expectQuat(r, q.w, q.x, q.y, q.z);
    }
    // t outside 0..1 returns the ends as they are.
    const CQuat end = CQuat::slerp(q, negated, 1.0f);
    // Compared with tolerance 0: at the end the second quaternion comes back with its own signs,
    // not flipped to match the first.
    expectQuat(end, negated.w, negated.x, negated.y, negated.z, 0);

    CQuat identity, quarter;
    identity.setIdentity();
    quarter.setRotationY(HALF_PI);
    const CQuat half = CQuat::slerp(identity, quarter, 0.5f);
    CQuat eighth;
    eighth.setRotationY(PI / 4);
    expectQuat(half, eighth.w, eighth.x, eighth.y, eighth.z);

    // Start values no correct answer could have, so an output left unwritten shows up.
    float angle = -1;
    CVector axis(9, 9, 9);
    half.getAngleAxis(&angle, &axis);
    EXPECT_NEAR(angle, PI / 4, 1e-4f);
    expectVector(axis, 0, 1, 0, 1e-4f);
    identity.getAngleAxis(&angle, &axis);
    EXPECT_EQ(angle, 0.0f);
    // A zero rotation has no axis, and the zero vector says so; callers cannot count on a unit
    // axis.
    expectVector(axis, 0, 0, 0, 0);
    // Either output may be left out; this call passes neither and only has to return.
    identity.getAngleAxis(nullptr, nullptr);
}

TEST(FloatMathTest, InterpolateBlendsRotationAndTranslation) {
    CXform a, b;
    a.setTranslation(CVector(0, 0, 0));
    b.setRotationY(HALF_PI);
    b.m[0][3] = 4;
    expectSameXform(CXform::interpolate(a, b, 0.0f), a);
    expectSameXform(CXform::interpolate(a, b, 1.0f), b);
    const CXform middle = CXform::interpolate(a, b, 0.5f);
    CXform expected;
    expected.setRotationY(PI / 4);
    // The translation is blended in a straight line, 0 to 4 giving 2, while the rotation goes
    // through the angle. Averaging the matrices would give a diagonal of 0.5 instead of the cosine
    // of an eighth turn, about 0.707.
    expected.m[0][3] = 2;
    expectSameXform(middle, expected);
}

TEST(FloatMathTest, OrthonormalizeRepairsADriftedRotation) {
    CXform xform = rotationXform(0.3f, 0.6f, -0.2f);
    xform.m[0][1] += 0.05f;
    xform.m[2][0] -= 0.04f;
    // Stretches one row to twice its length on top of the skew, so that the two modes below give
    // different results.
    for (int j = 0; j < 3; ++j) xform.m[1][j] *= 2.0f;
    xform.m[1][3] = 7;
    EXPECT_GT(xform.orthogonalityError(), 1e-4f);
    CXform kept = xform;
    // With 1 the rows are squared up but keep their lengths, so the middle one stays near 2; with
    // 0 they are also brought to length 1.
    kept.orthonormalize(1);
    EXPECT_NEAR(std::sqrt(kept.m[1][0] * kept.m[1][0] + kept.m[1][1] * kept.m[1][1] +
                          kept.m[1][2] * kept.m[1][2]),
                2.0f, 1e-2f);
    xform.orthonormalize(0);
    EXPECT_LT(xform.orthogonalityError(), 1e-8f);
    // Plus one, not minus one: the repair must not turn the rotation into a reflection. The
    // translation is left exactly as it was.
    EXPECT_NEAR(xform.determinant(), 1.0f, 1e-5f);
    EXPECT_EQ(xform.m[1][3], 7.0f);

    CXform rows;
    rows.setScale(CVector(2, 1, 0));
    rows.normalizeRows();
    EXPECT_EQ(rows.m[0][0], 1.0f);
    // A row of length zero stays zero instead of being divided by its length.
    EXPECT_EQ(rows.m[2][2], 0.0f);
}

TEST(FloatMathTest, MirrorPlaneReflectsPoints) {
    // The plane is the points p with normal . p = d, and the normal need not have length 1.
    const CVector normal(1, 2, -2); // length 3
    const float d = 6;
    CXform mirror;
    mirror.mirrorPlane(normal, d);
    EXPECT_EQ(mirror.isMirrored(), 1);
    const CVector points[] = {{0, 0, 0}, {1, 1, 1}, {-3, 4, 0.5f}};
    for (const CVector& p : points) {
        // Measured in lengths of the normal, hence the division by its squared length, 9. The
        // origin gives -6 / 9, so it lands at 4 / 3 of the normal, (1.33, 2.67, -2.67), whose
        // midpoint with the origin lies on the plane.
        const float distance = (normal.x * p.x + normal.y * p.y + normal.z * p.z - d) / 9.0f;
        CVector out;
        mirror.transformPoint(out, p);
        expectVector(out, p.x - 2 * distance * normal.x, p.y - 2 * distance * normal.y,
                     p.z - 2 * distance * normal.z, 1e-4f);
    }
    CXform plain;
    plain.setMirrorX(2);
    CVector p(5, 1, 1);
    plain.transformPointInPlace(p);
    // Mirrored at x = 2: 2 x 2 - 5 is -1.
    expectVector(p, -1, 1, 1);
}

TEST(FloatMathTest, VectorToAnglesGivesPitchAndHeading) {
    CVector out;
    vectorToAngles(out, CVector(0, 5, 0));
    // Up is a negative pitch, since positive pitch turns forward towards -y. With no horizontal
    // part the heading is 0, also when x is minus zero, and the zero vector gives the same answer
    // as straight down.
    expectVector(out, -1.57079632675f, 0, 0, 0);
    vectorToAngles(out, CVector(-0.0f, -5, 0));
    expectVector(out, 1.57079632675f, 0, 0, 0);
    vectorToAngles(out, CVector(0, 0, 0));
    expectVector(out, 1.57079632675f, 0, 0, 0);
    // The angles' forward direction is the direction itself.
    const CVector direction(2, -1, -3);
    vectorToAngles(out, direction);
    EXPECT_EQ(out.z, 0.0f);
    CMatrix matrix;
    matrix.setRotation(out);
    CVector forward;
    matrix.transformVector(forward, CVector(0, 0, 1));
    const float length = std::sqrt(14.0f);
    // Angles carry no length, so the direction comes back scaled to 1 by the root of 4 + 1 + 9.
    expectVector(forward, 2 / length, -1 / length, -3 / length);
}

TEST(FloatMathTest, SingularMatricesAreFatal) {
    EXPECT_EXIT(
        {
            CMatrix zero{};
            zero.invert();
        },
        testing::ExitedWithCode(1), "CMatrix::invert - Singular matrix");
    EXPECT_EXIT(
        {
            CXform flat;
            flat.setScale(CVector(1, 0, 1));
            flat.inverse();
        },
        testing::ExitedWithCode(1), "inverse\\(\\) - Singular matrix");
}
