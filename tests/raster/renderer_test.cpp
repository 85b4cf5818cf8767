// renderer_test.cpp - the renderer object: its fatal limits, state calls, float-to-fixed
// conversions, camera matrix, the settings each draw call makes, shadow mode, capture order,
// visibility queries and the 3D line.
#include "tests/raster/screen_testutil.h"
#include "tests/raster/renderer_testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"

namespace {

using screentest::CMappedScreen;

// Exercises the renderer by drawing small squares into a 64 by 48 screen, then reading back
// pixels, depth entries and the rasteriser settings the calls leave in globals. The fixture places
// vertices in the shared pool, wraps their slot numbers in a face record and hands that record to
// the object behind gRenderer. Pool, screen, view and raster state outlive a test, so SetUp()
// rebuilds them in a fixed order: raster reset, screen, then renderer. Vertices must be placed
// after the screen is open, since placing one projects it at once. Tests that need a texture write
// its files and allocate the cache before selecting it.
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
// 1.0 in 16.16 fixed point, so a depth of 4 * ONE is 262144. The shadow tests pass small plain
// depths such as 3000 instead, because those must fit a 16-bit map.
constexpr int32_t ONE = 65536;

// Writes a 32 x 32 texture of one index with a palette whose entry i is (i, 2i, 3i).
void writeTexture(const std::string& name, uint8_t index) {
    testhome::writeFile("art/" + name + ".raw", std::vector<uint8_t>(1024, index));
    std::vector<uint8_t> palette(768);
    // The casts keep the low byte, so the formula wraps for high indices: 3 * 90 = 270 is stored
    // as 14. The indices used in these tests stop at 40, whose entry (40, 80, 120) is still exact.
    for (int i = 0; i < 256; ++i) {
        palette[size_t(3 * i)] = uint8_t(i);
        palette[size_t(3 * i + 1)] = uint8_t(2 * i);
        palette[size_t(3 * i + 2)] = uint8_t(3 * i);
    }
    testhome::writeFile("art/" + name + ".act", palette);
}

// A channel lit at full brightness by the full filler.
uint32_t lit(uint32_t c) { return (c * 16 * 4080) >> 16; }

STextureRef textureRef(const char* name) {
    STextureRef r{};
    r.type = TEXTURE_REF_TYPE;
    // snprintf cuts an overlong name to the size of the field and still ends it with a zero. The
    // name carries its extension here, whereas writeTexture() takes the bare stem and adds .raw
    // and .act itself.
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// A renderer test: a small screen, the core reset, the renderer back in its start state.
class RendererTest : public testing::Test {
protected:
    void SetUp() override { open(32); }
    void open(int bpp) {
        // A test may call open(16) after SetUp() has already opened a 32-bit screen. The old
        // screen has to go first: the assignment below would build the new one before destroying
        // the old, and the old destructor would then run after the new mapping was in place.
        mScreen.reset();
        rastertest::resetRasterState();
        mScreen = std::make_unique<CMappedScreen>(WIDTH, HEIGHT, bpp);
        screentest::resetRenderer();
        gView.matrix = {};
        // Entries 0, 4 and 8 are the diagonal of the 3 x 3 matrix, giving an identity view for
        // tests that never set a camera.
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
        // Z entries hold reciprocal depth, where larger means nearer, so zero is the farthest
        // value and anything drawn later wins against it. An entry takes 4 bytes even when the
        // screen is opened at 16 bits per pixel.
        for (int y = 0; y < HEIGHT; ++y) std::memset(gScreen.zRowTable[y], 0, WIDTH * 4);
    }
    void TearDown() override {
        // These settings live in the shared renderer, not in the fixture, and would leak out of a
        // test that stopped halfway through a failed assertion.
        gRenderer->setShadowMode(0);
        gRenderer->setScreenCulling(0);
        gRenderer->captureMode = 0;
        freeTextureCache();
        mScreen.reset();
    }
    // Pool vertex at camera-space (x, y, z), projected or given its outcode.
    static void place(int slot, int32_t x, int32_t y, int32_t z) {
        SVertex48& v = gVertexPool[slot];
        // Clearing the whole entry drops texture coordinates, flags and projected values left by
        // an earlier use of the slot.
        v = SVertex48{};
        v.x = x;
        v.y = y;
        v.z = z;
        // Has to come last, as it works from x, y and z. Tests read screenX, screenY and invZ
        // straight after this call.
        computeClipFlags(&v);
    }
    // A square of four vertices (slots first .. first + 3) at depth z covering the camera-space
    // square [x0, x1] x [y0, y1], wound so that it passes the normal screen winding test.
    static void square(int first, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z) {
        // Slots run around the outline: (x0, y1), (x1, y1), (x1, y0), (x0, y0). So first and first
        // + 2 are opposite corners, and the triangles {0, 1, 2} and {0, 2, 3} together cover the
        // square.
        place(first, x0, y1, z);
        place(first + 1, x1, y1, z);
        place(first + 2, x1, y0, z);
        place(first + 3, x0, y0, z);
    }
    // An index polygon record of the square (plane all zero: always facing).
    static std::vector<int32_t> indexPolygon(int first) {
        // Six header words come before the vertices: the second is the vertex count, the last four
        // are the plane. The vertices follow as bare slot numbers.
        return {0, 4, 0, 0, 0, 0, first, first + 1, first + 2, first + 3};
    }
    // A UV face of the square with its texture coordinates (16.16).
    static std::vector<int32_t> uvFace(int first, int32_t uMax = 255 * ONE) {
        // Same six header words as indexPolygon(), but a vertex takes three words here: slot, u,
        // v. uMax also serves as the largest v, so the mapped area is square.
        return {0, 4, 0, 0, 0, 0, first, 0, 0, first + 1, uMax, 0, first + 2, uMax, uMax,
                first + 3, 0, uMax};
    }
    // Counts non-zero pixels, so something drawn in pure black would go unnoticed. Tests that rely
    // on this count draw with a colour or texture that is not black.
    int drawnPixels() const { return mScreen->countNonZero(); }

    std::unique_ptr<CMappedScreen> mScreen;
};

using RendererDeathTest = RendererTest;

// ---------------------------------------------------------------------------------------------
// Fatal limits
// ---------------------------------------------------------------------------------------------

TEST_F(RendererDeathTest, CaptureRefusesTriangle5001AndTexture101) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    const SPackedTriangle t{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}};
    r.beginCapture(0);
    for (int i = 0; i < MAX_CAPTURED_TRIANGLES; ++i) r.captureFace(&t, 1);
    EXPECT_EQ(r.capturedCount(), 5000);
    // EXPECT_EXIT runs its statement in a child process. The exit and any change made there never
    // reach this process, which goes on with 5000 captured triangles and can start a new capture
    // below.
    EXPECT_EXIT(r.captureFace(&t, 1), testing::ExitedWithCode(1),
                "CMR::captureFace - too many faces captured");

