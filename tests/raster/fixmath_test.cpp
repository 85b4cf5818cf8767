// fixmath_test.cpp - sine tables, view rotation, matrix and 3D-window stacks, integer square
// root and normalisation of the fixed-point pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/screen.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

// Checks the fixed-point pipeline against hand-worked integers where the result is exact and
// against floating point where it is approximate. The code under test keeps its state in the
// globals gView and gScreen, so each test starts from the fixture's 640 by 480 screen with a full
// window. Pushes save that state and change it, and pops bring it back, so tests pair them. Calls
// that end the program run inside EXPECT_EXIT, in a child process, and leave the parent's stacks
// as they were.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The reset comes first so that it cannot undo the screen size and window set after it. Window
// edges are inclusive, hence 639 and 479.
class FixedMathTest : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        gScreen.width = 640;
        gScreen.height = 480;
        setWindow(0, 0, 639, 479);
    }
};

// ---------------------------------------------------------------------------------------------
// Sine and cosine
// ---------------------------------------------------------------------------------------------

TEST_F(FixedMathTest, SineTableKnownValues) {
    struct SCase { int32_t angle; int32_t sine; int32_t cosine; };
    const SCase cases[] = {
        {0, 0, 65536},
        {16384, 65536, 0},          // quarter turn
        {32768, 0, -65536},         // half turn
        {49152, -65536, 0},
        {256, 1608, 65516},         // first table step, truncated toward zero
        {128, 804, 65526},          // half way between entries 0 and 1
        {-128, -804, 65526},        // angle 0xFF80: between entries 255 and 256
    };
    // A full turn is 65536 and a table step is 256. Angle 128 is half a step: (0 + 1608) / 2 = 804
    // for the sine and (65536 + 65516) / 2 = 65526 for the cosine.
    for (const SCase& c : cases) {
        EXPECT_EQ(fixSin(c.angle), c.sine) << c.angle;
        EXPECT_EQ(fixCos(c.angle), c.cosine) << c.angle;
    }
    // Entry 256 repeats entry 0 so that an angle in the last step, such as 0xFF80, has an upper
    // neighbour to interpolate towards.
    EXPECT_EQ(gSinTable[256], gSinTable[0]);
    EXPECT_EQ(gCosTable[256], gCosTable[0]);
}

TEST_F(FixedMathTest, OnlyTheLow16BitsOfTheAngleCount) {
    // The range takes in negative angles and angles beyond one turn; the offsets add one whole
    // turn or subtract three.
    for (int32_t x = -70000; x < 140000; x += 997) {
        EXPECT_EQ(fixSin(0x10000 + x), fixSin(x)) << x;
        EXPECT_EQ(fixCos(0x10000 + x), fixCos(x)) << x;
        EXPECT_EQ(fixSin(x - 0x30000), fixSin(x)) << x;
    }
}

TEST_F(FixedMathTest, InterpolationStaysCloseToTheTrueSine) {
    // A chord between entries 2 pi / 256 = 0.02454 radians apart strays from the curve by up to
    // 65536 * 0.02454 * 0.02454 / 8, about 4.9. Truncation adds a little more, which the tolerance
    // of 12 covers.
    for (int32_t a = 0; a < 65536; a += 37) {
        const double angle = a * 3.14159265358979 / 32768.0;
        EXPECT_NEAR(fixSin(a), 65536.0 * std::sin(angle), 12.0) << a;
        EXPECT_NEAR(fixCos(a), 65536.0 * std::cos(angle), 12.0) << a;
    }
}

// ---------------------------------------------------------------------------------------------
// View rotation
// ---------------------------------------------------------------------------------------------

