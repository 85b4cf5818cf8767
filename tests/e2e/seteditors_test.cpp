// seteditors_test.cpp - grimedit headless on a copy of the sample folder: a first run imports the
// hand-made room scene and saves models\ROOM.SET (the set editor's own route); the test then
// generates both cameras' backdrops and puts "45.wav" into the sound folder. The second run loads
// the set (Ctrl+D, Enter, 4, 1 and Enter), opens the light editor with 7 (golden image), adds
// the spot light "lamp" (1, Space, "lamp", Enter, N), shows the first light's properties (6,
// Enter; golden image), leaves with Escape twice, opens the camera editor with 9 (golden image)
// and adds the camera "cam2" (1, "cam2", Enter, Space: its backdrop is written), leaves, opens
// the fog editor with A, sets the colour 10,20,30 (2), opens the reverb test with V (golden
// image) and plays "45.wav" on the null device, saves with S and Enter, and leaves every menu.
// Both runs end cleanly (exit code 0, no gtfo.txt, no memdbg.txt); the set reads back with the
// light, the camera and the fog colour. The pointer and the cross-hair follow the clock: the
// golden images leave out the square around the mouse.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 240000;
constexpr int MOUSE_X = 600, MOUSE_Y = 20, POINTER_HALF = 32;

// The import of the set system's run, then the save as ROOM.SET.
constexpr const char* IMPORT_SCRIPT = "10 down 29\n"
                                      "11 key 32\n"
                                      "12 up 29\n"
                                      "22 key 28\n"
                                      "30 char 4\n"
                                      "42 char 3\n"
                                      "52 key 28\n"
                                      "60 char y\n"
                                      "64 char y\n"
                                      "68 char y\n"
                                      "72 char y\n"
                                      "80 char n\n"
                                      "88 char n\n"
                                      "98 key 336\n"
                                      "104 key 28\n"
                                      "152 char 2\n"
                                      "162 key 28\n"
                                      "175 key 1\n"
                                      "185 key 1\n"
                                      "195 key 1\n";

constexpr const char* EDIT_SCRIPT = "5 mouse 600 20\n"
                                    "10 down 29\n"
                                    "11 key 32\n" // Ctrl+D
                                    "12 up 29\n"
                                    "22 key 28\n" // the debug/editor menu
                                    "30 char 4\n" // the set editor
                                    "40 char 1\n" // load: the chooser
                                    "50 key 28\n" // ROOM.SET
                                    "70 char 7\n" // the light editor
                                    "100 shot lighteditor.png\n"
                                    "105 char 1\n"  // add a spot light: positioning
                                    "120 key 57\n"  // Space accepts
                                    "135 char lamp\n"
                                    "140 key 28\n"  // the name
                                    "150 char n\n"  // no precomputation
                                    "170 char 6\n"  // properties: the pick list
                                    "180 key 28\n"
                                    "195 shot lightprops.png\n"
                                    "200 key 1\n"   // the property page
                                    "215 key 1\n"   // the light editor
                                    "230 char 9\n"  // the camera editor
                                    "260 shot cameditor.png\n"
                                    "265 char 1\n"  // a new camera
                                    "275 char cam2\n"
                                    "280 key 28\n"
                                    "300 key 57\n"  // Space accepts the placement
                                    "340 key 1\n"   // leaves the camera editor
                                    "355 char a\n"  // the fog editor
                                    "375 char 2\n"
                                    "385 char 10,20,30\n"
                                    "390 key 28\n"
                                    "410 char v\n"  // the reverb test
                                    "425 shot reverbtest.png\n"
                                    "430 key 28\n"  // plays 45.wav
                                    "445 key 1\n"   // closes the list
                                    "460 char s\n"  // save: ROOM.SET proposed
                                    "470 key 28\n"
                                    "490 key 1\n"   // leaves the fog editor
                                    "505 key 1\n"   // leaves the set editor
                                    "515 key 1\n"   // leaves the debug/editor menu
                                    "525 key 1\n";  // leaves the front end

std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(GRIM_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A 640 x 480 backdrop of colour bands with a grey palette.
void writeBackdrop(const std::string& home, const std::string& name, int shift) {
    std::string pixels(640 * 480, '\0'), palette(768, '\0');
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * 640 + size_t(x)] = char(((x + shift) / 40 * 16 + y / 30) & 255);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = char(i / 3);
    testhome::writeFile(home + "/backdrop/" + name + ".raw", pixels);
    testhome::writeFile(home + "/backdrop/" + name + ".act", palette);
}

// A short 8-bit mono WAV of silence.
std::string silentWav() {
    const uint32_t samples = 2205;
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i) & 255);
    };
    auto u16 = [&](uint32_t v) {
        for (int i = 0; i < 2; ++i) wav += char(v >> (8 * i) & 255);
    };
    u32(36 + samples);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(22050), u32(22050), u16(1), u16(8);
    wav += "data";
    u32(samples);
    wav += std::string(samples, char(128));
    return wav;
}

// A shot with the square around the mouse blacked out, compared with its golden image.
void expectShot(const testhome::CTempFolder& temp, const std::string& shot,
                const std::string& golden) {
    int width = 0, height = 0;
    std::vector<uint32_t> image = golden::readImage(temp.file(shot), &width, &height);
    ASSERT_EQ(width, 640) << shot;
    ASSERT_EQ(height, 480) << shot;
    for (int y = MOUSE_Y - POINTER_HALF; y <= MOUSE_Y + POINTER_HALF; ++y)
        for (int x = MOUSE_X - POINTER_HALF; x <= MOUSE_X + POINTER_HALF; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height)
                image[size_t(y) * size_t(width) + size_t(x)] = 0;
    golden::expectImage("e2e/" + golden, width, height, image);
}

TEST(SetEditorsRun, LightCameraAndFogEditorsEditASavedSet) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    testhome::writeFile(home + "/models/room.s3d", dataFile("sets/room.s3d"));
    std::filesystem::create_directories(home + "/GroundTypes");
    scriptedrun::run(temp, home, IMPORT_SCRIPT, {}, RUN_TIMEOUT_MS);
    ASSERT_TRUE(std::filesystem::exists(home + "/models/ROOM.SET"));
    std::filesystem::remove(home + "/models/room.s3d");

    writeBackdrop(home, "cam0", 0);
    writeBackdrop(home, "cam1", 200);
    testhome::writeFile(home + "/sound/45.wav", silentWav());
    const std::vector<std::string> shots = {"lighteditor.png", "lightprops.png", "cameditor.png",
                                            "reverbtest.png"};
    scriptedrun::run(temp, home, EDIT_SCRIPT, shots, RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    expectShot(temp, "lighteditor.png", "lighteditor");
    expectShot(temp, "lightprops.png", "lightprops");
    expectShot(temp, "cameditor.png", "cameditor");
    expectShot(temp, "reverbtest.png", "reverbtest");

    EXPECT_EQ(std::filesystem::file_size(home + "/backdrop/cam2.raw"), 307200u);
    EXPECT_EQ(std::filesystem::file_size(home + "/backdrop/cam2.act"), 768u);
    const std::string set = testhome::readFile(home + "/models/ROOM.SET");
    EXPECT_NE(set.find("lamp\n"), std::string::npos);
    EXPECT_NE(set.find("cam2\n"), std::string::npos);
    EXPECT_NE(set.find("10,20,30\n"), std::string::npos);
}

} // namespace
