// cursor_test.cpp - the animated mouse cursor: loading its 30 frames, the frame drawn in each
// mode (with the additive flame of the click), the timer's return to idle, press and click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cursor.h"
#include "foundation/frametime.h"
#include "foundation/winproc.h"
#include "raster/pipeline3d.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/testhome.h"

namespace {

using screentest::CMappedScreen;

// One 54 x 55 picture of index 1 everywhere, whose palette entry 1 is (r, 0, b).
void writeCursorPicture(const std::string& name, int r, int b) {
    testhome::writeFile("art/" + name + ".raw",
                        std::vector<uint8_t>(size_t(CURSOR_WIDTH) * CURSOR_HEIGHT, 1));
    std::vector<uint8_t> act(768, 0);
    act[3] = uint8_t(r);
    act[5] = uint8_t(b);
    testhome::writeFile("art/" + name + ".act", act);
}

int cursorRed(int k) { return 10 * k; }          // crsr1..crsr8
int skullRed(int k) { return 100 + 10 * k; }     // crsrskll1..crsrskll7
int flameBlue(int k) { return 16 * k; }          // flame1..flame7

void writeAllPictures() {
    for (int k = 1; k <= 8; ++k) writeCursorPicture("crsr" + std::to_string(k), cursorRed(k), 0);
    for (int k = 1; k <= 7; ++k) writeCursorPicture("flame" + std::to_string(k), 0, flameBlue(k));
    for (int k = 1; k <= 7; ++k)
        writeCursorPicture("crsrskll" + std::to_string(k), skullRed(k), 0);
}

constexpr int MOUSE_X = 100, MOUSE_Y = 70;

class CursorTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::clearProgramFolder();
        writeAllPictures();
        mScreen = std::make_unique<CMappedScreen>(200, 150, 32);
        gMouseX = MOUSE_X;
        gMouseY = MOUSE_Y;
        gMouseButtons = 0;
        gFrameTime = 0x800;   // 1/32 s: one animation frame per draw
        initCursor(mCursor);
    }
    void TearDown() override { gFrameTime = 0; }
    // Draws on a black frame and returns the pixel under the mouse (the picture's (13, 12)).
    uint32_t drawAndRead() {
        std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), uint8_t(0));
        mCursor.draw();
        EXPECT_EQ(gRaster.additiveFlag, 0);
        return mScreen->pixel(MOUSE_X, MOUSE_Y);
    }
    static uint32_t rgb(int r, int b) { return uint32_t(r) << 16 | uint32_t(b); }

    std::unique_ptr<CMappedScreen> mScreen;
    CMouse mCursor;
};

TEST_F(CursorTest, InitLoadsThirtyFramesOfTheirPictures) {
    for (int slot = 0; slot < CURSOR_FRAME_COUNT; ++slot) {
        const CAlphaBitmap& f = mCursor.frames[slot];
        ASSERT_EQ(f.width, CURSOR_WIDTH);
        ASSERT_EQ(f.height, CURSOR_HEIGHT);
        uint32_t want;
        if (slot < 8)
            want = rgb(cursorRed(slot + 1), 0);
        else if (slot < 15)
            want = rgb(0, flameBlue(slot - 7));
        else
            want = rgb(skullRed(std::min(slot - 14, 7)), 0);
        EXPECT_EQ(f.colours[1], want) << "slot " << slot;
    }
}

TEST_F(CursorTest, IdleDrawsFrameZeroAtTheHotSpot) {
    EXPECT_EQ(drawAndRead(), rgb(cursorRed(1), 0));
    // The picture's top-left corner is at (mouse x - 13, mouse y - 12).
    EXPECT_EQ(mScreen->pixel(MOUSE_X - 13, MOUSE_Y - 12), rgb(cursorRed(1), 0));
    EXPECT_EQ(mScreen->pixel(MOUSE_X - 14, MOUSE_Y - 12), 0u);
    EXPECT_EQ(mScreen->pixel(MOUSE_X - 13 + CURSOR_WIDTH - 1, MOUSE_Y - 12 + CURSOR_HEIGHT - 1),
              rgb(cursorRed(1), 0));
    EXPECT_EQ(mScreen->pixel(MOUSE_X - 13 + CURSOR_WIDTH, MOUSE_Y), 0u);
    EXPECT_EQ(mCursor.mode, eCursorIdle);
    EXPECT_EQ(mCursor.timer, 0);
}

