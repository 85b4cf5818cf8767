// dfmimport_test.cpp - the skeleton editor's geometry import from S3D scenes (versions, texture
// indices, tile bases, duplicate triangles, the single part, the texture order) and the skin
// weights from VPH files written field by field, with the fatal stops of damaged files in
// children.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "editors/skeletal/bonestructure.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/import_testutil.h"
#include "tests/skeletal/bon_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/vectornear.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using importtest::SFace;
using importtest::SVphVertex;

using vectortest::expectNear;

// The bits of the corner number are its coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
// is (1, 0, 1) and corner 7 is (1, 1, 1), which lets tests work out a vertex position from its
// index.
std::vector<float> cubeCorners() {
    std::vector<float> xyz;
    for (int i = 0; i < 8; ++i) {
        xyz.push_back(float(i & 1));
        xyz.push_back(float(i >> 1 & 1));
        xyz.push_back(float(i >> 2 & 1));
    }
    return xyz;
}
// A triangle with zero texture coordinates, for cases where only the texture index and the corners
// matter.
SFace face(int texture, int a, int b, int c) { return {texture, {a, b, c}, {0, 0, 0}, {0, 0, 0}}; }

class DfmImport : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        // The program folder is emptied before the base class starts, so no scene or skin file
        // from an earlier test can be picked up.
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
    // Imports scene.s3d in a child and returns its standard error.
    static std::string fatalOf(const std::string& text) {
        testhome::writeFile("scene.s3d", text);
        // A damaged file ends the process, so the import runs in a forked child and the test
        // itself lives on. The child returns 0 if the import comes back, so the check for exit
        // code 1 also catches a damaged file that was accepted.
        const testhome::SChildRun run = testhome::runForked([] {
            CDeformableModel m;
            m.importGeometryS3D("scene.s3d");
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        return run.err;
    }
    CDeformableModel mModel;
};

// Seven faces go in and six come out. A triangle is dropped only if an earlier one has the same
// texture and the same corners in the same turning order.
TEST_F(DfmImport, SceneImportsIntoOnePartSortedByTexture) {
    const std::vector<SFace> faces = {
        {1, {0, 1, 2}, {300, 310, 320}, {0, 0, 0}},
        {-1, {1, 2, 3}, {-2, 10, 20}, {0, 0, 0}}, // texture 0; u -2 on tile base 0
        {2, {2, 3, 4}, {300, 0, 0}, {0, 0, 0}},   // texture = count: 0; u 300 x 256 overflows
        {1, {5, 6, 7}, {0, 0, 0}, {0, 0, 0}},
        {1, {6, 7, 5}, {1, 1, 1}, {0, 0, 0}}, // the same corners turned: dropped
        {1, {5, 7, 6}, {0, 0, 0}, {0, 0, 0}}, // reflected: kept
        {0, {6, 7, 5}, {0, 0, 0}, {0, 0, 0}}, // another texture: kept
    };
    for (int version : {101, 102, 103}) {
        SCOPED_TRACE(version);
        testhome::writeFile(
            "scene.s3d",
            importtest::s3dText(version, {"c:\\art\\skin.bmp", "face.tga"}, faces, cubeCorners()));
        // The same model object takes the three versions in turn, so the counts below also show
        // that a new import replaces the old geometry instead of adding to it.
        mModel.importGeometryS3D("scene.s3d");
        ASSERT_EQ(mModel.lodCount, 1);
        EXPECT_EQ(mModel.partCount, 1);
        EXPECT_STREQ(mModel.partList[0].name, "TheOnlyPart");
        EXPECT_EQ(mModel.textureCount, 2);
        // The texture name loses its folder and its extension and gets ".raw", whichever format
        // the scene named.
        EXPECT_STREQ(mModel.textureSets[0][0].name, "skin.raw");
        EXPECT_STREQ(mModel.textureSets[0][1].name, "face.raw");
        ASSERT_EQ(mModel.triCount[0], 6);
        EXPECT_EQ(mModel.partList[0].triCount[0], 6);
        EXPECT_EQ(mModel.vertexCount[0], 8);
        // Texture order, stable: the three of texture 0 as read, then the three of texture 1.
        const int textures[] = {0, 0, 0, 1, 1, 1};
        // Texture 0 gets the faces starting at corners 1, 2 and 6, two of them through an index
        // out of range. Texture 1 follows with those starting at 0, 5 and 5. Equal textures keep
        // their file order.
        const int firstCorner[] = {1, 2, 6, 0, 5, 5};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(mModel.triTexture[0][i], textures[i]) << i;
            EXPECT_EQ(mModel.triList[0][i].index[0], firstCorner[i]) << i;
        }
        const SPackedTriangle& tiled = mModel.triList[0][3];
        // The triangle's u values 300, 310 and 320 share a tile base of 256, leaving 44, 54 and
        // 64. Times 256 these are 11264, 13824 and 16384.
        EXPECT_EQ(tiled.u[0], 11264);
        EXPECT_EQ(tiled.u[1], 13824);
        EXPECT_EQ(tiled.u[2], 16384);
        // On tile base 0 the u of -2 is held at 0, and 10 becomes 10 x 256 = 2560.
        EXPECT_EQ(mModel.triList[0][0].u[0], 0);
        EXPECT_EQ(mModel.triList[0][0].u[1], 2560);
        // The other corners of this triangle have u 0, so the base stays 0 and 300 x 256 = 76800
        // does not fit in 16 bits; it is held at 65535.
        EXPECT_EQ(mModel.triList[0][1].u[0], 65535);
        // The second corner is 7 only in the reflected triangle 5, 7, 6. Its neighbour in the list
        // also starts at 5 but goes on with 6.
        EXPECT_EQ(mModel.triList[0][5].index[1], 7);
        // Before skin weights are read, a vertex hangs wholly on bone 0, with its scene position
        // as the local one.
        const CDeformableModel::SVert& v = mModel.vertexList[0][7];
        EXPECT_EQ(v.boneCount, 1);
        EXPECT_EQ(v.boneIndex[0], 0);
        EXPECT_FLOAT_EQ(v.weight[0], 1.0f);
        expectNear(v.boneLocal[0], CVector(1, 1, 1));
    }
}

