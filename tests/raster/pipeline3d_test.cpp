// pipeline3d_test.cpp - vertex pool projection, facing test, face set-up, shade level, record
// colours and the clipped 3D line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

// Checks the 3D pipeline on hand-computed numbers, from single points up to drawn lines. Input
// goes into shared globals (the view, the vertex pool, the raster and screen state) or into small
// integer records, and results are read back from those globals or from a 64x48 frame. Points
// become camera-space vertices whose screenX holds either a 16.16 column or, off screen, an
// outcode; faces and lines then name those vertices by pool slot. Since the globals outlive each
// call, the fixture resets them before every test, and several expectations depend on what the
// previous call left behind.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// 1.0 in 16.16 fixed point, so 4 * ONE is a depth of 4 and ONE / 2 is one half.
constexpr int32_t ONE = 65536;

// A 64x48 8-bit frame mapped as the screen, with a window over all of it.
class PipelineTest : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        resetLighting();
        // The mapping below uses this vector's storage, so it must not be resized while mapped;
        // TearDown unmaps before the vector is destroyed.
        mFrame.assign(64 * 48, 0);
        mapFrameBuffer(mFrame.data(), 64, 48, 8, 0);
        setWindow(0, 0, 63, 47);
        // Identity view rotation: camera space = model space relative to the eye.
        gView.matrix = {};
        // Elements 0, 4 and 8 are the diagonal of the 3x3 rotation. The zeroing above clears the
        // other terms, so no axis mixes into another.
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
    }
    void TearDown() override { unmapFrameBuffer(); }

    int pixel(int x, int y) const { return mFrame[y * 64 + x]; }
    // Counts non-zero pixels, so a line drawn in colour 0 would go unnoticed and a pixel drawn
    // twice counts once.
    int litCount() const {
        int n = 0;
        for (uint8_t p : mFrame) n += p != 0;
        return n;
    }
    // Builds a vertex directly in camera space, bypassing eye and rotation. The flags must be
    // computed here because the line code rejects lines by the outcodes of their ends.
    static SVertex48 camera(int32_t x, int32_t y, int32_t z) {
        SVertex48 v{};
        v.x = x;
        v.y = y;
        v.z = z;
        computeClipFlags(&v);
        return v;
    }

    std::vector<uint8_t> mFrame;
};

// ---------------------------------------------------------------------------------------------
// Projection into the pool
// ---------------------------------------------------------------------------------------------

TEST_F(PipelineTest, TransformByMatrixProjectsThroughTheWindow) {
    // Window 64x48: xScale 31, xCentre 32, yScale -23, yCentre 24 (16.16).
    const int32_t centre[3] = {0, 0, 4 * ONE};
    transformByMatrix(5, centre);
    const SVertex48& v = gVertexPool[5];
    EXPECT_EQ(v.z, 4 * ONE);
    // Integer division truncates: 0x7FFFFFFF / 0x40000 gives 8191.
    EXPECT_EQ(v.invZ, 0x7FFFFFFF / (4 * ONE));
    EXPECT_EQ(v.screenX, 32 * ONE);
    EXPECT_EQ(v.screenY, 24 * ONE);

    // A point exactly on the side plane x = z is inside: the window's right edge.
    const int32_t edge[3] = {4 * ONE, -4 * ONE, 4 * ONE};
    // With x / z = 1 and y / z = -1 the result is column 32 + 31 = 63 and row 24 + 23 = 47, the
    // last pixel of the window on both axes.
    transformByMatrix(6, edge);
    EXPECT_EQ(gVertexPool[6].screenX, (31 + 32) * ONE);
    EXPECT_EQ(gVertexPool[6].screenY, (23 + 24) * ONE);
}

