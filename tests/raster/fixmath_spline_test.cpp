// fixmath_spline_test.cpp - cardinal spline weights and their evaluation.
#include <gtest/gtest.h>

#include "raster/spline.h"

namespace {

// Checks the four weights computeSplineBasis stores for a position t and a tension, and the
// evaluators that blend four points with them. The basis has to be computed before an evaluator
// reads it, and one basis serves scalars, points, derivatives and the integer forms. At t = 0 and
// t = 1 the curve must pass through the second and third point whatever the tension.
TEST(SplineTest, EndWeightsSelectTheInnerPointsForAnyTension) {
    for (float tension : {-1.0f, 0.0f, 0.3f, 1.0f}) {
        SSplineBasis b;
        computeSplineBasis(b, 0.0f, tension);
        EXPECT_FLOAT_EQ(b.w[0], 0.0f);
        EXPECT_FLOAT_EQ(b.w[1], 1.0f);
        EXPECT_FLOAT_EQ(b.w[2], 0.0f);
        EXPECT_FLOAT_EQ(b.w[3], 0.0f);
        computeSplineBasis(b, 1.0f, tension);
        EXPECT_NEAR(b.w[0], 0.0f, 1e-6);
        EXPECT_NEAR(b.w[1], 0.0f, 1e-6);
        EXPECT_NEAR(b.w[2], 1.0f, 1e-6);
        EXPECT_NEAR(b.w[3], 0.0f, 1e-6);
    }
}

TEST(SplineTest, CatmullRomThroughALineAndItsTangent) {
    // Points on a line evenly spaced: Catmull-Rom (tension 0) stays on it at constant speed.
    SSplineBasis b;
    // The curve runs between the two inner points: t = 0.25 gives 10 + 2.5 = 12.5.
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f}) {
        computeSplineBasis(b, t, 0.0f);
        EXPECT_NEAR(evalSplineScalar(b, 0.0f, 10.0f, 20.0f, 30.0f), 10.0f + 10.0f * t, 1e-4);
        EXPECT_NEAR(evalSplineDerivScalar(b, 0.0f, 10.0f, 20.0f, 30.0f), 10.0f, 1e-4);
        CVector out;
        evalSplinePoint(b, out, CVector(0, 0, 0), CVector(1, 2, 3), CVector(2, 4, 6),
                        CVector(3, 6, 9));
        EXPECT_NEAR(out.y, 2.0f + 2.0f * t, 1e-5);
        EXPECT_NEAR(out.z, 3.0f + 3.0f * t, 1e-5);
        // Overwrites out with the tangent, here the constant step (1, 2, 3) between neighbouring
        // points.
        evalSplineFrame(b, out, CVector(0, 0, 0), CVector(1, 2, 3), CVector(2, 4, 6),
                        CVector(3, 6, 9));
        EXPECT_NEAR(out.x, 1.0f, 1e-5);
        EXPECT_NEAR(out.z, 3.0f, 1e-5);
    }
}

TEST(SplineTest, IntegerFormsRoundToNearest) {
    SSplineBasis b;
    computeSplineBasis(b, 0.5f, 0.0f);
    // Weights at t = 0.5: -1/16, 9/16, 9/16, -1/16.
    EXPECT_EQ(evalSplineScalarInt(b, 0, 16, 16, 0), 18);
    EXPECT_EQ(evalSplineScalarInt(b, 0, 3, 4, 0), 4);   // 63/16 = 3.94
    // The weights sum to 1, so four equal inputs come back unchanged.
    EXPECT_EQ(evalSplineScalarInt(b, 100000000, 100000000, 100000000, 100000000), 100000000);
    // The derivative weights at t = 0.5 are 1/8, -11/8, 11/8, -1/8: -13.75 + 27.5 - 3.75 = 10.
    EXPECT_EQ(evalSplineDerivScalarInt(b, 0, 10, 20, 30), 10);
    EXPECT_EQ(evalSplineDerivScalarInt(b, 0, 0, 10, 20), 11);   // 11.25
}

}  // namespace
