// s3d_test.cpp - the S3D exchange of keyframed models: the versions read, the export's fan
// triangles and lists, a round trip through export and import, the three texture choices with
// their copies and questions, the opacities of the "matProp" section, the corrupt-file stops, and
// the copies of model and texture files.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "scene/models/kfmcopy.h"
#include "shape/design.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Events of a script: `key 28` (Enter) chooses the first texture choice; later events come ten
// frames apart, so that each box is open before its answer arrives.
using Events = std::vector<std::pair<int, std::string>>;
const Events FIRST_CHOICE = {{6, "key 28"}};

// An S3D scene of version 103 with these lines; the light and camera headings follow the
// vertices, then `extra`.
std::string s3d(const std::string& counts, const std::vector<std::string>& textures,
                const std::vector<std::string>& tris, const std::vector<std::string>& verts,
                const std::string& extra = "", int version = 103,
                const std::vector<std::string>& parts = {}) {
    // The counts go in exactly as given and are not worked out from the vectors, so a test can
    // make them disagree with the lines that follow. Their order is textures, triangles, vertices,
    // parts, frames, lights, cameras: "2,2,4,1,1,0,0" promises two texture lines, two triangles,
    // four vertices for its one frame and one part line.
    std::string s = "// .S3D version\n" + std::to_string(version) + "\n";
    s +=
        "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n" + counts + "\n";
    s += "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n";
    for (const std::string& p : parts) s += p + "\n";
    s += "// texture list: name\n";
    for (const std::string& t : textures) s += t + "\n";
    s += "// triList: materialIndex,vertices(index, texX, texY)\n";
    for (const std::string& t : tris) s += t + "\n";
    s += "// vertList: x,y,z\n";
    for (const std::string& v : verts) s += v + "\n";
    // Both headings are written even though the callers pass zero lights and cameras. The camera
    // heading must stay the last of them, because withoutCameraHeading() cuts the text there.
    s += "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n";
    s += "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n";
    // With no light or camera lines in between, `extra` starts right after the camera heading,
    // which is where sections such as " matProp 9" belong.
    return s + extra;
}

// Two triangles of the materials m0 and m1 over four vertices, two textures, one frame.
std::string twoTriangles(const std::string& extra, int m0, int m1) {
    // The triangles 0,1,2 and 0,2,3 share an edge and fill a unit square. m0 and m1 are not
    // limited to the two textures listed, so a caller can name a material beyond the list.
    return s3d("2,2,4,1,1,0,0", {"a.tga", "b.tga"},
               {std::to_string(m0) + ", 0,0,0, 1,1,0, 2,1,1",
                std::to_string(m1) + ", 0,0,0, 2,1,1, 3,0,1"},
               {"0,0,0", "1,0,0", "1,1,0", "0,1,0"}, extra, 103, {"0,4,0,2,\"two\""});
}

// One triangle of texture 1 over three vertices, one frame, `textures` textures.
std::string oneTriangle(const std::string& extra = "", int textures = 2) {
    // Three spellings of a texture line: a full path, a bare file name, and a drive letter without
    // a slash. `textures` should be 2 or 3: the triangle uses material 1, and a count above 3
    // would pad the list with empty lines.
    std::vector<std::string> names = {"C:\\maps\\Brick.tga", "stone.bmp", "d:moss"};
    names.resize(size_t(textures));
    return s3d(std::to_string(textures) + ",1,3,1,1,0,0", names, {"1, 0,0,0, 1,1,0, 2,1,1"},
               {"0,0,0", "1,0,0", "1,1,0"}, extra, 103, {"0,3,0,1,\"thing\""});
}