    writeTexture("cap", 3);
    allocTextureCache();
    STextureRef ref = textureRef("cap.raw");
    r.beginCapture(1);
    // The same reference is selected again and again and still fills the table, so the limit
    // counts selections, not distinct textures.
    for (int i = 0; i < MAX_CAPTURED_TEXTURES; ++i) r.texture(&ref);
    EXPECT_EXIT(r.texture(&ref), testing::ExitedWithCode(1),
                "CMR::texture - Too many captured textures");
    // Abandons the capture without a flush, so the recorded triangles are never drawn.
    r.captureMode = 0;
}

TEST_F(RendererDeathTest, OtherFatalReports) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    const std::vector<int32_t> face = uvFace(0);
    const uint16_t indices[4] = {0, 1, 2, 3};
    EXPECT_EXIT(r.setProjectionMode(1), testing::ExitedWithCode(1),
                "Ortho isn't supported any more");
    // Selecting mode 2 is accepted; the report comes from the draw that follows, which is why both
    // calls share one statement. As they run in the child process, the projection mode here stays
    // at 0 for the checks below.
    EXPECT_EXIT((r.setProjectionMode(2), r.drawFace(face.data(), 1)), testing::ExitedWithCode(1),
                "CMorvexRenderer::clipAndFillPoly - Bad projection mode");
    EXPECT_EXIT((r.setShadowMode(1), r.morvexZFacetCount(face.data())),
                testing::ExitedWithCode(1), "Can't use morvexZFacetCount in shadow mode!");
    EXPECT_EXIT((r.beginCapture(0), r.drawIndexedPolygons(indices, 1, 4, -1)),
                testing::ExitedWithCode(1), "Can't capture this type of face!");
}

// ---------------------------------------------------------------------------------------------
// State and conversions
// ---------------------------------------------------------------------------------------------

