// seteditor_test.cpp - the set editor's menu (the golden image of its lines, the default ground
// type list, the weather, the proposals of the save dialog and of the ground-type browser, the
// question "Save changes?" on the way out with unsaved changes, also when the window closed), the
// set's file list, the viewer's coverage and draw mode, and the fog and PVS precomputation.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "editors/sets/fogprecompute.h"
#include "editors/sets/savesetdialog.h"
#include "editors/sets/seteditormenu.h"
#include "editors/sets/unsavedset.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/herolight.h"
#include "scene/world/raytrace.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "tests/editors/sets/keyschedule.h"
#include "tests/editors/sets/setfixture.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

namespace {

using setedtest::CSchedule;

enum { KEY_ESCAPE = 1, KEY_MINUS = 12, KEY_R = 19, KEY_C = 46 };

class SetEditor : public setedtest::CSetEditorTest {
protected:
    void SetUp() override {
        CSetEditorTest::SetUp();
        for (C3DSCamera& camera : gSet.cameras) camera.reset();
        gSet.geometryName[0] = 0;
        gSet.useEnviroModel = 0;
        gSet.weatherType = 0;
        gSet.defaultGroundType = DEFAULT_GROUND_TYPE;
        gRaytrace.init();
        gRaytrace.crunch(10.0f);
        gSetCamera.init(480);
        markSetSaved();
    }
    void TearDown() override {
        gSet.releaseZThumbs();
        gSet.resetLights();
        gSet.cameraCount = 0;
        gSet.geometryName[0] = 0;
        CSetEditorTest::TearDown();
    }
    static void addCamera(const char* name) {
        C3DSCamera& camera = gSet.cameras[gSet.cameraCount++];
        camera.reset();
        copyString(camera.name, sizeof camera.name, name);
        camera.vmat.setRotation(camera.orient);
    }
};

TEST_F(SetEditor, ProposalsFollowTheGeometryName) {
    char name[EDTOOLS_FILENAME_SIZE] = "x";
    proposeSetName(gSet, name, sizeof name);
    EXPECT_STREQ(name, "");
    char path[MAX_PATH_SIZE];
    groundTypeStartPath(gSet, path);
    EXPECT_STREQ(path, groundTypeDirectory);
    copyString(gSet.geometryName, sizeof gSet.geometryName, "crypt.geo");
    proposeSetName(gSet, name, sizeof name);
    EXPECT_STREQ(name, "CRYPT.SET");
    groundTypeStartPath(gSet, path);
    EXPECT_STREQ(path, ".\\GroundTypes\\crypt.txt");
    EXPECT_EQ(nextWeatherType(0), 1);
    EXPECT_EQ(nextWeatherType(1), 2);
    EXPECT_EQ(nextWeatherType(2), 0);
}

TEST_F(SetEditor, MenuLinesDefaultGroundTypeAndWeather) {
    gSet.weatherType = 2;
    gSet.actors.count = 3;
    gHeroLight.effects = 1;
    dialogs::CDialogDriver driver;
    driver
        .on("", "type:D",
            [] {
                golden::expectImage("editors/seteditormenu", 320, 220, shownRect(0, 0, 319, 219));
            })
        .on("Select default ground type.", "end|enter")
        .on("", "type:D")
        .on("Select default ground type.", "esc")
        .on("", "type:H")
        .on("", "esc")
        .on("Save changes?", "type:n");
    setEditorMenu(&gSet);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gSet.defaultGroundType, GROUND_TYPE_LAST); // twelve entries: the last is 13
    EXPECT_EQ(gSet.weatherType, 0);
    EXPECT_EQ(gSet.actors.count, 0);
    EXPECT_EQ(gHeroLight.effects, 0);
    EXPECT_EQ(gRaytrace.drawMode, 1);
}

TEST_F(SetEditor, UnsavedChangesAreAskedAboutOnTheWayOut) {
    copyString(gSet.geometryName, sizeof gSet.geometryName, "asked.geo");
    // Nothing changed: Escape leaves at once. A default ground type chosen again changes nothing.
    {
        dialogs::CDialogDriver driver;
        driver.on("", "type:D").on("Select default ground type.", "enter").on("", "esc");
        setEditorMenu(&gSet);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_FALSE(setHasUnsavedChanges());
    }
    // The weather changed: Escape on the question stays, a cancelled save stays, Yes and a name
    // save the set and leave.
    dialogs::CDialogDriver driver;
    driver.on("", "type:H")
        .on("", "esc")
        .on("Save changes?", "esc")
        .on("", "esc")
        .on("Save changes?", "type:y")
        .on("Save set", "esc")
        .on("", "esc")
        .on("Save changes?", "type:y")
        .on("Save set", "enter");
    setEditorMenu(&gSet);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_FALSE(setHasUnsavedChanges());
    EXPECT_NE(testhome::readFile("models/ASKED.SET").find("weatherType\n1\n"), std::string::npos);
}

