// setstate_test.cpp - the set's state in a saved game: the cameras' director flags written and
// read back, a set that gained or lost a camera (the warning, the new camera's flag kept, the
// extra value read and dropped), a damaged count that ends with the file, the version check, and
// the spot lights' on flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scene/light.h"
#include "sets/set.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

using testing::HasSubstr;

namespace {

constexpr const char* WARNING = "The set has changed since you saved you game last.\nThere might "
                                "be problems with the virtual director.";

class SetState : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        edtest::CToolkitTest::SetUp();
        gSet.resetLights();
        useCameras(3);
    }
    void TearDown() override {
        gSet.resetLights();
        gSet.cameraCount = 0;
        edtest::CToolkitTest::TearDown();
    }
    static void useCameras(int count) {
        gSet.cameraCount = count;
        for (int i = 0; i < count; ++i) gSet.cameras[i].directorEnabled = 0;
    }
    // The text read back through a temporary file; the file's rest after loadState.
    static std::string load(const std::string& text) {
        std::FILE* file = std::tmpfile();
        std::fputs(text.c_str(), file);
        std::rewind(file);
        gSet.loadState(file);
        std::string rest;
        for (int c; (c = std::fgetc(file)) != EOF;) rest += char(c);
        std::fclose(file);
        return rest;
    }
    static std::string save() {
        std::FILE* file = std::tmpfile();
        gSet.saveState(file);
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
        std::fclose(file);
        return text;
    }
};

TEST_F(SetState, SaveThenLoadGivesTheSameFlags) {
    gSet.cameras[0].directorEnabled = 1;
    gSet.cameras[2].directorEnabled = 1;
    const std::string text = save();
    EXPECT_EQ(text, "// Set state version\n1\n// Camera count, enabled list\n3\n1\n0\n1\n");
    useCameras(3);
    EXPECT_EQ(load(text + "next\n"), "next\n");
    EXPECT_EQ(gSet.cameras[0].directorEnabled, 1);
    EXPECT_EQ(gSet.cameras[1].directorEnabled, 0);
    EXPECT_EQ(gSet.cameras[2].directorEnabled, 1);
}

TEST_F(SetState, ChangedCameraCountWarnsAndKeepsOrDropsTheExtraValues) {
    const std::string head = "// Set state version\n1\n// Camera count, enabled list\n";
    // Gained a camera: the new one keeps its flag.
    {
        dialogs::CDialogDriver driver;
        driver.on(WARNING, "enter");
        useCameras(4);
        gSet.cameras[3].directorEnabled = 1;
        EXPECT_EQ(load(head + "3\n1\n1\n0\nafter\n"), "after\n");
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_THAT(driver.shown().front(), HasSubstr("Warning"));
        EXPECT_EQ(gSet.cameras[0].directorEnabled, 1);
        EXPECT_EQ(gSet.cameras[2].directorEnabled, 0);
        EXPECT_EQ(gSet.cameras[3].directorEnabled, 1);
    }
    // Lost a camera: the extra value is read and dropped.
    {
        dialogs::CDialogDriver driver;
        driver.on(WARNING, "enter");
        useCameras(2);
        EXPECT_EQ(load(head + "3\n1\n1\n1\nafter\n"), "after\n");
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(gSet.cameras[0].directorEnabled, 1);
        EXPECT_EQ(gSet.cameras[1].directorEnabled, 1);
        EXPECT_EQ(gSet.cameras[2].directorEnabled, 0);
    }
    // A damaged count ends with the file.
    {
        dialogs::CDialogDriver driver;
        driver.on(WARNING, "enter");
        useCameras(2);
        EXPECT_EQ(load(head + "2000000000\n1\n"), "");
        EXPECT_EQ(gSet.cameras[0].directorEnabled, 1);
    }
}

TEST_F(SetState, OtherVersionsStop) {
    for (const char* version : {"2", "0", "x"}) {
        const testhome::SChildRun run = testhome::runForked([&] {
            load(std::string("// Set state version\n") + version + "\n");
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(std::string("Set saveState info is invalid version ") +
                                       (version[0] == '2' ? "2" : "0")));
    }
}

TEST_F(SetState, LightStatesRestoreOnlyForTheSameSpotLightCount) {
    for (int i = 0; i < 6; ++i) masterSpotList[i] = new CMorvexLight(8, 8);
    masterSpotCount = 6;
    int32_t values[MAX_SPOT_LIGHTS + 1] = {};
    masterSpotList[1]->enabled = 0;
    masterSpotList[4]->enabled = 0;
    gSet.saveLightStates(values);
    EXPECT_EQ(values[0], 6);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 1);

    for (int i = 0; i < 6; ++i) masterSpotList[i]->enabled = 1;
    int32_t five[MAX_SPOT_LIGHTS + 1] = {5, 0, 0, 0, 0, 0};
    gSet.restoreLightStates(five);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(masterSpotList[i]->enabled, 1);
    gSet.restoreLightStates(values);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(masterSpotList[i]->enabled, i == 1 || i == 4 ? 0 : 1);
}

} // namespace