TEST_F(RendererTest, ScreenCullingMirroringAndFlags) {
    CMorvexRenderer& r = *gRenderer;
    // faceCulling is the opposite of the argument: 1 gives screen culling with faceCulling 0, and
    // 0 gives the reverse. The state written to the rasteriser is 0 for off, 1 for normal and 2
    // for mirrored.
    r.setScreenCulling(1);
    EXPECT_EQ(gRaster.screenCullingState, 1);
    EXPECT_EQ(r.faceCulling, 0);
    r.setMirrored(1);
    EXPECT_EQ(gRaster.screenCullingState, 1) << "mirroring takes effect at the next call";
    r.setScreenCulling(1);
    EXPECT_EQ(gRaster.screenCullingState, 2);
    r.setScreenCulling(0);
    EXPECT_EQ(gRaster.screenCullingState, 0);
    EXPECT_EQ(r.faceCulling, 1);
    r.setClipping(0);
    EXPECT_EQ(gRaster.clippingFlag, 0);
    r.setClipping(1);
    r.setShadowMode(1);
    EXPECT_EQ(gRaster.shadowModeFlag, 1);
    EXPECT_EQ(r.getShadowMode(), 1);
    r.setShadowMode(0);
    // The slot is kept shifted into the top byte, 3 << 24 = 0x03000000, and setColor() merges it
    // with the colour: 0x03000000 | 0x123456 = 0x03123456. A slot left set would tint later colour
    // words, hence the return to 0 below.
    r.setViewSlot(3);
    EXPECT_EQ(r.viewSlot, 0x03000000u);
    EXPECT_EQ(r.getViewSlot(), 3);
    r.setColor(0x12, 0x34, 0x56);
    EXPECT_EQ(uint32_t(gScreen.currentColor), 0x03123456u);
    r.setViewSlot(0);
    r.setShadeFloat(0.5f);
    EXPECT_EQ(gRaster.shadeLevel, 0x7F);   // 32767 >> 8
    // -0.001 scales to about -65. Rounding down when dividing by 256 would give level -1, so the
    // expected 0 pins the direction of rounding.
    r.setShadeFloat(-0.001f);
    EXPECT_EQ(gRaster.shadeLevel, 0) << "truncated toward zero: level 0";
    r.setAdditive(1);
    EXPECT_EQ(gRaster.additiveFlag, 1);
    r.setAdditive(0);
}

TEST_F(RendererTest, FloatsBecomeFixedByTruncationTowardZero) {
    CMorvexRenderer& r = *gRenderer;
    r.setCameraPosition(CVector(1.999f / 256.0f * 256.0f, -1.999f, 0.5f));
    int32_t p[3];
    r.getCameraPositionFixed(p);
    EXPECT_EQ(p[0], 511);    // 1.999 x 256 = 511.7
    EXPECT_EQ(p[1], -511);   // toward zero, not -512
    EXPECT_EQ(p[2], 128);
    CVector back;
    // Reading back divides by 256, which a float does exactly, so the result shows the truncated
    // value -1.99609375 and not the -1.999 that was set.
    r.getCameraPosition(back);
    EXPECT_FLOAT_EQ(back.y, -511.0f / 256.0f);
    r.setZoom(7.0f);
    // Zoom is stored as a projection scale of 18 / zoom: 18 / 7 x 65536 = 168521.1, truncated to
    // 168521. getZoom() inverts this, so it comes back close to 7 but not exactly.
    EXPECT_EQ(gView.projectionScale, int32_t(18.0 / 7.0 * 65536.0));
    EXPECT_NEAR(r.getZoom(), 7.0f, 1e-3f);
    r.setProjectionScale(3.0f);
    // The reciprocal of the argument is stored: 65536 / 3 = 21845.3, truncated to 21845.
    EXPECT_EQ(gView.projectionScale, 21845);
    r.setAmbient(-0.25f);
    EXPECT_EQ(gAmbientLight, 0) << "clamped by the lighting module";
    r.setLightVector(CVector(0.0f, -0.70710677f, 0.70710677f));
    // 0.70710677 x 65536 is about 46340.95. Rounding to nearest would give 46341 in both
    // components, and rounding down would give -46341 in this one.
    EXPECT_EQ(gLightDirUnrotated[1], -46340);
    EXPECT_EQ(gLightDirUnrotated[2], 46340);
    // Angles: radians x 32768 / pi as (x, z, y); read back as (x, z, y) again.
    r.pushTransform(CVector(1.0f, -1.0f, 0.5f), nullptr);
    r.popTransform();
    int32_t fixedAngles[3] = {1000, 2000, 3000};
    // Fixed angles are ordered (x, z, y), so 2000 must come back as z and 3000 as y. One fixed
    // unit is about 0.0001 radians, so the 1e-6 tolerance would catch an error of a single unit.
    r.setCameraAnglesFixed(fixedAngles);
    CVector angles;
    r.getCameraAngles(angles);
    EXPECT_NEAR(angles.x, 1000 * 3.1415926535 / 32768, 1e-6);
    EXPECT_NEAR(angles.y, 3000 * 3.1415926535 / 32768, 1e-6);
    EXPECT_NEAR(angles.z, 2000 * 3.1415926535 / 32768, 1e-6);
}