// Outside points carry bit 31 plus one bit per failed plane: 1 for x > z, 2 for x < -z, 4 for y >
// z, 8 for y < -z and 0x10 for a depth of zero or less. Behind the eye z is negative and the
// comparisons overlap: for (2, 0, -1), 2 > -1, 0 > -1 and 0 < 1 hold but 2 < 1 does not, which
// gives 0x1D.
TEST_F(PipelineTest, OutcodesOfProjectPointAndComputeClipFlags) {
    struct SCase { int32_t p[3]; uint32_t projected; uint32_t flagged; };
    const SCase cases[] = {
        {{4 * ONE + 1, 0, 4 * ONE}, 0x80000001u, 0x80000001u},       // one unit beyond x = z
        {{-4 * ONE - 1, 0, 4 * ONE}, 0x80000002u, 0x80000002u},
        {{0, 4 * ONE + 1, 4 * ONE}, 0x80000004u, 0x80000004u},
        {{0, -4 * ONE - 1, 4 * ONE}, 0x80000008u, 0x80000008u},
        {{9 * ONE, 9 * ONE, 4 * ONE}, 0x80000005u, 0x80000005u},
        {{0, 0, 0}, 0x80000010u, 0x80000010u},                       // at the eye
        // Behind the eye: projectPoint ORs every flag, computeClipFlags keeps only 0x10.
        {{5, 0, -ONE}, 0x8000001Fu, 0x80000010u},
        {{2 * ONE, 0, -ONE}, 0x8000001Du, 0x80000010u},
    };
    for (const SCase& c : cases) {
        SVertex48 v{};
        projectPoint(&v, c.p);
        EXPECT_EQ(static_cast<uint32_t>(v.screenX), c.projected) << c.p[0] << "," << c.p[1];
        EXPECT_TRUE(isOffScreen(v));
        SVertex48 w{};
        // projectPoint leaves the camera-space coordinates in the vertex even when it is off
        // screen, so both functions are compared on the same point.
        w.x = v.x;
        w.y = v.y;
        w.z = v.z;
        computeClipFlags(&w);
        EXPECT_EQ(static_cast<uint32_t>(w.screenX), c.flagged) << c.p[0] << "," << c.p[1];
    }
}

TEST_F(PipelineTest, ProjectPointSubtractsTheEyeProjectVertexTheViewPosition) {
    // The two origins differ on purpose. Against the eye at -1 the depth is 1 + 1 = 2 and the
    // column 32 + 31 / 2 = 47.5; against the view position at -3 the depth is 4 and the column 32
    // + 31 / 4 = 39.75.
    gView.eye[2] = -ONE;
    setViewPosition(0, 0, -3 * ONE);
    const int32_t p[3] = {ONE, 0, ONE};
    SVertex48 a{}, b{};
    projectPoint(&a, p);
    projectVertex(&b, p);
    EXPECT_EQ(a.z, 2 * ONE);
    EXPECT_EQ(a.screenX, 31 * ONE / 2 + 32 * ONE);
    EXPECT_EQ(b.z, 4 * ONE);
    EXPECT_EQ(b.screenX, 31 * ONE / 4 + 32 * ONE);
}

TEST_F(PipelineTest, ClipFlagsForSlotAndProjectPoolVertex) {
    gVertexPool[7] = SVertex48{};
    gVertexPool[7].x = -ONE;
    gVertexPool[7].y = ONE;
    gVertexPool[7].z = 2 * ONE;
    clipFlagsForSlot(7);
    EXPECT_EQ(gVertexPool[7].screenX, 32 * ONE - 31 * ONE / 2);
    EXPECT_EQ(gVertexPool[7].screenY, 24 * ONE - 23 * ONE / 2);
    gVertexPool[8] = gVertexPool[7];
    // With z still 2, x / z is 5 and the column becomes 32 + 155 = 187, far beyond the window's
    // 63. A caller therefore has to know that the vertex is visible before using this function.
    gVertexPool[8].x = 10 * ONE;   // outside, but projectPoolVertex does not test
    projectPoolVertex(8);
    EXPECT_EQ(gVertexPool[8].screenX, 32 * ONE + 31 * 5 * ONE);
}

// ---------------------------------------------------------------------------------------------
// Faces
// ---------------------------------------------------------------------------------------------

TEST_F(PipelineTest, FacingTest) {
    // A face is visible when n . eye is strictly greater than d. For the front plane that is
    // -65535 * -1000 = 65535000 > 0; the edge-on plane has exactly that d and fails. An all-zero
    // plane would fail too, yet it is accepted as a special case.
    gView.eye[0] = 0;
    gView.eye[1] = 0;
    gView.eye[2] = -1000;
    const int32_t front[4] = {0, 0, -65535, 0};
    const int32_t back[4] = {0, 0, 65535, 0};
    const int32_t zero[4] = {0, 0, 0, 0};
    const int32_t edgeOn[4] = {0, 0, -65535, 65535000};   // eye on the plane: d == n . eye
    const uint32_t before = gFacesTested;
    EXPECT_EQ(isFacing(front), 1);
    EXPECT_EQ(isFacing(back), 0);
    EXPECT_EQ(isFacing(zero), 1);
    EXPECT_EQ(isFacing(edgeOn), 0);
    setScreenCullingState(2);
    // Culling state 2 lets the back face through. The counter below rises by five, so rejected
    // faces are counted as well as accepted ones.
    EXPECT_EQ(isFacing(back), 1);
    EXPECT_EQ(gFacesTested - before, 5u);
}

