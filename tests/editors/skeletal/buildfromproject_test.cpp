// buildfromproject_test.cpp - building a deformable model from a .POS file, a skeleton and a
// segmented scene written by the test, with the texture packer's double giving each texture a
// page: quick test (saved and reloaded), interactive without precomputing, batch precompute
// files, the hierarchy check, corrupt weights, missing textures, an abandoned cram, and a texture
// or precompute file that cannot be written failing the build while the batch goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "foundation/debugmem.h"
#include "meshopt/lodmesh.h"
#include "skeletal/deformable.h"
#include "tests/editors/skeletal/modelbuild_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using buildtest::SWeights;
using buildtest::tri;
using testing::ElementsAre;
using testing::HasSubstr;

// The rig's bones as the exporter lists them, at heights 0, 1 and 2.
const std::vector<bontest::SBonBone> BONES = {{"root", -1}, {"a", 0}, {"b", 1}};
// The bones stand one above the other on the y axis, so a bone's height equals its index and
// bone-relative positions are easy to work out.
bontest::SBonFrame frame() {
    bontest::SBonFrame f(3);
    for (int b = 0; b < 3; ++b) f[size_t(b)].position = CVector(0, float(b), 0);
    return f;
}
const std::vector<CVector> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Vertex 0 has two lines for bone 0 that add up; vertex 3 leans on bone b.
const std::vector<SWeights> WEIGHTS = {
    {{0, 0.25f}, {0, 0.25f}, {1, 0.5f}}, {{0, 1.0f}}, {{1, 1.0f}}, {{2, 0.75f}, {0, 0.25f}}};

// The two triangles share the diagonal from vertex 0 to vertex 2 and use one texture each. One
// texture name carries a folder and the other doesn't; the build must reduce both to the bare
// name, stone.raw and wood.raw.
std::string squarePos(const std::vector<bontest::SBonBone>& bones = BONES,
                      const std::vector<SWeights>& weights = WEIGHTS) {
    return buildtest::posText(bones, frame(), {"c:\\maps\\stone.tga", "wood.tga"},
                              {tri(0, 0, 1, 2), tri(1, 0, 2, 3)}, SQUARE, weights);
}

// The packer is reached through a table of calls. SetUp installs the double there and TearDown
// takes it out again, since the table outlives the test.
class BuildFromProject : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        dfmtest::fillRig(mRig);
        testhome::writeFile("src/stone.tga", "stone bytes");
        testhome::writeFile("src/wood.tga", "wood bytes");
        // The double's state is global and some tests set its page count to 0, so it goes back to
        // its defaults before each test.
        buildtest::gOwnPages = {};
        setKfmCramCalls(&buildtest::OWN_PAGES);
    }
    void TearDown() override {
        setKfmCramCalls(nullptr);
        CToolkitTest::TearDown();
    }
    // Writes the .POS and runs one build on it. The project is cleared first, so nothing carries
    // over from an earlier call in the same test, and an empty scene text leaves the scene name
    // empty. The skeleton is handed over in memory, so rig.skl needn't exist on disk here.
    int build(int mode, const std::string& pos = squarePos(), const std::string& scene = "") {
        testhome::writeFile("src/m.pos", pos);
        mProject.clear();
        copyString(mProject.posFilename, sizeof mProject.posFilename, "src\\m.pos");
        copyString(mProject.sklFilename, sizeof mProject.sklFilename, "rig.skl");
        if (!scene.empty()) {
            testhome::writeFile("src/seg.s3d", scene);
            copyString(mProject.s3dFilename, sizeof mProject.s3dFilename, "src\\seg.s3d");
        }
        mProject.buildMode = mode;
        mModel.setSkeletonName("rig.skl");
        mModel.setSkeleton(&mRig);
        return mModel.buildFromProject(mProject);
    }
    // Returns the texts of the files, not their names, or an empty list when the folder was not
    // made. Directory order is unspecified, so they are sorted; the two files of one build differ
    // in the final digit, which puts 0 ahead of 1.
    static std::vector<std::string> precomputeFiles() {
        std::vector<std::string> texts;
        const std::string folder = testhome::hostFile("meshlod");
        if (!std::filesystem::exists(folder)) return texts;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            texts.push_back(testhome::readFile(entry.path().string()));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    CSkeleton mRig;
    CDeformableModel mModel;
    SModelBuildProject mProject;
};