TEST_F(RendererTest, CameraMatrixIsPreScaledForTheClippers) {
    CMorvexRenderer& r = *gRenderer;
    CMatrix identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    r.setCameraMatrix(identity);   // window 64 x 48, projection scale 1.0
    EXPECT_EQ(r.xScaleRecip, 65536);
    // The window is wider than high, so y is stretched by 64 / 48: 65536 becomes 87381. A point at
    // the top edge of the view, where y is 0.75 z, is thereby moved to y = z, and the clippers can
    // compare x and y directly with z on every side.
    EXPECT_EQ(r.yScaleRecip, (64 * 65536 / 48));
    EXPECT_EQ(gView.matrix[0], 65536);
    EXPECT_EQ(gView.matrix[4], 64 * 65536 / 48);
    EXPECT_EQ(gView.matrix[8], 65536);
    EXPECT_EQ(gView.viewAngles[0], 0);
    // A heading of +90 degrees: stored as the third view angle.
    CVector a(0.0f, 1.5707964f, 0.0f);
    r.setCameraAngles(a);
    // Half pi x 32768 / pi = 16384, a quarter turn. The y component of the vector lands in the
    // third angle, following the (x, z, y) order.
    EXPECT_EQ(gView.viewAngles[2], 16384);
    EXPECT_EQ(gView.viewAngles[1], 0);
    EXPECT_EQ(gView.matrix[2], 65536) << "world x lies along the view direction";

    // The caller owns the buffer, which must hold VIEW_STATE_WORDS words. Between save and restore
    // the test replaces both the matrix and the window, since the saved state has to cover the
    // two: the identity would leave matrix[2] at 0, and the small window would leave bottom at 40.
    int32_t saved[CMorvexRenderer::VIEW_STATE_WORDS];
    r.saveViewState(saved);
    r.setCameraMatrix(identity);
    setWindow(1, 2, 30, 40);
    r.restoreViewState(saved);
    EXPECT_EQ(gView.matrix[2], 65536);
    EXPECT_EQ(gScreen.clipWindow.left, 0);
    EXPECT_EQ(gScreen.clipWindow.bottom, HEIGHT - 1);
    EXPECT_EQ(gScreen.windowWidth, WIDTH);
}

// ---------------------------------------------------------------------------------------------
// Draw calls: settings, rejection, shadow mode
// ---------------------------------------------------------------------------------------------

TEST_F(RendererTest, DrawCallsSetTheirModeFormatAndSpan) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    const std::vector<int32_t> poly = indexPolygon(0), face = uvFace(0);
    struct SCase {
        const char* name;
        std::function<void()> draw;
        int32_t mode, format;
        SpanRoutine span;
    };
    // Passing -1 asks drawPolygon() for its default mode, 717, while an explicit 5 goes through
    // unchanged. The other calls take no mode and fix their own. A new draw call needs a row here
    // with the mode, format and span it selects.
    const SCase cases[] = {
        {"drawPolygon -1", [&] { r.drawPolygon(poly.data(), -1); }, 717, 6, spanFillMMX32},
        {"drawPolygon 5", [&] { r.drawPolygon(poly.data(), 5); }, 5, 6, spanFillMMX32},
        {"drawDepthPoly", [&] { r.drawDepthPoly(poly.data()); }, 192, 6, spanFlatColorZ},
        {"drawFlatShadedFace", [&] { r.drawFlatShadedFace(face.data()); }, 144, 6, spanDepthWrite},
        {"drawUnlitTexturedFace", [&] { r.drawUnlitTexturedFace(face.data()); }, 193, 3,
         spanPerspectiveTextured},
        {"drawTrueColorPoly", [&] { r.drawTrueColorPoly(poly.data()); }, 1, 6,
         spanTrueColorTextured},
        {"drawTexturedFaceNoZWrite", [&] { r.drawTexturedFaceNoZWrite(face.data()); }, 65, 6,
         spanTexturedZTest},
        {"drawTranslucentUnlitFace", [&] { r.drawTranslucentUnlitFace(face.data()); }, 195, 6,
         spanFillMMX32},
        {"drawVertexAlphaFaceZ", [&] { r.drawVertexAlphaFaceZ(face.data()); }, 999, 6,
         spanFillMMX32},
        {"drawTranslucentPolyZ", [&] { r.drawTranslucentPolyZ(poly.data()); }, 743, 6,
         spanFillMMX32},
        {"drawVertexAlphaPoly", [&] { r.drawVertexAlphaPoly(poly.data()); }, 871, 6,
         spanFillMMX32},
        {"drawTranslucentFace", [&] { r.drawTranslucentFace(face.data()); }, 615, 6,
         spanFillMMX32},
        {"drawVertexAlphaFaceNoZ", [&] { r.drawVertexAlphaFaceNoZ(face.data()); }, 807, 0,
         spanFillMMX32},
        {"drawLitTexturedFace", [&] { r.drawLitTexturedFace(face.data()); }, 717, 6,
         spanFillMMX32},
    };
    for (const SCase& c : cases) {
        // Values no row expects are planted before the call. Without them, a draw that forgot to
        // set a field could pass on what the previous row left behind.
        gRaster.modeWord = -5, gRaster.vertexFormat = -5, gRaster.spanRoutine = spanCountVisible;
        c.draw();
        EXPECT_EQ(gRaster.modeWord, c.mode) << c.name;
        EXPECT_EQ(gRaster.vertexFormat, c.format) << c.name;
        EXPECT_EQ(gRaster.spanRoutine, c.span) << c.name;
    }
    // In shadow mode: mode 0 and format 0 unless given, the shadow spans.
    r.setShadowMode(1);
    r.drawTranslucentFaceZ(face.data());
    EXPECT_EQ(gRaster.modeWord, 1);
    EXPECT_EQ(gRaster.spanRoutine, spanShadowTextured);
    // The default -1 becomes mode 0 here, unlike the 717 that drawPolygon() picks outside shadow
    // mode.
    r.drawFace(face.data(), -1);
    EXPECT_EQ(gRaster.modeWord, 0);
    EXPECT_EQ(gRaster.vertexFormat, 0);
    EXPECT_EQ(gRaster.spanRoutine, spanShadowDepth);
    r.drawFlatShadedFace(face.data());
    EXPECT_EQ(gRaster.spanRoutine, spanShadowFlat);
}