// Gives each test an empty program folder, in place before the toolkit starts, and frees the
// keyframed models before the toolkit is taken down. Keep both orders when adding steps here.
class S3D : public edtest::CToolkitTest {
protected:
    // The text of a box stays in the toolkit's state after the box has closed, so a test can read
    // it once the call that opened the box has returned. `kind` is an index such as eEdError or
    // eEdYesNo.
    static std::string lastMessage(int kind) { return gEdToolsState.messages[kind]; }
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
    void TearDown() override {
        freeAllKeyFramedModels();
        CToolkitTest::TearDown();
    }
    // Writes models/<name> and imports it answering with the events.
    void importScene(CKeyFramedModel& m, const std::string& text,
                     const Events& events = FIRST_CHOICE, const char* name = "scene.s3d") {
        // The file and the events must both be in place before importS3D, which asks its questions
        // and waits for the answers inside the call. The name is given to the import without the
        // models folder, which it adds itself.
        testhome::writeFile(std::string("models/") + name, text);
        script(events);
        m.importS3D(name);
    }
};

TEST_F(S3D, OnlyVersions102And103AreRead) {
    // The versions just outside the accepted range on either side; both give the same message,
    // which mentions only the upper limit.
    for (int version : {101, 104}) {
        CKeyFramedModel m;
        testhome::writeFile("models/v.s3d", s3d("0,0,0,0,1,0,0", {}, {}, {}, "", version, {}));
        // EXPECT_EXIT runs the import in a child process, so the fatal stop ends only the child
        // and the loop goes on to the next version.
        EXPECT_EXIT(m.importS3D("v.s3d"), testing::ExitedWithCode(1),
                    "Can't import S3D file version " + std::to_string(version) +
                        ", I can only do up to version 103\\.");
    }
    CKeyFramedModel m;
    // This older version also announces no parts and no textures. The import still makes one part
    // to hold the triangle.
    importScene(m, s3d("0,1,3,0,1,0,0", {}, {"0, 0,0,0, 1,0,0, 2,0,0"}, {"0,0,0", "1,0,0", "0,1,0"},
                       "", 102, {}));
    EXPECT_EQ(m.polyCount, 1);
    EXPECT_EQ(m.partCount, 1);
}

TEST_F(S3D, ExportWritesQuadsAsFansAndEmptyLists) {
    CKeyFramedModel m;
    kfmtest::SModel model = kfmtest::quadModel(2);
    model.polys[0].texture = 0;
    testhome::writeFile("models/quad.kfm", kfmtest::text(model, 8));
    m.load("quad.kfm");
    m.exportS3D("models\\quad out.s3d");
    const std::string text = testhome::readFile("models/quad out.s3d");
    // The quad 0,1,2,3 becomes the fan 0,1,2 and 0,2,3, so one polygon is counted as two
    // triangles. Numbers return to world units: a texture step of 32 x 65536 prints as 32 and a
    // position of 256 as 1. The second frame's four vertices follow the first's, moved by 1 along
    // x. The part takes the name of the output file without folder and extension.
    EXPECT_EQ(text, "// .S3D version\n103\n"
                    "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n"
                    "1,2,4,1,2,0,0\n"
                    "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n"
                    "0,4,0,2,\"quad out\"\n"
                    "// texture list: name\nstone.raw\n"
                    "// triList: materialIndex,vertices(index, texX, texY)\n"
                    "0, 0,0,0, 1,32,0, 2,32,32\n"
                    "0, 0,0,0, 2,32,32, 3,0,32\n"
                    "// vertList: x,y,z\n"
                    "0,0,0\n1,0,0\n1,1,0\n0,1,0\n1,0,0\n2,0,0\n2,1,0\n1,1,0\n"
                    "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n"
                    "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n");
    // A path that cannot be created gives the error box and no file.
    script({{3, "key 28"}});
    m.exportS3D("no such folder\\x.s3d");
    EXPECT_FALSE(testhome::exists("no such folder"));
}

