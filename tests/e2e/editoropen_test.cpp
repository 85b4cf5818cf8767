// editoropen_test.cpp - what a new user meets opening files in the editors: grimedit headless on a
// copy of the sample folder, each row a path through the menus (Ctrl+D, Enter, then the menu
// keys) to a file or command the editor must refuse with a box: a cut-off keyframed model in the
// keyframed model editor and a damaged scene in its import, a cut-off deformable model in the
// skeleton viewer and the morph system, a cut-off cloth file in the cloth editor and course in
// the course system, a damaged S3D scene in the set editor's import (before its questions), a
// ground-type file that does not parse and the ground-type browser without its folder, a camera
// added to a set without geometry, thumbs and an .lc export of a set with nothing loaded. After
// each box the editor still runs: its screen is as it was before, and Escape leaves every menu
// with exit code 0, no gtfo.txt and no memdbg.txt. Two rows do the work itself: the sample's room
// scene imported and saved as a set (no temporary file left anywhere), and the file manager's R,
// which leaves the user's sound folder as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace {

constexpr int RUN_TIMEOUT_MS = 180000;
constexpr int POINTER_SIZE = 16; // the mouse pointer's corner, whose colour follows the clock

// Ctrl+D, and Enter to the question about pod.ini: the debug/editor menu from frame 22.
const std::string EDITOR_MENU = "10 down 29\n"
                                "11 key 32\n"
                                "12 up 29\n"
                                "22 key 28\n";

// A saved frame without the pointer's corner.
std::vector<uint32_t> frame(const testhome::CTempFolder& temp, const char* name) {
    std::vector<uint32_t> image = scriptedrun::shot(temp, name);
    if (image.size() != size_t(640 * 480)) return image;
    for (int y = 0; y < POINTER_SIZE; ++y)
        for (int x = 0; x < POINTER_SIZE; ++x) image[size_t(y) * 640 + size_t(x)] = 0;
    return image;
}

// The box was shown over the editor's screen (`before`), and after it the screen came back.
void expectBoxThenSameScreen(const testhome::CTempFolder& temp, const char* before, const char* box,
                             const char* after) {
    const std::vector<uint32_t> screen = frame(temp, before);
    ASSERT_EQ(screen.size(), size_t(640 * 480));
    EXPECT_NE(frame(temp, box), screen) << box << " shows no box";
    EXPECT_EQ(frame(temp, after), screen) << after << " is not the screen before the box";
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] =
                testhome::readFile(entry.path().string());
    return files;
}

struct SRow {
    const char* name;
    // Prepares the copy of the sample folder.
    std::function<void(const fs::path& home, const testhome::CTempFolder& temp)> prepare;
    std::string script; // after EDITOR_MENU
    std::vector<std::string> shots;
    std::function<void(const fs::path& home, const testhome::CTempFolder& temp)> check;
};

