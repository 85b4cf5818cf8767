// clotheditor_test.cpp - the cloth editor in process, its keys and mouse injected through the
// headless backend: the menu's option 5 waits for a model and a cloth, option 7 names the cloth
// after the mesh and writes nothing until option 2, a failed save is an error box, cylinders on
// bones the model cannot orient them on keep the bone editor closed; the locked-vertex editor
// refuses a 101st locked vertex and keeps the previous selection; adding cylinders (a 51st
// refused, a bone without children refused, radii the cloth file cannot hold asked again) and
// deleting the last one wrapping the selection; option 7 on a mesh the cloth cannot take (too
// many vertices, a vertex of 16 links) is a box that keeps the cloth; a mesh named with a blank;
// golden images of the locked-vertex editor with its rectangle and of the bone editor editing a
// cylinder.
#include "tests/editors/skeletal/viewer_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/skeletal/clotheditor.h"
#include "editors/skeletal/morpheditor.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "platform/headless.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "sets/set.h"
#include "skeletal/cloth.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"

namespace {

// These are keyboard scan codes, not characters, so the digit keys are one above their value: 1 is
// code 2 and 2 is code 3.
constexpr int KEY_ESCAPE = 1, KEY_1 = 2, KEY_2 = 3, KEY_TAB = 15, KEY_D = 32, KEY_H = 35;

// Builds the key action that the dialog driver takes, so key(KEY_TAB) gives "key:15".
std::string key(int code) { return "key:" + std::to_string(code); }

// A flat grid of n x n vertices, step apart (1/256 units), in the x-y plane, one texture.
kfmtest::SModel grid(int n, int step) {
    // Vertices are numbered row by row from the top: row r, column c is r * n + c. The top row
    // lies at y 512, which is 2 units, and lower rows go down by step. The tests rely on this when
    // they treat vertices 0 and 1 as neighbours on the top edge.
    kfmtest::SModel m;
    m.vertices = n * n;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m.positions.push_back({c * step, 512 - r * step, 0});
    // Makes (n - 1) x (n - 1) four-cornered polygons, with the corners listed around the cell
    // rather than row by row. For n = 5 the first cell is 0, 1, 6, 5; listing 0, 1, 5, 6 would
    // cross the polygon over itself.
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c)
            m.polys.push_back(
                kfmtest::poly(0, {r * n + c, r * n + c + 1, (r + 1) * n + c + 1, (r + 1) * n + c}));
    m.textures = {"skin.raw"};
    // One part owns the whole mesh, so its two counts must equal the totals; they are taken after
    // the loops have filled the polygon list.
    m.parts = {{m.vertices, int32_t(m.polys.size())}};
    return m;
}

// The .cth files of the models folder (names in any case).
int clothFiles() {
    // Looks only at the folder's direct entries and does not ask whether an entry is a file, so a
    // folder with this ending would count too.
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testhome::hostFile("models"))) {
        const std::string name = entry.path().filename().string();
        // The length test comes first because the pointer steps back four characters from the end,
        // which a shorter name does not have. The bool adds 1 for a match and 0 otherwise.
        n += name.size() > 4 && equalFolded(name.c_str() + name.size() - 4, ".cth");
    }
    return n;
}