TEST_F(FixedMathTest, IdentityRotationOn640x480GetsAspectAndZoomScaling) {
    buildRotationMatrix(0, 0, 0);
    // Pixel aspect: s1 = 640 * 49100 * 3 / 1920 = 49100; window aspect: a = 639, b = 479,
    // s2 = ((639 * 3) << 16) / 479 / 4 = 65570; zoom 1.0.
    const int32_t expected[9] = {
        static_cast<int32_t>(int64_t{49100} * 65570 / 65536), 0, 0, 0, 65570, 0, 0, 0, 65536};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gView.matrix[k], expected[k]) << "m" << k;
    // The product 49100 * 65570 = 3219487000 does not fit a signed 32-bit integer, so the expected
    // value is formed in 64 bits; divided by 65536 it is 49125.47, truncated.
    EXPECT_EQ(gView.matrix[0], 49125);
    // The inverse of a diagonal matrix: 65536 / diagonal in 16.16, truncated.
    EXPECT_NEAR(gView.inverseMatrix[0], 65536.0 * 65536.0 / 49125, 1.0);
    EXPECT_NEAR(gView.inverseMatrix[4], 65536.0 * 65536.0 / 65570, 1.0);
    EXPECT_EQ(gView.inverseMatrix[8], 65536);
    EXPECT_EQ(gView.inverseMatrix[1], 0);
}

TEST_F(FixedMathTest, ZoomDividesTheCameraXAndYRowsOnly) {
    // A zoom of 2.0 halves the first two rows, 49125 to 24562 and 65570 to 32785, and leaves the
    // depth row at 1.0.
    gView.projectionScale = 2 * FIXED_ONE;
    buildRotationMatrix(0, 0, 0);
    EXPECT_EQ(gView.matrix[0], 49125 / 2);
    EXPECT_EQ(gView.matrix[4], 65570 / 2);
    EXPECT_EQ(gView.matrix[8], 65536);
}

// Degenerate windows, screen sizes and zoom leave out the scale they would divide by zero; the
// rest of the matrix is built as usual.
TEST_F(FixedMathTest, DegenerateWindowsLeaveOutTheScalesTheyCannotDivideBy) {
    struct SCase {
        const char* what;
        int width, height;           // screen
        int left, top, right, bottom;
        int32_t zoom;
        int32_t m0, m4;              // expected camera-x and camera-y scales of the identity
    };
    const SCase cases[] = {
        // 2 pixels wide: no pixel aspect (x scale 0); window aspect 1 x 3 / 479 / 4 of 65536.
        {"two columns", 640, 480, 10, 0, 11, 479, FIXED_ONE, 65536 * 3 / 479 / 4,
         65536 * 3 / 479 / 4},
        // 1 row high: pixel aspect only (window aspect would divide by 0); y scale 1 << 16 and
        // x scale 319 << 16 give a ratio of -(65536 x 65536 / 20905984) = -205.
        {"one row", 640, 480, 0, 10, 639, 10, FIXED_ONE, -205, 65536},
        {"no screen size", 0, 0, 0, 0, 639, 479, FIXED_ONE, 65536, 65536},
        {"zoom 0", 640, 480, 0, 0, 639, 479, 0, 49100, 65536},
    };
    // The two-column window gives 65536 * 3 / 479 / 4 = 102 on both axes. In the one-row window
    // the y scale is positive, where a full window has a negative one, and that turns m0 negative.
    // Zoom 0 drops the window aspect along with the zoom: m4 is 65536, not 65570, and m0 is the
    // bare pixel aspect 49100.
    for (const SCase& c : cases) {
        // Screen, window and zoom are all replaced before the matrix is built, so no row depends
        // on the one before it.
        gScreen.width = c.width;
        gScreen.height = c.height;
        setWindow(c.left, c.top, c.right, c.bottom);
        gView.projectionScale = c.zoom;
        buildRotationMatrix(0, 0, 0);
        EXPECT_EQ(gView.matrix[0], c.m0) << c.what;
        EXPECT_EQ(gView.matrix[4], c.m4) << c.what;
        EXPECT_EQ(gView.matrix[8], 65536) << c.what;
    }
}

// The angles must come back as given, so -2000 is not wrapped to 63536. The view is copied by
// value before buildRotationMatrix overwrites gView; equal matrices then show that setViewAngles
// builds the same rotation as a direct call.
TEST_F(FixedMathTest, SetViewAnglesStoresTheAnglesAndBuildsTheRotation) {
    setViewAngles(1000, -2000, 30000);
    int32_t angles[3];
    getViewAngles(angles);
    EXPECT_EQ(angles[0], 1000);
    EXPECT_EQ(angles[1], -2000);
    EXPECT_EQ(angles[2], 30000);
    const SViewState built = gView;
    buildRotationMatrix(1000, -2000, 30000);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gView.matrix[k], built.matrix[k]);

    setViewPosition(7, 8, 9);
    int32_t position[3];
    getViewPosition(position);
    EXPECT_EQ(position[0], 7);
    EXPECT_EQ(position[2], 9);
}