TEST_F(S3D, ExportThenImportGivesBackTheModel) {
    kfmtest::SModel model;
    model.vertices = 3;
    // Values with more digits than the text keeps, of both signs, so that the comparison below
    // meets real rounding in the positions and in the texture coordinates.
    model.positions = {{123457, -98765, 3}, {-5, 7000001, 256}, {-123456789, 0, 99999}};
    model.polys = {kfmtest::poly(1, {2, 0, 1})};
    model.polys[0].corner[0][1] = 654321;
    model.polys[0].corner[1][2] = -77777;
    model.polys[0].corner[2][1] = 65536 * 255 + 12345;
    model.textures = {"first.raw", "second.raw"};
    model.parts = {{3, 1}};
    CKeyFramedModel m, back;
    testhome::writeFile("models/tri.kfm", kfmtest::text(model, 8));
    m.load("tri.kfm");
    // The export takes a path from the program folder, while the import below takes a name inside
    // models.
    m.exportS3D("models\\tri.s3d");
    script(FIRST_CHOICE);
    back.importS3D("tri.s3d");
    ASSERT_EQ(back.vertexCount, 3);
    ASSERT_EQ(back.polyCount, 1);
    ASSERT_EQ(back.frameCount, 1);
    EXPECT_STREQ(back.textures[0].name, "first.raw");
    EXPECT_STREQ(back.textures[1].name, "second.raw");
    EXPECT_EQ(back.polyTexture[0], 1);
    // "%g" keeps six digits and the import truncates: within one unit and a relative 1e-5.
    auto near = [](int32_t got, int32_t want) {
        // Example: -123456789 / 256 is written as -482253 and comes back as -123456768. That is 21
        // off, well within the allowed 1 + 1234.6. The fixed 1 covers small values, where
        // truncation alone can cost a unit.
        return std::fabs(double(got) - double(want)) <= 1.0 + 1e-5 * std::fabs(double(want));
    };
    for (int i = 0; i < 9; ++i) EXPECT_PRED2(near, back.positions[i], m.positions[i]) << i;
    for (int k = 0; k < 3; ++k) {
        // Vertex indices are whole numbers and must survive exactly, in the same corner order;
        // only the texture coordinates get the tolerance.
        EXPECT_EQ(back.polys[0].corner[k][0], m.polys[0].corner[k][0]);
        EXPECT_PRED2(near, back.polys[0].corner[k][1], m.polys[0].corner[k][1]) << k;
        EXPECT_PRED2(near, back.polys[0].corner[k][2], m.polys[0].corner[k][2]) << k;
    }
    EXPECT_EQ(back.transparentPixelFlag, 0);
    // A single-frame import has its vertex normals.
    EXPECT_NE(std::abs(back.vertexNormals[0]) + std::abs(back.vertexNormals[1]) +
                  std::abs(back.vertexNormals[2]),
              0);
}

TEST_F(S3D, TheFirstChoiceCopiesNothingAndNamesTexturesAfterTheirLines) {
    CKeyFramedModel m;
    importScene(m, oneTriangle("", 3));
    ASSERT_EQ(m.textureCount, 3);
    // Everything up to the last backslash or colon is dropped and the extension becomes .raw,
    // while the case of the letters is kept: "C:\maps\Brick.tga" gives "Brick.raw" and "d:moss"
    // gives "moss.raw".
    EXPECT_STREQ(m.textures[0].name, "Brick.raw");
    EXPECT_STREQ(m.textures[1].name, "stone.raw");
    EXPECT_STREQ(m.textures[2].name, "moss.raw");
    EXPECT_FALSE(testhome::exists("art/Brick.tga"));
    EXPECT_FALSE(testhome::exists("art/stone.bmp"));
    // The part line was skipped: one part of everything.
    EXPECT_EQ(m.parts[0].vertexCount, 3);
    EXPECT_EQ(m.parts[0].polyCount, 1);
    // The bounds are in world units, not in the 1/256 units of the stored positions: the highest
    // vertex is 1,1,0.
    EXPECT_EQ(m.bounds.maximum.y, 1.0f);
}

