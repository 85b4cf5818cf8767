// setimport_test.cpp - the S3D scene import with answers given through the toolkit's boxes: a
// whole scene (world geometry, lights, cameras, the ground-type file), the kinds imported alone,
// the refusals and format faults, Escape and "Nothing to do!"; the .lc export and the light and
// camera records read back.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "editors/sets/groundtypelist.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "tests/editors/sets/setfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

namespace {

// Reads the scene in binary mode, so its line ends reach the tests untouched and searches such as
// "\n103\n" match byte for byte. A file that can't be opened gives an empty string rather than an
// error, which then shows up as a failed search in edited.
std::string roomScene() {
    std::ifstream in(GRIM_TEST_DATA "/sets/room.s3d", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scene with its first `from` replaced by `to`.
std::string edited(const std::string& from, const std::string& to) {
    // Works on a fresh copy each time, so edits never add up between cases.
    std::string text = roomScene();
    const size_t at = text.find(from);
    // EXPECT, because ASSERT can't be used in a function that returns a value. The check after it
    // is therefore needed: replace at npos would throw.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Each test queues answers in a CDialogDriver and then runs an import, which meets its boxes while
// it runs. The driver has to exist before the import starts, and a test ends by asking whether
// every queued answer was used.
class SetImport : public setedtest::CSetEditorTest {
protected:
    void SetUp() override {
        CSetEditorTest::SetUp();
        // All slots are reset, not just the used ones, because several tests raise cameraCount
        // without filling the cameras it then covers.
        for (C3DSCamera& camera : gSet.cameras) camera.reset();
        // The output names come from this one: "room.geo" leads to data/room.geo,
        // GroundTypes/room.txt and models/room.lc.
        copyString(gSet.geometryName, sizeof gSet.geometryName, "room.geo");
        gSet.currentCamera = -1;
        // The list is global, so entries from one test would still be there in the next.
        gGroundTypeList.clear();
    }
    // The set's own state is released first and the toolkit's screen last, the reverse of SetUp.
    void TearDown() override {
        gSet.releaseZThumbs();
        gSet.resetLights();
        gSet.cameraCount = gSet.lightCount = 0;
        gSet.geometryName[0] = 0;
        CSetEditorTest::TearDown();
    }
    // Imports the scene text, answering the four questions (Y/N/esc each; "" leaves a question
    // unanswered) and the two precompute questions with no; `more` adds later answers.
    std::vector<std::string> import(const std::string& scene, const std::string& answers,
                                    const std::function<void(dialogs::CDialogDriver&)>& more = {}) {
        testhome::writeFile("scene.s3d", scene);
        dialogs::CDialogDriver driver;
        // One queued answer for each letter: "YYE" gives Y, Y and Escape. The letters stand for
        // geometry, omni lights, spot lights and cameras, in that order.
        for (char a : answers) driver.on("", a == 'E' ? "esc" : std::string("type:") + a);
        // Only four answers with at least one yes lead to a real import. "NNNN" and a run cut
        // short by E end earlier, so queuing the later boxes for them would leave answers unused
        // and fail the check below.
        if (answers.size() == 4 && answers != "NNNN") {
            // The counts are read before the import runs. A set without lights that imports none
            // brings one more box, and likewise for cameras: "YNNN" on an empty set queues both,
            // "NNNY" only the one about lights. Tests that set a count to 1 beforehand avoid the
            // box.
            if (answers[1] == 'N' && answers[2] == 'N' && gSet.lightCount == 0)
                driver.on("no lights currently in the set", "enter");
            if (answers[3] == 'N' && gSet.cameraCount == 0)
                driver.on("no cameras currently in the set", "enter");
            driver.on("Precompute light visibility", "esc").on("Precompute fog", "esc");
        }
        // Runs after the precompute answers are queued, so the ground-type question is expected
        // after them.
        if (more) more(driver);
        std::FILE* file = DEBUG_FOPEN("scene.s3d", "rt");
        EXPECT_NE(file, nullptr);
        // EXPECT doesn't leave the function, so a null file has to be turned away here.
        if (!file) return {};
        gSet.importS3D(file);
        DEBUG_FCLOSE(file);
        // An answer left over means that an expected box never came.
        EXPECT_TRUE(driver.finished()) << driver.pending();
        // Box texts first, then the status lines, so that a caller can search both with one
        // matcher. The order in time between the two groups is lost.
        std::vector<std::string> seen = driver.shown();
        for (const std::string& s : driver.statuses()) seen.push_back(s);
        return seen;
    }
    // Leaves the DEFAULT assignments (the ground-type pick list's second choice).
    static void leaveDefaults(dialogs::CDialogDriver& d) {
        // Passing this to import also checks that the question is asked, since an unused answer
        // fails the run.
        d.on("What do you want to do about it", "down|enter");
    }
    static void addLight(const char* name, int type) {
        C3DSLight& light = gSet.lights[gSet.lightCount++];
        // The slot may still hold values of an earlier light, so it is overwritten with a fresh
        // one before the type and name are set.
        light = C3DSLight();
        light.type = type;
        copyString(light.name, sizeof light.name, name);
    }
};

TEST_F(SetImport, WholeSceneGivesGeometryLightsCamerasAndTheGroundTypeFile) {
    // No ground-type file exists yet, so the import has to ask about the textures.
    const auto seen = import(roomScene(), "YYYY", leaveDefaults);
    EXPECT_TRUE(testhome::exists("data/room.geo"));
    EXPECT_GT(gRaytrace.cellCount(), 0);
    ASSERT_EQ(gSet.lightCount, 2);
    EXPECT_STREQ(gSet.lights[0].name, "table lamp");
    EXPECT_EQ(gSet.lights[0].type, eOmniLight);
    EXPECT_FLOAT_EQ(gSet.lights[0].attenEnd, 40.0f);
    EXPECT_FLOAT_EQ(gSet.lights[0].colour[1], 200.0f);
    EXPECT_EQ(gSet.lights[1].type, eSpotLight);
    // The file's pitch, bank, heading become pitch, heading, bank.
    EXPECT_FLOAT_EQ(gSet.lights[1].orient.x, 1.2f);
    EXPECT_FLOAT_EQ(gSet.lights[1].orient.y, 0.5f);
    ASSERT_EQ(gSet.cameraCount, 2);
    EXPECT_STREQ(gSet.cameras[1].name, "cam1");
    // The field holds a lens value and not the angle: 18 / tan(0.55) is about 29.36.
    EXPECT_NEAR(gSet.cameras[0].fov, 18.0 / std::tan(0.55), 1e-3);
    // The record of cam1 has the angles 0.2, 0, 3.1. As with the lights, the third one lands in
    // orient.y.
    EXPECT_FLOAT_EQ(gSet.cameras[1].orient.y, 3.1f);
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"), "Wall, DEFAULT\nfloor, DEFAULT\n");
    EXPECT_THAT(seen, testing::Contains(testing::HasSubstr("have not been groun typed")));
    EXPECT_THAT(seen, testing::Contains("CMorvexSet::importS3D completed OK"));
}

TEST_F(SetImport, KnownTexturesTakeTheirTypesWithoutAsking) {
    // "WALL" stands for the scene's "Wall", so the lookup has to ignore case.
    testhome::writeFile("GroundTypes/room.txt", "WALL, CONCRETE\nfloor, gr\n");
    // No answer is queued for the ground-type question, because it must not come up.
    const auto seen = import(roomScene(), "YNNN");
    EXPECT_THAT(seen, testing::Not(testing::Contains(testing::HasSubstr("What do you want"))));
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"), "WALL, CONCRETE\nfloor, gr\n");
}

TEST_F(SetImport, CamerasOnlyKeepGeometryAndLightsAndTakeTheScenesCount) {
    addLight("old", eSpotLight);
    // One more than the scene's two cameras, to show that the count is replaced and neither added
    // to nor kept.
    gSet.cameraCount = 3;
    const auto seen = import(roomScene(), "NNNY");
    EXPECT_EQ(gSet.lightCount, 1);
    EXPECT_STREQ(gSet.lights[0].name, "old");
    EXPECT_EQ(gSet.cameraCount, 2);
    EXPECT_FALSE(testhome::exists("data/room.geo"));
}

TEST_F(SetImport, OmniLightsOnlyKeepTheSpotLightsInOrderFirst) {
    addLight("spotA", eSpotLight);
    // Stands between the spot lights, so its removal has to close the gap without changing their
    // order. The scene's omni light then follows them.
    addLight("omniA", eOmniLight);
    addLight("spotB", eSpotLight);
    // Keeps the box about missing cameras away and shows that the count survives.
    gSet.cameraCount = 1;
    import(roomScene(), "NYNN");
    ASSERT_EQ(gSet.lightCount, 3);
    EXPECT_STREQ(gSet.lights[0].name, "spotA");
    EXPECT_STREQ(gSet.lights[1].name, "spotB");
    EXPECT_STREQ(gSet.lights[2].name, "table lamp");
    EXPECT_EQ(gSet.cameraCount, 1);
}

TEST_F(SetImport, NothingChosenAndEscapeLeaveTheSetUnchanged) {
    addLight("old", eSpotLight);
    gSet.cameraCount = 1;
    // The helper queues no further box for "NNNN", so this one is added here.
    auto nothing = [](dialogs::CDialogDriver& d) { d.on("Nothing to do!", "enter"); };
    import(roomScene(), "NNNN", nothing);
    import(roomScene(), "YYE");
    // Checked after both runs: the two yeses given before the Escape must have had no effect
    // either.
    EXPECT_EQ(gSet.lightCount, 1);
    EXPECT_EQ(gSet.cameraCount, 1);
    EXPECT_FALSE(testhome::exists("data/room.geo"));
    EXPECT_FALSE(testhome::exists("GroundTypes/room.txt"));
}

TEST_F(SetImport, ManyCamerasAreRefusedOnlyWhenCamerasAreImported) {
    // 251 is one more than the 250 allowed.
    std::string cameras;
    for (int i = 0; i < 251; ++i)
        cameras += "\"c" + std::to_string(i) + "\",0,5,-8,0,0,0,1\n1,0,0\n0,1,0\n0,0,1\n0,5,-8\n";
    // The last number of this line is the camera count, which has to agree with the records
    // appended below.
    std::string scene = edited("2,12,8,1,1,2,2", "2,12,8,1,1,2,251");
    // "// camera list\n" is 15 characters long, so the cut falls right after it and the scene's
    // own two cameras are dropped.
    scene = scene.substr(0, scene.find("// camera list\n") + 15) + cameras;
    gSet.cameraCount = 1;
    import(scene, "NYYN");
    // The import went through although the header announces 251 cameras, because no cameras were
    // asked for.
    EXPECT_EQ(gSet.lightCount, 2);
    // Chosen by the user's answer: a box, and the set stays as it was.
    testhome::writeFile("scene.s3d", scene);
    // Not done through import, which would queue the precompute questions; after the refusal they
    // don't come.
    dialogs::CDialogDriver driver;
    for (char a : std::string("NNNY")) driver.on("", std::string("type:") + a);
    driver.on("Scene contains 251 cameras.  Maximum number of cameras is 250.", "enter");
    std::FILE* file = DEBUG_FOPEN("scene.s3d", "rt");
    ASSERT_NE(file, nullptr);
    gSet.importS3D(file);
    DEBUG_FCLOSE(file);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gSet.cameraCount, 1);
    EXPECT_EQ(gSet.lightCount, 2);
}

TEST_F(SetImport, FormatFaultsStop) {
    // Spares the cases the box about missing cameras.
    gSet.cameraCount = 1;
    // Each case changes one place in the good scene, and its answers choose the kind of data where
    // the fault lies. The messages count from 0 and take their totals from the header: 12 polygons
    // and 8 vertices in "2,12,8,1,1,2,2".
    const struct {
        std::string scene;
        const char* answers;
        const char* text;
    } cases[] = {
        {edited("\n103\n", "\n102\n"), "YYYY",
         "Can't import S3D file version 102, I can only do version 103."},
        {edited("2,12,8,1,1,2,2", "2,12,8,1,2,2,2"), "YYYY",
         "Scene contains 2 frames.  Only single-frame scenes supported."},
        {edited("2,12,8,1,1,2,2", "2,12,-8,1,1,2,2"), "YYYY", "negative count"},
        {edited("1, 0,0,0, 2,1,1, 1,1,0", "1, 0,0,0, 8,1,1, 1,1,0"), "YNNN",
         "File is corrupt on poly 0 of 12"},
        {edited("1, 0,0,0, 2,1,1, 1,1,0", "2, 0,0,0, 2,1,1, 1,1,0"), "YNNN",
         "File is corrupt on poly 0 of 12"},
        {edited("\n10,10,10\n", "\n10,x,10\n"), "YNNN", "File is corrupt on vertex 6 of 8"},
        {edited("\"spot\",0,", "\"spot\",4,"), "NYYN", "Unknown light type!"},
        {edited("\"cam1\",5,5,5,0.2,0,3.1,0.9", "\"cam1\",5,5,5"), "NNNY",
         "File is corrupt in C3DSCamera::importS3D"},
    };
    for (const auto& c : cases) {
        // Only a geometry import can reach the ground-type question.
        const bool geometry = c.answers[0] == 'Y';
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        import(c.scene, c.answers,
                               geometry
                                   ? std::function<void(dialogs::CDialogDriver&)>(leaveDefaults)
                                   : nullptr);
                    }),
                    testing::HasSubstr(c.text))
            << c.text;
    }
}