TEST_F(FixedMathTest, RotationRowsAreOrthonormal) {
    const int32_t angles[][3] = {{0, 0, 0}, {16384, 0, 0}, {1234, 40000, -9000},
                                 {-20000, 5000, 60000}, {32768, 32768, 32768}};
    for (const auto& a : angles) {
        int32_t r[9];
        rotationFromAngles(a[0], a[1], a[2], r);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double dot = 0;
                // Summed in double because a product of two 16.16 values reaches 65536 * 65536,
                // beyond 32 bits. Dividing twice by 65536 brings the dot product back to 1 or 0.
                for (int k = 0; k < 3; ++k) dot += double(r[3 * i + k]) * r[3 * j + k];
                EXPECT_NEAR(dot / 65536.0 / 65536.0, i == j ? 1.0 : 0.0, 0.001)
                    << a[0] << "," << a[1] << "," << a[2] << " rows " << i << j;
            }
        }
    }
    // Row 2 is (ca sc, -sa, ca cc).
    int32_t r[9];
    // With a at a quarter turn the sine is 65536, so the middle entry of row 2 is exactly -65536.
    rotationFromAngles(16384, 0, 0, r);
    EXPECT_EQ(r[7], -65536);
}

// The aspect scales on the x and y rows make the view matrix more than a pure rotation, so its
// transpose would not serve as the inverse. The test multiplies matrix by inverse and expects the
// identity.
TEST_F(FixedMathTest, InverseUndoesAGeneralViewRotation) {
    buildRotationMatrix(5000, -12000, 23000);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(gView.matrix[3 * i + k]) * gView.inverseMatrix[3 * k + j];
            EXPECT_NEAR(sum / 65536.0 / 65536.0, i == j ? 1.0 : 0.0, 0.0005) << i << j;
        }
    }
}

TEST_F(FixedMathTest, SingularMatrixGivesADefinedInverse) {
    gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = 0;
    // The rule for a singular matrix is that the call returns and all nine inverse entries hold
    // INT32_MIN.
    invertViewMatrix();
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gView.inverseMatrix[k], INT32_MIN) << k;
}

// ---------------------------------------------------------------------------------------------
// Matrix stack
// ---------------------------------------------------------------------------------------------

TEST_F(FixedMathTest, PushWithZeroAnglesOnlyTranslatesTheEye) {
    buildRotationMatrix(3000, 4000, 5000);
    gView.eye[0] = 1000;
    gView.eye[1] = -2000;
    gView.eye[2] = 3000;
    gView.lightDir[0] = 0;
    gView.lightDir[1] = -65536;
    gView.lightDir[2] = 0;
    const SViewState before = gView;
    // The eye is re-expressed relative to the child's origin by subtraction: 1000 - 100 = 900,
    // -2000 - 200 = -2200 and 3000 + 300 = 3300. With zero angles the light and the matrix must
    // stay bit for bit the same.
    pushMatrix(0, 0, 0, 100, 200, -300);
    EXPECT_EQ(gView.eye[0], 900);
    EXPECT_EQ(gView.eye[1], -2200);
    EXPECT_EQ(gView.eye[2], 3300);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gView.lightDir[k], before.lightDir[k]);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gView.matrix[k], before.matrix[k]);
    popMatrix();
}

