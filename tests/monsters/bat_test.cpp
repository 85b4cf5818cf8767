// bat_test.cpp - the scenery bat: the course it loops, param wrapped below 0, the flap rate of a
// dive and a fast climb, the stored block of old versions and the round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/actorio.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "monsters/bat.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"

// Drives a CBat along small course files written for the test and checks its position, flap rate
// and stored text. The fixture writes the model and a 100-frame course first, since setup() needs
// them; process() then moves param along the course by the global frame time. Some tests skip this
// path and call followCourse() or flap() directly to fix their inputs exactly. The last two work
// on the saved text block, editing it into an older or invalid form before loading it.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// A looping course of the frames: frame i at (i, 0.5 i, 0), no turn.
void writeCourse(const char* file, int frames) {
    // The header gives the version, the frame count and a loop flag of 1, and each frame adds one
    // row. With 0 frames only the header is written.
    std::string text = "// version\n1\n// len,loop\n" + std::to_string(frames) +
                       ",1\n// frameList: pos(x,y,z), orient(w,x,y,z)\n";
    for (int i = 0; i < frames; ++i)
        text += std::to_string(i) + "," + std::to_string(0.5 * i) + ",0, 1,0,0,0\n";
    testhome::writeFile(std::string("data/") + file, text);
}

class Bat : public testing::Test {
protected:
    // The course goes under the name a new bat already uses, so tests call setup() without naming
    // one. Frame time and random seed are set again for each test because they are global and a
    // test may change them.
    void SetUp() override {
        chartest::freshStart();
        CKeyFramedModel empty;
        empty.saveText("models\\bat.kfm");
        writeCourse("batpath.pth", 100);
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        copyString(mBat.name, sizeof mBat.name, "bat1");
    }
    void TearDown() override { gSit->init(); }
    CBat mBat;
};

TEST_F(Bat, AHundredFrameCourseAtThirtyLoopsEveryThreeAndAThirdSeconds) {
    mBat.setup();
    EXPECT_EQ(mBat.course.numFrames, 100);
    gFrameSeconds = 1.0f / 30.0f;
    // At 30 frames a second and 1/30 s a step, each call moves param by 1.
    for (int i = 0; i < 50; ++i) mBat.process();
    EXPECT_NEAR(mBat.param, 50.0f, 1e-3f);
    EXPECT_NEAR(mBat.location.x, 50.0f, 1e-2f);
    for (int i = 0; i < 50; ++i) mBat.process();
    // 100 steps of 1/30 s: back at the start (or a hair before it).
    EXPECT_TRUE(mBat.param < 1e-2f || mBat.param > 100.0f - 1e-2f) << mBat.param;
}

// Whole course lengths are added until param is in range: -10 + 100 = 90, where the course has x =
// 90 and y = 45, and -250 + 300 = 50.
TEST_F(Bat, ANegativeParamIsShownFromTheCoursesEnd) {
    mBat.param = -10.0f;
    mBat.setup();
    EXPECT_FLOAT_EQ(mBat.param, 90.0f);
    EXPECT_FLOAT_EQ(mBat.location.x, 90.0f);
    EXPECT_FLOAT_EQ(mBat.location.y, 45.0f);
    mBat.param = -250.0f;
    mBat.followCourse();
    EXPECT_FLOAT_EQ(mBat.param, 50.0f);
}

// With no frames there is no length to wrap param by and no position to take, so the bat must keep
// its own.
TEST_F(Bat, ACourseWithoutFramesLeavesTheBatWhereItIs) {
    writeCourse("empty.pth", 0);
    copyString(mBat.courseFilename, sizeof mBat.courseFilename, "empty.pth");
    mBat.location = {3.0f, 4.0f, 5.0f, 0};
    mBat.setup();
    mBat.process();
    EXPECT_EQ(mBat.location.x, 3.0f);
    EXPECT_EQ(mBat.location.y, 4.0f);
}

TEST_F(Bat, ADiveFlapsSlowestAndAFastClimbFastest) {
    const struct {
        float rise; // per step of 0.05 s
        float rate;
    } cases[] = {{-5.0f, 10.0f}, {5.0f, 60.0f}, {0.0f, 35.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        CBat bat;
        // The first argument is the previous height, so a rise of -5 means the bat was 5 higher
        // one step ago, a fall of 100 a second.
        bat.flap(bat.location.y - c.rise, 0.05f);
        // A new bat starts at 30 and covers 0.7 of the gap in each step: towards 10 it reaches 16,
        // towards 60 it reaches 51.
        EXPECT_FLOAT_EQ(bat.flapRate, 30.0f + (c.rate - 30.0f) * 0.7f) << "smoothed by 0.7";
        for (int i = 0; i < 30; ++i) bat.flap(bat.location.y - c.rise, 0.05f);
        EXPECT_NEAR(bat.flapRate, c.rate, 1e-3f);
    }
    CBat paused;
    // A step of 0 s would make the climb speed a division by zero.
    paused.flap(paused.location.y - 5.0f, 0.0f);
    EXPECT_EQ(paused.flapRate, 30.0f) << "no step: the rate stays";
    EXPECT_TRUE(std::isfinite(paused.flapRate));
}

TEST_F(Bat, VersionTwoSpeedBecomesTheFlapFactorAndThirtyTimesTheCourseSpeed) {
    copyString(mBat.periodicSound, sizeof mBat.periodicSound, "bat-squeak.wav");
    mBat.param = 12.0f;
    const std::string block = chartest::blockOf(mBat);
    ASSERT_NE(block.find("\"bat-squeak.wav\"\n"), std::string::npos) << "keyless sound line";
    CBat loaded;
    widgettest::loadText(loaded, block);
    EXPECT_STREQ(loaded.periodicSound, "bat-squeak.wav");
    EXPECT_EQ(loaded.param, 12.0f);
    EXPECT_EQ(chartest::blockOf(loaded), block) << "saves, loads and saves the same";

    // The version-2 form: "speed" in place of the two speeds, nothing of version 4.
    std::string old = monsterrig::replacedLine(block, "flapSpeedMult", "2.0");
    // 16 is the length of "// flapSpeedMult", so just the key is renamed and the value 2.0 stays.
    old.replace(old.find("// flapSpeedMult"), 16, "// speed");
    old = chartest::withoutLine(old, "courseSpeed");
    old = chartest::withoutLine(old, "periodicSoundTimerMin");
    old = chartest::withoutLine(old, "periodicSoundTimerMax");
    const size_t sound = old.find("\t\"bat-squeak.wav\"\n");
    ASSERT_NE(sound, std::string::npos);
    // Removes the whole sound line with its line break, from just after the previous break.
    old.erase(old.rfind('\n', sound) + 1, old.find('\n', sound) - old.rfind('\n', sound));
    CBat v2;
    // The loader reads this global to choose the format, so it goes back to 4 straight after the
    // load.
    gVersionCBat = 2;
    widgettest::loadText(v2, old);
    gVersionCBat = 4;
    EXPECT_EQ(v2.flapSpeedMult, 2.0f);
    // The old speed of 2 times 30.
    EXPECT_EQ(v2.courseSpeed, 60.0f);
    EXPECT_STREQ(v2.periodicSound, "");
}

TEST_F(Bat, ACourseNameTooLongForItsFieldIsRefused) {
    const std::string block = chartest::blockOf(mBat);
    const std::string bad = monsterrig::replacedLine(
        block, "courseFilename", "\"" + std::string(40, 'x') + ".pth\"");
    EXPECT_DEATH(
        {
            CBat loaded;
            widgettest::loadText(loaded, bad);
        },
        "Error loading actor property");
}

} // namespace
