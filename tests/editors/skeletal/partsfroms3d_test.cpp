// partsfroms3d_test.cpp - the parts of a model from a segmented S3D scene: the matching itself
// (reach, competing triangles), whole runs over scenes written by the test (identical scene, best
// guess and the special part, caps with their opposing parts and textures, the automap), the
// refusals with their texts, the fatal stops, and parts.log of a small scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "editors/skeletal/partmatch.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/modelbuild_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using buildtest::STri;
using buildtest::tri;
using testing::ElementsAre;
using testing::HasSubstr;

// The model's vertices (the scenes list the same ones, so the fitting changes nothing): a unit
// square, a vertex beside it and a small triangle away from it.
const std::vector<CVector> VERTS = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},    {0, 1, 0},
                                    {2, 1, 0}, {3, 3, 1}, {3.5f, 3, 1}, {3, 3.5f, 1}};
const STri A = tri(0, 0, 1, 2), B = tri(1, 0, 2, 3);
const STri C = tri(0, 1, 4, 2); // shares the edge 1-2 with A
const STri D = tri(1, 5, 6, 7); // shares nothing
// Cap faces: A and B turned over (they match no triangle).
const STri CAP_LOWER = tri(1, 0, 2, 1), CAP_UPPER = tri(2, 0, 3, 2);
const std::vector<std::string> MODEL_TEXTURES = {"stone.raw", "wood.raw"};
const std::vector<std::string> SCENE_TEXTURES = {"c:\\maps\\stone.tga", "wood.tga", "bark.tga"};

class PartsFromS3D : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        gBuildError[0] = 0;
    }
    // Runs the part determination of a model of `tris` over the scene.
    int run(const std::vector<STri>& tris, const std::vector<buildtest::SPart>& parts,
            int mode = eBuildQuickTest, const std::vector<CVector>& sceneVerts = VERTS) {
        testhome::writeFile("seg.s3d", buildtest::segmentedText(parts, SCENE_TEXTURES, sceneVerts));
        buildtest::fillModel(mModel, VERTS, tris, MODEL_TEXTURES);
        SModelBuildProject project;
        copyString(project.s3dFilename, sizeof project.s3dFilename, "seg.s3d");
        project.buildMode = mode;
        return mModel.determinePartsFromS3D(project);
    }
    std::vector<int> partCounts(bool caps) const {
        std::vector<int> out;
        for (int32_t p = 0; p < mModel.partCount; ++p)
            out.push_back(caps ? mModel.partList[p].capTriCount[0]
                               : mModel.partList[p].triCount[0]);
        return out;
    }
    std::vector<int> firstCorners() const {
        std::vector<int> out;
        for (int32_t i = 0; i < mModel.triCount[0] + mModel.capTriCount[0]; ++i)
            out.push_back(mModel.triList[0][i].index[1] * 10 + mModel.triList[0][i].index[2]);
        return out;
    }
    CDeformableModel mModel;
};

// --- The matching ---------------------------------------------------------------------------

struct SMatchRun {
    std::vector<SSegFace> faces;
    std::vector<CVector> verts;
    std::vector<SModelTri> tris;
};
SModelTri modelTri(CVector a, CVector b, CVector c) {
    SModelTri t{{a, b, c}, {}};
    t.normal = partMatchNormal(a, b, c);
    return t;
}
void addFace(SMatchRun& r, CVector a, CVector b, CVector c) {
    const int32_t first = int32_t(r.verts.size());
    r.verts.insert(r.verts.end(), {a, b, c});
    SSegFace f{};
    f.kind = SEG_FACE_TRIANGLE;
    f.match = -1;
    for (int k = 0; k < 3; ++k) f.index[k] = first + k;
    f.normal = partMatchNormal(a, b, c);
    r.faces.push_back(f);
}