TEST_F(BuildFromProject, QuickTestMakesOneLodOnTestPagesSavedAndReloaded) {
    script({{10, "key 28"}}); // two crams
    ASSERT_EQ(build(eBuildQuickTest), 1) << gBuildError;
    EXPECT_STREQ(gBuildError, "");
    EXPECT_TRUE(precomputeFiles().empty());
    ASSERT_EQ(mModel.lodCount, 1);
    // A single level has to serve at whatever size the model is drawn, hence the very large pixel
    // height.
    EXPECT_EQ(mModel.lodSwitch[0].pixelHeight, 999999);
    EXPECT_EQ(mModel.lodSwitch[0].shadowOnlyFlag, 0);
    EXPECT_EQ(mModel.triCount[0], 2);
    EXPECT_EQ(mModel.vertexCount[0], 4);
    EXPECT_EQ(buildtest::gOwnPages.base, "$$TEST");
    EXPECT_THAT(buildtest::gOwnPages.listed, ElementsAre("stone.raw", "wood.raw"));
    ASSERT_EQ(mModel.textureCount, 2);
    EXPECT_STREQ(mModel.textureSets[0][0].name, "$$TEST_1.RAW");
    EXPECT_STREQ(mModel.textureSets[0][1].name, "$$TEST_2.RAW");
    // The textures were copied into art.
    EXPECT_EQ(testhome::readFile("art/stone.tga"), "stone bytes");
    // Two weight lines of bone 0 add up: 0.5 and 0.5, the lower bone first.
    const CDeformableModel::SVert& v0 = mModel.vertexList[0][0];
    ASSERT_EQ(v0.boneCount, 2);
    EXPECT_EQ(v0.boneIndex[0], 0);
    EXPECT_FLOAT_EQ(v0.weight[0], 0.5f);
    EXPECT_FLOAT_EQ(v0.weight[1], 0.5f);
    // Bone origins from the .POS pose; positions relative to each bone.
    EXPECT_FLOAT_EQ(mModel.boneOrigins[1].y, 1.0f);
    const CDeformableModel::SVert& v3 = mModel.vertexList[0][3];
    // Bone b leads here with 0.75 against 0.25 for the root, so the order isn't by bone number
    // alone. Vertex 3 is at height 1 and bone b at height 2, which gives a local y of -1.
    EXPECT_EQ(v3.boneIndex[0], 2);
    EXPECT_FLOAT_EQ(v3.boneLocal[0].y, -1.0f);

    std::string failure;
    ASSERT_EQ(mModel.trySave("built.dfm", &failure), 1) << failure;
    // A new model is loaded, so what is checked next can have come from the saved file and not
    // from the build.
    CDeformableModel again;
    again.load("built.dfm");
    EXPECT_EQ(again.lodCount, 1);
    EXPECT_EQ(again.lodSwitch[0].pixelHeight, 999999);
    EXPECT_EQ(again.triCount[0], 2);
    EXPECT_STREQ(again.textureSets[0][1].name, "$$TEST_2.RAW");
}

TEST_F(BuildFromProject, InteractiveWithoutPrecomputingKeepsTheWholeMesh) {
    // The keys are given by frame and must come in the order in which the build asks its
    // questions; a new prompt in between would shift the answers that follow.
    script({{20, "key 28"},    // the texture folder offered
            {40, "key 28"},    // two crams
            {60, "key 28"},    // the base name offered
            {80, "char n"},    // no precompute file for the levels
            {100, "char n"}}); // nor for the shadow
    ASSERT_EQ(build(eBuildInteractive), 1) << gBuildError;
    // Interactive mode offers a page base name made from the .POS file's name, m.pos giving m, and
    // Enter accepts it.
    EXPECT_EQ(buildtest::gOwnPages.base, "m");
    EXPECT_EQ(mModel.lodCount, 1);
    EXPECT_EQ(mModel.triCount[0], 2);
    // This is the later of the two questions, so it shows that the build got past the refusal for
    // the levels and went on to ask about the shadow.
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo],
                 "No precompute file exists.  Generate an LOD for shadows now?");
    EXPECT_TRUE(precomputeFiles().empty());
}