TEST_F(SetImport, ImportSetChoosesTheSceneAndDeletesTheOldThumbnails) {
    testhome::writeFile("models/hall.s3d", roomScene());
    // Both files must exist beforehand, or their absence at the end would prove nothing.
    testhome::writeFile("data/HALL.zth", "old");
    testhome::writeFile("data/HALL.thm", "old");
    dialogs::CDialogDriver driver;
    driver.on("Import set", "enter");
    // With all four kinds chosen, neither box about missing lights or cameras is due.
    for (int i = 0; i < 4; ++i) driver.on("", "type:Y");
    driver.on("Precompute light visibility", "esc").on("Precompute fog", "esc");
    leaveDefaults(driver);
    gSet.importSet();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The browser lists names in upper case; the geometry takes the name with ".geo".
    EXPECT_STREQ(gSet.geometryName, "HALL.geo");
    EXPECT_TRUE(testhome::exists("data/HALL.geo"));
    EXPECT_FALSE(testhome::exists("data/HALL.zth"));
    EXPECT_FALSE(testhome::exists("data/HALL.thm"));
    EXPECT_EQ(gSet.cameraCount, 2);
}

TEST_F(SetImport, ADamagedSceneIsABoxBeforeTheQuestionsAndTheSetStays) {
    // What the reader says of each: the import's text, then the file and the reason.
    const struct {
        // text picks out the box to answer; reason must be found in the last box shown.
        std::string scene;
        const char* text;
        const char* reason;
    } cases[] = {
        {"hello\nworld\n", "S3D file \\", "BAD.S3D: line 2: no version number"},
        {roomScene().substr(0, roomScene().find("// vertex list")), "ends early",
         "BAD.S3D: the file ends at line"},
        {edited("1, 0,0,0, 2,1,1, 1,1,0", "1, 0,0,0, 8,1,1, 1,1,0"),
         "File is corrupt on poly 0 of 12", "polygon 0: a texture below 2"},
        {edited("\"spot\",0,", "\"spot\",4,"), "Unknown light type!",
         "BAD.S3D: light \"spot\" has the unknown type 4"},
        {edited("2,12,8,1,1,2,2", "2,12,8,1,2,2,2"), "Only single-frame scenes supported.",
         "line 4: 2 frames"},
    };
    for (const auto& c : cases) {
        testhome::writeFile("models/bad.s3d", c.scene);
        // Set again for every case, as known values that a refused import must leave alone.
        gSet.cameraCount = 1;
        gSet.lightCount = 0;
        addLight("kept", eOmniLight);
        dialogs::CDialogDriver driver;
        // No answers to the four questions are queued: the box about the damage has to follow the
        // browser directly.
        driver.on("Import set", "enter");
        driver.on(c.text, "enter");
        gSet.importSet();
        EXPECT_TRUE(driver.finished()) << c.text << ": " << driver.pending();
        // back() on an empty list would be undefined, hence ASSERT.
        ASSERT_FALSE(driver.shown().empty());
        EXPECT_THAT(driver.shown().back(), testing::HasSubstr(c.reason)) << c.text;
        // No question was asked and nothing changed.
        EXPECT_STREQ(gSet.geometryName, "room.geo");
        EXPECT_EQ(gSet.cameraCount, 1);
        ASSERT_EQ(gSet.lightCount, 1);
        EXPECT_STREQ(gSet.lights[0].name, "kept");
        EXPECT_FALSE(testhome::exists("data/BAD.geo"));
    }
}

