// edtools_testutil.h - shared by the editor toolkit's tests: the headless display at 640 x 480
// with the test palette and its quick map, the blended test font of ui_testutil.h as gEdFont,
// the clock on a test source, input scripts counted from the test's start, and the last shown
// frame cut to a rectangle for golden images (tests/data/ui).
#pragma once

#include "tests/ui/ui_testutil.h"
#include "tests/ui/edtools_headless.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edcontrols.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace edtest {

// ---------------------------------------------------------------------------------------------
// The test clock: the counter counts clock ticks (its frequency is the clock's), so readClock
// returns exactly the ticks the test sets. Each read advances it by `step`.
// ---------------------------------------------------------------------------------------------

struct STestClock {
    uint64_t now = 0;
    uint64_t step = 0;
    uint64_t perFrame = 0;   // non-zero: the time of frame n is at least n x perFrame
    uint32_t firstFrame = 0; // the frame that counts as 0
};
inline STestClock gTestClock;

inline uint64_t testCounter() {
    if (gTestClock.perFrame) {
        const uint64_t frameTime =
            uint64_t(plat::frameCount() - gTestClock.firstFrame) * gTestClock.perFrame;
        if (frameTime > gTestClock.now) gTestClock.now = frameTime;
    }
    const uint64_t value = gTestClock.now;
    gTestClock.now += gTestClock.step;
    return value;
}
inline uint64_t testFrequency() { return CLOCK_TICKS_PER_SECOND; }
inline uint32_t testMilliseconds() { return uint32_t(gTestClock.now / 1180); }
inline bool testBeginPeriod(uint32_t) { return true; }
inline void testEndPeriod(uint32_t) {}
inline const SClockSource TEST_CLOCK = {testCounter, testFrequency, testMilliseconds,
                                        testBeginPeriod, testEndPeriod};

// A step that leaves the clock's bits 0..18 alone (the pointer colour and the cursor blink stay
// as they are) while every read moves the whole-tick counter on, so clearKeyboard's wait ends.
constexpr uint64_t STEADY_STEP = 0x80000;

// The next readClock returns `ticks`; every read after it adds `step`.
inline void startClock(uint32_t ticks, uint64_t step) {
    setClockSource(&TEST_CLOCK);
    gTestClock = STestClock{};
    initClock();
    gTestClock.now = ticks;
    gTestClock.step = step;
}
inline void advanceClock(uint64_t ticks) { gTestClock.now += ticks; }
// A clock driven by the frames presented: each frame from now on is `perFrame` ticks later,
// and each read within a frame adds a few ticks (so clearKeyboard's wait still ends).
inline void startFrameClock(uint64_t perFrame) {
    startClock(0, 4096);
    gTestClock.perFrame = perFrame;
    gTestClock.firstFrame = plat::frameCount();
}

// ---------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------

// The screen tests' palette (every entry different) with the toolkit's default colours made
// easy to tell apart by eye: 0 black, 2 green, 4 red, 7 light grey, 248 dark grey, 250 yellow,
// 251 light blue, 255 white.
inline std::vector<uint8_t> toolkitPalette() {
    std::vector<uint8_t> rgb = screentest::testPalette();
    const struct {
        int index;
        uint8_t r, g, b;
    } named[] = {{0, 0, 0, 0},         {2, 0, 170, 0},       {4, 170, 0, 0},
                 {7, 190, 190, 190},   {248, 100, 100, 100}, {250, 255, 255, 80},
                 {251, 120, 180, 255}, {255, 255, 255, 255}};
    for (const auto& n : named) {
        rgb[size_t(n.index) * 3] = n.r;
        rgb[size_t(n.index) * 3 + 1] = n.g;
        rgb[size_t(n.index) * 3 + 2] = n.b;
    }
    return rgb;
}

class CToolkitTest : public testing::Test {
protected:
    explicit CToolkitTest(int bitsPerPixel = 32) : mBits(bitsPerPixel) {}

    void SetUp() override {
        // The display, its palette and quick map are the test's own.
        screentest::restoreScreenAfterThisTest();
        uitest::writeFont("edfont.raw", uitest::blendedTestFont());
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        const std::vector<uint8_t> palette = toolkitPalette();
        std::copy(palette.begin(), palette.end(), gScreen.screenPalette);
        ASSERT_EQ(setScreenResolution(640, 480, mBits), 1);
        buildQuickMap();
        gEdFont = loadTestEdFont();
        gEdTools->setDefaultColours();
        gEdTools->setMousePointerType(0, 9, 9);
        // No box's text is left over from an earlier test of the same program.
        for (auto& message : gEdToolsState.messages) message[0] = 0;
        startClock(0, STEADY_STEP);
        mBase = plat::frameCount();
    }
    void TearDown() override {
        while (gEdToolsState.windowCount > 0) gEdTools->popWindow();
        releaseMouseCapture();
        freeClipboardCopy();
        delete gEdFont;
        gEdFont = nullptr;
        setClockSource(nullptr);
        freeScreenBuffers();
    }

    // Loads an input script whose frame numbers count from the test's start (frame 1 is the
    // first frame presented after this call).
    void script(const std::vector<std::pair<int, std::string>>& events) {
        mBase = plat::frameCount();
        std::string text;
        for (const auto& e : events)
            text += std::to_string(mBase + uint32_t(e.first)) + " " + e.second + "\n";
        testhome::writeFile("script.txt", text);
        ASSERT_TRUE(plat::headless::loadScript(testhome::hostFile("script.txt").c_str()));
    }
    // Frames presented since the last script (or the set-up).
    int framesShown() const { return int(plat::frameCount() - mBase); }

    // The last shown frame, cut to (left, top)-(right, bottom) inclusive, as 0xRRGGBB rows.
    static std::vector<uint32_t> shownRect(int left, int top, int right, int bottom) {
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        std::vector<uint32_t> out;
        if (!plat::headless::frameRgb(rgb, &width, &height)) return out;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                out.push_back(x >= 0 && y >= 0 && x < width && y < height
                                  ? rgb[size_t(y) * size_t(width) + size_t(x)]
                                  : 0);
        return out;
    }
    // Compares that rectangle of the last shown frame with tests/data/ui/<name>.png.
    static void expectShown(const std::string& name, int left, int top, int right, int bottom) {
        golden::expectImage("ui/" + name, right - left + 1, bottom - top + 1,
                            shownRect(left, top, right, bottom));
    }
    // The screen pixel of a colour index as 0xRRGGBB.
    static uint32_t rgbOf(int index) {
        const uint8_t* c = gScreen.screenPalette + index * 3;
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    // Pixels of the last shown frame inside the rectangle that are not `rgb`.
    static int countShownNot(uint32_t rgb, int left, int top, int right, int bottom) {
        int n = 0;
        for (uint32_t p : shownRect(left, top, right, bottom)) n += p != rgb;
        return n;
    }

    int mBits;
    uint32_t mBase = 0;
};

} // namespace edtest
