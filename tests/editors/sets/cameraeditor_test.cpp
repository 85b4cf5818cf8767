// cameraeditor_test.cpp - the camera editor: the names proposed for clones, deleting a camera
// with its per-light data, a rendered backdrop's size, palette and empty last column and row,
// renaming by copy onto the cameras' own prefix, merging .lc files (every camera refused, a
// version-2 file, a missing backdrop source), the old backdrop on a screen that is not
// 640 x 480, and the box an accepted move stores.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/sets/cameraeditor.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "tests/scene/scenerig.h"
#include "tests/editors/sets/seteditortest.h"
#include "tests/support/dialogs.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& path) {
    const std::string text = testhome::readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An image of one value everywhere and a palette.
void writeFlatBackdrop(const std::string& name, uint8_t value) {
    // The 307200 bytes are 640 x 480 pixels at one byte each, and the 768 are 256 palette entries
    // of three bytes. Image and palette carry the same value, so a test can tell from either file
    // which camera a copy came from.
    testhome::writeFile("backdrop/" + name + ".raw", std::vector<uint8_t>(307200, value));
    testhome::writeFile("backdrop/" + name + ".act", std::vector<uint8_t>(768, value));
}

// A .lc file of the cameras (name, position, pitch, bank, heading; field of view 1.0).
std::string lcFile(int version, const std::vector<std::pair<std::string, CVector>>& cameras) {
    // Builds the text in the order the merge reads it: version, a light count of 0, the camera
    // count, then five lines per camera. These are the quoted name with its numbers, three
    // identity matrix rows and the position again as a fourth row. The refusal test cuts the text
    // at one of these rows, so a change of layout here also moves that cut.
    std::string text = "// version\n" + std::to_string(version) +
                       "\n// lightCount,cameraCount\n0," + std::to_string(cameras.size()) +
                       "\n// light list\n// camera list\n";
    for (const auto& [name, at] : cameras) {
        char line[200];
        std::snprintf(line, sizeof line, "\"%s\",%g,%g,%g,0.45,0,0,1\n1,0,0\n0,1,0\n0,0,1\n%g,%g,%g\n",
                      name.c_str(), double(at.x), double(at.y), double(at.z), double(at.x),
                      double(at.y), double(at.z));
        text += line;
    }
    return text;
}

// Gives each test a freshly built set with one camera, cam0; tests that expect a count of 1 or 2
// afterwards rely on that. Teardown runs in reverse, releasing the set before the toolkit goes
// down.
class CameraEditor : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        seteditortest::buildSet();
    }
    void TearDown() override {
        seteditortest::releaseSet();
        CToolkitTest::TearDown();
    }
};

// A number at the end counts up by one, with its leading zeros kept to width (cam099 gives
// cam100). A name without one, or made of digits alone, gets a 1 appended, so "7" becomes "71",
// not "8". If the result is taken, a further 1 follows: hall, hall1, hall11. The eleven nines
// exceed 32 bits, so the number can't pass through a 32-bit integer.
TEST_F(CameraEditor, CloneNameProposals) {
    struct SCase {
        const char* name;
        const char* taken; // another camera's name, or ""
        const char* proposed;
    };
    const SCase cases[] = {{"hall9", "", "hall10"},   {"hall", "", "hall1"},
                           {"hall", "hall1", "hall11"}, {"7", "", "71"},
                           {"cam099", "", "cam100"},    {"a99999999999", "", "a100000000000"}};
    for (const SCase& c : cases) {
        setscene::setCamera(0, c.name, CVector(0, 0, 0), CVector(0, 0, 0));
        // Drops the second camera a previous case may have added. This has to come before the next
        // call, since setCamera raises the count to cover the slot it fills.
        gSet.cameraCount = 1;
        if (c.taken[0]) setscene::setCamera(1, c.taken, CVector(0, 0, 0), CVector(0, 0, 0));
        EXPECT_EQ(proposeCloneName(gSet, c.name), c.proposed) << c.name;
    }
}