TEST_F(RendererTest, PolygonBeyondOnePlaneDrawsAndCountsNothing) {
    CMorvexRenderer& r = *gRenderer;
    // Makes any pixel written by drawPolygon() non-zero, so that a count of 0 really means nothing
    // was drawn.
    gScreen.currentColor = 0xFFFFFF;
    square(0, 5 * ONE, -ONE, 7 * ONE, ONE, 4 * ONE);   // all x > z
    const std::vector<int32_t> poly = indexPolygon(0), face = uvFace(0);
    r.drawPolygon(poly.data(), 0);
    r.drawTranslucentFaceZ(face.data());
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_EQ(r.morvexZFacetCount(face.data()), 0);
    EXPECT_EQ(r.isFaceVisible(poly.data()), 0);
    // The same square in view: drawn and counted.
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    // x = z lies at the window edge, so a half-width of 1 at depth 4 spans a quarter of 32 columns
    // to either side. The square is about 16 by 12 pixels, comfortably above the bound of 100.
    EXPECT_GT(r.morvexZFacetCount(face.data()), 100);
    EXPECT_EQ(r.isFaceVisible(poly.data()), 1);
    r.drawPolygon(poly.data(), 0);
    EXPECT_GT(drawnPixels(), 100);
}

TEST_F(RendererTest, VisibilityAgainstTheZBuffer) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    const std::vector<int32_t> poly = indexPolygon(0), face = uvFace(0);
    // Read before the first count. The two morvexZFacetCount() calls each add one, even though the
    // second finds the face hidden, and isFaceVisible() adds nothing, which gives drawn + 2.
    const uint32_t drawn = gPolygonsDrawn;
    const int32_t all = r.morvexZFacetCount(face.data());
    // An occluder nearer than the square everywhere hides it.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) gScreen.zRowTable[y][x] = 0x7FFFFFFF;
    EXPECT_EQ(r.morvexZFacetCount(face.data()), 0);
    EXPECT_EQ(r.isFaceVisible(poly.data()), 0);
    EXPECT_EQ(gPolygonsDrawn, drawn + 2) << "the visibility test restores the statistic";
    // Uncover 20 pixels of one even row: a threshold of 16 sees them, one of 200 does not.
    const int row = ((gVertexPool[0].screenY >> 16) + 2) & ~1;
    // Clears the row across the full width, but just the square's own stretch of it can count as
    // visible. That stretch is above the threshold of 5, while 200 is out of reach because a row
    // has 64 pixels.
    for (int x = 0; x < WIDTH; ++x) gScreen.zRowTable[row][x] = 0;
    gRaster.visibilityThreshold = 5;
    EXPECT_EQ(r.isFaceVisible(poly.data()), 1);
    gRaster.visibilityThreshold = 200;
    EXPECT_EQ(r.isFaceVisible(poly.data()), 0);
    // Shows that the unobstructed square had visible pixels, so the zero counts above come from
    // the occluder.
    EXPECT_GT(all, 0);
}