TEST_F(PipelineTest, DrawPrimFaceSetsModeFormatAndShade) {
    gView.eye[2] = -1000;
    setLightDirection(0, 0, ONE);   // light travels toward +z: the front face is lit fully
    // Words 2 to 4 are the plane normal, word 5 its distance, and the corner slots start at word
    // 6.
    int32_t face[9] = {25, 3, 0, 0, -65535, 0, 10, 11, 12};
    struct SCase { int32_t mode; int32_t perspective; int32_t format; };
    const SCase cases[] = {
        {16 | 128, 0, 1}, {64, 0, 1}, {1, 0, 0}, {3, 1, 5}, {197, 1, 5},
    };
    for (const SCase& c : cases) {
        // -1 marks a field as untouched, which shows that shade is written for flat modes and left
        // alone for the others.
        gRaster.shade = -1;
        gRaster.vertexFormat = -1;
        drawPrimFace(face, c.mode, c.perspective);
        EXPECT_EQ(gRaster.modeWord, c.mode);
        EXPECT_EQ(gRaster.vertexFormat, c.format) << c.mode;
        EXPECT_EQ(gRaster.shade, (c.mode & MODE_FLAT) ? computeShade(0, 0, -65535) : -1) << c.mode;
    }
    EXPECT_EQ(gRaster.shade, -1);
    drawPrimFace(face, 16, 0);
    // The normal faces the light squarely, giving the full level: 256 + 4095 = 4351.
    EXPECT_EQ(gRaster.shade, 256 + 0xFFFF / 16);

    // A face turned away changes nothing.
    face[4] = 65535;
    // Values that no earlier case produces, so a write by the rejected face would show.
    gRaster.modeWord = 12345;
    gRaster.vertexFormat = 9;
    drawPrimFace(face, 16, 1);
    EXPECT_EQ(gRaster.modeWord, 12345);
    EXPECT_EQ(gRaster.vertexFormat, 9);
    EXPECT_EQ(litCount(), 0);
}

TEST_F(PipelineTest, FacePlanes) {
    const int32_t points[] = {
        0, 0, 5,   10, 0, 5,   10, 10, 5,    // 0..2: a square's corner in the plane z = 5
        1, 1, 0,   1, 1, 1,    4, 0, 1,      // 3..5: normal along (1, 3, 0)
        0, 0, 0,   1, 1, 1,    2, 2, 2,      // 6..8: collinear
    };
    // Corner numbers index points in groups of three. Edges (10, 0, 0) and (0, 10, 0) have a cross
    // product along +z, so the corner order decides the normal's sign.
    int32_t face[9] = {25, 3, 0, 0, 0, 0, 0, 1, 2};
    computeFacePlane(points, face);
    EXPECT_EQ(face[FACE_NORMAL_A], 0);
    EXPECT_EQ(face[FACE_NORMAL_B], 0);
    EXPECT_EQ(face[FACE_NORMAL_C], 65535);
    EXPECT_EQ(face[FACE_DISTANCE], 65535 * 5);

    // 65535 / sqrt(10) = 20723.96, 3 * that = 62171.89, d = a + b = 82895.86.
    int32_t plain[9] = {25, 3, 0, 0, 0, 0, 3, 4, 5};
    computeFacePlane(points, plain);
    EXPECT_EQ(plain[FACE_NORMAL_A], 20723);
    EXPECT_EQ(plain[FACE_NORMAL_B], 62171);
    EXPECT_EQ(plain[FACE_NORMAL_C], 0);
    // The distance is taken before the normal is truncated: 20723 + 62171 would give 82894, not
    // 82895.
    EXPECT_EQ(plain[FACE_DISTANCE], 82895);
    // A textured face stores three words per corner, the slot followed by u and v, so its slots
    // sit at words 6, 9 and 12. Its plane is rounded to nearest, where the plain version
    // truncates, so the two can differ by one.
    int32_t textured[15] = {24, 3, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0};
    computeTexFacePlane(points, textured);
    EXPECT_EQ(textured[FACE_NORMAL_A], 20724);
    EXPECT_EQ(textured[FACE_NORMAL_B], 62172);
    EXPECT_EQ(textured[FACE_NORMAL_C], 0);
    EXPECT_EQ(textured[FACE_DISTANCE], 82896);

    // The plane starts as ones to prove that zeros are really written. isFacing accepts such a
    // zero plane, so a degenerate face is not culled by it.
    int32_t collinear[9] = {25, 3, 1, 1, 1, 1, 6, 7, 8};
    computeFacePlane(points, collinear);
    for (int k = FACE_NORMAL_A; k <= FACE_DISTANCE; ++k) EXPECT_EQ(collinear[k], 0) << k;
}