// Every value is derived from the camera's index, so a slot whose camera, visible list or light
// data moved separately shows up as a mismatch.
TEST_F(CameraEditor, DeletingMovesCamerasAndTheirLightDataDown) {
    for (int i = 0; i < 10; ++i) {
        setscene::setCamera(i, ("c" + std::to_string(i)).c_str(), CVector(float(i), 0, 0),
                            CVector(0, 0, 0));
        gSet.cameras[i].pvsCount = 1;
        // Each camera has a heap block of its own, so the delete has to hand the pointers down
        // with the cameras.
        gSet.cameras[i].pvsList = static_cast<int32_t*>(DEBUG_MALLOC(sizeof(int32_t)));
        gSet.cameras[i].pvsList[0] = 100 + i;
        gSet.lights[0].visible[i] = uint8_t(i);
        gSet.lights[0].box[i] = SLightBox{i, i + 1, i + 2, i + 3};
    }
    deleteCamera(gSet, 3);
    ASSERT_EQ(gSet.cameraCount, 9);
    for (int i = 0; i < 9; ++i) {
        // Slots below the deleted index 3 stay put and the others come from one higher. Slot 3
        // must now hold old camera 4: list entry 104, visible 4, and a light box running from 4 to
        // 7.
        const int was = i < 3 ? i : i + 1;
        EXPECT_EQ(gSet.cameras[i].name, "c" + std::to_string(was));
        EXPECT_EQ(gSet.cameras[i].pos.x, float(was));
        ASSERT_EQ(gSet.cameras[i].pvsCount, 1);
        EXPECT_EQ(gSet.cameras[i].pvsList[0], 100 + was);
        EXPECT_EQ(gSet.lights[0].visible[i], was);
        EXPECT_EQ(gSet.lights[0].box[i].x0, was);
        EXPECT_EQ(gSet.lights[0].box[i].y1, was + 3);
    }
    // The vacated last slot must be cleared, or it would still point at the block that slot 8 has
    // taken over.
    EXPECT_EQ(gSet.cameras[9].pvsCount, 0);
    EXPECT_EQ(gSet.cameras[9].pvsList, nullptr);
    deleteCamera(gSet, 9); // outside: nothing
    EXPECT_EQ(gSet.cameraCount, 9);
}

TEST_F(CameraEditor, RenderedBackdropIsFullSizeWithAnEmptyEdge) {
    ASSERT_TRUE(renderCameraBackdrops(gSet, gSet.cameras[0]));
    const std::vector<uint8_t> image = bytesOf("backdrop/cam0.raw");
    // Stops the test here on a short file, because the loops below index up to byte 307199.
    ASSERT_EQ(image.size(), 307200u);
    EXPECT_EQ(bytesOf("backdrop/cam0.act").size(), 768u);
    int drawn = 0;
    for (int y = 0; y < 480; ++y) {
        EXPECT_EQ(image[size_t(y) * 640 + 639], 0) << "row " << y;
        // Counts nonzero pixels left of the empty column. The threshold of 1000 only proves that
        // the scene was drawn at all, not that the picture is right.
        for (int x = 0; x < 639; ++x) drawn += image[size_t(y) * 640 + size_t(x)] != 0;
    }
    for (int x = 0; x < 640; ++x) EXPECT_EQ(image[479 * 640 + size_t(x)], 0) << "column " << x;
    EXPECT_GT(drawn, 1000);
}

// Old and new names overlap: cam0, cam1, cam2 become cam1, cam2, cam3. Copying straight through in
// order would overwrite cam1's image with cam0's before it was read, and all three would end up
// with the value 10. The distinct values 10, 11 and 12 expose that.
TEST_F(CameraEditor, Rename2OntoTheOwnPrefixKeepsEveryImage) {
    for (int i = 0; i < 3; ++i) {
        const std::string name = "cam" + std::to_string(i);
        setscene::setCamera(i, name.c_str(), CVector(0, 0, 0), CVector(0, 0, 0));
        writeFlatBackdrop(name, uint8_t(10 + i));
    }
    EXPECT_TRUE(renameCamerasByCopy(gSet, "cam").empty());
    for (int i = 0; i < 3; ++i) {
        const std::string name = "cam" + std::to_string(i + 1);
        EXPECT_STREQ(gSet.cameras[i].name, name.c_str());
        EXPECT_EQ(bytesOf("backdrop/" + name + ".raw"), std::vector<uint8_t>(307200, uint8_t(10 + i)));
        EXPECT_EQ(bytesOf("backdrop/" + name + ".act"), std::vector<uint8_t>(768, uint8_t(10 + i)));
    }
    // No staging file is left behind.
    EXPECT_FALSE(testhome::exists("backdrop/~copy0.raw"));
}

TEST_F(CameraEditor, MergeAnsweredNoEverywhereKeepsTheCount) {
    testhome::writeFile("models/two.lc", lcFile(1, {{"a", CVector(0, 8, -6)}, {"b", CVector(2, 8, -6)}}));
    // One "n" for each of the two cameras in the file, at frames 5 and 40.
    script({{5, "char n"}, {40, "char n"}});
    mergeLCFile(gSet, "two.lc");
    EXPECT_EQ(gSet.cameraCount, 1);
}

