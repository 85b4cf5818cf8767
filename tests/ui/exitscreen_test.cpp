// exitscreen_test.cpp - the exit screen of shutdown on the headless display with a controlled
// clock: its picture and lines, the 10-second wait that only left Shift and Escape held together
// cut short, the closing key, no screen when "enemy.pod" opens, and the start-up module's
// centred text and timed wait.
#include "tests/ui/ui_testutil.h"

#include <string>

#include "foundation/clock.h"
#include "foundation/frametime.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/exitscreen.h"
#include "ui/fonttable.h"

namespace {

using uitest::Bytes;

// The controlled clock: every read advances by an eighth of a second.
uint64_t sFakeCounter = 0;
int sClockReads = 0;
constexpr uint64_t FAKE_FREQUENCY = 1000;
constexpr uint64_t FAKE_STEP = 125;   // counter units (ms) per read

uint64_t fakeCounter() {
    ++sClockReads;
    sFakeCounter += FAKE_STEP;
    return sFakeCounter;
}
uint64_t fakeFrequency() { return FAKE_FREQUENCY; }
uint32_t fakeMilliseconds() { return uint32_t(sFakeCounter); }
bool fakeBegin(uint32_t) { return true; }
void fakeEnd(uint32_t) {}
const SClockSource FAKE_CLOCK = {fakeCounter, fakeFrequency, fakeMilliseconds, fakeBegin, fakeEnd};

constexpr uint32_t PICTURE_RGB = 0x0A141E;   // every pixel of the load pictures

class ExitScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // Four identical pictures of one colour, so the drawn text stands out.
        Bytes act(768, 0);
        act[3 * 5] = 0x0A;
        act[3 * 5 + 1] = 0x14;
        act[3 * 5 + 2] = 0x1E;
        for (int i = 1; i <= 4; ++i) {
            testhome::writeFile("art/load" + std::to_string(i) + ".raw", Bytes(640 * 480, 5));
            testhome::writeFile("art/load" + std::to_string(i) + ".act", act);
        }
        uitest::writeFont("medium.raw", uitest::blendedTestFont());
        std::remove(testhome::hostFile("enemy.pod").c_str());

        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        const Bytes grey = uitest::greyPalette();
        std::copy(grey.begin(), grey.end(), gScreen.screenPalette);
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        gMediumFont = new CBitFont;
        gMediumFont->load("medium.raw", 180, 90, 0);
        gThemeFont = new CBitFont;
        gThemeFont->load("medium.raw", 180, 90, 0);
        gThemeFont->setCharYOffset(4, 'X', -129);
        setClockSource(&FAKE_CLOCK);
        initClock();
        sClockReads = 0;
        gFrameTime = 0;
        mBase = plat::frameCount();
    }
    void TearDown() override {
        releaseFonts();
        setClockSource(nullptr);
        freeScreenBuffers();
    }
    // Loads an input script whose frame numbers count from the test's start.
    void script(const std::vector<std::pair<int, std::string>>& events) {
        std::string text;
        for (const auto& e : events)
            text += std::to_string(mBase + uint32_t(e.first)) + " " + e.second + "\n";
        testhome::writeFile("script.txt", text);
        ASSERT_TRUE(plat::headless::loadScript(testhome::hostFile("script.txt").c_str()));
    }
    uint32_t mBase = 0;
};

TEST_F(ExitScreenTest, EscapeAloneDoesNotShortenTheWait) {
    script({{2, "down 1"}, {200, "char x"}});
    showExitScreen();
    // The whole budget of 10 seconds went by in eighths of a second.
    EXPECT_GE(sClockReads, 80);
    EXPECT_EQ(gFrameTime, 0x2000);
    EXPECT_EQ(plat::frameCount(), mBase + 200);
    EXPECT_EQ(gStartupBitmaps[0].pixels, nullptr);   // freed at the end
}

TEST_F(ExitScreenTest, ShiftAndEscapeTogetherEndTheWait) {
    script({{2, "down 42"}, {2, "down 1"}, {30, "char x"}});
    showExitScreen();
    EXPECT_LT(sClockReads, 12);
    EXPECT_EQ(plat::frameCount(), mBase + 30);

    // The last frame: the picture, the first line at row 220, the second at 480 - s and the
    // prompt at 480 - 2s (s = the theme font's bottom of 'X').
    const int s = gThemeFont->getCharBottom('X');
    auto rowHasText = [](int top, int rows) {
        for (int y = top; y < top + rows; ++y)
            for (int x = 0; x < 640; ++x)
                if (plat::headless::pixelRgb(x, y) != PICTURE_RGB) return true;
        return false;
    };
    EXPECT_EQ(plat::headless::pixelRgb(5, 5), PICTURE_RGB);
    EXPECT_TRUE(rowHasText(220, gMediumFont->lineHeight + 4));
    EXPECT_TRUE(rowHasText(480 - s, s));
    EXPECT_TRUE(rowHasText(480 - 2 * s, s));
    EXPECT_FALSE(rowHasText(100, 100));
}

TEST_F(ExitScreenTest, NoScreenWhenEnemyPodOpens) {
    testhome::writeFile("enemy.pod", "POD2");
    exitScreenStep();
    EXPECT_EQ(plat::frameCount(), mBase);
    EXPECT_EQ(sClockReads, 0);

    std::remove(testhome::hostFile("enemy.pod").c_str());
    script({{3, "down 42"}, {3, "down 1"}, {10, "char x"}});
    exitScreenStep();
    EXPECT_EQ(plat::frameCount(), mBase + 10);
}

TEST_F(ExitScreenTest, TimedWaitAndCentredText) {
    timedWait(0);
    timedWait(-5);
    EXPECT_EQ(sClockReads, 0);
    EXPECT_EQ(plat::frameCount(), mBase);
    timedWait(0x10000);   // one second: eight passes of an eighth
    EXPECT_EQ(plat::frameCount(), mBase + 8);
    EXPECT_EQ(gFrameTime, 0x2000);
    script({{10, "down 42"}, {11, "down 1"}});
    timedWait(0x100000);
    EXPECT_EQ(plat::frameCount(), mBase + 11);

    clearWindow(0);
    drawCentredText("WWW", 99, 50, 200);
    const int width = gMediumFont->getTextWidth("WWW");
    int left = 640;
    for (int y = 50; y < 70; ++y)
        for (int x = 0; x < 640; ++x)
            if (gScreen.rowTable[y][x * 4] | gScreen.rowTable[y][x * 4 + 1] |
                gScreen.rowTable[y][x * 4 + 2])
                left = std::min(left, x);
    EXPECT_EQ(left, 320 - width / 2);
}

} // namespace