TEST_F(CursorTest, ClickPlaysSevenFramesWithTheFlameThenIdles) {
    gMouseButtons = 1;
    EXPECT_EQ(mCursor.press(1), 0);
    EXPECT_EQ(mCursor.mode, eCursorClick);
    for (int frame = 0; frame < 7; ++frame) {
        // Frame slot 1 + frame (crsr2..crsr8) drawn fully; the flame 8 + frame added at half
        // factor: blue (16k x 127) >> 8 over the black blue channel.
        EXPECT_EQ(drawAndRead(), rgb(cursorRed(2 + frame), (flameBlue(1 + frame) * 127) >> 8))
            << "frame " << frame;
    }
    EXPECT_EQ(mCursor.mode, eCursorIdle);
    EXPECT_EQ(mCursor.timer, 0);
    EXPECT_EQ(drawAndRead(), rgb(cursorRed(1), 0));
}

TEST_F(CursorTest, SkullPlaysFifteenFramesThenIdles) {
    gMouseButtons = 2;
    EXPECT_EQ(mCursor.click(2, 1), 1);
    EXPECT_EQ(gMouseButtons, 0);
    EXPECT_EQ(mCursor.mode, eCursorSkull);
    for (int frame = 0; frame < 15; ++frame)
        EXPECT_EQ(drawAndRead(), rgb(skullRed(std::min(frame + 1, 7)), 0)) << "frame " << frame;
    EXPECT_EQ(mCursor.mode, eCursorIdle);
    EXPECT_EQ(drawAndRead(), rgb(cursorRed(1), 0));
}

TEST_F(CursorTest, LongFramesEndTheAnimationEarly) {
    gMouseButtons = 1;
    mCursor.click(1, 0);
    gFrameTime = 0x4000;   // 8 animation frames per draw
    EXPECT_EQ(drawAndRead(), rgb(cursorRed(2), (flameBlue(1) * 127) >> 8));
    EXPECT_EQ(mCursor.mode, eCursorIdle);
    // No time passing: the animation stays on its frame.
    gMouseButtons = 1;
    mCursor.click(1, 1);
    gFrameTime = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(drawAndRead(), rgb(skullRed(1), 0));
    EXPECT_EQ(mCursor.mode, eCursorSkull);
}

TEST_F(CursorTest, PressAndClickFollowTheButtons) {
    // No button of the mask held.
    gMouseButtons = 4;
    EXPECT_EQ(mCursor.press(1), 0);
    EXPECT_EQ(mCursor.click(3, 0), 0);
    EXPECT_EQ(mCursor.mode, eCursorIdle);
    EXPECT_EQ(gMouseButtons, 4);
    // A running animation is not restarted, but the click is still taken.
    gMouseButtons = 1;
    mCursor.press(1);
    drawAndRead();
    const int32_t timer = mCursor.timer;
    EXPECT_EQ(mCursor.press(1), 0);
    EXPECT_EQ(mCursor.click(1, 1), 1);
    EXPECT_EQ(mCursor.mode, eCursorClick);
    EXPECT_EQ(mCursor.timer, timer);
    EXPECT_EQ(gMouseButtons, 0);
    int32_t x = 0, y = 0;
    mCursor.getPosition(&x, &y);
    EXPECT_EQ(x, MOUSE_X);
    EXPECT_EQ(y, MOUSE_Y);
    releaseCursor(mCursor);
    EXPECT_EQ(mCursor.frames[0].width, CURSOR_WIDTH);
}

TEST_F(CursorTest, CursorAtTheScreenCornerIsCut) {
    gMouseX = 2;
    gMouseY = 149;
    std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), uint8_t(0));
    mCursor.draw();
    EXPECT_EQ(mScreen->pixel(0, 137), rgb(cursorRed(1), 0));
    EXPECT_EQ(mScreen->pixel(0, 136), 0u);
    EXPECT_EQ(mScreen->pixel(2 - 13 + CURSOR_WIDTH - 1, 149), rgb(cursorRed(1), 0));
}

using CursorDeathTest = CursorTest;

TEST_F(CursorDeathTest, AMissingFrameIsFatal) {
    testhome::clearProgramFolder();
    writeCursorPicture("crsr1", 1, 1);
    CMouse cursor;
    EXPECT_EXIT(initCursor(cursor), testing::ExitedWithCode(1),
                "CAlphaBitmap::load - Can't open crsr2.raw");
}

} // namespace