TEST(PartMatch, ReachAndCompetition) {
    const CVector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const struct {
        float offset;
        int32_t match;
    } reach[] = {{0.25f, -1}, {0.15f, 0}, {0.0f, 0}};
    for (const auto& r : reach) {
        SMatchRun run;
        addFace(run, CVector(0, 0, r.offset), CVector(1, 0, r.offset), CVector(0, 1, r.offset));
        run.tris = {modelTri(a, b, c)};
        matchModelTriangles(run.faces, run.verts, run.tris, nullptr);
        EXPECT_EQ(run.faces[0].match, r.match) << r.offset;
    }
    // Two triangles competing for one face, in both orders: the nearer keeps it; the other
    // looks again and takes the second face.
    for (int order = 0; order < 2; ++order) {
        SMatchRun run;
        addFace(run, a, b, c);
        addFace(run, CVector(0, 0, 0.19f), CVector(1, 0, 0.19f), CVector(0, 1, 0.19f));
        const SModelTri near =
            modelTri(CVector(0, 0, 0.05f), CVector(1, 0, 0.05f), CVector(0, 1, 0.05f));
        const SModelTri far =
            modelTri(CVector(0, 0, 0.1f), CVector(1, 0, 0.1f), CVector(0, 1, 0.1f));
        run.tris =
            order == 0 ? std::vector<SModelTri>{far, near} : std::vector<SModelTri>{near, far};
        matchModelTriangles(run.faces, run.verts, run.tris, nullptr);
        const int32_t nearIndex = order == 0 ? 1 : 0;
        EXPECT_EQ(run.faces[0].match, nearIndex) << order;
        EXPECT_EQ(run.faces[1].match, 1 - nearIndex) << order;
    }
}

// --- Whole runs -----------------------------------------------------------------------------

TEST_F(PartsFromS3D, AnIdenticalSceneGivesEveryTriangleItsPartAndNoCaps) {
    // The scene lists the upper part first: the triangles follow the scene's part order.
    ASSERT_EQ(run({A, B}, {{"upper", {B}}, {"lower", {A}}}), 1) << gBuildError;
    ASSERT_EQ(mModel.partCount, 2);
    EXPECT_STREQ(mModel.partList[0].name, "upper");
    EXPECT_STREQ(mModel.partList[1].name, "lower");
    EXPECT_THAT(partCounts(false), ElementsAre(1, 1));
    EXPECT_THAT(partCounts(true), ElementsAre(0, 0));
    EXPECT_EQ(mModel.capTriCount[0], 0);
    EXPECT_THAT(firstCorners(), ElementsAre(23, 12)); // B, then A
    EXPECT_EQ(mModel.triTexture[0][0], 1);
    EXPECT_EQ(mModel.partList[0].adjPartCount, 0);
}

TEST_F(PartsFromS3D, BestGuessThenTheSpecialPartThenCapsFacingAcross) {
    ASSERT_EQ(run({A, B, C, D}, {{"lower", {A, CAP_LOWER}}, {"upper", {B, CAP_UPPER}}}), 1)
        << gBuildError;
    ASSERT_EQ(mModel.partCount, 3);
    EXPECT_STREQ(mModel.partList[2].name, "MySpecialTriangles");
    // C joined A's part by their shared edge; D, sharing nothing, went to the special part.
    EXPECT_THAT(partCounts(false), ElementsAre(2, 1, 1));
    EXPECT_THAT(partCounts(true), ElementsAre(1, 1, 0));
    EXPECT_EQ(mModel.triCount[0], 4);
    ASSERT_EQ(mModel.capTriCount[0], 2);
    // A, C, B, D, then the caps on the model's vertices.
    EXPECT_THAT(firstCorners(), ElementsAre(12, 42, 23, 67, 21, 32));
    EXPECT_EQ(mModel.capTriPart[0][0], 1);
    EXPECT_EQ(mModel.capTriPart[0][1], 0);
    // Outside the interactive mode the automap text stays "gore": a texture of its own.
    ASSERT_EQ(mModel.textureCount, 3);
    EXPECT_STREQ(mModel.textureSets[0][2].name, "gore.raw");
    EXPECT_EQ(mModel.triTexture[0][4], 2);
    EXPECT_EQ(mModel.triTexture[0][5], 2);
    // Cap texture coordinates: the scene's texels x 256.
    EXPECT_EQ(mModel.triList[0][4].u[1], 16 * 256);
}

TEST_F(PartsFromS3D, AnEmptyAutomapKeepsTheFacesOwnMaterials) {
    script({{10, "key 14"}, {12, "key 14"}, {14, "key 14"}, {16, "key 14"}, {18, "key 28"}});
    ASSERT_EQ(
        run({A, B}, {{"lower", {A, CAP_LOWER}}, {"upper", {B, CAP_UPPER}}}, eBuildInteractive), 1)
        << gBuildError;
    ASSERT_EQ(mModel.capTriCount[0], 2);
    // Material 1 is "wood" (the model's texture 1); material 2 "bark" is added.
    EXPECT_EQ(mModel.triTexture[0][2], 1);
    EXPECT_EQ(mModel.triTexture[0][3], 2);
    ASSERT_EQ(mModel.textureCount, 3);
    EXPECT_STREQ(mModel.textureSets[0][2].name, "bark.raw");
}