TEST_F(RendererTest, PointVisibility) {
    CMorvexRenderer& r = *gRenderer;
    place(10, 0, 0, 4 * ONE);
    const int32_t reciprocal = gVertexPool[10].invZ;
    const int x = gVertexPool[10].screenX >> 16, y = gVertexPool[10].screenY >> 16;
    gScreen.zRowTable[y][x] = uint32_t(reciprocal);
    EXPECT_EQ(r.isPointVisible(&gVertexPool[10]), 1) << "equal depth is visible";
    EXPECT_EQ(gVertexPool[10].z, reciprocal) << "the depth became the reciprocal";
    // The query before this replaced z with the reciprocal, so the vertex must be placed again
    // before it can be tested a second time.
    place(10, 0, 0, 4 * ONE);
    // One more than the vertex's reciprocal is a slightly nearer surface, enough to hide the
    // point.
    gScreen.zRowTable[y][x] = uint32_t(reciprocal + 1);
    EXPECT_EQ(r.isPointVisible(&gVertexPool[10]), 0);
    place(11, 0, 0, -ONE);
    EXPECT_EQ(r.isPointVisible(&gVertexPool[11]), 0) << "off screen";
    // Shadow mode: plain depth against the 16-bit map, not greater is visible.
    open(16);
    // open() puts the renderer back in its start state, so shadow mode has to be switched on after
    // it, and vertices placed again for the new screen.
    r.setShadowMode(1);
    place(12, 0, 0, 3000);
    const int sx = gVertexPool[12].screenX >> 16, sy = gVertexPool[12].screenY >> 16;
    uint16_t* map = reinterpret_cast<uint16_t*>(gScreen.rowTable[sy]);
    map[sx] = 3000;
    EXPECT_EQ(r.isPointVisible(&gVertexPool[12]), 1);
    EXPECT_EQ(gVertexPool[12].z, 3000) << "the plain depth is kept";
    // Plain depth runs the other way from the reciprocals: smaller is nearer, so 2999 hides a
    // point at 3000. No new place() is needed, as this query leaves z alone.
    map[sx] = 2999;
    EXPECT_EQ(r.isPointVisible(&gVertexPool[12]), 0);
}

// In shadow mode every draw call writes only 16-bit depth into the frame used as depth map.
TEST_F(RendererTest, ShadowModeWritesOnlyTheDepthMap) {
    open(16);
    CMorvexRenderer& r = *gRenderer;
    // 0xFFFF is the farthest plain depth, so the square at 4000 is nearer than the map everywhere.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            reinterpret_cast<uint16_t*>(gScreen.rowTable[y])[x] = 0xFFFF;
    // The depth is a plain 4000 while the sides reach 65536, far past x = z. The square is clipped
    // to the view and covers the centre pixel that is read below.
    square(0, -ONE, -ONE, ONE, ONE, 4000);
    const std::vector<int32_t> face = uvFace(0);
    r.setShadowMode(1);
    r.drawLitTexturedFace(face.data());
    const uint16_t centre = reinterpret_cast<uint16_t*>(gScreen.rowTable[HEIGHT / 2])[WIDTH / 2];
    EXPECT_EQ(centre, 4000);
    // open() cleared these rows, so a non-zero entry would mean the draw had used the ordinary
    // depth buffer. ASSERT stops at the first bad entry instead of reporting up to 3072 of them.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(gScreen.zRowTable[y][x], 0u);
}

// ---------------------------------------------------------------------------------------------
// Capture
// ---------------------------------------------------------------------------------------------