TEST_F(BuildFromProject, BatchWritesBothPrecomputeFilesAndSkipsMissingTextures) {
    // build() rewrites the .POS but not the textures, so wood.tga stays absent for the whole
    // build.
    std::filesystem::remove(testhome::hostFile("src/wood.tga"));
    // The same setting makes a quick test fail with "No texture pages were crammed"; a batch
    // succeeds because it needs the precompute files and not the pages.
    buildtest::gOwnPages.written = 0; // the batch uses no page
    ASSERT_EQ(build(eBuildBatch), 1) << gBuildError;
    EXPECT_EQ(buildtest::gOwnPages.base, "$$BATCH");
    const std::vector<std::string> files = precomputeFiles();
    ASSERT_EQ(files.size(), 2u);
    // The file records the names as the project gives them, backslash included, and an empty pair
    // of quotes when there is no scene. The two files share this header and differ in the
    // forShadows value.
    const std::string header = "// version\n1\n// posFilename\n\"src\\m.pos\"\n// sklFilename\n"
                               "\"rig.skl\"\n// s3dFilename\n\"\"\n// forShadows\n";
    EXPECT_EQ(files[0], header + "0\n");
    EXPECT_EQ(files[1], header + "1\n");
    EXPECT_FALSE(testhome::exists("art/wood.tga"));
    EXPECT_TRUE(testhome::exists("art/stone.tga"));
}

TEST_F(BuildFromProject, TheHierarchyMustMatchTheSkeletonsNotItsNames) {
    // Bone b hangs on the root instead of on a, while the names and the bone count stay the same,
    // so the parent link alone causes the refusal.
    const std::vector<bontest::SBonBone> otherParent = {{"root", -1}, {"a", 0}, {"b", 0}};
    const char* text = "Heirarchy in src\\m.pos does not match that in skeleton rig.skl";
    EXPECT_EQ(build(eBuildBatch, squarePos(otherParent)), 0);
    EXPECT_STREQ(gBuildError, text);
    // A batch runs unattended, so a refusal must return without waiting for a key. This is checked
    // before the interactive build, which does show frames.
    EXPECT_EQ(framesShown(), 0); // batch: at once
    // The interactive build shows its refusal on screen and needs a key to carry on.
    script({{5, "key 1"}});
    EXPECT_EQ(build(eBuildInteractive, squarePos(otherParent)), 0);
    EXPECT_STREQ(gBuildError, text);
    EXPECT_GT(framesShown(), 0);
    // Another name on the same links builds.
    const std::vector<bontest::SBonBone> renamed = {{"root", -1}, {"arm", 0}, {"b", 1}};
    EXPECT_EQ(build(eBuildBatch, squarePos(renamed)), 1) << gBuildError;
}

