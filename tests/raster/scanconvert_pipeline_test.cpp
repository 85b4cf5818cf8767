// scanconvert_pipeline_test.cpp - one table of model points and faces taken through the 3D
// pipeline with the real clipper: transformByMatrix into the pool, isFacing against the eye,
// and the outlines drawn with primLineList / draw3DLine, clipped to the view and never written
// outside the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t U = 256;       // one world unit in model units
constexpr int W = 80, H = 60;    // the frame
constexpr int STRIDE = W + 16;   // bytes between rows: 16 guard bytes after each row
constexpr uint8_t GUARD = 0xEE;

// A cube of side 2 around the origin.
const int32_t kPoints[8][3] = {{-U, -U, -U}, {U, -U, -U}, {U, U, -U}, {-U, U, -U},
                               {-U, -U, U},  {U, -U, U},  {U, U, U},  {-U, U, U}};

struct SFace {
    const char* name;
    int32_t corners[4];
    int facingFromFront;   // eye at (0, 0, -10) units
    int facingFromSide;    // eye at (4, 2.5, -10) units
};
// Corners ordered so that computeFacePlane's normal points out of the cube.
const SFace kFaces[6] = {
    {"front z-", {0, 3, 2, 1}, 1, 1}, {"back z+", {4, 5, 6, 7}, 0, 0},
    {"left x-", {0, 4, 7, 3}, 0, 0},  {"right x+", {1, 2, 6, 5}, 0, 1},
    {"low y-", {0, 1, 5, 4}, 0, 0},   {"high y+", {3, 7, 6, 2}, 0, 1},
};

class PipelineTableTest : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        mBlock.assign(size_t(STRIDE) * (H + 2), GUARD);
        mapFrameBuffer(frame(), W, H, 8, STRIDE);
        for (int y = 0; y < H; ++y) std::memset(gScreen.rowTable[y], 0, W);
        setWindow(0, 0, W - 1, H - 1);
        gView.matrix = {};
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = 65536;
        gRecordColor = 1;   // line colour table entry 1: colour 248
        primLineColorFromIndex();
    }
    void TearDown() override {
        unmapFrameBuffer();
        resetViewState();
    }
    uint8_t* frame() { return mBlock.data() + STRIDE; }
    uint8_t pixel(int x, int y) { return frame()[size_t(y) * STRIDE + size_t(x)]; }
    void setEye(int32_t x, int32_t y, int32_t z) {
        gView.eye[0] = x, gView.eye[1] = y, gView.eye[2] = z;
    }
    // Every byte outside the frame's pixels still holds the guard.
    void expectGuardsIntact() {
        for (size_t i = 0; i < mBlock.size(); ++i) {
            const long o = long(i) - STRIDE;
            const bool pixelByte = o >= 0 && o < long(STRIDE) * H && o % STRIDE < W;
            if (!pixelByte) {
                ASSERT_EQ(mBlock[i], GUARD) << "byte " << o;
            }
        }
    }
    int lit() {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += pixel(x, y) != 0;
        return n;
    }
    // The face records of the table, planes computed from the points.
    std::vector<std::vector<int32_t>> faceRecords() {
        std::vector<std::vector<int32_t>> faces;
        for (const SFace& f : kFaces) {
            std::vector<int32_t> r(FACE_CORNERS + 4, 0);
            r[FACE_COUNT] = 4;
            for (int k = 0; k < 4; ++k) r[size_t(FACE_CORNERS + k)] = f.corners[k];
            computeFacePlane(&kPoints[0][0], r.data());
            faces.push_back(r);
        }
        return faces;
    }
    void transformAll(int base) {
        for (int i = 0; i < 8; ++i) transformByMatrix(base + i, kPoints[i]);
    }
    std::vector<uint8_t> mBlock;
};