TEST_F(SetEditor, AClosedWindowAsksBeforeTheProgramEnds) {
    markSetChanged();
    gQuitting = 1;
    // While quitting, Escape does not cancel the question: it comes again until answered.
    dialogs::CDialogDriver driver;
    driver.on("Save changes?", "esc").on("Save changes?", "type:n");
    setEditorMenu(&gSet);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gQuitting, 1);
    EXPECT_FALSE(setHasUnsavedChanges());
    gQuitting = 0;
}

TEST_F(SetEditor, FileListNamesEveryFileOfTheSet) {
    copyString(gSet.geometryName, sizeof gSet.geometryName, "room.geo");
    testhome::writeFile("backdrop/cam0.raw", std::string(640 * 480, '\0'));
    testhome::writeFile("backdrop/cam0.act", std::string(768, '\0'));
    addCamera("cam0");
    addCamera("cam1");
    addCamera("..\\up");
    dialogs::CDialogDriver driver; // the missing backdrops' list is left with Escape
    driver.on("", "esc");
    const std::string path = "list.txt";
    std::FILE* file = DEBUG_FOPEN(path.c_str(), "wt");
    ASSERT_NE(file, nullptr);
    gSet.geomName(file);
    DEBUG_FCLOSE(file);
    EXPECT_EQ(testhome::readFile(path),
              "data\\room.geo\ndata\\room.zth\ndata\\room.thm\nbackdrop\\cam0.raw\n"
              "backdrop\\cam0.act\nbackdrop\\cam0.fog\nart\\cam1.raw\nart\\cam1.act\n"
              "backdrop\\cam1.fog\n");
    EXPECT_TRUE(testhome::exists("data/room.thm"));
    copyString(gSet.geometryName, sizeof gSet.geometryName, "room");
    EXPECT_THAT(testhome::fatalTextOf([] { gSet.geomName(stderr); }),
                testing::HasSubstr("Unable to find ext in geomName"));
}

TEST_F(SetEditor, ViewerRebuildsTheCoverageWhenTheViewChanges) {
    addCamera("cam0");
    std::vector<int32_t> builds, modes;
    CSchedule s;
    s.press(3, KEY_C).press(12, KEY_MINUS).press(18, KEY_C);
    s.at(22, [] { gRaytrace.drawMode = 4; }).press(22, KEY_R);
    s.hold(28, KEY_ESCAPE, true);
    for (int f = 1; f <= 27; ++f)
        s.at(f, [&] {
            builds.push_back(gViewerCoverageBuilds);
            modes.push_back(gRaytrace.drawMode);
        });
    const int32_t before = gViewerCoverageBuilds;
    viewSet(&gSet);
    ASSERT_EQ(builds.size(), 27u);
    // Turned on without moving: one build, none while nothing moves.
    EXPECT_EQ(builds[5] - before, 1);
    EXPECT_EQ(builds[10] - before, 1);
    // The lens changed: built again.
    EXPECT_GT(builds[16] - before, 1);
    // Stepped past 4, the draw mode draws as 1.
    EXPECT_EQ(modes[25], 1);
    EXPECT_EQ(gRaytrace.drawMode, 0);
}

TEST_F(SetEditor, PrecomputationDeletesTheFilesAndEscapeStopsIt) {
    // A closed box around the cameras, so that every pixel of their views shows geometry.
    std::vector<geotest::STri> walls;
    for (int axis = 0; axis < 3; ++axis)
        for (float at : {-50.0f, 50.0f})
            for (int sign : {-1, 1}) geotest::addQuad(walls, axis, at, -50, 50, -50, 50, sign, 2);
    geotest::build(walls);
    addCamera("cam0");
    addCamera("cam1");
    addCamera("cam2");
    for (const char* name : {"cam0", "cam1", "cam2"})
        for (const char* ext : {".fog", ".pvs"})
            testhome::writeFile(std::string("backdrop/") + name + ext, "old");
    testhome::writeFile("backdrop/keep.fog", "other");
    gSet.cameras[1].pvsCount = 2;
    gSet.cameras[1].pvsList = static_cast<int32_t*>(DEBUG_MALLOC(2 * sizeof(int32_t)));
    CSchedule s;
    s.at(1, [] { plat::headless::injectText("\x1b"); });
    s.at(4, [] { plat::headless::injectKey(28, true); }).at(6, [] {
        plat::headless::injectKey(28, false);
    });
    precomputeFogAndPVS(&gSet);
    for (const char* name : {"cam0", "cam1", "cam2"}) {
        EXPECT_FALSE(testhome::exists(std::string("backdrop/") + name + ".pvs")) << name;
    }
    EXPECT_TRUE(testhome::exists("backdrop/keep.fog"));
    EXPECT_EQ(gSet.cameras[1].pvsList, nullptr);
    EXPECT_THAT(s.headings, testing::Contains("Message"));
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdMessage]), "Not all fog files were computed.");

    // Without Escape every camera is visited once, in order, each frame showing its index.
    std::vector<int32_t> visited;
    CSchedule all;
    for (int f = 1; f <= 3; ++f) all.at(f, [&] { visited.push_back(gSet.currentCamera); });
    precomputeFogAndPVS(&gSet);
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(all.headings.size(), 4u); // and the menus' video mode presents one more
}

} // namespace