// The level is clamped to 0..0xFFFF and its high byte kept: 0x8000 becomes 128 and 0x12345 becomes
// 255 instead of wrapping. The grey word repeats that byte in three channels, 0x808080 for 128.
TEST_F(PipelineTest, ShadeLevel) {
    struct SCase { int32_t level; int32_t l; };
    const SCase cases[] = {{-5, 0}, {0, 0}, {0xFF, 0}, {0x100, 1}, {0x8000, 128},
                           {0xFFFF, 255}, {0x10000, 255}, {0x12345, 255}};
    for (const SCase& c : cases) {
        setShadeLevel(c.level);
        EXPECT_EQ(gRaster.shadeLevel, c.l) << c.level;
        EXPECT_EQ(gRaster.greyWord, static_cast<uint32_t>(c.l) * 0x010101u) << c.level;
    }
    setAdditiveFlag(1);
    EXPECT_EQ(gRaster.additiveFlag, 1);
    setAdditiveFlag(0);
}

TEST_F(PipelineTest, ModelPositionAndMagnify) {
    setViewPosition(1000, 2000, 3000);
    const int32_t position[] = {1, 100, -200, 300, 777};
    // The eye becomes view position minus model position, for example 2000 - (-200) = 2200. The
    // returned pointer skips the four record words and lands on 777, the start of whatever
    // follows.
    EXPECT_EQ(setModelPosition(position), position + 4);
    EXPECT_EQ(gModelPosition[1], -200);
    EXPECT_EQ(gView.eye[0], 900);
    EXPECT_EQ(gView.eye[1], 2200);
    EXPECT_EQ(gView.eye[2], 2700);
    const int32_t magnify[] = {20, 2 * ONE + ONE / 2};
    // Magnify scales the eye left by setModelPosition, so the order of the two records matters:
    // 900 * 2.5 = 2250.
    EXPECT_EQ(setMagnify(magnify), magnify + 2);
    EXPECT_EQ(gView.eye[0], 2250);
    EXPECT_EQ(gView.eye[1], 5500);
    EXPECT_EQ(gView.eye[2], 6750);
}

// A colour with bit 31 set and bit 30 clear is true colour with red in the low byte. At 16 bits
// per pixel it is reordered to red high, so 0x80FF8000 becomes 0x0080FF. With bit 30 also set the
// word is kept as it stands, which is how small negative numbers such as -7 survive.
TEST_F(PipelineTest, RecordColours) {
    const int32_t red[] = {10, static_cast<int32_t>(0x800000FFu)};
    const int32_t blueGreen[] = {10, static_cast<int32_t>(0x80FF8000u)};
    const int32_t literal[] = {10, -7};
    const int32_t index[] = {10, 5};
    const int32_t bit30[] = {10, static_cast<int32_t>(0xC00000FFu)};

    gScreen.bitsPerPixel = 16;
    EXPECT_EQ(primColor(red), red + 2);
    EXPECT_EQ(gRecordColor, 0xFF0000);
    primColor(blueGreen);
    EXPECT_EQ(gRecordColor, 0x0080FF);
    primColor(literal);
    EXPECT_EQ(gRecordColor, -7);
    primColor(index);
    EXPECT_EQ(gRecordColor, 5);
    primColor(bit30);
    EXPECT_EQ(gRecordColor, static_cast<int32_t>(0xC00000FFu));

    // At 32 bits per pixel the display's channel positions apply (here blue high, red low).
    gScreen.bitsPerPixel = 32;
    setPixelFormat(0x0000FF, 0x00FF00, 0xFF0000);
    primColor(red);
    EXPECT_EQ(gRecordColor, 0x0000FF);
    // Puts the usual channel order and the 8-bit depth back, since both are global.
    setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    gScreen.bitsPerPixel = 8;

    // A negative value is negated and its byte repeated four times. Zero and positive values give
    // all ones, the same result as -255, so the two cannot be told apart afterwards.
    EXPECT_EQ(colourFromShade(-7), 0x07070707u);
    EXPECT_EQ(colourFromShade(-255), 0xFFFFFFFFu);
    EXPECT_EQ(colourFromShade(0), 0xFFFFFFFFu);
    EXPECT_EQ(colourFromShade(42), 0xFFFFFFFFu);
}