// The menu and the editors work on mCloth through a pointer, while the model instance, the spot
// view and gSet are globals that outlive a test. SetUp therefore puts the globals at known values,
// and driver callbacks can read or change the cloth while an editor's loop is still running.
class ClothEditor : public viewertest::CViewerTest {
protected:
    void SetUp() override {
        CViewerTest::SetUp();
        gGame->slamDT(0.05f);
        gSpotView = CSpotView();
        // The tests use this flag to see whether the bone editor is open: it reads 1 inside that
        // editor and must be 0 again once it is left. Starting from 0 makes the first check
        // meaningful.
        gSet.lightsDisabled = 0;
        // A 5 x 5 grid, so a cloth made from the cape has 25 vertices, the count that several
        // tests look for.
        testhome::writeFile("models/cape.kfm", kfmtest::text(grid(5, 100), 8));
        CDeformableModelInstance& instance = clothEditorInstance();
        instance.setModelName("hero.dfm");
        instance.preCache();
    }
    void TearDown() override {
        // The button state is injected from outside the editors, so a test that ends between its
        // press and its release would otherwise pass a held button on to the next one.
        plat::headless::injectButton(1, false);
        clothEditorInstance().freePointList();
        CViewerTest::TearDown();
    }
    // Called after the editor has returned. It checks two things: that the scripted steps were
    // used up, and that no dialog came up that the script did not name. The pending text shows
    // where a script got stuck.
    void finish(dialogs::CDialogDriver& driver) {
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    }
    // Where a cloth vertex shows under the spot view.
    static SVertex48 shown(const CCloth& cloth, int vertex) {
        // The projection uses the camera in force, so the spot view has to be applied before the
        // point is projected.
        applySpotCamera();
        SVertex48 v{};
        // Frame vertices are three numbers apiece in one run, hence the stride of 3. The screen
        // position comes back in 16.16 fixed point, which is why callers shift it right by 16 to
        // get pixels.
        projectPoint(&v, cloth.getFrameVertices(0) + 3 * vertex);
        return v;
    }
    // A cloth with n cylinders on the root bone, on the editor's instance.
    void addCylinders(int n) {
        // Rebuilding the cloth from the mesh first lets one test call this repeatedly, as the case
        // loops do, without carrying over cylinders or radii from the case before.
        mCloth.createFromModel("cape.kfm");
        for (int i = 0; i < n; ++i) {
            SClothBone& b = mCloth.bones[i];
            b = SClothBone{};
            // Names alternate between two bones: cylinders 0 and 2 are on "root", cylinder 1 is on
            // "a".
            copyString(b.name, sizeof b.name, i % 2 ? "a" : "root");
            // The X radii differ (0.3, 0.4, 0.5 and so on), so the cylinders can be told apart.
            b.xRadius = 0.3f + 0.1f * float(i);
            b.yRadius = 0.2f;
            b.skeletonBone = -1;
        }
        // The count is set outright rather than raised, so n = 0 gives a cloth without cylinders
        // and n = CLOTH_MAX_BONES a full one.
        mCloth.collideBoneCount = n;
    }
    CCloth mCloth;
};

// Option 5 is tried three times: with nothing chosen, with a model but no cloth, and with both.
// Only the third opens the bone editor. The steps with an empty title go to the screen itself, and
// those with a title wait for that dialog.
TEST_F(ClothEditor, OptionFiveWaitsForAModelAndACloth) {
    CClothEditorMenu menu(&mCloth);
    dialogs::CDialogDriver driver;
    const auto noBoneEditor = [] { EXPECT_EQ(gSet.lightsDisabled, 0); };
    driver.on("", "type:5")
        .on("", "", noBoneEditor)
        .on("", "type:4")
        .on("Select deformable model", "enter")
        .on("", "type:5")
        .on("", "", noBoneEditor)
        .on("", "type:7")
        .on("Create cloth file from KFM", "enter")
        .on("", "",
            [&] {
                EXPECT_TRUE(equalFolded(menu.clothPath, "cape.cth")) << menu.clothPath;
                EXPECT_TRUE(equalFolded(menu.modelPath, "hero.dfm")) << menu.modelPath;
                // The cloth already exists in memory with its 25 vertices and its file name, yet
                // the folder holds no cloth file until option 2 is confirmed further down.
                EXPECT_EQ(clothFiles(), 0);
                EXPECT_EQ(mCloth.vertexCount, 25);
            })
        .on("", "type:5")
        .on("", "", [] { EXPECT_EQ(gSet.lightsDisabled, 1); })
        .on("", key(KEY_ESCAPE))
        .on("", "", [] { EXPECT_EQ(gSet.lightsDisabled, 0); })
        .on("", "type:2")
        .on("Save cloth file", "enter")
        .on("", key(KEY_ESCAPE));
    menu.run();
    finish(driver);
    EXPECT_EQ(clothFiles(), 1);
    // A fresh object is loaded so that the vertex count comes from the saved file and not from the
    // cloth still in memory.
    CCloth loaded;
    loaded.load("cape.cth");
    EXPECT_EQ(loaded.vertexCount, 25);
}