TEST_F(BuildFromProject, RefusalsSayWhy) {
    // Four ways to damage the .POS. With three bones a vertex may have one to three weight lines
    // for bones 0 to 2, so no lines, four lines and bone 3 are each refused. The last text is cut
    // 20 characters after the start of the triangles heading, so the file ends inside that
    // section.
    const struct {
        std::string pos;
        int mode;
        const char* error;
    } cases[] = {
        {squarePos(BONES, {{}, {{0, 1}}, {{0, 1}}, {{0, 1}}}), eBuildBatch,
         "src\\m.pos is corrupt!"}, // a weight count of 0
        {squarePos(BONES, {{{0, 1}, {0, 1}, {0, 1}, {0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}}),
         eBuildBatch, "src\\m.pos is corrupt!"}, // more weights than bones
        {squarePos(BONES, {{{3, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}}), eBuildBatch,
         "src\\m.pos is corrupt!"}, // a bone outside the bones
        {squarePos().substr(0, squarePos().find("// triangles") + 20), eBuildBatch,
         "src\\m.pos is corrupt!"},
    };
    // The model and project are reused from case to case, so a refused build must also leave them
    // fit for the next one.
    for (const auto& c : cases) {
        EXPECT_EQ(build(c.mode, c.pos), 0);
        EXPECT_STREQ(gBuildError, c.error);
    }
    // An abandoned cram ends a quick test: no model without its pages.
    buildtest::gOwnPages.written = 0;
    script({{10, "key 28"}});
    EXPECT_EQ(build(eBuildQuickTest), 0);
    EXPECT_STREQ(gBuildError, "No texture pages were crammed for src\\m.pos");
    // The project is filled in by hand because build() would first write the .POS that has to be
    // absent here.
    mProject.clear();
    copyString(mProject.posFilename, sizeof mProject.posFilename, "none.pos");
    EXPECT_EQ(mModel.buildFromProject(mProject), 0);
    EXPECT_STREQ(gBuildError, "Can't open none.pos");
}

TEST_F(BuildFromProject, AFileTheBuildCannotWriteFailsTheBuildAndTheBatchGoesOn) {
    const std::string stone = testhome::hostFile("art/stone.tga");
    // The first case blocks the copy into art with a read-only file of other contents; the second
    // puts a plain file where the meshlod folder has to go. batchBuilt is the number of lines the
    // later batch should manage: 1 when only the texture is blocked, 0 when no precompute file can
    // be made.
    const struct {
        const char* what;
        std::function<void()> block;
        const char* error;
        int batchBuilt; // of the batch below
    } cases[] = {
        {"a read-only texture in art",
         [&] {
             testhome::writeFile("art/stone.tga", "the checked-in stone");
             std::filesystem::permissions(stone, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
         },
         "Can't create art\\stone.tga", 1},
        {"no room for the precompute file",
         [] { testhome::writeFile("meshlod", "a file where the folder goes"); },
         "Can't create mesh precompute file.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting afresh removes what the previous case blocked. It also removes the textures
        // SetUp wrote, so they are written again, and the block comes after that.
        testhome::startWithEmptyProgramFolder();
        testhome::writeFile("src/stone.tga", "stone bytes");
        testhome::writeFile("src/wood.tga", "wood bytes");
        c.block();
        // The permissions are read before the build for comparison afterwards. The value none
        // marks the case that has no such file and skips the checks at the end.
        const auto mode = std::filesystem::exists(stone)
                              ? std::filesystem::status(stone).permissions()
                              : std::filesystem::perms::none;
        EXPECT_EQ(build(eBuildBatch), 0);
        EXPECT_STREQ(gBuildError, c.error);
        // The batch goes on with its next line: a .POS whose folder has no textures (it builds
        // unless the precompute files cannot be made).
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        testhome::writeFile("plain/m.pos", squarePos());
        // The first line fails for the same reason as the direct build. The second has no textures
        // beside its .POS, so nothing is copied onto the read-only file and the line can succeed.
        testhome::writeFile("list.txt", "\"src\\m.pos\", \"rig.skl\"\n"
                                        "\"plain\\m.pos\", \"rig.skl\"\n");
        std::FILE* list = DEBUG_FOPEN("list.txt", "rt");
        ASSERT_NE(list, nullptr);
        // The return value counts the lines that were built. The caller opens the list and closes
        // it, with the matching debug macros.
        EXPECT_EQ(runBatchBuildFile(list), c.batchBuilt);
        DEBUG_FCLOSE(list);
        if (mode != std::filesystem::perms::none) {
            // A failed copy must leave the file as it was, in contents and in permissions; the
            // build may not lift the read-only state to get its way.
            EXPECT_EQ(testhome::readFile("art/stone.tga"), "the checked-in stone");
            EXPECT_EQ(std::filesystem::status(stone).permissions(), mode);
            // Write permission comes back after the comparison above, which would otherwise fail,
            // and before the next round empties the folder.
            std::filesystem::permissions(stone, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    }
}

TEST_F(BuildFromProject, PartsFromASegmentedScene) {
    const std::string scene =
        buildtest::segmentedText({{"lower", {tri(0, 0, 1, 2)}}, {"upper", {tri(1, 0, 2, 3)}}},
                                 {"stone.tga", "wood.tga"}, SQUARE);
    script({{40, "key 28"}}); // two crams, after the parts' status lines
    // The scene splits the square's two triangles between two parts, so each part gets one
    // triangle at level 0 and together they cover the mesh.
    ASSERT_EQ(build(eBuildQuickTest, squarePos(), scene), 1) << gBuildError;
    ASSERT_EQ(mModel.partCount, 2);
    EXPECT_EQ(mModel.partList[0].triCount[0], 1);
    EXPECT_EQ(mModel.partList[1].triCount[0], 1);
    EXPECT_TRUE(testhome::exists("parts.log"));
}

TEST_F(BuildFromProject, PackingATextureSetListsTheUsedExtents) {
    struct SRecord {
        std::vector<std::string> names;
        std::vector<std::vector<int32_t>> extents;
        int nameLength = 0;
        SCramOptions options{};
    };
    // The calls below are plain function pointers, so their lambdas can't capture; the record has
    // to be static to be reachable from them, and is cleared because it keeps its contents between
    // runs.
    static SRecord record;
    record = {};
    // The table is static because it stays installed until TearDown, after the test body has
    // returned. The option set-up goes to the packer's own cramInitOptions, so fields the model
    // doesn't set keep their real defaults.
    static const SKfmCramCalls RECORDING = {
        [](int) {},
        [](int length) { record.nameLength = length; },
        [](const char* name, int32_t a, int32_t b, int32_t c, int32_t d) {
            record.names.push_back(name);
            record.extents.push_back({a, b, c, d});
            return 0;
        },
        [](SCramOptions* options) { cramInitOptions(options); },
        [](const SCramOptions* options) {
            record.options = *options;
            return 0;
        },
        [] { return 0; },
        [](const char*) { return -1; },
        [](int, float*, float*) {},
        [](int) { return 0; },
        [](int) { return ""; },
    };
    // Texture 1 unused; texture 0 on triangles 0 and 2 (u 0..16 and 32..48 texels).
    buildtest::STri far = tri(0, 1, 2, 3);
    // Moving u by 32 texels leaves a gap from 16 to 32 between the two triangles of texture 0,
    // which tests that their extents are joined.
    for (float& u : far.u) u += 32;
    buildtest::fillModel(mModel, SQUARE, {tri(0, 0, 1, 2), tri(2, 0, 2, 3), far},
                         {"a.raw", "b.raw", "c.raw"});
    setKfmCramCalls(&RECORDING);
    EXPECT_EQ(mModel.packTextureSet("BASE", 3, 256, 0, 30), 0);
    EXPECT_EQ(record.nameLength, 64);
    // Texture 1 has no triangle, so b.raw isn't handed to the packer.
    EXPECT_THAT(record.names, ElementsAre("a.raw", "c.raw"));
    // Extents are in 16.16 fixed point, 65536 to a texel. The triangles cover u 0 to 16 and 32 to
    // 48, so one box from 0 to 48 is listed, gap included, with v from 0 to 16.
    EXPECT_THAT(record.extents[0], ElementsAre(0, 0, 48 * 65536, 16 * 65536));
    EXPECT_STREQ(record.options.baseName, "BASE");
    EXPECT_EQ(record.options.pageCount, 3);
    EXPECT_EQ(record.options.pageSize, 256);
    EXPECT_EQ(record.options.timeLimit, 30);
    EXPECT_EQ(record.options.padding, 2); // the packer's defaults otherwise
}

TEST_F(BuildFromProject, DerivedTextureSets) {
    // Just the presence of the .tga counts, so an empty file will do. The set still stores the
    // name with the .raw ending.
    testhome::writeFile("art/bloodyskin.tga", "");
    buildtest::fillModel(mModel, SQUARE, {tri(0, 0, 1, 2)}, {"skin.raw", "cloth.raw"});
    // The pattern's %s is replaced by the base name, and the result is taken when art has a
    // matching .tga; otherwise the texture keeps its base name, as cloth.raw does.
    mModel.addTextureSet("bloody%s");
    ASSERT_EQ(mModel.textureSetCount, 2);
    EXPECT_STREQ(mModel.textureSets[1][0].name, "bloodyskin.raw");
    EXPECT_STREQ(mModel.textureSets[1][1].name, "cloth.raw"); // no art\bloodycloth.tga
    mModel.addTextureSet("%n%s%d");                           // only "%s" is a format
    // Other percent signs are plain text, so no argument is read for them. No file in art fits the
    // resulting name, so the set falls back to skin.raw.
    EXPECT_STREQ(mModel.textureSets[2][0].name, "skin.raw");
    // Three sets exist by now, so three more would make six; the child must stop before it gets
    // there. Being forked, it leaves this process's model at three.
    const testhome::SChildRun run = testhome::runForked([&] {
        for (int i = 0; i < 3; ++i) mModel.addTextureSet("x%s");
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Can't add another texture set!"));
}

TEST_F(BuildFromProject, ABatchListBuildsEachLineInBatchMode) {
    // A batch loads the skeleton named on each line by itself, from the data folder, so here it
    // must exist on disk, unlike in build().
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("src/m.pos", squarePos());
    // One good line, with two optional numbers, is followed by three that can't be built:
    // malformed text, an absent skeleton and an absent .POS.
    testhome::writeFile("list.txt", "\"src\\m.pos\", \"rig.skl\", 10, 5\nnot a line\n"
                                    "\"src\\m.pos\", \"none.skl\"\n"
                                    "\"src\\none.pos\", \"rig.skl\"\n");
    std::FILE* list = DEBUG_FOPEN("list.txt", "rt");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(runBatchBuildFile(list), 1);
    DEBUG_FCLOSE(list);
    // The two files belong to the one line that was built. The error names the last line's .POS,
    // so the batch kept going past the earlier bad lines to the end of the list.
    EXPECT_EQ(precomputeFiles().size(), 2u);
    EXPECT_STREQ(gBuildError, "Can't open src\\none.pos");
}

} // namespace