TEST_F(RendererTest, CaptureDrawsInDepthOrderAndReselectsChangedTextures) {
    CMorvexRenderer& r = *gRenderer;
    writeTexture("near", 10);
    writeTexture("far", 20);
    allocTextureCache();
    STextureRef nearRef = textureRef("near.raw"), farRef = textureRef("far.raw");
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);                  // near
    square(4, -2 * ONE, -2 * ONE, ONE, ONE, 5 * ONE);          // far, overlapping
    const SPackedTriangle nearTri{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}};
    const SPackedTriangle farTri{{4, 5, 6}, {0, 0, 0}, {0, 0, 0}};
    // Palette colours lit at full brightness (255 becomes 254): (10, 20, 30) and (20, 40, 60).
    const uint32_t nearColour = lit(10) << 16 | lit(20) << 8 | lit(30);
    const uint32_t farColour = lit(20) << 16 | lit(40) << 8 | lit(60);
    // Two pixels in from the near square's corner at (x1, y1). The far triangle's corner lies
    // close by, so this point is inside both triangles and shows which was painted last.
    const int px = (gVertexPool[1].screenX >> 16) - 2, py = (gVertexPool[1].screenY >> 16) + 2;

    // The near triangle is submitted first in both passes, so only the sort can change the
    // outcome. With 0 the far one is painted first and near ends on top; with 1 the order is
    // reversed and far ends on top. Either way the flush has to select the texture recorded with a
    // triangle, not the last one set.
    for (int frontToBack : {0, 1}) {
        // Removes the previous pass's picture, without which the check for deferred drawing would
        // fail.
        std::memset(mScreen->pixels().data(), 0, mScreen->pixels().size());
        r.beginCapture(frontToBack);
        r.texture(&nearRef);
        r.drawTriangle(&nearTri, MODE_TEXTURED);
        r.texture(&farRef);
        r.drawTriangle(&farTri, MODE_TEXTURED);
        EXPECT_EQ(drawnPixels(), 0) << "deferred until the flush";
        EXPECT_EQ(r.capturedCount(), 2);
        r.flushCapture();
        EXPECT_EQ(r.captureMode, 0);
        EXPECT_EQ(r.faceCulling, 1);
        EXPECT_EQ(gRaster.screenCullingState, 0);
        EXPECT_EQ(mScreen->pixel(px, py), frontToBack ? farColour : nearColour) << frontToBack;
    }
    // In shadow mode nothing is captured.
    r.setShadowMode(1);
    r.beginCapture(0);
    EXPECT_EQ(r.captureMode, 0);
}

