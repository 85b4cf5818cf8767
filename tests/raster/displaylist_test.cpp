// displaylist_test.cpp - the display-list executor: vertex lists and the clipping flag, the
// drawing table of every face type (mode word, vertex format, shading, clip path), the fast
// walker's batch with and without the test driver, key-frame models, animated textures, the
// texture preloader, the plane refresh and the fatal reports.
#include "tests/raster/model_testutil.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "platform/platform.h"
#include "raster/clipper.h"
#include "raster/displaylist.h"
#include "raster/hwdriver.h"
#include "raster/model.h"
#include "raster/pipeline3d.h"
#include "raster/scanconvert.h"
#include "raster/texturecache.h"
#include "tests/support/testdriver.h"

namespace {

using namespace modeltest;
using screentest::CMappedScreen;

// Two vertices inside the view and one beyond x = z, at depth 4.
const std::vector<Point> TRIANGLE = {
    {-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {5 * ONE, -ONE, 4 * ONE}};

// Fixture for the tests that execute records. It builds a fresh renderer state, a 64 x 48 screen
// and an empty texture cache for a test, and takes them down again, so a driver, shadow mode or
// far plane set in one test does not reach the next.
class DisplayList : public testing::Test {
protected:
    // The state resets come first because the screen, view matrix and cache are then set up on top
    // of them.
    void SetUp() override {
        rastertest::resetRasterState();
        screentest::resetRenderer();
        mScreen = std::make_unique<CMappedScreen>(64, 48, 32);
        // An identity matrix in 16.16: with it, a vertex at (ONE, 0, 4 * ONE) keeps those camera
        // coordinates in the pool, which lets the tests compare pool values with the numbers they
        // wrote.
        gView.matrix = {};
        gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
        // Clears 64 four-byte depth entries in each of the 48 rows, matching the screen size made
        // above. Another screen size needs both numbers changed.
        for (int y = 0; y < 48; ++y) std::memset(gScreen.zRowTable[y], 0, 64 * 4);
        gObjectFogLevel = 0;
        gFrameTime = 0;
        setFarClip(0);
        allocTextureCache();
        plat::enterProgramFolder(); // the test driver logs into the current folder
        drivertest::clearProgramLog();
    }
    // The driver goes first, while screen and texture cache still exist, and the screen goes last.
    void TearDown() override {
        unloadRendererDllIfLoaded();
        gRenderer->setShadowMode(0);
        setFarClip(0);
        freeTextureCache();
        mScreen.reset();
    }

    // The full test driver loaded and active at the screen's size.
    static void startDriver() { ASSERT_TRUE(drivertest::activate("full")); }
    // The names of the logged driver calls without their arguments, for tests where the order of
    // calls matters and the numbers do not.
    static std::vector<std::string> driverCalls() {
        return drivertest::callNames(drivertest::programLog());
    }

    // Held by pointer so that SetUp can create the screen after the resets and TearDown can
    // destroy it after the driver is unloaded.
    std::unique_ptr<CMappedScreen> mScreen;
};

using DisplayListDeathTest = DisplayList;

// ---------------------------------------------------------------------------------------------
// Vertex lists
// ---------------------------------------------------------------------------------------------

TEST_F(DisplayList, VertexListsProjectAndSetTheClippingFlag) {
    // The list's first word after the code is the starting pool entry, so these two points land in
    // entries 5 and 6, not 0 and 1.
    Words inside = vertexList(5, {{0, 0, 4 * ONE}, {ONE, 0, 4 * ONE}});
    gObjectFogLevel = 0x1234;
    // renderPrim returns the address of the record that follows. For a single record that is one
    // past its last word, which also proves the list's length was computed correctly.
    EXPECT_EQ(renderPrim(inside.data()), inside.data() + inside.size());
    EXPECT_EQ(gRaster.clippingFlag, 0);
    EXPECT_FALSE(isOffScreen(gVertexPool[5]));
    EXPECT_EQ(gVertexPool[6].x, ONE);
    EXPECT_EQ(gVertexPool[6].fog, 0x1234);
    // The third point has x = 5 and z = 4, so it lies beyond x = z. One such vertex is enough to
    // switch clipping on for the list.
    Words outside = vertexList(0, TRIANGLE);
    renderPrim(outside.data());
    EXPECT_EQ(gRaster.clippingFlag, 1);
    EXPECT_TRUE(isOffScreen(gVertexPool[2]));

    // A vertex list and a terminator: nothing drawn, clipping left on.
    inside.push_back(0);
    // Executed alone, this vertex list cleared the flag. Run through renderPrimList the flag reads
    // 1 afterwards, so the walk does not leave the list's own 0 behind for later callers.
    renderPrimList(inside.data());
    EXPECT_EQ(gRaster.clippingFlag, 1);
    EXPECT_EQ(mScreen->countNonZero(), 0);
}

// ---------------------------------------------------------------------------------------------
// The drawing table
// ---------------------------------------------------------------------------------------------

enum EShadingSeen { eNone, ePlane, eLitFlat, eFull, eFullPlane };

// One row of expectations, and also the form in which run() reports what it saw, so that the two
// can be compared field by field. The path is 1 or 2 as told apart by the far plane in run().
struct SFaceCase {
    int32_t type;
    int32_t mode, format;
    int path;
    EShadingSeen shading;
};

// A facing face of the type over pool entries 0, 1, 2 (triples where the type has them).
Words faceOf(int32_t type, const Words& plane = {0, 0, 0, 0}) {
    // Type 66 takes its corners from the first n words after the plane.
    if (type == 66) return tripleFace(type, {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}}, plane);
    // The corner number is the first word of a triple and the two texture coordinates follow, here
    // both 0. The all-zero default plane still counts as facing the eye, so these faces are drawn.
    if (isTripleFace(type)) return tripleFace(type, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, plane);
    return indexFace(type, {0, 1, 2}, plane);
}

// Executes the face after a vertex list that needs clipping, with a far plane only the first
// clipper applies (so path 1 leaves fewer than three clipped vertices and path 2 at least
// three); returns what the face did.
SFaceCase run(int32_t type, int32_t** next = nullptr) {
    // The vertices are loaded before the far plane and the markers are set, so that what is read
    // back at the end comes from the face and not from this record.
    Words vertices = vertexList(0, TRIANGLE);
    renderPrim(vertices.data());
    // All three vertices have depth 4, so a far plane at 2 removes the whole triangle in the first
    // clipper. A clipper that ignores the far plane still leaves at least three vertices, and the
    // count tells the paths apart.
    setFarClip(2 * ONE);
    // Impossible values are planted before the face runs. A mode or format that still reads -5
    // afterwards was not set by the face.
    gRaster.modeWord = gRaster.vertexFormat = -5;
    gRaster.shade = -7;
    gRaster.greyWord = 0;
    gRecordColor = -5;
    gScreen.currentColor = 0;
    gClipVertexCount = -1;
    Words face = faceOf(type);
    int32_t* after = renderPrim(face.data());
    // The face's words belong to this function and are freed on return, so a caller may test the
    // pointer handed back for null but must not read through it.
    if (next) *next = after == nullptr ? nullptr : face.data() + (after - face.data());
    // A shade other than the planted -7 means the face computed one from its plane. A grey word of
    // 0xFFFFFF, planted as 0, means full brightness was set.
    const bool plane = gRaster.shade != -7, full = gRaster.greyWord == 0xFFFFFF;
    EShadingSeen shading = eNone;
    // Both signs together must be tested first, or a face such as type 48 would be reported as
    // eFull. The lit flat case is the plane case whose drawing colour also became 0x05050505,
    // which is why that colour was cleared beforehand.
    if (plane && full)
        shading = eFullPlane;
    else if (full)
        shading = eFull;
    else if (plane)
        shading = gScreen.currentColor == 0x05050505 ? eLitFlat : ePlane;
    // Three or more vertices left after clipping mean path 2, fewer mean path 1.
    return {type, gRaster.modeWord, gRaster.vertexFormat, gClipVertexCount >= 3 ? 2 : 1, shading};
}

// Runs one face of each listed type and compares it with its row. Row {6, 516, 0, 2, eNone} reads:
// type 6 sets mode 516 and format 0, its clipper ignores the far plane, and neither shade nor grey
// word is touched.
TEST_F(DisplayList, EveryFaceTypeSetsItsModeFormatShadingAndPath) {
    const SFaceCase cases[] = {
        {5, 16, 0, 1, eLitFlat},     {6, 516, 0, 2, eNone},   {7, 1, 0, 1, ePlane},
        {8, 5, 4, 1, eNone},         {14, 1, 2, 1, ePlane},   {15, 3, 0, 1, eFull},
        {17, 19, 0, 1, ePlane},      {21, 1, 2, 1, eNone},    {24, 217, 1, 1, ePlane},
        {25, 208, 1, 1, eLitFlat},   {26, 217, 1, 1, ePlane}, {27, 196, 1, 1, eNone},
        {30, 1, 0, 1, ePlane},       {33, 35, 0, 1, eNone},   {34, 209, 3, 1, ePlane},
        {35, 209, 3, 1, ePlane},     {36, 525, 0, 2, eNone},  {37, 525, 5, 2, eNone},
        {39, 5, 5, 1, eNone},        {40, 1, 0, 1, eNone},    {41, 197, 1, 1, eNone},
        {42, 197, 1, 1, eNone},      {43, 129, 1, 1, eNone},  {44, 133, 1, 1, eNone},
        {45, 1, 0, 1, eNone},        {46, 1, 0, 1, eNone},    {47, 129, 1, 1, eNone},
        {48, 195, 1, 1, eFullPlane}, {49, 193, 1, 1, ePlane}, {50, 1, 2, 1, eNone},
        {51, 195, 1, 1, eFull},      {52, 193, 1, 1, eNone},  {53, 3, 0, 1, eFull},
        {54, 16, 0, 1, eLitFlat},    {55, 195, 1, 1, ePlane}, {56, 211, 1, 1, ePlane},
        {57, 499, 1, 1, ePlane},     {58, 525, 0, 2, eNone},  {59, 525, 5, 2, eNone},
        {60, 355, 1, 1, ePlane},     {62, 19, 0, 1, ePlane},  {63, 615, 1, 2, ePlane},
        {65, 487, 1, 1, eNone},      {66, 487, 1, 1, eNone},
    };
    // run() plants its markers anew for each row, so a type that fails to set a value cannot pass
    // on what the previous type left there.
    for (const SFaceCase& c : cases) {
        int32_t* next = nullptr;
        const SFaceCase seen = run(c.type, &next);
        EXPECT_EQ(seen.mode, c.mode) << c.type;
        EXPECT_EQ(seen.format, c.format) << c.type;
        EXPECT_EQ(seen.path, c.path) << c.type;
        EXPECT_EQ(seen.shading, c.shading) << c.type;
        // Faces 40 and 53 end the list; the others hand on the next record.
        EXPECT_EQ(next == nullptr, c.type == 40 || c.type == 53) << c.type;
    }
}

// Checks what changes the table's values. A type's expected mode here is best read against its row
// above: type 17 goes from 19 to 51 at shade level 254, type 55 from 195 to 227, both 32 more.
TEST_F(DisplayList, FaceVariantsFollowLevelFogShadowAndTheDriver) {
    // The level is set again before each run, so none of these cases depends on what the previous
    // face left in it.
    gRaster.shadeLevel = 254;
    EXPECT_EQ(run(17).mode, 51);
    gRaster.shadeLevel = 254;
    EXPECT_EQ(run(55).mode, 227);
    gRaster.shadeLevel = 254;
    EXPECT_EQ(run(56).mode, 243);
    gRaster.shadeLevel = 254;
    EXPECT_EQ(run(62).mode, 51);
    // The level goes back to 255 so that fog is the variable under test: with a fog level of 1,
    // type 41 goes from 197 to 205.
    gRaster.shadeLevel = 255;
    gObjectFogLevel = 1;
    EXPECT_EQ(run(41).mode, 205);
    gObjectFogLevel = 0;

    // In shadow mode all three types end with mode 0 and format 0, although their table rows
    // differ (208, 209 and 193). Type 34 also leaves the shade alone, where the table has ePlane.
    gRenderer->setShadowMode(1);
    for (int32_t type : {25, 34, 52}) {
        const SFaceCase seen = run(type);
        EXPECT_EQ(seen.mode, 0) << type;
        EXPECT_EQ(seen.format, 0) << type;
    }
    EXPECT_EQ(run(34).shading, eNone);
    gRenderer->setShadowMode(0);

    // A face turned away is skipped, except by the two types that do not test.
    const Words away = {0, 0, 65535, 4 * ONE}; // faces +z: the eye at 0 sees its back
    // The mode is the witness: -5 survives when types 7 and 24 are skipped, while type 40 draws
    // regardless and sets its usual 1.
    for (int32_t type : {7, 24, 40}) {
        Words vertices = vertexList(0, TRIANGLE);
        renderPrim(vertices.data());
        gRaster.modeWord = -5;
        Words face = faceOf(type, away);
        renderPrim(face.data());
        EXPECT_EQ(gRaster.modeWord, type == 40 ? 1 : -5) << type;
    }

    // Comes last because the driver stays active until TearDown. With it, types 58 and 59 go from
    // mode 525 to 653, and the vertex format of type 59 stays 5.
    startDriver();
    EXPECT_EQ(run(58).mode, 653);
    const SFaceCase fiftyNine = run(59);
    EXPECT_EQ(fiftyNine.mode, 653);
    EXPECT_EQ(fiftyNine.format, 5);
}

// The clamp works in 16.16 on a 0 to 256 scale. For type 17, u = 0 is raised to 0x10000 (1.0), the
// huge v is lowered to 0xFEFFFF (one unit below 255.0), and 0x50000 lies between the limits and
// passes unchanged.
TEST_F(DisplayList, TriplesClampTheirTextureCoordinates) {
    Words vertices = vertexList(0, TRIANGLE);
    renderPrim(vertices.data());
    const std::vector<Point> corners = {{0, 0, 0x7FFFFFFF}, {1, 0x50000, 0x50000}, {2, 0, 0}};
    Words seventeen = tripleFace(17, corners);
    renderPrim(seventeen.data());
    EXPECT_EQ(gVertexPool[0].u, 0x10000);
    EXPECT_EQ(gVertexPool[0].v, 0xFEFFFF);
    EXPECT_EQ(gVertexPool[1].u, 0x50000);
    // Type 51 with the built-in 32-texel texture current, then with a texture of 128 texels.
    Words fiftyOne = tripleFace(51, corners);
    // With 32 texels the margin is 4.0, so the range runs from 0x40000 to just below 252. That
    // equals half a texel: 256 / 32 is 8 units, and half of it is 4.
    renderPrim(fiftyOne.data());
    EXPECT_EQ(gVertexPool[0].u, 0x40000);
    EXPECT_EQ(gVertexPool[0].v, 0xFBFFFF);
    // A square image of 128 x 128 bytes. A texel is now 2 units wide, so the margin shrinks to 1.0
    // and u = 0 becomes 0x10000.
    testhome::writeFile("art/big.raw", std::vector<uint8_t>(128 * 128, 3));
    Words select = texture("big.raw");
    renderPrim(select.data());
    ASSERT_EQ(gCurrentTextureSide, 128);
    // The same record is executed again and yields a different clamp, so the limits are applied to
    // the pool vertices and the record keeps its original coordinates.
    renderPrim(fiftyOne.data());
    EXPECT_EQ(gVertexPool[0].u, 0x10000);
    // Type 17 while a driver is active.
    startDriver();
    // With a driver active, type 17 uses a margin of 2.0 at both ends, in place of 1.0.
    renderPrim(vertices.data());
    renderPrim(seventeen.data());
    EXPECT_EQ(gVertexPool[0].u, 0x20000);
    EXPECT_EQ(gVertexPool[0].v, 0xFDFFFF);
}

// Runs several state records in one list, so a record whose length was misjudged would also throw
// off the ones after it.
TEST_F(DisplayList, StateRecordsSetTheirState) {
    Words list = {MRGL_POSITION, 1, 2, 3, MRGL_COLOUR, 9, MRGL_SHADE_LEVEL, 0x8000};
    list << Words{MRGL_U_WORDS, 7, 2, 3, 4} << Words{MRGL_UVS, 9, 1, 11, 12}
         << Words{MRGL_NORMALS, 9, 1, 0, 0, ONE} << Words{0};
    renderPrimList(list.data());
    EXPECT_EQ(gModelPosition[2], 3);
    EXPECT_EQ(gRecordColor, 9);
    // The shade level is stored without its low eight bits: 0x8000 becomes 0x80.
    EXPECT_EQ(gRaster.shadeLevel, 0x80);
    // This record holds whole texture units for entries 7 and 8 and they are shifted into 16.16,
    // whereas the coordinates for entry 9 below are taken over as they stand.
    EXPECT_EQ(gVertexPool[7].u, 3 << 16);
    EXPECT_EQ(gVertexPool[8].u, 4 << 16);
    EXPECT_EQ(gVertexPool[9].u, 11);
    EXPECT_EQ(gVertexPool[9].v, 12);
    EXPECT_GT(gVertexPool[9].shade, 0);
}

// ---------------------------------------------------------------------------------------------
// The fast walker
// ---------------------------------------------------------------------------------------------

// Vertices 0..3 inside the view (and 4 outside when asked), two type-41 faces over them.
Words batchModel(bool oneOutside, bool textureBetween = false) {
    std::vector<Point> points = {
        {-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}, {-ONE, -ONE, 4 * ONE}};
    // No face uses this fifth vertex. With x = 9 at depth 4 it is there to make the vertex list
    // need clipping.
    if (oneOutside) points.push_back({9 * ONE, 0, 4 * ONE});
    Words w = magnify(ONE);
    // The two triangles (0, 1, 2) and (0, 2, 3) split the square along one diagonal. A texture
    // record can be placed between them to break up the run of faces.
    w << vertexList(0, points) << tripleFace(41, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    if (textureBetween) w << texture("a.raw");
    w << tripleFace(41, {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}) << Words{0};
    return w;
}

TEST_F(DisplayList, TheFastWalkerBatchesInsideFacesForTheDriver) {
    startDriver();
    // Both faces reach the driver in one call whose first number is the face count, 2. The
    // clipping flag is on again afterwards, although the batch had no need of it.
    Words model = batchModel(false);
    renderModel(model.data());
    EXPECT_EQ(drivertest::programLog(), std::vector<std::string>{"APIDLLdrawPolyList 2 205"});
    EXPECT_EQ(gRaster.clippingFlag, 1);

    // A texture selection flushes the batch first.
    testhome::writeFile("art/a.raw", std::vector<uint8_t>(1024, 1));
    // The first face has to be drawn before the new texture is sent, or it would appear with the
    // texture meant for the second. The expected order of three calls checks this.
    drivertest::clearProgramLog();
    Words textured = batchModel(false, true);
    renderModel(textured.data());
    EXPECT_EQ(driverCalls(), (std::vector<std::string>{"APIDLLdrawPolyList", "APIDLLupdateTexture",
                                                       "APIDLLdrawPolyList"}));

    // One vertex outside: the list runs record by record, each face on its own.
    drivertest::clearProgramLog();
    Words clipped = batchModel(true);
    renderModel(clipped.data());
    EXPECT_EQ(driverCalls(),
              (std::vector<std::string>{"APIDLLdrawPolygon2", "APIDLLdrawPolygon2"}));
    EXPECT_EQ(gRaster.clippingFlag, 1);
}

TEST_F(DisplayList, WithoutADriverTheBatchIsDrawnFaceByFace) {
    Words model = batchModel(false);
    // The counter is compared with its earlier value, since it is not known to start at 0. Two
    // faces add 2, and the mode is the 197 that type 41 has in the table.
    const uint32_t drawn = gPolygonsDrawn;
    renderModel(model.data());
    EXPECT_EQ(gPolygonsDrawn, drawn + 2);
    EXPECT_EQ(gRaster.modeWord, 197);
    EXPECT_EQ(gRaster.clippingFlag, 1);
}

// ---------------------------------------------------------------------------------------------
// Key-frame models
// ---------------------------------------------------------------------------------------------

// A frame file: magnify, one vertex at (x, 0, 4), then (for the base) the marker and a face.
Words frameFile(int32_t x, bool base = true, int32_t m = ONE) {
    // The magnify record takes two words and the vertex list's header three, so the vertex's x is
    // word 5 of the file.
    Words w = magnify(m);
    w << vertexList(0, {{x, 0, 4 * ONE}});
    if (base) w << Words{MRGL_BASE_MARKER, 0, 0};
    w << Words{0};
    return w;
}

TEST_F(DisplayList, KeyFrameModelsInterpolateBetweenTheirFrames) {
    writeModel("f0.bin", frameFile(0));
    writeModel("f1.bin", frameFile(ONE, false));
    // A duration of ONE with the accumulator at half of it places the model midway between the
    // frames: x goes from 0 to 65536, so 32768 is expected.
    writeModel("walk.bin", keyFrame({"f0.bin", "f1.bin"}, ONE, ONE / 2));
    int32_t* model = loadModel("walk.bin");
    EXPECT_EQ(renderPrim(model), model + KEY_FRAME_RECORD_BYTES / 4);
    // The blended x is written into the base frame's own words, and the pool entry is then filled
    // from there.
    EXPECT_EQ(keyFrameLoaded(model).base[5], 32768);
    EXPECT_EQ(gVertexPool[0].x, 32768);
    EXPECT_EQ(model[KEY_FRAME_ACCUMULATOR], 0); // the clock, which stays 0
    EXPECT_EQ(gRaster.clippingFlag, 1);
    // The first call used the stored accumulator and then replaced it with the clock, which is 0.
    // This second call therefore shows the model's first frame.
    renderPrim(model);
    EXPECT_EQ(gVertexPool[0].x, 0); // accumulator 0: frame 0 exactly
    // A frame of another magnify is scaled to the base model's units once.
    writeModel("f2.bin", frameFile(2 * ONE, false, 2 * ONE));
    // The second frame has x = 2 * ONE at magnify 2 * ONE, against a base of ONE, so it is halved
    // to ONE. The accumulator starts at the full duration, which shows that frame unblended.
    writeModel("scaled.bin", keyFrame({"f0.bin", "f2.bin"}, ONE, ONE));
    int32_t* scaled = loadModel("scaled.bin");
    renderPrim(scaled);
    EXPECT_EQ(gVertexPool[0].x, ONE);
    renderPrim(scaled);
    EXPECT_EQ(gVertexPool[0].x, 0);
    freeModel(scaled);
    freeModel(model);
}

// Frames are read when the record is first executed, so loadModel succeeds in these cases and
// renderPrim is what exits.
TEST_F(DisplayListDeathTest, KeyFrameFailures) {
    writeModel("f0.bin", frameFile(0));
    writeModel("nomark.bin", frameFile(0, false));
    Words two = magnify(ONE);
    two << vertexList(0, {{0, 0, ONE}, {1, 0, ONE}}) << Words{0};
    writeModel("two.bin", two);
    // A magnify of 0 gives no usable scale to the base model's units, and is reported as a bad
    // model.
    writeModel("flat.bin", frameFile(0, false, 0));
    // This file ends straight after the magnify record, where a vertex list is expected.
    writeModel("short.bin", magnify(ONE));
    struct SCase {
        const char* frames[2];
        const char* text;
    };
    const SCase cases[] = {
        {{"nomark.bin", "nomark.bin"}, "ZBP not found!"},
        {{"f0.bin", "two.bin"}, "Key frame vertex mismatch"},
        {{"f0.bin", "flat.bin"}, "Bad model!"},
        {{"f0.bin", "short.bin"}, "Model read hose"},
        {{"f0.bin", "gone.bin"}, "Unable to open model: gone.bin"},
        {{"two.bin", "two.bin"}, "ZBP not found!"},
    };
    for (const SCase& c : cases) {
        writeModel("case.bin", keyFrame({c.frames[0], c.frames[1]}, ONE, 0));
        int32_t* model = loadModel("case.bin");
        // The exit happens in a child process. In the test itself the model was never executed, so
        // it can still be freed below.
        EXPECT_EXIT(renderPrim(model), testing::ExitedWithCode(1), c.text) << c.text;
        freeModel(model);
    }
    // A model whose frame is the model itself.
    writeModel("self.bin", keyFrame({"self.bin"}, ONE, 0));
    int32_t* self = loadModel("self.bin");
    EXPECT_EXIT(renderPrim(self), testing::ExitedWithCode(1), "Bad keyframe 1");
    freeModel(self);
    // The marker anywhere else is an old record.
    Words marker = {MRGL_BASE_MARKER, 0, 0, 0};
    EXPECT_EXIT(renderPrimList(marker.data()), testing::ExitedWithCode(1), "old func");
}

// ---------------------------------------------------------------------------------------------
// Textures and planes
// ---------------------------------------------------------------------------------------------

const char* currentTextureName() {
    // Without a selected slot the index is negative and must not be used on the name table.
    return gCurrentTextureSlot >= 0 ? gTextureCache->names[gCurrentTextureSlot] : "";
}

// Preloading follows the list: a.raw and b.raw from their own records, then both animation frames,
// giving slots 0 to 3. Files of 1024 bytes are 32 x 32 images.
TEST_F(DisplayList, TexturesArePreloadedAndAnimatedByTheFrameTime) {
    for (const char* name : {"a.raw", "b.raw", "c.raw", "d.raw"})
        testhome::writeFile(std::string("art/") + name, std::vector<uint8_t>(1024, 1));
    Words model = magnify(ONE);
    model << texture("a.raw") << texture72("b.raw");
    // Kept as an index, since appending the next record may move the vector's storage. The pointer
    // is taken once the model is complete.
    const size_t animated = model.size();
    model << animatedTexture({"c.raw", "d.raw"}, ONE) << Words{0};
    preloadModelTextures(model.data());
    EXPECT_EQ(gTextureCache->next, 4);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(std::string(gTextureCache->names[slot]),
                  std::string(1, char('a' + slot)) + ".raw");

    int32_t* record = model.data() + animated;
    gFrameTime = ONE;
    // The record is seven words plus eight words, or 32 bytes, for each of its two names.
    EXPECT_EQ(renderPrim(record), record + 7 + 2 * 8);
    EXPECT_EQ(record[ANIMATED_FRAME], 1);
    EXPECT_EQ(record[ANIMATED_ELAPSED], ONE);
    EXPECT_EQ(record[ANIMATED_CHANGED], 0);
    EXPECT_STREQ(currentTextureName(), "d.raw");
    // A second step of the same length goes past the last of the two frames and wraps to frame 0.
    // A quarter of that time, further down, is not enough to move on.
    renderPrim(record);
    EXPECT_EQ(record[ANIMATED_FRAME], 0);
    EXPECT_STREQ(currentTextureName(), "c.raw");
    gFrameTime = ONE / 4;
    renderPrim(record);
    EXPECT_EQ(record[ANIMATED_FRAME], 0);
}

TEST_F(DisplayList, KeyFramePlanesAreRecomputedFromTheVertexList) {
    // Three points at the origin, one unit along x and one along y. Corners 10, 11, 12 give x
    // cross y = +z, stored as 65535, and the reversed order gives -65535. The planes pass through
    // the origin, so their fourth word is 0.
    Words list = vertexList(10, {{0, 0, 0}, {ONE, 0, 0}, {0, ONE, 0}});
    const size_t at24 = list.size();
    list << tripleFace(24, {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}});
    const size_t at25 = list.size();
    list << indexFace(25, {10, 11, 12});
    const size_t at41 = list.size();
    list << tripleFace(41, {{12, 0, 0}, {11, 0, 0}, {10, 0, 0}});
    const size_t outsideList = list.size();
    // Corner 3 lies outside the list's entries 10 to 12, so there is no position to compute from.
    list << indexFace(25, {10, 11, 3}) << Words{0};
    recomputeKeyFrameNormals(list.data());
    // In both kinds of face record the plane occupies words 2 to 5.
    EXPECT_EQ(Words(list.begin() + at24 + 2, list.begin() + at24 + 6), (Words{0, 0, 65535, 0}));
    EXPECT_EQ(Words(list.begin() + at25 + 2, list.begin() + at25 + 6), (Words{0, 0, 65535, 0}));
    EXPECT_EQ(Words(list.begin() + at41 + 2, list.begin() + at41 + 6), (Words{0, 0, -65535, 0}));
    // A face naming a vertex the list does not hold keeps its plane.
    EXPECT_EQ(Words(list.begin() + outsideList + 2, list.begin() + outsideList + 6),
              (Words{0, 0, 0, 0}));
}

TEST_F(DisplayListDeathTest, FatalReports) {
    struct SCase {
        Words list;
        const char* text;
    };
    // The two vertex list cases fail on the same sum: 0 + 20001 and 19999 + 2 both reach 20001.
    const SCase cases[] = {
        {{70, 0}, "Bad code!"},
        {{19, 0}, "Bad MRGL struct"},
        {{9, 0, 0, 0, 0, 0, 0, 0, 0}, "Old func"},
        {{16, 0, 0, 0, 0, 0}, "Old func : 16"},
        {{28, 0}, "Old func : 28"},
        {{38, 0}, "modelStruct not supported"},
        {{2, 0, 20001}, "vlist - too many verticies"},
        {{2, 19999, 2, 0, 0, 1, 0, 0, 1, 0}, "vlist - too many verticies"},
    };
    for (const SCase& c : cases) {
        // The cases are const and the executor takes a writable list, so it gets a copy.
        Words list = c.list;
        EXPECT_EXIT(renderPrimList(list.data()), testing::ExitedWithCode(1), c.text) << c.text;
    }
    EXPECT_EXIT(renderPrimList(nullptr), testing::ExitedWithCode(1), "Bad pointer!");
    EXPECT_EXIT(renderPrim(nullptr), testing::ExitedWithCode(1), "renderPrim: Bad input pointer");
    Words bad = {67, 0};
    EXPECT_EXIT(renderPrim(bad.data()), testing::ExitedWithCode(1), "Bad prim : 67");
    // The colour record is accepted by renderPrimList, as the state test shows, but renderModel
    // does not know it and names its code, 10.
    Words unknown = {MRGL_COLOUR, 1, 0};
    EXPECT_EXIT(renderModel(unknown.data()), testing::ExitedWithCode(1), "Unknown primitive : 10");
    // 2,001 facing type-41 faces.
    Words many = vertexList(0, {{-ONE, ONE, 4 * ONE}, {ONE, ONE, 4 * ONE}, {ONE, -ONE, 4 * ONE}});
    // The bound is inclusive on purpose, giving one face more than the limit.
    for (int i = 0; i <= MAX_LISTED_MODEL_FACES; ++i)
        many << tripleFace(41, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    many.push_back(0);
    EXPECT_EXIT(renderModel(many.data()), testing::ExitedWithCode(1),
                "renderFaceList - too many faces");
    // A face with no vertex list before it. The next case is the reverse, a vertex list with no
    // face after it.
    Words noVertices = {24, 0, 0, 0, 0, 0, 0};
    EXPECT_EXIT(recomputeKeyFrameNormals(noVertices.data()), testing::ExitedWithCode(1),
                "recomputeKeyFrameNormals: Cannot find vptr");
    Words noFace = vertexList(0, {{0, 0, 0}});
    noFace.push_back(0);
    EXPECT_EXIT(recomputeKeyFrameNormals(noFace.data()), testing::ExitedWithCode(1),
                "recomputeKeyFrameNormals: Cannot find fptr");
}

} // namespace