TEST_F(DfmImport, DamagedScenesStop) {
    const std::vector<float> xyz = cubeCorners();
    std::string shortCounts = importtest::s3dText(101, {"a"}, {face(0, 0, 1, 2)}, xyz);
    // The damaged scenes are made by overwriting a line of a good one. 13 is the length of the
    // counts text, which starts with the textures, the triangles and the vertices.
    shortCounts.replace(shortCounts.find("1,1,8,1,1,0,0"), 13, "1,1,8");
    std::string shortFace = importtest::s3dText(101, {"a"}, {face(0, 0, 1, 2)}, xyz);
    // A face line holds ten numbers: the texture, then a corner, u and v three times over. This
    // one breaks off after six, inside the second corner.
    shortFace.replace(shortFace.find("0,0,0,0,1,0,0,2,0,0"), 19, "0,0,0,0,1,0");
    std::string hugeCount = importtest::s3dText(101, {"a"}, {}, {});
    // 65537 is one more than 16 bits can number.
    hugeCount.replace(hugeCount.find("1,0,0,1,1,0,0"), 13, "1,0,65537,1,1,0,0");
    std::string hugeTriangles = importtest::s3dText(101, {"a"}, {}, {});
    // The expected message asks for 38000000000 bytes, which is 2000000000 x 19. The shortest face
    // line, ten digits and nine commas, is 19 characters long.
    hugeTriangles.replace(hugeTriangles.find("1,0,0,1,1,0,0"), 13, "1,2000000000,0,1,1,0,0");
    std::string negative = importtest::s3dText(101, {"a"}, {}, {});
    negative.replace(negative.find("1,0,0,1,1,0,0"), 13, "1,-1,0,1,1,0,0");
    const struct {
        const char* name;
        std::string text;
        const char* stop;
    } cases[] = {
        {"version 100", importtest::s3dText(100, {}, {}, {}),
         "scene.s3d has incorrect S3D version 100 in CDeformableModel::importGeometryS3D"},
        {"version 104", importtest::s3dText(104, {}, {}, {}),
         "scene.s3d has incorrect S3D version 104 in CDeformableModel::importGeometryS3D"},
        {"a short counts line", shortCounts, "scene.s3d is corrupt!"},
        {"a short face line", shortFace, "scene.s3d is corrupt!"},
        {"a corner past the vertices", importtest::s3dText(101, {"a"}, {face(0, 0, 1, 8)}, xyz),
         "scene.s3d is corrupt!"},
        {"a negative corner", importtest::s3dText(101, {"a"}, {face(0, 0, -1, 2)}, xyz),
         "scene.s3d is corrupt!"},
        {"65537 vertices", hugeCount, "scene.s3d is corrupt!"},
        {"a negative count", negative, "scene.s3d is corrupt!"},
        // Counted before a triangle is read: nothing is allocated for them.
        {"2,000,000,000 triangles", hugeTriangles,
         "scene.s3d: 2000000000 triangles and 0 vertices need at least 38000000000 bytes"},
        {"2,000,000,000 triangles stop", hugeTriangles, "scene.s3d is corrupt!"},
        {"missing vertices", importtest::s3dText(101, {"a"}, {}, {}).substr(0, 40) + "\n",
         "scene.s3d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(fatalOf(c.text), testing::HasSubstr(c.stop));
    }
    // Runs its own child because fatalOf writes scene.s3d first, and here the file has to be
    // absent.
    const testhome::SChildRun missing = testhome::runForked([] {
        CDeformableModel m;
        m.importGeometryS3D("none.s3d");
        return 0;
    });
    EXPECT_THAT(missing.err, testing::HasSubstr("Can't open none.s3d"));
}

// The skin weights: bones root (origin), spine (0, 1, 0) under it, arm (1, 2, 0) under spine;
// links "ghost" (no such bone), "arm", "spine", "root".
class VphImport : public DfmImport {
protected:
    void SetUp() override {
        DfmImport::SetUp();
        // Bone 0 keeps the frame's starting position, the origin; the other two are placed below.
        // Local positions in the tests are then plain differences between vertex and bone.
        bontest::SBonFrame frame(3);
        frame[1].position = CVector(0, 1, 0);
        frame[2].position = CVector(1, 2, 0);
        // The skeleton spells "ARM" in capitals while the link list says "arm", so the tests that
        // bind to it also need names to match in any case.
        testhome::writeFile("rig.bon",
                            bontest::bonText({{"root", -1}, {"spine", 0}, {"ARM", 1}}, {frame}));
        mBones.importBON("rig.bon");
        testhome::writeFile("scene.s3d", importtest::s3dText(101, {"a"}, {}, cubeCorners()));
        // The geometry has to come first: the weights are written onto the model's existing eight
        // vertices, and the importer compares the two counts.
        mModel.importGeometryS3D("scene.s3d");
    }
    void importVph(const std::vector<uint8_t>& bytes) {
        testhome::writeFile("skin.vph", bytes);
        mModel.importVertexAssignmentsVPH("skin.vph", mBones);
    }
    // This overload hides the base class's version for scene text, so the call with empty braces
    // below can only mean a file of no bytes. The child works on its own copy of the model, which
    // leaves the parent's mModel as it was.
    std::string fatalOf(const std::vector<uint8_t>& bytes) {
        testhome::writeFile("skin.vph", bytes);
        const testhome::SChildRun run = testhome::runForked([this] {
            mModel.importVertexAssignmentsVPH("skin.vph", mBones);
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        return run.err;
    }
    // Vertex records refer to these by position, so the order matters. It differs from the
    // skeleton's: link 1 is bone 2, link 2 is bone 1 and link 3 is bone 0, while link 0 has no
    // bone.
    const std::vector<std::string> mLinks = {"ghost", "arm", "spine", "root"};
    CBoneStructure mBones;
};

TEST_F(VphImport, VerticesBindToTheirLinks) {
    // The list may contain "ghost" here because no vertex binds through it; the missing bone stops
    // the import only once a vertex needs it.
    importVph(importtest::vphBytes(mLinks, {{1, 0, 0.5f},     // rigid on bone 0
                                            {0, 1, 0.5f},     // arm blended with spine
                                            {0, 2, 0.5f},     // spine hangs on bone 0: single
                                            {0, 3, 0.5f},     // root: single
                                            {2, -1, 0.5f}})); // the first link names it
    const CDeformableModel::SVert* v = mModel.vertexList[0];
    EXPECT_EQ(v[0].boneCount, 1);
    EXPECT_EQ(v[0].boneIndex[0], 0);
    expectNear(v[0].boneLocal[0], CVector(0, 0, 0));
    ASSERT_EQ(v[1].boneCount, 2);
    EXPECT_EQ(v[1].boneIndex[0], 2);
    EXPECT_EQ(v[1].boneIndex[1], 1);
    // The file's 0.5 is not used directly as the weight: the arm gets 0.125 and its parent, the
    // spine, the remaining 0.875, so the two add up to 1.
    EXPECT_FLOAT_EQ(v[1].weight[0], 0.125f);
    EXPECT_FLOAT_EQ(v[1].weight[1], 0.875f);
    // Vertex (1, 0, 0) less the arm at (1, 2, 0) is (0, -2, 0), and less the spine at (0, 1, 0) it
    // is (1, -1, 0). Each influence keeps the vertex relative to its own bone.
    expectNear(v[1].boneLocal[0], CVector(0, -2, 0)); // vertex (1, 0, 0)
    expectNear(v[1].boneLocal[1], CVector(1, -1, 0));
    // The spine's parent is bone 0, and such a link is not blended with its parent, unlike the
    // arm's.
    EXPECT_EQ(v[2].boneCount, 1);
    EXPECT_EQ(v[2].boneIndex[0], 1);
    expectNear(v[2].boneLocal[0], CVector(0, 0, 0)); // vertex (0, 1, 0)
    EXPECT_EQ(v[3].boneCount, 1);
    EXPECT_EQ(v[3].boneIndex[0], 0);
    // The record's second number is -1, so the first one is the link: 2 is "spine", which is bone
    // 1 of the skeleton.
    EXPECT_EQ(v[4].boneIndex[0], 1);
    EXPECT_FLOAT_EQ(v[4].weight[0], 1.0f);
    // Vertices past the file's keep what they had.
    expectNear(v[7].boneLocal[0], CVector(1, 1, 1));

    std::vector<std::string> many;
    // 200 links is the largest number accepted, and the 60-character name checks a long one as
    // well. The file has no vertices, so vertex 1 must still have its two influences from the
    // first import.
    for (int i = 0; i < 200; ++i) many.push_back("link" + std::to_string(i));
    many[199] = std::string(60, 'x');
    importVph(importtest::vphBytes(many, {}));
    EXPECT_EQ(mModel.vertexList[0][1].boneCount, 2);
}

TEST_F(VphImport, DamagedFilesStop) {
    // One link more than the 200 that the previous test imports.
    std::vector<std::string> many(201, "l");
    std::vector<uint8_t> truncated = importtest::vphBytes(mLinks, {{0, 1, 0.5f}});
    // Taking off a single byte leaves the header and links whole, so the import fails inside the
    // last vertex record.
    truncated.resize(truncated.size() - 1);
    // The limits are hit just past their edge: with four links the highest valid index is 3, so 4
    // is refused, and nine vertices are one more than the cube's eight.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* stop;
    } cases[] = {
        {"201 links", importtest::vphBytes(many, {}),
         "Too many links in skin.vph: 201, max is 200"},
        {"a used link without a bone", importtest::vphBytes(mLinks, {{0, 1, 0}, {0, -1, 0}}),
         "vertex 1 is influenced by bone ghost, but this bone isn't in the .BON file!"},
        {"a negative link count", importtest::vphBytes({}, {}, -2), "negative link count -2"},
        {"a vertex record cut short", truncated, "skin.vph ends inside a vertex record"},
        {"a skipped block past the end", importtest::vphBytes(mLinks, {}, INT32_MIN, 100000),
         "skin.vph ends inside the block after the links"},
        {"a link index past the links", importtest::vphBytes(mLinks, {{0, 4, 0}}),
         "vertex 0 of skin.vph uses link 4, the file has 4"},
        {"more vertices than the model", importtest::vphBytes(mLinks, std::vector<SVphVertex>(9)),
         "skin.vph describes 9 vertices, the model has 8"},
        {"a header cut short", std::vector<uint8_t>(10), "skin.vph ends inside its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only part of the error output is compared, so text around the message does not matter,
        // but the names and numbers within it do.
        EXPECT_THAT(fatalOf(c.bytes), testing::HasSubstr(c.stop));
    }
    // A file without a single byte stops in the same way as the ten-byte one above.
    EXPECT_THAT(fatalOf({}), testing::HasSubstr("ends inside its header"));
    const testhome::SChildRun missing = testhome::runForked([this] {
        mModel.importVertexAssignmentsVPH("none.vph", mBones);
        return 0;
    });
    EXPECT_THAT(
        missing.err,
        testing::HasSubstr("CDeformableModel::importVertexAssignmentsVPH can't open none.vph"));
}

} // namespace