// The two bones fail for different reasons. The skeleton has no "nosuch" at all, while "b" is
// found but has no child bone to give the cylinder a direction.
TEST_F(ClothEditor, CylindersOffTheModelsBonesKeepTheBoneEditorClosed) {
    CClothEditorMenu menu(&mCloth);
    dialogs::CDialogDriver driver;
    const auto cylinderOn = [&](const char* bone) {
        // The inner lambda runs later, from within the menu's loop, when cylinderOn has long
        // returned. It therefore copies the bone pointer; a reference to the parameter would
        // dangle. The pointers stay valid because they are string literals.
        return [this, bone] {
            // One cylinder is put straight into the cloth, past the editor's own bone chooser,
            // which would not offer a bone missing from the skeleton.
            mCloth.collideBoneCount = 1;
            copyString(mCloth.bones[0].name, sizeof mCloth.bones[0].name, bone);
        };
    };
    driver.on("", "type:4")
        .on("Select deformable model", "enter")
        .on("", "type:7")
        .on("Create cloth file from KFM", "enter")
        .on("", "type:5", cylinderOn("nosuch"))
        .on("The skeleton has no bone nosuch for cylinder 0.", "enter")
        .on("", "type:5", cylinderOn("b"))
        .on("Can't orient bone with no children!", "enter")
        .on("", "", [] { EXPECT_EQ(gSet.lightsDisabled, 0); })
        .on("", key(KEY_ESCAPE));
    menu.run();
    finish(driver);
}

TEST_F(ClothEditor, AFailedSaveIsAnErrorBoxAndKeepsTheEditorsWork) {
    // Writing a file below CAPE.CTH makes that name a folder, so opening it as the cloth file has
    // to fail.
    testhome::writeFile("models/CAPE.CTH/keep.txt", "a folder in the way");
    CClothEditorMenu menu(&mCloth);
    dialogs::CDialogDriver driver;
    driver.on("", "type:7")
        .on("Create cloth file from KFM", "enter")
        .on("", "", [&] { mCloth.transparency = 0.5f; })
        .on("", "type:2")
        .on("Save cloth file", "enter")
        .on("CCloth::save - Unable to open file CAPE.CTH", "enter")
        .on("", key(KEY_ESCAPE));
    menu.run();
    finish(driver);
    EXPECT_EQ(mCloth.vertexCount, 25);
    // The 0.5 was set by a callback after the cloth was made, so finding it here shows that the
    // failed save neither rebuilt nor reset the cloth.
    EXPECT_FLOAT_EQ(mCloth.transparency, 0.5f);
    EXPECT_EQ(testhome::readFile("models/CAPE.CTH/keep.txt"), "a folder in the way");
}