TEST_F(S3D, TheSecondChoiceCopiesFromATypedFolderAndAsksAboutFailures) {
    testhome::CTempFolder from;
    testhome::writeFile(from.file("Brick.tga"), std::string("brick texels"));
    // stone.bmp is missing: the question comes; "y" goes on.
    CKeyFramedModel m;
    // Key 336 moves the selection down by one and Enter takes the second choice. The folder is
    // then typed and confirmed, and the last event answers the question about the missing file.
    // Events for one box are two frames apart, those for the next box ten.
    importScene(m, oneTriangle(),
                {{6, "key 336"},
                 {8, "key 28"},
                 {18, "char " + from.path()},
                 {20, "key 28"},
                 {30, "char y"}});
    // The file that could be copied is kept, and after "y" the import finishes although the other
    // one is missing.
    EXPECT_EQ(testhome::readFile("art/Brick.tga"), "brick texels");
    EXPECT_EQ(m.polyCount, 1);
    EXPECT_THAT(std::string(gEdToolsState.messages[eEdYesNo]),
                HasSubstr("I can't copy " + from.path() +
                          "\\stone.bmp to art\\stone.bmp.  "
                          "Continue import anyway?"));
    // "n" frees the model.
    CKeyFramedModel refused;
    importScene(refused, oneTriangle(),
                {{6, "key 336"},
                 {8, "key 28"},
                 {18, "char " + from.path()},
                 {20, "key 28"},
                 {30, "char n"}});
    // Declining leaves an empty model with zero counts rather than a partly imported one, so a
    // caller can tell from frameCount that nothing was imported.
    EXPECT_EQ(refused.frameCount, 0);
    EXPECT_EQ(refused.polyCount, 0);
}

TEST_F(S3D, TheThirdChoiceCopiesFromTheLinesOwnPathsInsideArtOnly) {
    testhome::CTempFolder from;
    testhome::writeFile(from.file("wall.tga"), std::string("wall texels"));
    CKeyFramedModel m;
    // The second line names no file ("..") and must not reach outside art.
    importScene(m,
                s3d("2,1,3,1,1,0,0", {from.path() + "/wall.tga", "textures\\.."},
                    {"0, 0,0,0, 1,1,0, 2,1,1"}, {"0,0,0", "1,0,0", "1,1,0"}, "", 103,
                    {"0,3,0,1,\"wall\""}),
                {{6, "key 336"}, {7, "key 336"}, {9, "key 28"}, {20, "char y"}});
    // No folder is typed for this choice, since the line's own path gives the source. Only one "y"
    // is scripted, for the second line; the first has to copy without a question.
    EXPECT_EQ(testhome::readFile("art/wall.tga"), "wall texels");
    EXPECT_THAT(std::string(gEdToolsState.messages[eEdYesNo]), HasSubstr("I can't copy"));
    // The texture whose file could not be copied keeps its entry, so the material numbers of the
    // triangles still match the list.
    EXPECT_EQ(m.textureCount, 2);
    EXPECT_EQ(m.polyCount, 1);
}

// Key 1 is Escape. Leaving the question has the same result as answering "n" to a failed copy: a
// model with zero counts.
TEST_F(S3D, EscapeAtTheTextureQuestionFreesTheModel) {
    CKeyFramedModel m;
    importScene(m, oneTriangle(), {{6, "key 1"}});
    EXPECT_EQ(m.frameCount, 0);
    EXPECT_EQ(m.vertexCount, 0);
}