TEST_F(PipelineTest, LineColourFromRecordColour) {
    struct SCase { int32_t record; int32_t colour; };
    // Negative records name a palette index directly, -37 giving 37, while small non-negative ones
    // go through a table.
    const SCase cases[] = {{-37, 37}, {0, 255}, {3, 4}, {9, 249}, {15, 253}};
    for (const SCase& c : cases) {
        gRecordColor = c.record;
        primLineColorFromIndex();
        EXPECT_EQ(gScreen.currentColor, c.colour) << c.record;
    }
    // A true-colour record has no line colour: the current colour stays.
    gScreen.currentColor = 12;
    gRecordColor = 0xFF0000;
    primLineColorFromIndex();
    EXPECT_EQ(gScreen.currentColor, 12);
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

TEST_F(PipelineTest, VisibleLineIsDrawnBetweenItsProjectedEnds) {
    gScreen.currentColor = 9;
    // From the centre (32, 24) to x / z = 0.5: screen x = 32 + 15.5 -> 47.
    draw3DLine(camera(0, 0, 10 * ONE), camera(5 * ONE, 0, 10 * ONE));
    for (int x = 32; x <= 47; ++x) EXPECT_EQ(pixel(x, 24), 9) << x;
    // Columns 32 to 47 are 16 pixels, so both ends are drawn and nothing else is lit.
    EXPECT_EQ(litCount(), 16);
    // draw3DLine works on copies of its ends in two reserved pool slots, so callers must not keep
    // their own vertices there.
    EXPECT_EQ(gVertexPool[LINE_SCRATCH_A].screenX, 32 * ONE);
    EXPECT_EQ(gVertexPool[LINE_SCRATCH_B].screenX >> 16, 47);
}

TEST_F(PipelineTest, LineBehindTheEyeDrawsNothing) {
    gScreen.currentColor = 9;
    // Both ends have negative depth and share outcode bit 0x10, which is enough to reject the line
    // without clipping.
    draw3DLine(camera(0, 0, -10 * ONE), camera(ONE, ONE, -2 * ONE));
    draw3DLine(camera(0, 0, 0), camera(0, 0, -ONE));
    // Both beyond x = z: rejected by their common outcode.
    draw3DLine(camera(20 * ONE, 0, ONE), camera(30 * ONE, ONE, 2 * ONE));
    EXPECT_EQ(litCount(), 0);
}

TEST_F(PipelineTest, LineListDrawsConsecutiveSegmentsInTheLineColour) {
    // x / z = -0.5 gives column 32 - 15.5 = 16.5, drawn at 16; in slot 102, y / z = -0.5 gives row
    // 24 + 11.5 = 35.5, drawn at 35.
    gVertexPool[100] = camera(-4 * ONE, 0, 8 * ONE);
    gVertexPool[101] = camera(0, 0, 8 * ONE);
    gVertexPool[102] = camera(0, -4 * ONE, 8 * ONE);
    gRecordColor = 4;   // line colour table entry 4 is palette index 1
    const int32_t record[] = {22, 3, 100, 101, 102, 555};
    // The return value skips the opcode, the count and the listed slots, 2 + 3 words, leaving the
    // pointer on 555.
    EXPECT_EQ(primLineList(record), record + 5);
    // (16..32, 24) then (32, 24..35): screen y grows downward as camera y falls.
    for (int x = 16; x <= 32; ++x) EXPECT_EQ(pixel(x, 24), 1) << x;
    for (int y = 24; y <= 35; ++y) EXPECT_EQ(pixel(32, y), 1) << y;
    EXPECT_EQ(gScreen.currentColor, 1);

    // One slot makes no segment and zero slots make none either, but the pointer must still
    // advance by 2 plus the count or the next record would be misread.
    const int32_t single[] = {22, 1, 100, 555};
    EXPECT_EQ(primLineList(single), single + 3);
    const int32_t empty[] = {22, 0, 555};
    EXPECT_EQ(primLineList(empty), empty + 2);
}

}  // namespace