TEST_F(SetImport, ASceneNameTooLongForTheSetIsRefusedBeforeAnythingChanges) {
    // A name of 30 letters, 34 characters once ".geo" is added.
    testhome::writeFile("models/" + std::string(30, 'n') + ".s3d", roomScene());
    dialogs::CDialogDriver driver;
    driver.on("Import set", "enter").on("is too long for a set", "enter");
    gSet.importSet();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_STREQ(gSet.geometryName, "room.geo");
    EXPECT_EQ(gSet.cameraCount, 0);
}

TEST_F(SetImport, ExportWritesTheLcFileThatReadsBack) {
    gSet.cameraCount = 0;
    import(roomScene(), "NNNY");
    gSet.exportLC();
    const std::string text = testhome::readFile("models/room.lc");
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // The lines are indexed below, so a shorter file has to stop the test here.
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(all[0], "// version");
    EXPECT_EQ(all[1], "1");
    // No lights and two cameras: only cameras were imported, so the two list headings follow each
    // other directly.
    EXPECT_EQ(all[3], "0,2");
    EXPECT_EQ(all[4], "// light list");
    EXPECT_EQ(all[5], "// camera list");
    EXPECT_EQ(all[6].substr(0, 7), "\"cam0\",");
    // The records read back: the lens through the field of view and back.
    std::FILE* file = DEBUG_FOPEN("models\\room.lc", "rt");
    ASSERT_NE(file, nullptr);
    // Skips the six heading lines checked above. importS3D reads one record from where the file
    // stands, which is now that of cam0.
    for (int i = 0; i < 6; ++i) {
        char skip[256];
        ASSERT_NE(std::fgets(skip, sizeof skip, file), nullptr);
    }
    C3DSCamera camera;
    camera.importS3D(file);
    DEBUG_FCLOSE(file);
    EXPECT_STREQ(camera.name, "cam0");
    // Compared with a tolerance, since the lens was turned into an angle, written as text and
    // turned back.
    EXPECT_NEAR(camera.fov, gSet.cameras[0].fov, 1e-3);
    EXPECT_NEAR(camera.pos.z, -8.0f, 1e-6);

    // A light record written and read: the blank before the tail, the angles' order.
    C3DSLight spot;
    spot.type = eSpotLight;
    copyString(spot.name, sizeof spot.name, "a lamp");
    // Three different values, so that a swap shows: x, y, z are written as x, z, y, that is 0.25,
    // -0.5, 1.5.
    spot.orient = CVector(0.25f, 1.5f, -0.5f);
    testhome::writeFile("one.lc", "");
    std::FILE* out = DEBUG_FOPEN("one.lc", "wt");
    spot.exportLC(out);
    DEBUG_FCLOSE(out);
    EXPECT_EQ(testhome::readFile("one.lc"), "\"a lamp\",0,0,0,0,0,0,0 ,0.25,-0.5,1.5\n");
}