// The first number of a material's line maps 0.25 to 0 and 1.0 to 255 in a straight line, held
// within that range. So 0.55 gives 0.3 / 0.75 x 255 = 102, and 0.7 gives 153. The results are
// stored per polygon, not per material, which is why the case with materials 1 and 0 expects 102
// before 153.
TEST_F(S3D, MatPropGivesEachPolygonItsMaterialsOpacity) {
    auto matProp = [](const std::vector<std::string>& values) {
        // The number after the section name is its count of lines: three heading lines, then three
        // for each material, of which only the first carries values. Two materials make 3 + 3 x 2
        // = 9.
        std::string s = " matProp " + std::to_string(3 + 3 * values.size()) + "\nh\nh\nh\n";
        for (const std::string& v : values) s += v + ", 0.5, 0.5\nx\nx\n";
        return s;
    };
    const struct {
        std::vector<std::string> values;
        int m0, m1;                 // the materials of the two triangles
        std::vector<int> opacities; // empty: no list
    } cases[] = {
        {{"1.0", "0.25"}, 0, 1, {255, 0}},   {{"0.0", "0.25"}, 0, 1, {}},
        {{"0.7", "0.55"}, 1, 0, {102, 153}}, {{"0.2", "0.2625"}, 1, 1, {}}, // 4 is below 6: no list
        {{"2.0", "0.0"}, 5, 1, {255, 0}}, // a material beyond the list reads texture 0
    };
    for (const auto& c : cases) {
        CKeyFramedModel m;
        // The section "other" comes first, so the import has to skip its two lines by their count
        // before it can find matProp.
        importScene(m, twoTriangles(" other 2\na\nb\n" + matProp(c.values) + "\n", c.m0, c.m1));
        // The polygon keeps the material number from the file even when it lies beyond the list,
        // as 5 does; only the opacity lookup falls back to texture 0.
        EXPECT_EQ(m.polyTexture[0], c.m0);
        if (c.opacities.empty()) {
            // The list is left out altogether when the polygons' opacities are all too small, and
            // callers see a null pointer. Once one polygon is opaque enough, the others keep their
            // entries, even a 0.
            EXPECT_EQ(m.envMapOpacity, nullptr) << c.values[0];
            continue;
        }
        ASSERT_NE(m.envMapOpacity, nullptr) << c.values[0];
        EXPECT_THAT(std::vector<int>(m.envMapOpacity, m.envMapOpacity + 2),
                    testing::ElementsAreArray(c.opacities))
            << c.values[0];
    }
    CKeyFramedModel m;
    // Two textures need 9 lines, so a section of 8 is refused. The section name is recognised in
    // capitals too.
    testhome::writeFile("models/bad.s3d", oneTriangle(" MATPROP 8\n1\n2\n3\n4\n5\n6\n7\n8\n"));
    script(FIRST_CHOICE);
    EXPECT_EXIT(m.importS3D("bad.s3d"), testing::ExitedWithCode(1), "Invalid matProp format!");
}

std::string withoutCameraHeading() {
    // Even with zero cameras the heading counts as a line that must be there, so cutting it off
    // makes the file end too early.
    const std::string text = s3d("0,0,0,0,1,0,0", {}, {}, {});
    return text.substr(0, text.rfind("// cameraList"));
}

TEST_F(S3D, CorruptFilesStopNamingTheFile) {
    // Each case breaks one rule, and its reason is a regular expression, hence the escaped dots
    // and plus sign. In the case of the large counts, the header asks for 1000000 triangle lines
    // and 3 x 1000 = 3000 vertex lines that the text does not hold.
    const struct {
        const char* reason; // on the line before the report
        std::string text;
    } cases[] = {
        {"a negative count", s3d("0,-1,3,0,1,0,0", {}, {}, {"0,0,0", "1,0,0", "0,1,0"})},
        {"vertex 3 outside 0\\.\\.2",
         s3d("0,1,3,0,1,0,0", {}, {"0, 0,0,0, 1,0,0, 3,0,0"}, {"0,0,0", "1,0,0", "0,1,0"})},
        {"triangle: a comma expected", s3d("0,1,3,0,1,0,0", {}, {"0, 0,0,0, 1,0,0, 2,0"}, {})},
        {"vertex: a comma expected",
         s3d("0,1,3,0,1,0,0", {}, {"0, 0,0,0, 1,0,0, 2,0,0"}, {"0,0,0", "1,0", "0,1,0"})},
        {"coordinate 1e\\+30 does not fit",
         s3d("0,1,3,0,1,0,0", {}, {"0, 0,0,0, 1,0,0, 2,0,0"}, {"0,0,0", "1e30,0,0", "0,1,0"})},
        {"the counts need at least", s3d("0,1000000,3,0,1000,0,0", {}, {}, {})},
        {"the file ends before line", withoutCameraHeading()},
        // Nothing per frame without vertices: the frame limit refuses before the question.
        {"50000000 frames, at most 100000", s3d("0,0,0,0,50000000,0,0", {}, {}, {})},
    };
    for (const auto& c : cases) {
        testhome::writeFile("models/bad.s3d", c.text);
        CKeyFramedModel m;
        script(FIRST_CHOICE);
        // The pattern ties the specific reason to the closing report that names the file, so a
        // stop for some other reason fails the case.
        EXPECT_EXIT(m.importS3D("bad.s3d"), testing::ExitedWithCode(1),
                    std::string(c.reason) + ".*models\\\\bad\\.s3d is corrupt!");
    }
    // A file that is not there is reported as unopenable, not as corrupt.
    CKeyFramedModel m;
    EXPECT_EXIT(m.importS3D("missing.s3d"), testing::ExitedWithCode(1),
                "Can't open models\\\\missing\\.s3d");
}