std::vector<SRow> rows() {
    return {
        {"AKeyframedModelCutOffIsABoxAndTheLoadedModelStays",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile(
                 (home / "models/cut.kfm").string(),
                 testhome::readFile((home / "models/cape.kfm").string()).substr(0, 400));
         },
         "30 char 5\n" // the keyframed model editor
         "40 char 1\n" // load: typed ahead to CAPE.KFM
         "44 char c\n"
         "45 char a\n"
         "46 char p\n"
         "50 key 28\n"
         "70 shot loaded.png\n"
         "75 char 1\n" // load again: typed ahead to CUT.KFM
         "80 char c\n"
         "82 char u\n"
         "90 key 28\n"
         "110 shot box.png\n"
         "115 key 28\n"
         "130 shot after.png\n"
         "140 key 1\n"
         "150 key 1\n"
         "160 key 1\n",
         {"loaded.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "loaded.png", "box.png", "after.png");
         }},
        {"ADamagedSceneIsABoxInTheKeyframedModelEditorsImport",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile((home / "models/bad.s3d").string(),
                                 "// S3D\n103\n// counts\n1,1,3,1,1,0,0\n");
         },
         "30 char 5\n" // the keyframed model editor
         "40 shot menu.png\n"
         "42 char 3\n" // import: BAD.S3D
         "52 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n"
         "90 shot after.png\n"
         "100 key 1\n"
         "110 key 1\n"
         "120 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
         }},
        {"ADeformableModelCutOffIsABoxInTheSkeletonViewer",
         [](const fs::path& home, const testhome::CTempFolder&) {
             const std::string model = testhome::readFile((home / "models/wave.dfm").string());
             testhome::writeFile((home / "models/cut.dfm").string(),
                                 model.substr(0, model.size() / 2));
         },
         "30 char s\n" // the skeleton system
         "40 shot menu.png\n"
         "42 char 3\n" // view: CUT.DFM
         "52 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n"
         "90 shot after.png\n"
         "95 char 3\n" // view: typed ahead to WAVE.DFM
         "100 char w\n"
         "110 key 28\n"
         "130 shot viewer.png\n"
         "135 key 1\n"
         "145 key 1\n"
         "155 key 1\n"
         "165 key 1\n",
         {"menu.png", "box.png", "after.png", "viewer.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
             EXPECT_NE(frame(temp, "viewer.png"), frame(temp, "menu.png"));
         }},
        {"ACutOffModelInTheMorphSystemIsABox",
         [](const fs::path& home, const testhome::CTempFolder&) {
             const std::string model = testhome::readFile((home / "models/wave.dfm").string());
             testhome::writeFile((home / "models/cut.dfm").string(),
                                 model.substr(0, model.size() / 2));
         },
         "30 shot menu.png\n"
         "32 char b\n" // the morph system: CUT.DFM twice
         "42 key 28\n"
         "52 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n" // back to the debug/editor menu
         "90 shot after.png\n"
         "100 key 1\n"
         "110 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
         }},
        {"ACutOffClothFileIsABoxInTheClothEditor",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile((home / "models/cut.cth").string(),
                                 "// version\n3\n// mesh\ncape.kfm\n// parameters\n1,2\n");
         },
         "30 char s\n"
         "40 char 4\n" // the cloth editor
         "50 shot menu.png\n"
         "52 char 1\n" // load: CUT.CTH
         "62 key 28\n"
         "80 shot box.png\n"
         "85 key 28\n"
         "100 shot after.png\n"
         "110 key 1\n"
         "120 key 1\n"
         "130 key 1\n"
         "140 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
         }},
        {"ACutOffCourseIsABoxInTheCourseSystem",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile((home / "data/cut.pth").string(),
                                 "// version\n1\n// len,loop\n12,1\n// frames\n1,2,3\n");
         },
         "32 char 7\n" // the course system
         "40 shot menu.png\n"
         "42 char 1\n" // load: CUT.PTH
         "52 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n"
         "90 shot after.png\n"
         "100 key 1\n"
         "110 key 1\n"
         "120 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
         }},
        {"ADamagedSceneIsABoxBeforeTheImportsQuestions",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile((home / "models/bad.s3d").string(), "two\nlines\n");
         },
         "30 char 4\n" // the set editor
         "40 shot menu.png\n"
         "42 char 3\n" // import: BAD.S3D
         "52 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n"
         "90 shot after.png\n"
         "100 key 1\n"
         "110 key 1\n"
         "120 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path& home, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
             EXPECT_FALSE(fs::exists(home / "data/BAD.geo"));
             EXPECT_FALSE(fs::exists(home / "GroundTypes"));
         }},
        {"TheGroundTypeBrowserMakesItsFolder",
         [](const fs::path& home, const testhome::CTempFolder&) {
             ASSERT_FALSE(fs::exists(home / "GroundTypes"));
         },
         "30 char 4\n"
         "40 shot menu.png\n"
         "42 char i\n" // the browser, in the new GroundTypes folder
         "55 key 1\n"
         "70 shot after.png\n"
         "80 key 1\n"
         "90 key 1\n"
         "100 key 1\n",
         {"menu.png", "after.png"},
         [](const fs::path& home, const testhome::CTempFolder& temp) {
             EXPECT_TRUE(fs::is_directory(home / "GroundTypes"));
             EXPECT_TRUE(fs::is_empty(home / "GroundTypes"));
             EXPECT_EQ(frame(temp, "after.png"), frame(temp, "menu.png"));
         }},
        {"AGroundTypeFileThatDoesNotParseIsABox",
         [](const fs::path& home, const testhome::CTempFolder&) {
             testhome::writeFile((home / "GroundTypes/bad.txt").string(), "no comma here\n");
         },
         "30 char 4\n"
         "40 shot menu.png\n"
         "42 char i\n" // the browser in GroundTypes: BAD.TXT
         "55 key 28\n"
         "70 shot box.png\n"
         "75 key 28\n"
         "90 shot after.png\n"
         "100 key 1\n"
         "110 key 1\n"
         "120 key 1\n",
         {"menu.png", "box.png", "after.png"},
         [](const fs::path& home, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "box.png", "after.png");
             EXPECT_EQ(testhome::readFile((home / "GroundTypes/bad.txt").string()),
                       "no comma here\n");
         }},
        {"ACameraBeforeGeometryIsABox",
         nullptr,
         "30 char 4\n"
         "40 char 9\n" // the camera editor
         "60 shot cameras.png\n"
         "65 char 1\n" // add a new camera
         "80 shot box.png\n"
         "85 key 28\n"
         "100 shot after.png\n"
         "105 key 1\n"
         "115 key 1\n"
         "125 key 1\n"
         "135 key 1\n",
         {"cameras.png", "box.png", "after.png"},
         [](const fs::path&, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "cameras.png", "box.png", "after.png");
         }},
        {"ThumbsAndTheLcExportOfAnEmptySetAreBoxes",
         nullptr,
         "30 char 4\n"
         "40 shot menu.png\n"
         "42 char c\n" // Rebuild thumbs
         "55 shot thumbs.png\n"
         "60 key 28\n"
         "70 char f\n" // Export .LC
         "85 shot export.png\n"
         "90 key 28\n"
         "100 shot after.png\n"
         "110 key 1\n"
         "120 key 1\n"
         "130 key 1\n",
         {"menu.png", "thumbs.png", "export.png", "after.png"},
         [](const fs::path& home, const testhome::CTempFolder& temp) {
             expectBoxThenSameScreen(temp, "menu.png", "thumbs.png", "after.png");
             EXPECT_NE(frame(temp, "export.png"), frame(temp, "menu.png"));
             for (const char* file : {"data/.thm", "data/.zth", "models/.lc"})
                 EXPECT_FALSE(fs::exists(home / file)) << file;
         }},
        {"TheSampleRoomImportsIntoASetAndLeavesNoTemporaryFile",
         nullptr,
         "30 char 4\n"
         "42 char 3\n" // import: STUDY.S3D, the sample's room
         "52 key 28\n"
         "60 char y\n"
         "64 char y\n"
         "68 char y\n"
         "72 char y\n"
         "80 char n\n"   // "Precompute light visibility?"
         "88 char n\n"   // "Precompute fog?"
         "100 key 336\n" // the ground-type list: leave the defaults
         "104 key 28\n"
         "240 char 2\n" // save: STUDY.SET proposed
         "250 key 28\n"
         "270 key 1\n"
         "280 key 1\n"
         "290 key 1\n",
         {},
         [](const fs::path& home, const testhome::CTempFolder&) {
             ASSERT_TRUE(fs::exists(home / "models/STUDY.SET"));
             const std::string set = testhome::readFile((home / "models/STUDY.SET").string());
             EXPECT_NE(set.find("STUDY.geo\n"), std::string::npos);
             EXPECT_NE(set.find("lamp\n"), std::string::npos);
             EXPECT_NE(set.find("corner\n"), std::string::npos);
             EXPECT_TRUE(fs::exists(home / "data/STUDY.geo"));
             EXPECT_EQ(testhome::readFile((home / "GroundTypes/STUDY.txt").string()),
                       "stone, DEFAULT\nplanks, DEFAULT\nplaster, DEFAULT\nwood, DEFAULT\n");
             for (const auto& entry : fs::recursive_directory_iterator(home))
                 EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
         }},
        {"TheSoundRefreshLeavesTheUsersFolderAsItWas",
         [](const fs::path&, const testhome::CTempFolder& temp) {
             testhome::writeFile(temp.file("mysounds/song.mp3"), "not an mp3");
             testhome::writeFile(temp.file("mysounds/bell.wav"), "RIFF");
         },
         "30 char a\n" // the file manager
         "40 char r\n" // refresh the sound folder: the source folder's name
         "50 char SOURCE\n"
         "70 key 28\n"
         "100 key 1\n"
         "110 key 1\n"
         "120 key 1\n",
         {},
         [](const fs::path& home, const testhome::CTempFolder& temp) {
             const std::map<std::string, std::string> source = {{"bell.wav", "RIFF"},
                                                                {"song.mp3", "not an mp3"}};
             EXPECT_EQ(filesBelow(temp.file("mysounds")), source);
             EXPECT_EQ(testhome::readFile((home / "sound/song.mp3").string()), "not an mp3");
             EXPECT_EQ(testhome::readFile((home / "sound/bell.wav").string()), "RIFF");
         }},
    };
}

class EditorOpenRun : public testing::TestWithParam<SRow> {};

TEST_P(EditorOpenRun, TheEditorGoesOn) {
    const SRow& row = GetParam();
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const fs::path home = fs::path(temp.path()) / "home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home.string()));
    if (row.prepare) row.prepare(home, temp);
    // The file manager takes the source folder as a program path: the host path with
    // backslashes.
    std::string script = EDITOR_MENU + row.script;
    const size_t source = script.find("SOURCE");
    if (source != std::string::npos) {
        std::string folder = temp.file("mysounds");
        for (char& c : folder)
            if (c == '/') c = '\\';
        script.replace(source, 6, folder);
    }
    scriptedrun::run(temp, home.string(), script, row.shots, RUN_TIMEOUT_MS);
    EXPECT_FALSE(fs::exists(home / "memdbg.txt"))
        << testhome::readFile((home / "memdbg.txt").string());
    row.check(home, temp);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorOpenRun, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<SRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