TEST_F(FixedMathTest, ChildFramePointsLandWhereTheParentPutsThem) {
    // A point q of a child frame at t turned by R is the parent point t + R^T q: both must
    // reach the same camera-space position.
    buildRotationMatrix(3000, -7000, 11000);
    gView.eye[0] = 40000;
    gView.eye[1] = -25000;
    gView.eye[2] = -90000;
    const int32_t t[3] = {12000, 3000, -5000};
    const int32_t angles[3] = {9000, 20000, -4000};
    const int32_t q[3] = {5000, -3000, 8000};
    int32_t r[9];
    rotationFromAngles(angles[0], angles[1], angles[2], r);
    int32_t p[3];
    for (int j = 0; j < 3; ++j) {
        double sum = t[j];
        // Summing over the row index i applies the transpose of R, which takes child coordinates
        // back to the parent's axes.
        for (int i = 0; i < 3; ++i) sum += r[3 * i + j] / 65536.0 * q[i];
        p[j] = static_cast<int32_t>(std::lround(sum));
    }
    SVertex48 parent{}, child{};
    // The parent point has to be projected before the push, because projectPoint works from the
    // current gView and the push replaces it with the child's view.
    projectPoint(&parent, p);
    const SViewState before = gView;
    pushMatrix(angles[0], angles[1], angles[2], t[0], t[1], t[2]);
    projectPoint(&child, q);
    // The table rotations are orthonormal to about 2e-4, on distances of about 1e5 here.
    EXPECT_NEAR(child.x, parent.x, 40);
    EXPECT_NEAR(child.y, parent.y, 40);
    EXPECT_NEAR(child.z, parent.z, 40);
    popMatrix();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gView.eye[k], before.eye[k]);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(gView.matrix[k], before.matrix[k]);
}

TEST_F(FixedMathTest, PushRotatesTheLightIntoTheChildFrame) {
    gView.lightDir[0] = 65536;
    gView.lightDir[1] = 0;
    gView.lightDir[2] = 0;
    pushMatrix(0, 0, 16384, 0, 0, 0);   // c: a quarter turn
    int32_t r[9];
    rotationFromAngles(0, 0, 16384, r);
    // The light is multiplied by R itself, not its transpose. A light along x at 1.0 therefore
    // picks out column 0 of R, which is r[0], r[3] and r[6].
    EXPECT_EQ(gView.lightDir[0], r[0]);
    EXPECT_EQ(gView.lightDir[1], r[3]);
    EXPECT_EQ(gView.lightDir[2], r[6]);
    popMatrix();
    EXPECT_EQ(gView.lightDir[0], 65536);
}

TEST_F(FixedMathTest, NinePushesNestAndUnwind) {
    for (int i = 0; i < 9; ++i) {
        // Marks each level before it is saved. The push may move the eye, but the next round
        // overwrites it, so a pop that yields i shows that the right level came back.
        gView.eye[0] = i;
        // Both kinds of push share one stack, so they may alternate and popMatrix undoes either.
        if (i % 2) pushMatrixOnly(); else pushMatrix(0, 0, 0, 1, 1, 1);
    }
    EXPECT_EQ(matrixStackDepth(), 9);
    for (int i = 8; i >= 0; --i) {
        popMatrix();
        EXPECT_EQ(gView.eye[0], i);
    }
    EXPECT_EQ(matrixStackDepth(), 0);
}

TEST_F(FixedMathTest, TenthPushAndEmptyPopAreFatal) {
    // Nine pushes fit and the tenth stops the program. The newline in the pattern tells this
    // message from "Matrix unbalance2", which would otherwise match as well.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i) pushMatrix(0, 0, 0, 0, 0, 0);
        },
        testing::ExitedWithCode(1), "Matrix unbalance\n");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i) pushMatrixOnly();
        },
        testing::ExitedWithCode(1), "Matrix unbalance\n");
    // The stack is still empty here, since the pushes above happened in child processes.
    EXPECT_EXIT(popMatrix(), testing::ExitedWithCode(1), "Matrix unbalance2");
    EXPECT_EXIT(
        {
            pushMatrixOnly();
            popMatrix();
            popMatrix();
        },
        testing::ExitedWithCode(1), "Matrix unbalance2");
}

// ---------------------------------------------------------------------------------------------
// 3D window stack
// ---------------------------------------------------------------------------------------------