TEST_F(RendererTest, CaptureFaceRecordsSplitQuadsAndDropRejectedTriangles) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    square(4, 5 * ONE, -ONE, 7 * ONE, ONE, 4 * ONE);           // beyond x = z
    const std::vector<int32_t> inView = uvFace(0), outside = uvFace(4);
    r.beginCapture(0);
    r.drawFace(inView.data(), -1);
    r.drawFace(outside.data(), -1);
    r.drawFaceList(inView.data(), 1, -1);
    // Two triangles from the first quad, none from the one outside the view, and two more from the
    // same quad sent through the face list.
    EXPECT_EQ(r.capturedCount(), 4);
    r.flushCapture();
    EXPECT_EQ(r.capturedCount(), 4) << "the count is not reset";
    // Clipping off: the winding test decides (state 0 tests as mirrored).
    r.setClipping(0);
    // Starts the count again: the 4 from the capture above are gone, and the 1 expected below
    // belongs to this capture alone.
    r.beginCapture(0);
    const SPackedTriangle normal{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}};
    const SPackedTriangle reversed{{2, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    r.captureFace(&normal, 1);
    r.captureFace(&reversed, 1);
    // The two triangles are the same three slots in opposite order, so a count of 1 shows that one
    // winding is kept and the other dropped. It does not show which.
    EXPECT_EQ(r.capturedCount(), 1);
    r.captureMode = 0;
    r.setClipping(1);
}

// ---------------------------------------------------------------------------------------------
// Lines and facet lists
// ---------------------------------------------------------------------------------------------

TEST_F(RendererTest, Line3DIsClippedToTheView) {
    CMorvexRenderer& r = *gRenderer;
    r.setLineColor(200);
    place(0, -ONE, 0, -ONE);
    place(1, ONE, 0, -2 * ONE);
    r.drawLine3D(gVertexPool[0], gVertexPool[1]);
    EXPECT_EQ(drawnPixels(), 0) << "both ends behind the viewer";
    // A marker that the clipped line must overwrite. drawLine3D() works in these two pool entries,
    // so no caller may keep a vertex there.
    gVertexPool[LINE_SCRATCH_A].x = 12345;
    place(0, 0, 0, 4 * ONE);
    place(1, 40 * ONE, 0, 4 * ONE);   // beyond x = z: cut at the edge
    r.drawLine3D(gVertexPool[0], gVertexPool[1]);
    EXPECT_GT(drawnPixels(), 20);
    // The line runs from x = 0 to x = 40 at a constant depth of 4, so it meets x = z at x = 4, a
    // tenth of the way along.
    EXPECT_EQ(gVertexPool[LINE_SCRATCH_B].x, 4 * ONE) << "the far end moved onto x = z";
    EXPECT_NE(gVertexPool[LINE_SCRATCH_A].x, 12345) << "the scratch entries are overwritten";
    EXPECT_TRUE(mScreen->is(WIDTH / 2, HEIGHT / 2, 200));
    EXPECT_TRUE(mScreen->is(WIDTH - 1, HEIGHT / 2, 200));
    EXPECT_EQ(gScreen.currentColor, 200);
}

TEST_F(RendererTest, FacetListFastPathFillsWithoutPerFaceTests) {
    CMorvexRenderer& r = *gRenderer;
    writeTexture("list", 30);
    allocTextureCache();
    STextureRef ref = textureRef("list.raw");
    r.texture(&ref);
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    std::vector<int32_t> face = uvFace(0);
    face[FACE_COUNT] = 4;
    // With clipping off nothing trims the face, so it must lie wholly inside the view, as this
    // square does.
    r.setClipping(0);
    r.setScreenCulling(1);
    r.drawFaceList(face.data(), 1, MODE_TEXTURED);
    EXPECT_GT(drawnPixels(), 100);
    // Index 30 has the palette colour (30, 60, 90), which full brightness turns into (29, 59, 89).
    EXPECT_EQ(mScreen->pixel(WIDTH / 2, HEIGHT / 2), lit(30) << 16 | lit(60) << 8 | lit(90));
    r.setScreenCulling(0);
    r.setClipping(1);
}

TEST_F(RendererTest, IndexedPolygonsAndCallerSpans) {
    CMorvexRenderer& r = *gRenderer;
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    square(4, -3 * ONE, -ONE, -2 * ONE, ONE, 4 * ONE);
    // Slots of 5 entries ended early by 0xFFFF; mode 192 writes depth only.
    const uint16_t indices[10] = {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 0xFFFF, 0xFFFF};
    // Two slots of five entries: the first holds the quad 0 to 3, the second the triangle 4, 5, 6.
    // No colour is written in this mode, so the depth rows are what prove that both were drawn.
    r.drawIndexedPolygons(indices, 2, 5, MODE_DEPTH_POLY);
    EXPECT_EQ(gRaster.modeWord, MODE_DEPTH_POLY);
    EXPECT_EQ(gRaster.spanRoutine, spanDepthTestWrite);
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_NE(gScreen.zRowTable[HEIGHT / 2][WIDTH / 2], 0u);
    // One pixel right of and below the corner at slot 4. The triangle's long side starts there and
    // falls steeply, so this point is just inside it.
    const int leftX = (gVertexPool[4].screenX >> 16) + 1;
    EXPECT_NE(gScreen.zRowTable[(gVertexPool[4].screenY >> 16) + 1][leftX], 0u)
        << "second slot drawn";
    r.drawIndexedPolygons(indices, 1, 5, -1);
    EXPECT_EQ(gRaster.modeWord, 717);

    // The caller's span routine, mode 196 and format 6; nothing in shadow mode.
    static int calls;
    calls = 0;
    const SpanRoutine counting = [](int32_t, SEdge*, SEdge*) { ++calls; };
    const std::vector<int32_t> poly = indexPolygon(0);
    r.fillPolyWithSpanFunc(poly.data(), counting);
    EXPECT_GT(calls, 5);
    EXPECT_EQ(gRaster.modeWord, MODE_SPAN_FUNC);
    const int before = calls;
    r.setShadowMode(1);
    r.fillPolyWithSpanFunc(poly.data(), counting);
    EXPECT_EQ(calls, before);
}

TEST_F(RendererTest, TriangleListFastPathAndCapture) {
    CMorvexRenderer& r = *gRenderer;
    writeTexture("tri", 40);
    allocTextureCache();
    STextureRef ref = textureRef("tri.raw");
    r.texture(&ref);
    square(0, -ONE, -ONE, ONE, ONE, 4 * ONE);
    // The two halves of the square, sharing the diagonal from slot 0 to slot 2. The centre pixel
    // checked below lies on that seam, so a gap between the halves would show there.
    const SPackedTriangle list[2] = {{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
                                     {{0, 2, 3}, {0, 0, 0}, {0, 0, 0}}};
    r.setClipping(0);
    r.setScreenCulling(1);
    r.morvexGZTriangleList(list, 2, MODE_TEXTURED);
    EXPECT_EQ(mScreen->pixel(WIDTH / 2, HEIGHT / 2), lit(40) << 16 | lit(80) << 8 | lit(120));
    r.setScreenCulling(0);
    r.setClipping(1);
    r.beginCapture(0);
    r.morvexGZTriangleList(list, 2, -1);
    // A list of triangles is recorded one for one, unlike the quads above, which count double.
    EXPECT_EQ(r.capturedCount(), 2);
    r.flushCapture();
}

} // namespace