TEST_F(PartsFromS3D, RefusalsSayWhy) {
    std::vector<CVector> withCentre = VERTS;
    withCentre.push_back(CVector(0.5f, 0.5f, 0)); // 0.5 squared from every model vertex
    EXPECT_EQ(
        run({A, B}, {{"lower", {A, tri(0, 0, 1, 8)}}, {"upper", {B}}}, eBuildQuickTest, withCentre),
        0);
    EXPECT_STREQ(gBuildError, "Can't find good match for capped face vertex, probably because "
                              "there was a new vertex created only for a capped face");
    EXPECT_EQ(run({A, B}, {{"lower", {A, CAP_LOWER}}, {"upper", {B}}}), 0);
    EXPECT_STREQ(gBuildError, "Can't find opposing part for capped face!");
    EXPECT_EQ(run({A, B, C}, {{"lower", {A}}, {"upper", {B}}}), 0);
    EXPECT_STREQ(gBuildError, "Deformable model has more faces than segmented model!");
    EXPECT_EQ(run({A}, {{"lower", {tri(0, 0, 1, 99)}}}), 0); // a corner outside the vertices
    EXPECT_STREQ(gBuildError, "seg.s3d is corrupt");

    const std::string good = buildtest::segmentedText({{"lower", {A}}}, SCENE_TEXTURES, VERTS);
    std::vector<buildtest::SPart> many(31, {"p", {}});
    const struct {
        std::string text;
        const char* error;
    } files[] = {
        {buildtest::segmentedText({{"lower", {A}}}, SCENE_TEXTURES, VERTS, 104),
         "seg.s3d has incorrect S3D version 104"},
        {buildtest::segmentedText(many, SCENE_TEXTURES, VERTS), "Too many parts in seg.s3d"},
        // The parts' face counts do not add up to the file's.
        {[&] {
             std::string t = good;
             t.replace(t.find(",0,1,\"lower\""), 12, ",0,2,\"lower\"");
             return t;
         }(),
         "seg.s3d is corrupt"},
        {good.substr(0, good.find("// vertices") + 20), "seg.s3d is corrupt"},
    };
    for (const auto& f : files) {
        testhome::writeFile("seg.s3d", f.text);
        buildtest::fillModel(mModel, VERTS, {A}, MODEL_TEXTURES);
        SModelBuildProject project;
        copyString(project.s3dFilename, sizeof project.s3dFilename, "seg.s3d");
        project.buildMode = eBuildQuickTest;
        EXPECT_EQ(mModel.determinePartsFromS3D(project), 0) << f.error;
        EXPECT_STREQ(gBuildError, f.error);
    }
    SModelBuildProject missing;
    copyString(missing.s3dFilename, sizeof missing.s3dFilename, "none.s3d");
    EXPECT_EQ(mModel.determinePartsFromS3D(missing), 0);
    EXPECT_STREQ(gBuildError, "Can't open none.s3d");
}

TEST_F(PartsFromS3D, TheSpecialPartBeyondThirtyPartsStops) {
    std::vector<buildtest::SPart> parts(30, {"empty", {}});
    parts[0] = {"lower", {A, CAP_LOWER}};
    testhome::writeFile("seg.s3d", buildtest::segmentedText(parts, SCENE_TEXTURES, VERTS));
    const testhome::SChildRun child = testhome::runForked([] {
        CDeformableModel m;
        buildtest::fillModel(m, VERTS, {A, D}, MODEL_TEXTURES);
        SModelBuildProject project;
        copyString(project.s3dFilename, sizeof project.s3dFilename, "seg.s3d");
        project.buildMode = eBuildBatch;
        m.determinePartsFromS3D(project);
        return 0;
    });
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_THAT(child.err, HasSubstr("Too many parts"));
}

TEST_F(PartsFromS3D, TheLogOfASmallScene) {
    ASSERT_EQ(run({A, B}, {{"lower", {A, CAP_LOWER}}, {"upper", {B, CAP_UPPER}}}), 1);
    const std::string expected =
        testhome::readFile(std::string(GRIM_TEST_DATA) + "/editors/parts_small.log");
    EXPECT_EQ(testhome::readFile("parts.log"), expected);
}

} // namespace