TEST_F(FixedMathTest, WindowPushSetsTheWindowAndPopRestoresEverything) {
    // These marks are saved by the push and overwritten after it, so the checks at the end fail
    // unless the pop really restores them.
    gView.projectionScale = 3 * FIXED_ONE;
    gView.viewPosition[1] = 77;
    gView.viewAngles[2] = 88;
    gView.lightDir[0] = 99;
    push3DWindow(100, 50, 200, 100);
    EXPECT_EQ(windowStackDepth(), 1);
    EXPECT_EQ(gScreen.clipWindow.left, 100);
    EXPECT_EQ(gScreen.clipWindow.top, 50);
    // The last two arguments are added to the left and top edges, 100 + 200 = 300. With both edges
    // inclusive the window is 201 columns wide, and its centre is 100 + 201 / 2 = 200.
    EXPECT_EQ(gScreen.clipWindow.right, 300);    // both edges inclusive
    EXPECT_EQ(gScreen.clipWindow.bottom, 150);
    EXPECT_EQ(gScreen.projection.xCentre, (100 + 201 / 2) << 16);
    // The push also sets the zoom to 1.0, whatever the outer window used.
    EXPECT_EQ(gView.projectionScale, FIXED_ONE);

    gView.viewPosition[1] = 1;
    gView.viewAngles[2] = 2;
    gView.lightDir[0] = 3;
    pop3DWindow();
    EXPECT_EQ(windowStackDepth(), 0);
    EXPECT_EQ(gScreen.clipWindow.left, 0);
    EXPECT_EQ(gScreen.clipWindow.top, 0);
    EXPECT_EQ(gScreen.clipWindow.right, 639);
    EXPECT_EQ(gScreen.clipWindow.bottom, 479);
    EXPECT_EQ(gScreen.windowWidth, 640);
    EXPECT_EQ(gScreen.windowHeight, 480);
    EXPECT_EQ(gScreen.projection.xScale, 319 << 16);
    // Half of 480 rows less one, negated. It is written as a product because shifting a negative
    // number left is undefined before C++20.
    EXPECT_EQ(gScreen.projection.yScale, -239 * 65536);
    EXPECT_EQ(gScreen.projection.xCentre, 320 << 16);
    EXPECT_EQ(gScreen.projection.yCentre, 240 << 16);
    EXPECT_EQ(gView.projectionScale, 3 * FIXED_ONE);
    EXPECT_EQ(gView.viewPosition[1], 77);
    EXPECT_EQ(gView.viewAngles[2], 88);
    EXPECT_EQ(gView.lightDir[0], 99);
}

TEST_F(FixedMathTest, NineWindowsNestTheTenthIsFatal) {
    for (int i = 0; i < 9; ++i) push3DWindow(i, i, 100, 100);
    EXPECT_EQ(windowStackDepth(), 9);
    // The tenth push fails in a child process, so the parent still holds nine windows for the loop
    // below to pop.
    EXPECT_EXIT(push3DWindow(0, 0, 10, 10), testing::ExitedWithCode(1), "Too many 3D windows");
    for (int i = 0; i < 9; ++i) pop3DWindow();
    EXPECT_EQ(gScreen.clipWindow.right, 639);
    EXPECT_EXIT(pop3DWindow(), testing::ExitedWithCode(1), "3D Window unbalance");
}

// ---------------------------------------------------------------------------------------------
// Square root and normalisation
// ---------------------------------------------------------------------------------------------

TEST_F(FixedMathTest, SquareRootKeepsTheSixStepResult) {
    struct SCase { int32_t n; int32_t root; };
    const SCase cases[] = {
        {1, 1}, {2, 1}, {4, 2}, {99, 9}, {100, 10},
        {120, 11},   // six steps end on floor + 1, which is kept
        {65536, 256}, {1000000, 1000},
    };
    // With integer steps x = (x + n / x) / 2 from n / 200 + 2, n = 120 starts at 2 and runs 31,
    // 17, 12, 11, 10, 11. It swings between floor and floor + 1, and the sixth step happens to
    // land on 11; 99 swings between 9 and 10 in the same way and ends on 9.
    for (const SCase& c : cases) EXPECT_EQ(sqrtFixed(c.n), c.root) << c.n;
}