TEST_F(SetImport, CameraNamesComeBackFromTheSetFileAsTheEditorShowsThem) {
    // One name with a blank and one empty name, the two forms the import changes.
    std::string scene = edited("\"cam0\"", "\"Camera 01\"");
    scene.replace(scene.find("\"cam1\""), 6, "\"\"");
    import(scene, "YNNY", leaveDefaults);
    ASSERT_EQ(gSet.cameraCount, 2);
    EXPECT_STREQ(gSet.cameras[0].name, "Camera_01");
    EXPECT_STREQ(gSet.cameras[1].name, "Camera");
    std::string failure;
    ASSERT_EQ(gSet.trySave("NAMES.SET", &failure), 1) << failure;
    // A second set, so that the names compared below come from the file and not from gSet.
    auto loaded = std::make_unique<CMorvexSet>();
    loaded->load("NAMES.SET");
    ASSERT_EQ(loaded->cameraCount, 2);
    // Equal names show that they were already adjusted at import, and that saving and loading
    // changes nothing more.
    for (int i = 0; i < 2; ++i) EXPECT_STREQ(loaded->cameras[i].name, gSet.cameras[i].name);
    gRaytrace.load("room.geo"); // the loaded set let gSet's geometry go
}

TEST_F(SetImport, ALcNameWithAQuoteIsWrittenSoThatItReadsBackWhole) {
    C3DSLight light;
    light.type = eOmniLight;
    // Double quotes enclose the name in a record, so those inside it are written as single quotes.
    copyString(light.name, sizeof light.name, "the \"big\" lamp");
    C3DSCamera camera;
    copyString(camera.name, sizeof camera.name, "say\"cheese\"");
    camera.fov = 28.0f;
    testhome::writeFile("one.lc", "");
    std::FILE* out = DEBUG_FOPEN("one.lc", "wt");
    light.exportLC(out);
    camera.exportLC(out);
    DEBUG_FCLOSE(out);
    std::FILE* in = DEBUG_FOPEN("one.lc", "rt");
    ASSERT_NE(in, nullptr);
    C3DSLight lightBack;
    // Both records are read from one open file in the order written. The camera comes back whole
    // only if the light's reader stops exactly at the end of its own record.
    lightBack.importS3D(in);
    C3DSCamera cameraBack;
    cameraBack.importS3D(in);
    DEBUG_FCLOSE(in);
    EXPECT_STREQ(lightBack.name, "the 'big' lamp");
    EXPECT_STREQ(cameraBack.name, "say'cheese'");
}

