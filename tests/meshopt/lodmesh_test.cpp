// lodmesh_test.cpp - the level-of-detail mesh: preparation (weld, repeated and degenerate faces,
// unused vertices), textures, the stable face sort, dropping texturing, copying, the precompute
// file's name and existence, the texture re-mapping onto crammed pages, the start-up step and
// the reduction's stand-ins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshopt/lodmesh.h"
#include "shape/cram.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Each test builds a small mesh with fill(), runs one LodMesh operation and compares the faces,
// vertices, textures or files it leaves. SFace is the literal form of a face: three vertex indices
// and four integers, of which the first is the texture index in the sorting and re-mapping tests.
// corners() flattens the result so that one comparison covers which faces survived, their order
// and their numbering. Calls that end the program run in a forked child, and the texture
// re-mapping runs against REMAP, a table of fake packing calls that reads sListed.
struct SFace {
    int a, b, c;
    int ints[4];
};

// A mesh of the given positions and faces, texture coordinates (corner k of face i) = (i, k).
void fill(LodMesh& m, const std::vector<std::vector<float>>& xyz, const std::vector<SFace>& faces,
          int textures = 0) {
    // Allocation comes first because the loops below write straight into the vertex and face
    // arrays. With textures at 0, addTexture() still works afterwards, as several tests rely on.
    m.allocate(int32_t(xyz.size()), int32_t(faces.size()), textures);
    for (size_t i = 0; i < xyz.size(); ++i)
        for (int k = 0; k < 3; ++k) m.verts[i].pos[k] = xyz[i][size_t(k)];
    for (size_t i = 0; i < faces.size(); ++i) {
        LodFace& f = m.faces[i];
        f.v[0] = faces[i].a;
        f.v[1] = faces[i].b;
        f.v[2] = faces[i].c;
        for (int k = 0; k < 4; ++k) f.ints[k] = faces[i].ints[k];
        for (int k = 0; k < 3; ++k) {
            f.uv[k][0] = float(i);
            f.uv[k][1] = float(k);
        }
    }
    // These counts tell the mesh how many of the slots filled above carry meaning. No vertex
    // channels are declared here, so a test that wants them counted sets numVertFloats itself.
    m.numFaceInts = 4;
    m.numCornerFloats = 2;
}

std::vector<int> corners(const LodMesh& m) {
    std::vector<int> out;
    for (int32_t i = 0; i < m.numFaces; ++i)
        for (int k = 0; k < 3; ++k) out.push_back(m.faces[i].v[k]);
    return out;
}

// The toolkit is up: preparing shows a status line.
class LodMeshTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
};

const std::vector<std::vector<float>> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST_F(LodMeshTest, PrepareWeldsDropsRepeatsAndUnusedVertices) {
    // Case 1: vertex 3 lies on vertex 1, so face (0, 3, 1) welds to (0, 1, 1) and is dropped. Case
    // 2: (1, 2, 0) is (0, 1, 2) rotated with the same winding, while (2, 1, 0) winds the other way
    // and so counts as a different face; vertex 3 is unused, leaving 3 vertices. Case 3: dropping
    // vertex 0 shifts (1, 2, 3) down to (0, 1, 2).
    struct SCase {
        const char* what;
        std::vector<std::vector<float>> xyz;
        std::vector<SFace> faces;
        std::vector<int> corners;
        int verts;
    } cases[] = {
        {"two vertices at one place merge; a face that repeats a corner goes",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}},
         {{0, 1, 2, {}}, {0, 3, 1, {}}},
         {0, 1, 2},
         3},
        {"a face listed again rotated survives once, reversed it survives twice",
         SQUARE,
         {{0, 1, 2, {}}, {1, 2, 0, {}}, {2, 1, 0, {}}},
         {0, 1, 2, 2, 1, 0},
         3},
        {"a vertex no face uses is dropped and the corners renumbered",
         SQUARE,
         {{1, 2, 3, {}}},
         {0, 1, 2},
         3},
    };
    for (const SCase& c : cases) {
        LodMesh m;
        fill(m, c.xyz, c.faces);
        m.prepare();
        EXPECT_EQ(corners(m), c.corners) << c.what;
        EXPECT_EQ(m.numVerts, c.verts) << c.what;
    }
}

