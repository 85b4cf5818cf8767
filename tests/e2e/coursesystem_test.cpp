// coursesystem_test.cpp - grimedit headless on a copy of the sample folder with a looping course
// of 12 frames in data and a small model in models: Ctrl+D and Enter show the debug/editor menu;
// 7, 1 and Enter load the course; L turns its loop flag off; 5 and Enter open the viewer on the
// model; Escape three times leaves the viewer, the course menu and the debug/editor menu, and a
// fourth ends the run cleanly (exit code 0, no gtfo.txt, no memdbg.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;

// Each event leaves the screen it answers some frames to appear; the shots are taken well inside
// the frames during which their screens wait.
constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // all pods mounted; the debug/editor menu
                               "30 shot debugmenu.png\n"
                               "32 char 7\n" // the course system
                               "40 char 1\n" // load: the chooser of data\*.pth
                               "50 key 28\n" // loop12.pth
                               "60 char l\n" // the loop flag off
                               "68 shot coursemenu.png\n"
                               "70 char 5\n" // view: the chooser of models\*.kfm
                               "80 key 28\n" // box.kfm: the viewer
                               "95 shot viewer.png\n"
                               "100 key 1\n"  // leaves the viewer
                               "110 key 1\n"  // leaves the course menu
                               "120 key 1\n"  // leaves the debug/editor menu
                               "130 key 1\n"; // leaves the front end

std::string loopingCourse() {
    std::string s = "// version\n1\n// len,loop\n12,1\n// frameList: pos(x,y,z), orient(w,x,y,z)\n";
    char line[128];
    for (int i = 0; i < 12; ++i) {
        const double a = 6.283185307179586 * i / 12.0;
        std::snprintf(line, sizeof line, "%g,%g,%g, %g,%g,%g,%g\n", 30.0 * std::sin(a), 5.0,
                      30.0 * std::cos(a), std::cos(a / 2.0), 0.0, std::sin(a / 2.0), 0.0);
        s += line;
    }
    return s;
}

// A box of 4 x 3 x 8 units, one 32 x 32 texture of two shades.
std::string boxModel() {
    std::string s = "// .KFM version\n8\n// vertexCount,polyCount,textureCount,partCount,"
                    "frameCount\n8,6,1,1,1\n// useCollisionListFlag\n0\n// transparentPixelFlag\n"
                    "0\n// backfaceFlag\n0\n// envMapListFlag\n0\n// vertex list: x,y,z\n";
    for (int i = 0; i < 8; ++i)
        s += std::to_string((i & 1 ? 2 : -2) * 256) + "," + std::to_string((i & 2 ? 3 : 0) * 256) +
             "," + std::to_string((i & 4 ? 4 : -4) * 256) + "\n";
    s += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (const auto& f : faces) {
        s += "0,4";
        for (int k = 0; k < 4; ++k)
            s += ", " + std::to_string(f[k]) + "," + std::to_string(u[k] * 65536 * 32) + "," +
                 std::to_string(v[k] * 65536 * 32);
        s += "\n";
    }
    s += "// texture list\nstone.raw\n// part list (vertexCount, polyCount)\n8,6\n";
    return s;
}

TEST(CourseSystemRun, TheMenuLoadsAndTogglesACourseAndTheViewerShowsIt) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    testhome::writeFile(home + "/data/loop12.pth", loopingCourse());
    testhome::writeFile(home + "/models/box.kfm", boxModel());
    std::vector<uint8_t> texels(32 * 32), palette(768, 0);
    for (int i = 0; i < 32 * 32; ++i) texels[size_t(i)] = uint8_t(((i % 32) / 4 + i / 128) % 2 + 1);
    palette[3] = 200, palette[4] = 190, palette[5] = 170, palette[6] = 100, palette[7] = 95;
    testhome::writeFile(home + "/art/stone.raw", texels);
    testhome::writeFile(home + "/art/stone.act", palette);

    scriptedrun::run(temp, home, SCRIPT, {"debugmenu.png", "coursemenu.png", "viewer.png"},
                     RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    for (const char* shot : {"debugmenu", "coursemenu"}) {
        int width = 0, height = 0;
        const std::vector<uint32_t> image =
            golden::readImage(temp.file(std::string(shot) + ".png"), &width, &height);
        ASSERT_EQ(width, 640) << shot;
        ASSERT_EQ(height, 480) << shot;
        golden::expectImage(std::string("e2e/") + shot, width, height, image);
    }
    // The viewer showed the lattice over the whole frame: lit pixels in each quarter.
    int width = 0, height = 0;
    const std::vector<uint32_t> viewer =
        golden::readImage(temp.file("viewer.png"), &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    for (int quarter = 0; quarter < 4; ++quarter) {
        int lit = 0;
        for (int y = 240 * (quarter / 2); y < 240 * (quarter / 2 + 1); ++y)
            for (int x = 320 * (quarter % 2); x < 320 * (quarter % 2 + 1); ++x)
                lit += viewer[size_t(y) * 640 + size_t(x)] != 0;
        EXPECT_GT(lit, 20) << "quarter " << quarter;
    }
}

} // namespace