TEST_F(SetImport, RecordFaultsStopInTheirReaders) {
    // The light cases are an unknown type, a record that ends too soon and a name without quotes.
    // The camera cases are a matrix row with two numbers and a record without any rows.
    const struct {
        const char* text;
        bool light;
        const char* fatal;
    } cases[] = {
        {"\"x\",7,0,0,0,1,1,1 ,1,2\n", true, "Unknown light type!"},
        {"\"x\",1,0,0,0,1,1\n", true, "Can't parse light from S3D file."},
        {"x,1,0,0,0,1,1,1 ,1,2\n", true, "Can't parse light from S3D file."},
        {"\"c\",1,2,3,0,0,0,1\n1,0,0\n0,1\n", false, "File is corrupt in C3DSCamera::importS3D"},
        {"\"c\",1,2,3,0,0,0,0\n", false, "File is corrupt in C3DSCamera::importS3D"},
    };
    for (const auto& c : cases) {
        testhome::writeFile("record.txt", c.text);
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        std::FILE* file = DEBUG_FOPEN("record.txt", "rt");
                        // The flag chooses the reader, since a record doesn't say which kind it
                        // is.
                        if (c.light) {
                            C3DSLight light;
                            light.importS3D(file);
                        } else {
                            C3DSCamera camera;
                            camera.importS3D(file);
                        }
                    }),
                    testing::HasSubstr(c.fatal))
            << c.text;
    }
}

} // namespace
