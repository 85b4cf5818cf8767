// coursemenu_test.cpp - the course system menu driven through the headless backend's input
// scripts: the edits of every frame (remove bank, scale about the centre, rotate, the loop flag),
// what an empty course answers, saving; and the course viewer in process with a fixed frame
// time: the free view with the lattice, the course and a model, the riding view (golden
// images), and "." and "," stepping t by one frame.
#include "tests/raster/renderer_testutil.h"
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "editors/sets/coursemenu.h"
#include "game/game.h"
#include "raster/fixedmath.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/course.h"
#include "sets/set.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using Events = std::vector<std::pair<int, std::string>>;

constexpr float PI = 3.1415926535f;

// A looping course of n frames on a circle of radius 30 about the origin at height 5, each
// frame facing along the circle and banked by 0.3.
void circleCourse(CCourse& c, int32_t n) {
    c.allocMemory(n);
    c.loop = 1;
    for (int32_t i = 0; i < n; ++i) {
        const float a = 2.0f * PI * float(i) / float(n);
        c.frames[i].position = CVector(30.0f * std::sin(a), 5.0f, 30.0f * std::cos(a));
        c.frames[i].orient.setAngles(CVector(0.1f, a + PI / 2.0f, 0.3f));
    }
}

// A box 8 units long, 4 wide and 3 tall, textured "stone".
kfmtest::SModel boxModel() {
    kfmtest::SModel m;
    m.vertices = 8;
    for (int i = 0; i < 8; ++i)
        m.positions.push_back(
            {(i & 1 ? 2 : -2) * 256, (i & 2 ? 3 : 0) * 256, (i & 4 ? 4 : -4) * 256});
    m.polys = {kfmtest::poly(0, {0, 2, 3, 1}), kfmtest::poly(0, {4, 5, 7, 6}),
               kfmtest::poly(0, {0, 1, 5, 4}), kfmtest::poly(0, {2, 6, 7, 3}),
               kfmtest::poly(0, {0, 4, 6, 2}), kfmtest::poly(0, {1, 3, 7, 5})};
    m.textures = {"stone.raw"};
    m.parts = {{8, 6}};
    return m;
}

class CourseMenu : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        freeAllKeyFramedModels();
        fillReciprocalTable();
        initSinCosTables();
        screentest::resetRenderer();
        allocTextureCache();
        gRaytrace.init();
        kfmtest::writeTexture("stone", 4, 200, 190, 170);
        testhome::writeFile("models/box.kfm", kfmtest::text(boxModel(), 8));
    }
    void TearDown() override {
        freeAllKeyFramedModels();
        freeTextureCache();
        CToolkitTest::TearDown();
    }
    // The menu on the course with the events, then Escape (and more, should a box be open).
    void run(CCourse& course, Events events) {
        const int last = events.empty() ? 0 : events.back().first;
        for (int i = 1; i <= 4; ++i) events.push_back({last + 10 * i, "key 1"});
        script(events);
        courseMenu(&course);
    }
    static std::string lastError() { return gEdToolsState.messages[eEdError]; }
};

TEST_F(CourseMenu, EditsOfEveryFrame) {
    CCourse c;
    circleCourse(c, 12);
    std::vector<CVector> before;
    for (int32_t i = 0; i < c.numFrames; ++i) before.push_back(c.frames[i].position);
    run(c, {{3, "char 8"},  // remove bank: the question
            {10, "key 28"}, // yes
            {20, "char 7"}, // scale by 2
            {27, "char 2"},
            {29, "key 28"},
            {39, "char l"}}); // loop off
    EXPECT_EQ(c.loop, 0);
    // The box of the positions is centred on (0, 5, 0): every distance from it doubled.
    for (int32_t i = 0; i < c.numFrames; ++i) {
        const CVector& p = c.frames[i].position;
        EXPECT_NEAR(p.x, 2.0f * before[size_t(i)].x, 1e-3f);
        EXPECT_NEAR(p.y, 5.0f, 1e-4f);
        EXPECT_NEAR(p.z, 2.0f * before[size_t(i)].z, 1e-3f);
        CVector angles;
        c.frames[i].orient.getAngles(angles);
        EXPECT_NEAR(angles.z, 0.0f, 1e-4f); // no bank
        EXPECT_NEAR(angles.x, 0.1f, 1e-4f); // pitch and heading kept
        EXPECT_NEAR(
            std::remainder(angles.y - (2.0f * PI * float(i) / 12.0f + PI / 2.0f), 2.0f * PI), 0.0f,
            1e-4f);
    }
}