TEST_F(FixedMathTest, SquareRootOfLargeNumbersConverges) {
    // Six steps from n / 200 + 2 are far from the root here; the result must still be
    // floor(sqrt(n)) or that plus one.
    const int64_t values[] = {50000000, 123456789, 1 << 30, 2000000000, INT32_MAX};
    // For 2000000000 the start is 10000002. A step far above the root only about halves the value,
    // so six would leave roughly 156000 where the root is 44721.
    for (int64_t n : values) {
        const int64_t floorRoot = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
        const int32_t root = sqrtFixed(static_cast<int32_t>(n));
        EXPECT_TRUE(root == floorRoot || root == floorRoot + 1) << n << " -> " << root;
    }
    // 3 * 2^62 lies above the signed 64-bit range, and its root, about 3.72e9, above the signed
    // 32-bit range.
    const uint64_t big = 3ull * (1ull << 62);
    const uint64_t root = sqrtFixed64(big);
    // Both inequalities limit the root from above; the comparison with the floating-point root on
    // the next line limits it from below too.
    EXPECT_TRUE(root * root <= big + 2 * root && (root - 1) * (root - 1) <= big) << root;
    EXPECT_NEAR(static_cast<double>(root), std::sqrt(static_cast<double>(big)), 1.5);
}

TEST_F(FixedMathTest, SquareRootBelowOneIsFatal) {
    EXPECT_EXIT(sqrtFixed(0), testing::ExitedWithCode(1), "sqrt out of domain!");
    EXPECT_EXIT(sqrtFixed(-5), testing::ExitedWithCode(1), "sqrt out of domain!");
    int32_t zero[3] = {0, 0, 0};
    // A zero vector has a squared length of 0, so normalizeInt ends in the square root's own fatal
    // stop. normalizeFixed differs: it returns zero for zero.
    EXPECT_EXIT(normalizeInt(zero), testing::ExitedWithCode(1), "sqrt out of domain!");
}

TEST_F(FixedMathTest, NormalizeIntGivesLengthAbout65534) {
    int32_t v[3] = {3, 4, 0};
    normalizeInt(v);
    // The integer order matters: 3 * 32767 / 5 = 19660, and doubling afterwards gives 39320.
    // Doubling last makes the results even and the length about 65534.
    EXPECT_EQ(v[0], 3 * 32767 / 5 * 2);
    EXPECT_EQ(v[1], 4 * 32767 / 5 * 2);
    EXPECT_EQ(v[2], 0);

    // Components far above 26,700 would wrap a 32-bit sum of squares.
    const int32_t inputs[][3] = {{40000, 40000, 40000}, {-2000000000, 0, 0},
                                 {1 << 30, -(1 << 30), 1 << 29}, {INT32_MIN, INT32_MIN, INT32_MIN}};
    // 40000 in all three components gives a squared sum of 4.8e9, past 32 bits. INT32_MIN is
    // included because it has no positive counterpart in 32 bits.
    for (const auto& in : inputs) {
        int32_t w[3] = {in[0], in[1], in[2]};
        normalizeInt(w);
        const double length = std::sqrt(double(w[0]) * w[0] + double(w[1]) * w[1] +
                                        double(w[2]) * w[2]);
        EXPECT_NEAR(length, 65534.0, 4.0) << in[0];
        // Signs must survive the scaling, and a zero component must not turn negative.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(w[k] < 0, in[k] < 0) << k;
    }
}

TEST_F(FixedMathTest, NormalizeFixedRoundsToLength65535) {
    struct SCase { int32_t in[3]; int32_t out[3]; };
    const SCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {65535, 0, 0}},
        {{0, -9, 0}, {0, -65535, 0}},
        {{3, 4, 0}, {39321, 52428, 0}},
        {{1, 1, 1}, {37837, 37837, 37837}},   // 65535 / sqrt(3) = 37836.53
    };
    // For (3, 4, 0) the length is 5, so 65535 * 3 / 5 = 39321 and 65535 * 4 / 5 = 52428 are exact;
    // (1, 1, 1) is the case that shows rounding up instead of truncation.
    for (const SCase& c : cases) {
        int32_t out[3];
        normalizeFixed(out, c.in);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.out[k]) << c.in[0] << "," << c.in[1];
    }
}

}  // namespace