// ---------------------------------------------------------------------------------------------
// The shape editor's workspace
// ---------------------------------------------------------------------------------------------

TEST_F(S3D, TheWorkspaceTakesSingleFrameModelsWithinItsLimits) {
    CKeyFramedModel m;
    m.allocate(MAX_POINTS + 1, 1, 1, 1, 1);
    // Marker values: a refused export must leave the workspace as it was, so both are checked
    // again after the call.
    gDesignModel.pointCount = 7;
    gDesignModel.modelLoaded = 0;
    script({{3, "key 28"}});
    // One vertex too many is an ordinary refusal, with an error box and a result of 0, which a
    // caller must check before it reads the workspace back.
    EXPECT_EQ(m.exportToZSE(), 0);
    EXPECT_THAT(lastMessage(eEdError), HasSubstr("at most 20000 vertices"));
    EXPECT_EQ(gDesignModel.pointCount, 7);
    EXPECT_EQ(gDesignModel.modelLoaded, 0);
    // The vertex count is now within the limit, so only the second frame can be the cause. Unlike
    // the vertex limit this ends the program, so callers must check frameCount before they export.
    m.allocate(3, 1, 1, 1, 2);
    EXPECT_EXIT(m.exportToZSE(), testing::ExitedWithCode(1),
                "CKeyFramedModel::exportToZSE - can't export multiple-frame model to ZSE");
}

TEST_F(S3D, TheWorkspaceGivesFansOfLargePolygonsAndCutNames) {
    SDesignModel& ws = gDesignModel;
    ws.pointCount = 5;
    // Five points on a unit circle, 1.2566 radians (72 degrees) apart, all at z = 0.5.
    for (int i = 0; i < 5; ++i)
        ws.point[i] = {float(std::cos(i * 1.2566)), float(std::sin(i * 1.2566)), 0.5f, 0, 0};
    ws.polygonCount = 2;
    const std::string longName(70, 'x');
    for (int p = 0; p < 2; ++p) {
        SDesignPolygon& poly = ws.polygon[p];
        // The workspace is a global that outlives a single test, so the polygon is cleared before
        // its fields are set.
        std::memset(&poly, 0, sizeof poly);
        poly.kind = 2;
        copyString(poly.texture, sizeof poly.texture, p == 0 ? longName.c_str() : "Stone.raw");
        poly.vertexCount = p == 0 ? 5 : 3;
        for (int k = 0; k < poly.vertexCount; ++k) {
            // The pentagon uses the points in order, 0 to 4, and the triangle runs backwards over
            // 4, 3, 2.
            poly.vertex[k] = p == 0 ? k : 4 - k;
            poly.u[k] = 0.25f * float(k);
            poly.v[k] = 1.5f;
        }
    }
    CKeyFramedModel m;
    m.importFromZSE();
    ASSERT_EQ(m.polyCount, 4); // the pentagon as three triangles, then the triangle
    // In the pentagon, corner k uses point k and has u = 0.25 x k. One table therefore gives both
    // the expected vertex index and the expected u, 16384 x k in 16.16 form. The constant v of 1.5
    // becomes 98304.
    const int32_t fans[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.polys[t].corner[k][0], fans[t][k]);
            EXPECT_EQ(m.polys[t].corner[k][1], 16384 * fans[t][k]);
            EXPECT_EQ(m.polys[t].corner[k][2], 98304);
        }
    // Textures are listed in the order in which the polygons first use them, and a name keeps at
    // most 63 characters. The three triangles of the pentagon share one entry.
    ASSERT_EQ(m.textureCount, 2);
    EXPECT_EQ(std::string(m.textures[0].name), longName.substr(0, 63));
    EXPECT_STREQ(m.textures[1].name, "Stone.raw");
    EXPECT_EQ(m.polyTexture[3], 1);
    // Point 1: (cos 72 degrees, sin 72 degrees, 0.5) x 256, truncated.
    EXPECT_EQ(m.positions[3], 79);
    EXPECT_EQ(m.positions[4], 243);
    EXPECT_EQ(m.positions[5], 128);
    // The part counts the polygons after the split into triangles, not the two of the workspace.
    EXPECT_EQ(m.parts[0].polyCount, 4);
    // A 301st texture name stops the import.
    ws.polygonCount = 301;
    // The polygons are copies of the small triangle and differ only in their texture names, t0.raw
    // to t300.raw, so the number of distinct names is the only limit exceeded.
    for (int p = 0; p < 301; ++p) {
        ws.polygon[p] = ws.polygon[1];
        std::snprintf(ws.polygon[p].texture, sizeof ws.polygon[p].texture, "t%d.raw", p);
    }
    EXPECT_EXIT(m.importFromZSE(), testing::ExitedWithCode(1),
                "CKeyFramedModel::exportToZSE\\(\\) - Too many textures!");
}