// The triangle lies in z = 0, wound counter-clockwise seen from +z, so its normal is +z. The face
// and its side 0 both pass through the origin, which makes both plane distances 0. The edge normal
// points away from the triangle, whose third corner is at y = 1.
TEST_F(LodMeshTest, PlanesOfAPreparedFace) {
    LodMesh m;
    fill(m, SQUARE, {{0, 1, 2, {}}});
    m.prepare();
    const LodFace& f = m.faces[0];
    EXPECT_FLOAT_EQ(f.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(f.d, 0.0f);
    // Side 0 runs along +x: its edge normal (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    EXPECT_FLOAT_EQ(f.edgeNormal[0].y, -1.0f);
    EXPECT_FLOAT_EQ(f.edgeD[0], 0.0f);
}

TEST_F(LodMeshTest, TexturesSortResetAndCopy) {
    LodMesh m;
    // Integer 0 is the sort key, running 2, 1, 2, 1, and integer 3 is a tag that identifies each
    // face after the sort.
    fill(m, SQUARE,
         {{0, 1, 2, {2, 0, 1, 0}},
          {0, 2, 3, {1, 0, 0, 5}},
          {1, 2, 3, {2, 0, 0, 7}},
          {0, 1, 3, {1, 0, 1, 9}}});
    EXPECT_EQ(m.addTexture("Stone.raw"), 0);
    EXPECT_EQ(m.addTexture("wood.raw"), 1);
    // Names match without regard to case, so this returns the existing index 0 and adds no third
    // texture.
    EXPECT_EQ(m.addTexture("STONE.RAW"), 0);
    EXPECT_EQ(m.numTextures, 2);

    m.sortFaces(0); // equal keys keep their order
    std::vector<int> data;
    for (int32_t i = 0; i < m.numFaces; ++i) data.push_back(m.faces[i].ints[3]);
    EXPECT_THAT(data, ElementsAre(5, 9, 0, 7));

    // The copy is taken after the sort, so its face 1 carries tag 9. Resetting the original below
    // then shows that the two share no face storage.
    LodMesh copy(m);
    EXPECT_EQ(copy.numFaces, 4);
    EXPECT_EQ(copy.numTextures, 2);
    EXPECT_STREQ(copy.textures[1].name, "wood.raw");
    EXPECT_EQ(copy.numFaceInts, 4);
    EXPECT_EQ(copy.faces[1].ints[3], 9);

    // Set by hand so that there is a flag for resetFaces() to clear.
    m.faceIntMustMatch[0] = 1;
    m.resetFaces();
    EXPECT_EQ(m.numTextures, 0);
    EXPECT_EQ(m.faceIntMustMatch[0], 0);
    for (int32_t i = 0; i < m.numFaces; ++i) {
        // -1 marks a face without a texture; the re-mapping test uses the same value.
        EXPECT_EQ(m.faces[i].ints[0], -1);
        EXPECT_EQ(m.faces[i].uv[2][1], 0.0f);
    }
    EXPECT_EQ(copy.faces[0].ints[0], 1); // the copy keeps its own
}

TEST_F(LodMeshTest, PrecomputeFileNameFollowsWhatMustMatch) {
    // Builds a fresh mesh for every call, so each checksum differs from base by at most the one
    // change passed in. Only face integer 0 is flagged as having to match, and only vertex channel
    // 0 is declared meaningful.
    auto crcOf = [](auto change) {
        LodMesh m;
        fill(m, SQUARE, {{0, 1, 2, {3, 4, 5, 6}}});
        m.faceIntMustMatch[0] = 1;
        m.numVertFloats = 1;
        change(m);
        return m.cacheCrc();
    };
    const uint32_t base = crcOf([](LodMesh&) {});
    EXPECT_NE(crcOf([](LodMesh& m) { m.faces[0].uv[1][0] = 0.5f; }), base);
    EXPECT_NE(crcOf([](LodMesh& m) { m.verts[2].channels[0] = 0.5f; }), base);
    EXPECT_NE(crcOf([](LodMesh& m) { m.faces[0].ints[0] = 9; }), base);
    EXPECT_EQ(crcOf([](LodMesh& m) { m.faces[0].ints[1] = 9; }), base);        // not flagged
    EXPECT_EQ(crcOf([](LodMesh& m) { m.verts[2].channels[1] = 0.5f; }), base); // not meaningful

    LodMesh m;
    fill(m, SQUARE, {{0, 1, 2, {}}});
    char name[32];
    // The file is named after the checksum as eight upper-case hex digits, so a mesh that differs
    // in anything the checksum covers looks for another file.
    std::snprintf(name, sizeof name, "meshlod/%08X.lod", unsigned(m.cacheCrc()));
    testhome::clearProgramFolder();
    EXPECT_EQ(m.cacheExists(), 0);
    m.cacheFile = m.openCache("wt");
    ASSERT_NE(m.cacheFile, nullptr);
    std::fputs("header\n", m.cacheFile);
    // closeCache() returns 0 both when it closes a file and when none is open, and it clears the
    // handle, so calling it twice does no harm.
    EXPECT_EQ(m.closeCache(), 0);
    EXPECT_EQ(m.cacheFile, nullptr);
    EXPECT_EQ(m.closeCache(), 0); // none open
    EXPECT_EQ(testhome::readFile(name), "header\n");
    EXPECT_EQ(m.cacheExists(), 1);
    // Until the reduction is built, nothing is recorded and no order loads.
    m.cacheFile = m.openCache("rt");
    EXPECT_EQ(m.loadCache(m.cacheFile), 0);
    m.simplify(0, 0);
    EXPECT_EQ(m.cacheFile, nullptr); // closed
    EXPECT_EQ(testhome::readFile(name), "header\n");
    EXPECT_EQ(m.degradeInteractive(0, 0), 1);
}

TEST_F(LodMeshTest, StartUpMakesTheFolderWithoutTheOldLog) {
    testhome::clearProgramFolder();
    testhome::writeFile("meshlod/simplify.log", "old");
    lodMeshStartup();
    EXPECT_FALSE(testhome::exists("meshlod/simplify.log"));
    testhome::clearProgramFolder();
    lodMeshStartup();
    testhome::writeFile("meshlod/x", "");
    EXPECT_TRUE(testhome::exists("meshlod/x"));
}

TEST_F(LodMeshTest, GettingALevelWithoutAReductionStops) {
    // getLOD() ends the process with code 1, so it runs in a child; the return of 0 is reached
    // only if it fails to stop.
    const testhome::SChildRun run = testhome::runForked([] {
        LodMesh m, out;
        m.getLOD(0, &out);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err,
                HasSubstr("Can't call LodMesh::getLOD until after simplify() has been called!"));
}

// The re-mapping double: texture "a" on page 1, "b" on page 0; u halved plus 10, v kept.
std::vector<std::string> sListed;
// The entries are matched to the members of SKfmCramCalls by position, so their order matters. The
// lambdas capture nothing, which is why the texture names sit in sListed at namespace scope.
const SKfmCramCalls REMAP = {
    [](int) {},
    [](int) {},
    [](const char*, int32_t, int32_t, int32_t, int32_t) { return 0; },
    [](SCramOptions*) {},
    [](const SCramOptions*) { return 1; },
    [] { return 2; },
    [](const char* name) {
        for (size_t i = 0; i < sListed.size(); ++i)
            if (sListed[i] == name) return int(i);
        // -1 means the name was never packed, which makes fixupAfterCram() stop with an error.
        return -1;
    },
    [](int, float* u, float*) { *u = *u * 0.5f + 10.0f; },
    [](int index) { return index == 0 ? 1 : 0; },
    [](int page) { return page == 0 ? "PACK_1.RAW" : "PACK_2.RAW"; },
};

TEST_F(LodMeshTest, FixupAfterCramMovesWholeTilesAndNamesThePages) {
    sListed = {"a", "b"};
    struct SCase {
        float u[3];
        float expected0; // corner 0's u after the move by whole tiles and the page mapping
    } cases[] = {{{300, 350, 400}, 44 * 0.5f + 10}, // moved down one tile
                 {{-10, 0, 20}, 246 * 0.5f + 10},   // floor((-10 + 4) / 256) = -1: moved up
                 {{-3, 0, 20}, -3 * 0.5f + 10}};    // not moved
    for (const SCase& c : cases) {
        LodMesh m;
        // Face 0 uses "a" and ends on page 1, face 1 uses "b" and ends on page 0, and face 2 has
        // no texture and must keep the u of 2 that fill() gave it.
        fill(m, SQUARE,
             {{0, 1, 2, {0, 0, 0, 0}}, {0, 2, 3, {1, 0, 0, 0}}, {1, 2, 3, {-1, 0, 0, 0}}}, 0);
        m.addTexture("a");
        m.addTexture("b");
        for (int k = 0; k < 3; ++k) m.faces[0].uv[k][0] = c.u[k];
        setKfmCramCalls(&REMAP);
        m.fixupAfterCram();
        // The table is shared by the whole program, so it is taken out before the checks; a
        // failing ASSERT below would otherwise leave it installed for later tests.
        setKfmCramCalls(nullptr);
        EXPECT_FLOAT_EQ(m.faces[0].uv[0][0], c.expected0);
        EXPECT_EQ(m.faces[0].ints[0], 1);
        EXPECT_EQ(m.faces[1].ints[0], 0);
        EXPECT_EQ(m.faces[2].ints[0], -1); // untextured: left alone
        EXPECT_EQ(m.faces[2].uv[0][0], 2.0f);
        // The page names replace the original texture list, so a face's texture index is now its
        // page number.
        ASSERT_EQ(m.numTextures, 2);
        EXPECT_STREQ(m.textures[0].name, "PACK_1.RAW");
        EXPECT_STREQ(m.textures[1].name, "PACK_2.RAW");
    }
    // sListed and the call table are changed only in the child's memory, so neither needs
    // restoring here.
    const testhome::SChildRun run = testhome::runForked([] {
        sListed = {"a"};
        LodMesh m;
        fill(m, SQUARE, {{0, 1, 2, {0, 0, 0, 0}}, {0, 2, 3, {1, 0, 0, 0}}});
        m.addTexture("a");
        m.addTexture("ghost.raw");
        setKfmCramCalls(&REMAP);
        m.fixupAfterCram();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err,
                HasSubstr("LodMesh::fixupAfterCram - texture ghost.raw not found in cram list."));
}

} // namespace