// Makes one small selection that succeeds and then one over the whole screen that is refused. The
// press, the move and the release are separate steps, so the editor sees them one after the other
// as a drag.
TEST_F(ClothEditor, LockingAHundredAndFirstVertexKeepsThePreviousSelection) {
    // 11 x 11 gives 121 vertices, more than the 100 that may be locked, and the step of 40 keeps
    // the grid small enough to fit in the view.
    testhome::writeFile("models/big.kfm", kfmtest::text(grid(11, 40), 8));
    mCloth.createFromModel("big.kfm");
    ASSERT_EQ(mCloth.vertexCount, 121);
    dialogs::CDialogDriver driver;
    std::vector<uint32_t> rectangle;
    driver
        .on("", "",
            [&] {
                // A small rectangle round vertices 0 and 1.
                const SVertex48 a = shown(mCloth, 0);
                // The drag starts 2 pixels up and left of vertex 0 and ends 2 pixels down and
                // right of vertex 1, so both vertices lie inside the rectangle and not on its
                // edge.
                plat::headless::injectMouse((a.screenX >> 16) - 2, (a.screenY >> 16) - 2);
            })
        .on("", "", [] { plat::headless::injectButton(1, true); })
        .on("", "",
            [&] {
                const SVertex48 b = shown(mCloth, 1);
                plat::headless::injectMouse((b.screenX >> 16) + 2, (b.screenY >> 16) + 2);
            })
        .on("", "", [&] { rectangle = edtest::CToolkitTest::shownRect(0, 0, 639, 479); })
        .on("", "", [] { plat::headless::injectButton(1, false); })
        .on("", "",
            [&] {
                ASSERT_EQ(mCloth.lockedVertexCount, 2);
                EXPECT_EQ(mCloth.lockedVertexList[0], 0);
                EXPECT_EQ(mCloth.lockedVertexList[1], 1);
                // Now every vertex.
                plat::headless::injectMouse(0, 0);
            })
        .on("", "", [] { plat::headless::injectButton(1, true); })
        .on("", "", [] { plat::headless::injectMouse(639, 479); })
        .on("", "", [] { plat::headless::injectButton(1, false); })
        .on("Can't lock this many vertices!", "enter")
        .on("", key(KEY_ESCAPE));
    clothLockedVertexEditor(&mCloth);
    finish(driver);
    EXPECT_EQ(mCloth.lockedVertexCount, 2);
    int locked = 0;
    // The selection is held twice, as a list and as a flag on the vertex. Counting the flags over
    // the 121 vertices shows that the refused selection left none of its own behind.
    for (int i = 0; i < 121; ++i) locked += mCloth.vertices[i].locked != 0;
    EXPECT_EQ(locked, 2);
    EXPECT_NE(mCloth.vertices[0].locked, 0);
    EXPECT_NE(mCloth.vertices[1].locked, 0);
    golden::expectImage("editors/cloth_lockedvertices", 640, 480, rectangle);
}