// ---------------------------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------------------------

TEST_F(S3D, FileCopiesAndTextureCopies) {
    testhome::CTempFolder shared;
    testhome::writeFile("art/rock.raw", std::string("pixels"));
    testhome::writeFile("art/rock.act", std::string("palette"));
    EXPECT_EQ(copyFileQuiet("art\\rock.raw", (shared.path() + "/r.raw").c_str()), 1);
    EXPECT_EQ(testhome::readFile(shared.file("r.raw")), "pixels");
    // The quiet copy reports failure only through its result. No key is scripted for this call or
    // the next, since no box opens that would need an answer.
    EXPECT_EQ(copyFileQuiet("art\\none.raw", (shared.path() + "/n.raw").c_str()), 0);
    EXPECT_EQ(copyFileQuiet("art\\rock.raw", "no folder\\r.raw"), 0);
    // Without its .opa a texture still copies; a missing quiet source is no failure.
    EXPECT_EQ(copyFileVerbose("art\\none.opa", "art\\x.opa", 0), 1);
    // Only the base name counts: there is no rock.tga in art, and the call copies rock.raw and
    // rock.act.
    EXPECT_EQ(copyTextureFiles("rock.tga", "art", shared.path().c_str()), 1);
    EXPECT_EQ(testhome::readFile(shared.file("rock.act")), "palette");
    EXPECT_FALSE(testhome::exists(shared.file("rock.opa")));
    testhome::writeFile("art/rock.opa", std::string("opacity"));
    // Copying again over the files of the first call succeeds, and the opacity file now goes
    // along.
    EXPECT_EQ(copyTextureFiles("rock.raw", "art", shared.path().c_str()), 1);
    EXPECT_EQ(testhome::readFile(shared.file("rock.opa")), "opacity");
    // A missing palette and a name that would leave the folder fail with a box each.
    script({{3, "key 28"}, {13, "key 28"}});
    testhome::writeFile("art/half.raw", std::string("pixels"));
    // The palette is required, unlike the .opa file: without it the copy returns 0. Each of the
    // two scripted Enter keys closes the box of one failing call.
    EXPECT_EQ(copyTextureFiles("half.raw", "art", shared.path().c_str()), 0);
    EXPECT_THAT(std::string(gEdToolsState.messages[eEdError]),
                HasSubstr("Can't open art\\half.act"));
    EXPECT_EQ(copyTextureFiles("..\\rock.raw", "art", shared.path().c_str()), 0);
    // The name with ".." would have put the file beside the shared folder, so that is where the
    // test looks for it.
    EXPECT_FALSE(testhome::exists(shared.path() + "/../rock.raw"));
}

} // namespace