TEST_F(PipelineTableTest, TransformIntoThePoolAndFaceTheEye) {
    const std::vector<std::vector<int32_t>> faces = faceRecords();
    struct SEye {
        int32_t x, y, z;
        int SFace::*expected;
    } eyes[] = {{0, 0, -10 * U, &SFace::facingFromFront},
                {4 * U, 5 * U / 2, -10 * U, &SFace::facingFromSide}};
    for (const SEye& e : eyes) {
        setEye(e.x, e.y, e.z);
        transformAll(100);
        for (int i = 0; i < 8; ++i) {
            const SVertex48& v = gVertexPool[100 + i];
            EXPECT_EQ(v.x, kPoints[i][0] - e.x);
            EXPECT_EQ(v.y, kPoints[i][1] - e.y);
            EXPECT_EQ(v.z, kPoints[i][2] - e.z);
            EXPECT_FALSE(isOffScreen(v)) << "point " << i;
        }
        for (size_t f = 0; f < 6; ++f)
            EXPECT_EQ(isFacing(faces[f].data() + FACE_NORMAL_A), kFaces[f].*(e.expected))
                << kFaces[f].name << " eye " << e.x;
    }
    // With the screen winding test on, every face is accepted here.
    setScreenCullingState(1);
    for (const auto& f : faces) EXPECT_EQ(isFacing(f.data() + FACE_NORMAL_A), 1);
}

TEST_F(PipelineTableTest, OutlinesOfTheFacingFacesAreDrawnThroughTheirCorners) {
    setEye(4 * U, 5 * U / 2, -10 * U);
    transformAll(0);
    const std::vector<std::vector<int32_t>> faces = faceRecords();
    for (size_t f = 0; f < 6; ++f) {
        if (!isFacing(faces[f].data() + FACE_NORMAL_A)) continue;
        const int32_t* c = kFaces[f].corners;
        const int32_t record[2 + 5] = {22, 5, c[0], c[1], c[2], c[3], c[0]};
        EXPECT_EQ(primLineList(record), record + 7);
        for (int k = 0; k < 4; ++k) {
            const SVertex48& v = gVertexPool[c[k]];
            EXPECT_EQ(pixel(v.screenX >> 16, v.screenY >> 16), 248) << kFaces[f].name;
        }
    }
    EXPECT_GT(lit(), 40);
    expectGuardsIntact();
}

TEST_F(PipelineTableTest, LinesLeavingTheViewAreClippedToIt) {
    // Close to the cube: its corners spread beyond the view; every edge is drawn only where
    // it is visible and nothing lands outside the frame.
    setEye(U / 2, U / 4, -13 * U / 10);
    transformAll(0);
    int outside = 0;
    for (int i = 0; i < 8; ++i) outside += isOffScreen(gVertexPool[i]);
    ASSERT_GT(outside, 0);
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) draw3DLineIdx(e[0], e[1]);
    EXPECT_GT(lit(), 60);
    expectGuardsIntact();
    // A horizontal line through the middle that reaches far beyond both sides is drawn from
    // the window's left edge to its right edge.
    for (int y = 0; y < H; ++y) std::memset(gScreen.rowTable[y], 0, W);
    SVertex48 a{}, b{};
    a.x = -100 * U, b.x = 100 * U;
    a.z = b.z = 10 * U;
    computeClipFlags(&a);
    computeClipFlags(&b);
    draw3DLine(a, b);
    int row = -1, count = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pixel(x, y)) row = y, ++count;
    ASSERT_GE(row, 0);
    EXPECT_EQ(pixel(1, row), 248);
    EXPECT_EQ(pixel(W - 1, row), 248);
    EXPECT_GE(count, W - 2);
    expectGuardsIntact();
    // Wholly behind the eye: nothing.
    for (int y = 0; y < H; ++y) std::memset(gScreen.rowTable[y], 0, W);
    a.z = b.z = -10 * U;
    computeClipFlags(&a);
    computeClipFlags(&b);
    draw3DLine(a, b);
    EXPECT_EQ(lit(), 0);
}

} // namespace