TEST_F(ClothEditor, AddingCylindersRefusesTheFiftyFirstAndALeafBone) {
    addCylinders(0);
    // The existing count sets how full the cloth is before the attempt, and the choice is what is
    // typed in the bone chooser. "end|enter" takes the last bone listed, which has no children.
    const struct {
        const char* name;
        int existing;
        std::string choice;
        const char* refusal; // null: added
    } cases[] = {
        {"root", 0, "enter", nullptr},
        {"51st", CLOTH_MAX_BONES, "enter", "Can't add any more cylinders."},
        {"leaf", 0, "end|enter", "Can't orient bone with no children!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addCylinders(c.existing);
        dialogs::CDialogDriver driver;
        // The chooser comes up in the refused cases as well; the refusal follows the choice, and
        // the radius prompts are then skipped.
        driver.on("Select bone to add", c.choice);
        if (c.refusal)
            driver.on(c.refusal, "enter");
        else
            driver.on("Enter in X radius", "type:1.5|enter")
                .on("Enter in Y radius", "type:0.25|enter");
        // The return value is 1 when a cylinder was added and 0 when it was refused, and the count
        // below must agree with it.
        EXPECT_EQ(clothEditorAddBone(&mCloth), c.refusal ? 0 : 1);
        finish(driver);
        EXPECT_EQ(mCloth.collideBoneCount, c.existing + (c.refusal ? 0 : 1));
        if (!c.refusal) {
            // Index 0 is the new cylinder because the one case that succeeds starts from an empty
            // cloth.
            EXPECT_STREQ(mCloth.bones[0].name, "root");
            EXPECT_FLOAT_EQ(mCloth.bones[0].xRadius, 1.5f);
            EXPECT_FLOAT_EQ(mCloth.bones[0].yRadius, 0.25f);
        }
    }
}

TEST_F(ClothEditor, CylinderRadiiAreNumbersTheClothFileReadsAgain) {
    const char* refused = "Please enter a valid number between 0 and 9999.";
    // "inf" and "nan" are texts that number parsers commonly accept, so they test the range check
    // itself; -1 and 10000 lie just outside the two ends of 0 to 9999.
    for (const char* typed : {"inf", "nan", "-1", "10000"}) {
        SCOPED_TRACE(typed);
        addCylinders(0);
        dialogs::CDialogDriver driver;
        // A refused number brings the box and then the same prompt again. X is asked until it is
        // good before Y is asked, and an accepted X survives a refused Y.
        driver.on("Select bone to add", "enter")
            .on("Enter in X radius", std::string("type:") + typed + "|enter")
            .on(refused, "enter")
            .on("Enter in X radius", "type:1.5|enter")
            .on("Enter in Y radius", std::string("type:") + typed + "|enter")
            .on(refused, "enter")
            .on("Enter in Y radius", "type:0.25|enter");
        EXPECT_EQ(clothEditorAddBone(&mCloth), 1);
        finish(driver);
        ASSERT_EQ(mCloth.collideBoneCount, 1);
        EXPECT_FLOAT_EQ(mCloth.bones[0].xRadius, 1.5f);
        EXPECT_FLOAT_EQ(mCloth.bones[0].yRadius, 0.25f);
        std::string failure;
        ASSERT_EQ(mCloth.trySave("CAPE.CTH", &failure), 1) << failure;
        CCloth loaded;
        loaded.load("CAPE.CTH");
        ASSERT_EQ(loaded.collideBoneCount, 1);
        EXPECT_FLOAT_EQ(loaded.bones[0].xRadius, 1.5f);
    }
}

TEST_F(ClothEditor, AMeshTheClothCannotTakeIsABoxAndTheClothStays) {
    // 29 x 29 is 841 vertices, above the limit of 800 that the box reports.
    testhome::writeFile("models/BIG.KFM", kfmtest::text(grid(29, 20), 8));
    // A low vertex in the middle of 16 triangles hangs from all 16 of its neighbours.
    kfmtest::SModel star;
    star.vertices = 17;
    star.positions.push_back({0, -256, 0});
    for (int i = 0; i < 16; ++i) {
        const float a = 6.2831853f * float(i) / 16.0f;
        star.positions.push_back(
            {int32_t(std::lround(512 * std::cos(a))), 0, int32_t(std::lround(512 * std::sin(a)))});
        // The remainder closes the ring: triangle 15 joins vertices 0, 16 and 1. Vertex 0 so gets
        // 16 different neighbours, one more than the 15 links allowed.
        star.polys.push_back(kfmtest::poly(0, {0, 1 + i, 1 + (i + 1) % 16}));
    }
    star.textures = {"skin.raw"};
    star.parts = {{star.vertices, int32_t(star.polys.size())}};
    testhome::writeFile("models/STAR.KFM", kfmtest::text(star, 8));
    const struct {
        const char* mesh; // as typed in the chooser
        const char* box;
    } cases[] = {
        {"big", "CCloth::createFromModel - Can't make cloth of BIG.KFM: the mesh has 841 "
                "vertices, at most 800"},
        {"star", "CCloth::createFromModel - Can't make cloth of STAR.KFM: Too many "
                 "connecting verticies (vertex 0 has more than 15 links)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        // The menu is new for each mesh but mCloth is not. Making the cape again at the start of
        // the script gives both cases the same cloth to keep.
        CClothEditorMenu menu(&mCloth);
        dialogs::CDialogDriver driver;
        // Option 7 on the small cape, then on the mesh: the box, and the menu goes on.
        driver.on("", "type:7")
            .on("Create cloth file from KFM", "type:cape|enter")
            .on("", "", [&] { mCloth.transparency = 0.5f; })
            .on("", "type:7")
            .on("Create cloth file from KFM", std::string("type:") + c.mesh + "|enter")
            .on(c.box, "enter")
            .on("", "type:4")
            .on("Select deformable model", "enter")
            .on("", "type:5")
            .on("", "", [] { EXPECT_EQ(gSet.lightsDisabled, 1); })
            .on("", key(KEY_ESCAPE))
            .on("", key(KEY_ESCAPE));
        // After the box the script still opens the bone editor on the kept cape, so the first
        // Escape leaves that editor and the second leaves the menu.
        menu.run();
        finish(driver);
        EXPECT_TRUE(equalFolded(menu.clothPath, "cape.cth")) << menu.clothPath;
        EXPECT_TRUE(equalFolded(mCloth.name, "cape.kfm")) << mCloth.name;
        EXPECT_EQ(mCloth.vertexCount, 25);
        EXPECT_FLOAT_EQ(mCloth.transparency, 0.5f);
    }
}

TEST_F(ClothEditor, ACapeNamedWithABlankSavesAndLoadsAgain) {
    testhome::writeFile("models/my cape.kfm", kfmtest::text(grid(3, 100), 8));
    CClothEditorMenu menu(&mCloth);
    dialogs::CDialogDriver driver;
    driver.on("", "type:7")
        .on("Create cloth file from KFM", "type:my|enter")
        .on("", key(KEY_ESCAPE));
    menu.run();
    finish(driver);
    ASSERT_TRUE(equalFolded(mCloth.name, "my cape.kfm")) << mCloth.name;
    std::string failure;
    ASSERT_EQ(mCloth.trySave("MYCAPE.CTH", &failure), 1) << failure;
    CCloth loaded;
    loaded.load("MYCAPE.CTH");
    // The loaded name must equal the saved one to the letter. A reader that stopped at the blank
    // would bring back only "my".
    EXPECT_STREQ(loaded.name, mCloth.name);
    EXPECT_EQ(loaded.vertexCount, 9);
}

TEST_F(ClothEditor, DeletingTheLastCylinderWrapsTheSelectionToTheFirst) {
    // With three cylinders, two Tabs go from 0 to 2, the last one. Deleting it leaves indices 0
    // and 1, so a selection left at 2 would point past the end.
    addCylinders(3);
    CClothBoneEditor editor(&mCloth);
    dialogs::CDialogDriver driver;
    driver
        .on("", key(KEY_1)) // edit cylinders
        .on("", key(KEY_TAB))
        .on("", key(KEY_TAB))
        .on("", "",
            [&] {
                EXPECT_EQ(editor.boneMode, 2);
                EXPECT_EQ(editor.selected, 2);
            })
        .on("", key(KEY_D))
        .on("Delete this bone?", "enter")
        .on("", "",
            [&] {
                EXPECT_EQ(mCloth.collideBoneCount, 2);
                EXPECT_EQ(editor.selected, 0);
            })
        .on("", "key:42 " + key(KEY_TAB)) // Shift+Tab wraps back to the last
        .on("", "", [&] { EXPECT_EQ(editor.selected, 1); })
        .on("", key(KEY_ESCAPE));
    editor.run();
    finish(driver);
    EXPECT_EQ(gSet.lightsDisabled, 0);
}

TEST_F(ClothEditor, TheBoneEditorEditingACylinderGolden) {
    addCylinders(2);
    CClothBoneEditor editor(&mCloth);
    // The home values have to be in place before resetToHome, which moves the view to them; a
    // fixed view is needed for the image to come out the same in each run.
    gSpotView.homeDistance = 8.0f;
    gSpotView.homeHeading = 0.6f;
    gSpotView.homePitch = -0.3f;
    gSpotView.targetY = 1.0f;
    gSpotView.resetToHome(SPOT_ALL);
    dialogs::CDialogDriver driver;
    std::vector<uint32_t> shot;
    // Key 1 starts cylinder editing, which shows the home pose, and the picture is taken before H
    // switches that pose off.
    driver.on("", key(KEY_1))
        .on("", "",
            [&] {
                EXPECT_EQ(editor.boneMode, 2);
                EXPECT_TRUE(editor.homePose);
            })
        .on("", "", [&] { shot = edtest::CToolkitTest::shownRect(0, 0, 639, 479); })
        .on("", key(KEY_H))
        .on("", "", [&] { EXPECT_FALSE(editor.homePose); })
        .on("", key(KEY_ESCAPE));
    editor.run();
    finish(driver);
    // The frame rate at the bottom right follows the clock's reads.
    golden::expectImage("editors/cloth_boneeditor", 640, 480, shot, {540, 466, 639, 479});
}

} // namespace