TEST_F(CourseMenu, RotateTurnsEveryFrameAboutItsOwnAxes) {
    CCourse c;
    c.allocMemory(2);
    c.frames[0].position = c.frames[1].position = CVector(1, 2, 3);
    c.frames[0].orient.setAngles(CVector(0.0f, 0.5f, 0.0f));
    c.frames[1].orient.setAngles(CVector(0.0f, -1.0f, 0.0f));
    run(c, {{3, "char 6"}, {10, "char 0,0,0.25"}, {12, "key 28"}}); // P, B, H: heading 0.25
    CVector a0, a1;
    c.frames[0].orient.getAngles(a0);
    c.frames[1].orient.getAngles(a1);
    EXPECT_NEAR(a0.y, 0.75f, 1e-4f);
    EXPECT_NEAR(a1.y, -0.75f, 1e-4f);
    // A pitch applied on the local axis stays a pitch whatever the heading.
    run(c, {{3, "char 6"}, {10, "char 0.2,0,0"}, {12, "key 28"}});
    c.frames[1].orient.getAngles(a1);
    EXPECT_NEAR(a1.x, 0.2f, 1e-4f);
    EXPECT_NEAR(a1.z, 0.0f, 1e-4f);
}

TEST_F(CourseMenu, AnEmptyCourseSaysSoAndASaveWritesTheData) {
    CCourse empty;
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"char 2", "No course to save!"},   {"char 5", "No course to view!"},
                 {"char 6", "No course to rotate!"}, {"char 7", "No course to scale!"},
                 {"char 8", "No course in memory!"}, {"char l", "No course in memory!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        gEdToolsState.messages[eEdError][0] = 0;
        run(empty, {{3, c.key}, {10, "key 28"}});
        EXPECT_EQ(lastError(), c.text);
    }
    CCourse c;
    circleCourse(c, 3);
    run(c, {{3, "char 2"}, {10, "char loop"}, {12, "key 28"}});
    CCourse back;
    back.load("LOOP.PTH");
    EXPECT_EQ(back.numFrames, 3);
}

// ---------------------------------------------------------------------------------------------
// The viewer
// ---------------------------------------------------------------------------------------------

// The frames captured by the frame hook: the last shown frame at the start of each frame asked
// for.
struct SCaptures {
    std::map<uint32_t, std::vector<uint32_t>> frames; // by frame number from the script's base
    uint32_t base = 0;
};
void capture(uint32_t frame, void* context) {
    auto* captures = static_cast<SCaptures*>(context);
    auto it = captures->frames.find(frame - captures->base);
    if (it == captures->frames.end()) return;
    plat::HostVector<uint32_t> rgb;
    int width = 0, height = 0;
    if (plat::headless::frameRgb(rgb, &width, &height)) it->second.assign(rgb.begin(), rgb.end());
}

TEST_F(CourseMenu, ViewerFreeAndRidingViewsAndFrameSteps) {
    CCourse c;
    circleCourse(c, 12);
    CKeyFramedModel* model = getKeyFramedModel("box.kfm");
    ASSERT_NE(model, nullptr);
    gGame->timeFactor = 1.0f;
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 20); // a fixed 0.05 s a frame
    SCaptures captures;
    for (uint32_t f : {8u, 18u, 28u, 38u}) captures.frames[f] = {};
    script({{3, "key 25"},   // P: paused at t = 0
            {10, "key 52"},  // ".": t = 1
            {20, "key 51"},  // ",": t = 0 again
            {25, "key 52"},  // ".": t = 1
            {30, "key 19"},  // R: riding
            {45, "key 1"}}); // Esc
    captures.base = mBase;
    plat::headless::setFrameHook(capture, &captures);
    gSet.lightingOverride = 0;
    viewCourse(&c, model);
    plat::headless::setFrameHook(nullptr, nullptr);
    EXPECT_EQ(gSet.lightingOverride, 0);
    EXPECT_EQ(gRaytrace.drawMode, 0);
    const std::vector<uint32_t>& atZero = captures.frames[8];
    const std::vector<uint32_t>& atOne = captures.frames[18];
    const std::vector<uint32_t>& backAtOne = captures.frames[28];
    const std::vector<uint32_t>& riding = captures.frames[38];
    ASSERT_EQ(atZero.size(), size_t(640 * 480));
    ASSERT_EQ(riding.size(), size_t(640 * 480));
    EXPECT_NE(atZero, atOne);
    EXPECT_EQ(atOne, backAtOne); // ",", then "." again: the same frame
    golden::expectImage("editors/courseview_free", 640, 480, atOne);
    golden::expectImage("editors/courseview_riding", 640, 480, riding);
    // The course is drawn in colour 250.
    int course = 0;
    for (uint32_t p : atOne) course += p == rgbOf(250);
    EXPECT_GT(course, 100);
}

} // namespace