TEST_F(CameraEditor, Merge2CopiesMatchesAndListsMissingSources) {
    setscene::setCamera(1, "near", CVector(5, 8, -6), CVector(0.45f, 0, 0));
    writeFlatBackdrop("near", 1);
    writeFlatBackdrop("src", 77);
    // "src" lies 0.05 from "near" with the same angles, which still counts as a match, so near's
    // image turns from 1 to 77. No backdrop was written for "gone", so its name comes back in the
    // list. Merging backdrops adds no camera, and the count stays at 2.
    testhome::writeFile("models/m.lc",
                        lcFile(1, {{"src", CVector(5.05f, 8, -6)}, {"gone", CVector(0, 8, -6)}}));
    const std::vector<std::string> missing = mergeBackdrops(gSet, "m.lc");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], "gone");
    EXPECT_EQ(bytesOf("backdrop/near.raw"), std::vector<uint8_t>(307200, 77));
    EXPECT_EQ(gSet.cameraCount, 2);
}

TEST_F(CameraEditor, AnLcFileTheMergeRefusesIsABoxAndTheSetStays) {
    const std::string two = lcFile(1, {{"a", CVector(0, 8, -6)}, {"b", CVector(2, 8, -6)}});
    const struct {
        std::string file;
        const char* text;
        const char* reason;
    } cases[] = {
        {lcFile(2, {}), "Can't merge version 2 LC file", "models\\bad.lc: version 2"},
        {two.substr(0, two.rfind("0,0,1")), "File is corrupt in C3DSCamera::importS3D",
         "models\\bad.lc: camera \"b\": matrix column 2 is missing or short"},
    };
    for (const auto& c : cases) {
        testhome::writeFile("models/bad.lc", c.file);
        // The full merge and the backdrop merge must both refuse the file with the same box.
        for (bool backdrops : {false, true}) {
            dialogs::CDialogDriver driver;
            driver.on(c.text, "enter");
            if (backdrops)
                EXPECT_TRUE(mergeBackdrops(gSet, "bad.lc").empty());
            else
                mergeLCFile(gSet, "bad.lc");
            EXPECT_TRUE(driver.finished()) << c.text << ": " << driver.pending();
            // Guards the back() call below, which needs at least one box shown.
            ASSERT_FALSE(driver.shown().empty());
            EXPECT_NE(driver.shown().back().find(c.reason), std::string::npos)
                << driver.shown().back();
            EXPECT_EQ(gSet.cameraCount, 1);
        }
    }
}

TEST_F(CameraEditor, FatalStopsInAChild) {
    // The fatal error ends the process, so the editor runs in a forked child. Should it not stop,
    // the Escape at frame 20 lets it return 0, which the expected exit code of 1 tells apart.
    testhome::SChildRun run = testhome::runForked([this] {
        setScreenResolution(800, 600, 32);
        script({{1, "down 24"}, {20, "key 1"}});
        editCamera(gSet, 0);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Screen must be 640x480!"), std::string::npos) << run.err;
}

TEST_F(CameraEditor, ANameTheSetFileCannotCarryIsRefusedWithABox) {
    gSet.resetLights(); // the editor builds its scene itself
    // "1. Add new camera" named "Camera 1": the box (Enter); Escape.
    script({{3, "char 1"},
            {6, "char Camera"},
            {8, "key 57"},
            {9, "char 1"},
            {11, "key 28"},
            {20, "key 28"},
            {40, "key 1"}});
    cameraEditor(gSet);
    EXPECT_EQ(gSet.cameraCount, 1);
    EXPECT_STREQ(gEdToolsState.messages[eEdError],
                 "\"Camera 1\" can't name a camera: one word, without blanks, quotes, \\, / or :");
    EXPECT_GE(framesShown(), 40); // the menu ran on to the Escape
}

TEST_F(CameraEditor, AcceptedMoveStoresTheDefaultBox) {
    // Starts from a box unlike the default, so the checks below fail if accepting leaves it alone.
    // The default isn't symmetric: x and y run from -300 to 300, but z starts at 0.
    gSet.cameras[0].boxMin = CVector(-1, -1, -1);
    gSet.cameras[0].boxMax = CVector(1, 1, 1);
    script({{3, "key 57"}});
    ASSERT_EQ(editCamera(gSet, 0), 1);
    const C3DSCamera& camera = gSet.cameras[0];
    EXPECT_EQ(camera.boxMin.x, -300.0f);
    EXPECT_EQ(camera.boxMin.y, -300.0f);
    EXPECT_EQ(camera.boxMin.z, 0.0f);
    EXPECT_EQ(camera.boxMax.x, 300.0f);
    EXPECT_EQ(camera.boxMax.y, 300.0f);
    EXPECT_EQ(camera.boxMax.z, 300.0f);
    // Accepting the move must also leave a full-size backdrop image on disk.
    EXPECT_EQ(bytesOf("backdrop/cam0.raw").size(), 307200u);
}

} // namespace
