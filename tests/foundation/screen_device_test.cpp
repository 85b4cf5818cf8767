// screen_device_test.cpp - the screen device on the headless display: accepted and refused
// depths, the 32-to-24 fallback with its conversion at present, black frames after a mode set
// (no frames of an input script), the channel format read from the display, page present (one
// platform present per call, also when skipped), a still picture presented again without a copy
// until the display changes, drawing straight into the display, the palette, losing and
// restoring the display, release twice, and the 2D layer's start-up.
#include "tests/raster/screen_testutil.h"
#include "tests/support/testhome.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "platform/png.h"
#include "raster/backend.h"
#include "raster/palette.h"
#include "raster/screen.h"

namespace {

using plat::headless::lastFrame;

// Each test starts with the headless platform and the window state reset and ends by giving the
// buffers back. Tests refuse depths, make display calls fail and switch the program inactive, so a
// test added here should set up its own conditions and not build on what an earlier one left.
class ScreenDevice : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
    }
    void TearDown() override { freeScreenBuffers(); }

    // Fills the device's frame buffer with one byte value.
    static void fillFrame(uint8_t value) {
        // Counted from the frame's own depth, which stays 32 even when the display runs at 24.
        // Rows follow each other without gaps, so one memset covers them: 64 x 48 at 32 bits is 64
        // * 48 * 4 = 12288 bytes.
        const size_t bytes =
            size_t(gScreen.width) * size_t(gScreen.height) * (gScreen.bitsPerPixel / 8);
        std::memset(screenFrameBuffer(), value, bytes);
    }
    // No frame at all counts as not black, so a mode set that presented nothing fails the check.
    // The raw bytes are compared, which at 8 bits would mean palette index 0 and not the colour
    // black; the callers here use 32 bits.
    static bool lastFrameBlack() {
        const plat::headless::SFrame* f = lastFrame();
        if (f == nullptr)
            return false;
        for (uint8_t byte : f->pixels)
            if (byte != 0)
                return false;
        return true;
    }
};

TEST_F(ScreenDevice, AcceptsOnlyEightSixteenAndThirtyTwoBits) {
    struct SCase {
        int bits, result;
    };
    const SCase cases[] = {{32, 1}, {16, 1}, {8, 1}, {24, 0}, {15, 0}, {0, 0}, {64, 0}};
    for (const SCase& c : cases) {
        EXPECT_EQ(setScreenResolution(640, 480, c.bits), c.result) << c.bits;
        if (c.result) {
            EXPECT_EQ(gScreen.width, 640);
            EXPECT_EQ(gScreen.bitsPerPixel, c.bits);
            EXPECT_EQ(plat::displayFormat().bitsPerPixel, c.bits);
            EXPECT_EQ(gDisplay24Bit, 0);
            // The right edge of the clip window is inclusive: 640 - 1 = 639.
            EXPECT_EQ(gScreen.clipWindow.right, 639);
            // 319 is 640 / 2 - 1, held in the upper sixteen bits.
            EXPECT_EQ(gScreen.projection.xScale, 319 << 16);
            // The last row proves the stride: at 16 bits it starts 479 * 640 * 2 = 613120 bytes
            // into the frame.
            EXPECT_EQ(gScreen.rowTable[479], screenFrameBuffer() + 479 * 640 * (c.bits / 8));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(screenZBuffer()) % 16, 0u);
            // This is pointer arithmetic in depth entries, not bytes, so the offset is the same at
            // every colour depth.
            EXPECT_EQ(gScreen.zRowTable[479], screenZBuffer() + 479 * 640);
        }
    }
    EXPECT_EQ(setScreenResolution(320, 1201, 8), 0);   // more rows than the row tables hold
}

TEST_F(ScreenDevice, RefusedThirtyTwoBitsRunsTheDisplayAtTwentyFour) {
    // The refusal has to be in place before the mode set, because the fallback to 24 bits is
    // decided inside that call.
    plat::headless::refuseDepth(32);
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
    EXPECT_EQ(gDisplay24Bit, 1);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
    EXPECT_EQ(plat::displayFormat().bitsPerPixel, 24);
    EXPECT_EQ(gRedShift, 16);
    EXPECT_EQ(gBlueShift, 0);

    // The frame stays 32-bit; the present converts every pixel to three bytes.
    uint8_t* row = gScreen.rowTable[7];
    // In memory order these are blue 0x56, green 0x34, red 0x12 and a fourth byte that the display
    // must not receive. It is non-zero so that copying it along would show up in the next pixel.
    const uint8_t pixel[4] = {0x56, 0x34, 0x12, 0xAB};
    std::memcpy(row + 5 * 4, pixel, 4);
    // The last pixel of the last row shows that the conversion runs to the very end of the frame.
    std::memcpy(gScreen.rowTable[479] + 639 * 4, pixel, 4);
    pagePresent();
    const plat::headless::SFrame* f = lastFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->format.bitsPerPixel, 24);
    // The display's rows may be wider than 640 * 3 = 1920 bytes, so the offsets below go by the
    // pitch.
    ASSERT_GE(f->pitch, 640 * 3);
    EXPECT_EQ(std::memcmp(&f->pixels[size_t(7 * f->pitch + 5 * 3)], pixel, 3), 0);
    // Pixel 6 was never drawn. If the fourth byte of pixel 5 were carried over, 0xAB would stand
    // here instead of 0.
    EXPECT_EQ(f->pixels[size_t(7 * f->pitch + 6 * 3)], 0);
    EXPECT_EQ(plat::headless::pixelRgb(5, 7), 0x123456u);
    EXPECT_EQ(plat::headless::pixelRgb(639, 479), 0x123456u);
}

TEST_F(ScreenDevice, RefusedSixteenBitsFailsWithoutRetry) {
    plat::headless::refuseDepth(16);
    EXPECT_EQ(setScreenResolution(640, 480, 16), 0);
    EXPECT_FALSE(plat::displayModeSet());
    EXPECT_EQ(gDisplay24Bit, 0);
    // The rows follow the new buffers even so.
    EXPECT_EQ(gScreen.rowTable[1], screenFrameBuffer() + 640 * 2);
    // A 32-bit request fails only when the 24-bit fallback is refused too, so both depths are
    // turned down here.
    plat::headless::refuseDepth(24);
    plat::headless::refuseDepth(32);
    EXPECT_EQ(setScreenResolution(640, 480, 32), 0);
}

TEST_F(ScreenDevice, AModeSetShowsBlackFramesThatAreNoScriptFrames) {
    const std::string folder = plat::programFolder();
    {
        std::ofstream script(folder + "/shots.txt");
        script << "1 shot shot1.png\n";
    }
    // The script is loaded before the first mode set. If the black frames counted as script
    // frames, one of them would be frame 1 and the shot would come out black.
    ASSERT_TRUE(plat::headless::loadScript((folder + "/shots.txt").c_str()));
    fillFrame(0xFF);
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    EXPECT_TRUE(lastFrameBlack());
    EXPECT_EQ(plat::frameCount(), 0u);
    fillFrame(0xFF);
    pagePresent(); // frame 1: white
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    EXPECT_TRUE(lastFrameBlack());
    // Still 1, from the single pagePresent above: the second mode set added nothing to the count.
    EXPECT_EQ(plat::frameCount(), 1u);
    int width = 0, height = 0;
    plat::HostVector<uint32_t> rgb;
    const std::string shot = folder + "/shot1.png";
    ASSERT_TRUE(plat::readPng(shot.c_str(), &width, &height, rgb, nullptr)) << shot;
    ASSERT_EQ(width * height, 64 * 48);
    // A white picture proves that the shot was taken at the program's own first present.
    for (uint32_t p : rgb) ASSERT_EQ(p, 0xFFFFFFu);
}

TEST_F(ScreenDevice, AStillPictureIsShownAgainUntilTheDisplayChanges) {
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    fillFrame(0x40);
    pagePresent();
    const uint32_t shown = plat::frameCount();
    // The frame is not looked at again: a pixel drawn against the contract stays unseen.
    fillFrame(0xFF);
    pagePresentAgain();
    EXPECT_EQ(plat::frameCount(), shown + 1);
    // The platform counted another present, but the last frame copied to the display is still the
    // earlier one.
    EXPECT_EQ(lastFrame()->frame, shown);
    EXPECT_EQ(plat::headless::pixelRgb(0, 0), 0x404040u);
    // Whatever may have changed the display makes it a full present: a palette sent, an
    // inactive spell, a drawing straight into the display.
    const std::function<void()> changes[] = {
        [] { setPalette(); },
        [] {
            videoLose();
            videoRestore();
        },
        [] {
            openScreenDevice();
            closeScreenDevice();
        },
    };
    // Each round first presents normally, so that a repeat without a copy would be possible, and
    // only then makes the change that must rule it out.
    for (const auto& change : changes) {
        fillFrame(0x40);
        pagePresent();
        fillFrame(0xFF);
        change();
        pagePresentAgain();
        // Only the frame number is compared, not the pixels: after drawing straight into the
        // display the present shows what is there and does not copy the white frame.
        EXPECT_EQ(lastFrame()->frame, plat::frameCount());
    }
}

TEST_F(ScreenDevice, ChannelFormatComesFromTheDisplay) {
    ASSERT_EQ(setScreenResolution(320, 200, 16), 1);
    const plat::SPixelFormat format = plat::displayFormat();
    // The values below follow from these masks, so the test stops here if the display has another
    // layout.
    ASSERT_EQ(format.redMask, 0xF800u);
    ASSERT_EQ(format.greenMask, 0x07E0u);
    ASSERT_EQ(format.blueMask, 0x001Fu);
    EXPECT_EQ(gRedShift, 11);
    EXPECT_EQ(gGreenShift, 5);
    EXPECT_EQ(gBlueShift, 0);
    // A channel of 5 bits loses 8 - 5 = 3 bits, a division by 8; green has 6 bits and loses 2, a
    // division by 4. The shifts are the positions of each mask's lowest bit, 11 for 0xF800.
    EXPECT_EQ(gRedDivisor, 8);
    EXPECT_EQ(gGreenDivisor, 4);
    EXPECT_EQ(gBlueDivisor, 8);
    EXPECT_EQ(gRedDrop, 3);
    EXPECT_EQ(gGreenDrop, 2);
    EXPECT_EQ(gBlueDrop, 3);
}

TEST_F(ScreenDevice, PresentShowsTheFrameAtEveryDepth) {
    const std::vector<uint8_t> palette = screentest::testPalette();
    // The palette is in place before the mode is set and setPalette is not called, so the mode set
    // and the present must bring it to the display by themselves.
    std::memcpy(gScreen.screenPalette, palette.data(), 768);
    for (int bits : {8, 16, 32}) {
        ASSERT_EQ(setScreenResolution(320, 200, bits), 1);
        gScreen.currentColor = 200;
        // The two opposite corners catch a present that drops the last row or column.
        putPixel(319, 199);
        putPixel(0, 0);
        pagePresent();
        const uint8_t* rgb = palette.data() + 200 * 3;
        uint32_t expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        if (bits == 16)   // the display widens 5-6-5 channels back to 8 bits
            expected = plat::headless::pixelRgb(0, 0);
        // At 16 bits the expected value is read from the other drawn pixel, so this proves only
        // that both corners agree. The non-zero check that follows rules out both being blank.
        EXPECT_EQ(plat::headless::pixelRgb(319, 199), expected) << bits;
        EXPECT_NE(plat::headless::pixelRgb(319, 199), 0u) << bits;
        EXPECT_EQ(plat::headless::pixelRgb(318, 199), 0u) << bits;
        if (bits == 8) {
            EXPECT_EQ(std::memcmp(lastFrame()->palette, palette.data(), 768), 0);
        }
    }
}

TEST_F(ScreenDevice, EveryPresentCountsOneFrameAlsoWhenSkipped) {
    ASSERT_EQ(setScreenResolution(64, 48, 8), 1);
    const uint32_t before = plat::frameCount();
    pagePresent();
    EXPECT_EQ(plat::frameCount(), before + 1);
    EXPECT_EQ(lastFrame()->frame, before + 1);

    gAppActive = 0;        // inactive: the frame is skipped
    gInactiveSleep = 0;    // and the pump returns instead of idling
    pagePresent();
    EXPECT_EQ(plat::frameCount(), before + 2);
    EXPECT_EQ(lastFrame()->frame, before + 1);
    // Active again, so that the next skip can only come from the missing display.
    gAppActive = 1;

    freeScreenBuffers();   // no display at all: skipped too
    pagePresent();
    EXPECT_EQ(plat::frameCount(), before + 3);
}

TEST_F(ScreenDevice, DrawingStraightIntoTheDisplayOnlyShowsIt) {
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    const std::vector<uint8_t> palette = screentest::testPalette();
    std::memcpy(gScreen.screenPalette, palette.data(), 768);
    // The palette arrives after the mode set here, so the pixel tables are built explicitly before
    // anything is drawn with them.
    buildPixelTables16();
    openScreenDevice();
    // While the device is open the row table points into the display's memory, so putPixel draws
    // there without knowing it. Closing must point the rows back at the software frame, or later
    // drawing would go to memory that is no longer locked.
    EXPECT_NE(gScreen.rowTable[0], screenFrameBuffer());
    gScreen.currentColor = 77;
    putPixel(10, 10);
    closeScreenDevice();
    EXPECT_EQ(gScreen.rowTable[0], screenFrameBuffer());
    // The flag tells the next present that the display already holds the picture. That present
    // shows it without copying the frame and clears the flag, so it works once.
    EXPECT_EQ(gBackBufferFlag, 1);
    pagePresent();
    EXPECT_EQ(gBackBufferFlag, 0);
    // pixelRgb gives 24 bits, so the top byte of the table entry is masked off.
    EXPECT_EQ(plat::headless::pixelRgb(10, 10), gScreen.colorTable32[77] & 0xFFFFFF);
    // The software frame never saw the pixel, and the next present copies it over the display.
    pagePresent();
    EXPECT_EQ(plat::headless::pixelRgb(10, 10), 0u);
}

TEST_F(ScreenDevice, SwitchingAwayAndBackKeepsThePalette) {
    ASSERT_EQ(setScreenResolution(64, 48, 8), 1);
    const std::vector<uint8_t> palette = screentest::testPalette();
    std::memcpy(gScreen.screenPalette, palette.data(), 768);
    setPalette();
    videoLose();
    plat::setDisplayPalette(std::vector<uint8_t>(768, 0).data());   // another program's
    // Coming back must put the program's own palette on the display again, over the all-zero one
    // set in between.
    videoRestore();
    pagePresent();
    EXPECT_EQ(std::memcmp(lastFrame()->palette, palette.data(), 768), 0);
    // Nothing is checked after this call; the test only needs it to return.
    screenPaintHook();
}

TEST_F(ScreenDevice, ReleasingTwiceIsHarmless) {
    ASSERT_EQ(setScreenResolution(64, 48, 16), 1);
    freeScreenBuffers();
    freeScreenBuffers();
    EXPECT_EQ(screenFrameBuffer(), nullptr);
    EXPECT_EQ(gScreen.rowTable[0], nullptr);
    EXPECT_FALSE(plat::displayModeSet());
    // The wider release must also cope with buffers that are already gone, and TearDown then
    // releases them once more.
    freeScreen();
}

TEST_F(ScreenDevice, ClearFrameBufferZeroesEveryRow) {
    ASSERT_EQ(setScreenResolution(64, 48, 16), 1);
    // A non-zero pattern first, so that the zeros found below come from the clear and not from the
    // mode set.
    fillFrame(0x5A);
    clearFrameBuffer();
    const uint8_t* frame = screenFrameBuffer();
    for (size_t i = 0; i < size_t(64 * 48 * 2); ++i)
        ASSERT_EQ(frame[i], 0) << i;
}

// Every display call the device makes can fail in a backend; each failure stops with the
// device's own text.
TEST_F(ScreenDevice, FailingDisplayCallsStopWithTheirTexts) {
    struct SCase {
        int bits;      // the mode set before the call is made to fail (0: none)
        bool refuse32; // the display runs 32-bit frames at 24 bits
        plat::EDisplayCall call;
        void (*action)();
        const char* text;
    };
    // The same failing call can give different texts: a 16-bit present reports the front buffer,
    // while a 24-bit display is presented through the opened screen device, whose close reports
    // the failure.
    const SCase cases[] = {
        {0, false, plat::eCallBackSurface, [] { setScreenResolution(640, 480, 8); },
         "setScreenResolution - Create back buffer failed!"},
        {16, false, plat::eCallUnlock, [] { pagePresent(); }, "Unable to unlock front buffer"},
        {32, true, plat::eCallUnlock, [] { pagePresent(); },
         "closeScreenDevice - Unable to unlock"},
        {32, false, plat::eCallUnlock,
         [] {
             openScreenDevice();
             closeScreenDevice();
         },
         "closeScreenDevice - Unable to unlock"},
        {32, false, plat::eCallLock, [] { openScreenDevice(); },
         "openScreenDevice - Unable to lock screen!"},
        {16, false, plat::eCallLock, [] { setColorTable16(); },
         "setColorTable16 - Unable to lock back buffer!"},
        {16, false, plat::eCallUnlock, [] { setColorTable16(); },
         "setColorTable16 - Unable to unlock back buffer!"},
        {8, false, plat::eCallPaletteCreate, [] { setPalette(); },
         "setpal - Unable to create palette object"},
        {8, false, plat::eCallPaletteAttach, [] { setPalette(); },
         "setpal - Unable to set front buffer palette"},
        {8, false, plat::eCallPaletteAttach, [] { videoRestore(); },
         "videoRestore - Unable to set front buffer palette"},
    };
    for (const SCase& c : cases) {
        // The block runs in a child process, so the refusals and failures set in it do not reach
        // this one. Exit code 1 is the device's stop; 3 means the mode could not be set and 4 that
        // the action returned without stopping, and both fail the test.
        EXPECT_EXIT(
            {
                plat::headless::refuseDepth(32, c.refuse32);
                if (c.bits && !setScreenResolution(64, 48, c.bits)) std::exit(3);
                plat::headless::failDisplayCall(c.call);
                c.action();
                std::exit(4);
            },
            testing::ExitedWithCode(1), c.text)
            << c.text;
    }
    // The same calls succeed again once the display stops failing them.
    plat::headless::failDisplayCall(plat::eCallUnlock);
    plat::headless::failDisplayCall(plat::eCallUnlock, false);
    ASSERT_EQ(setScreenResolution(64, 48, 16), 1);
    pagePresent();
    EXPECT_NE(lastFrame(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The 2D layer's start-up
// ---------------------------------------------------------------------------------------------

class Init2D : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::reset();
        resetWindowProcState();
        // Files left by an earlier test would change the result: a cached fog/vga.map would be
        // read instead of built, and a leftover art/vga.act would hide the missing palette.
        testhome::clearProgramFolder();
        gResolutionIndex = 4;
    }
    void TearDown() override { freeScreen(); }
};

TEST_F(Init2D, OpensTheScreenLoadsPalettesAndCachesTheQuickMap) {
    const std::vector<uint8_t> palette = screentest::testPalette();
    testhome::writeFile("art/vga.act", palette);
    std::vector<uint8_t> defaults(768, 0x21);
    testhome::writeFile("art/default.act", defaults);
    init2D();
    // The size and depth expected here belong to resolution index 4, chosen in SetUp.
    EXPECT_EQ(gScreen.width, 640);
    EXPECT_EQ(gScreen.height, 480);
    EXPECT_EQ(gScreen.bitsPerPixel, 8);
    EXPECT_EQ(plat::displayFormat().bitsPerPixel, 8);
    EXPECT_EQ(std::memcmp(gScreen.screenPalette, palette.data(), 768), 0);
    EXPECT_EQ(gScreen.defaultPalette[500], 0x21);
    // Entry n holds the 32-bit reciprocal of n: for 3 it is 0xFFFFFFFF / 3 = 0x55555555.
    EXPECT_EQ(gReciprocalTable[3], 0xFFFFFFFFu / 3);
    // The folder held no map before, so this file was written by init2D and must match the map in
    // memory byte for byte.
    const std::vector<uint8_t> map = testhome::readBytes("fog/vga.map");
    ASSERT_EQ(map.size(), size_t(QUICK_MAP_SIZE));
    EXPECT_EQ(std::memcmp(map.data(), gScreen.quickMap, QUICK_MAP_SIZE), 0);
    pagePresent();
    EXPECT_EQ(std::memcmp(lastFrame()->palette, palette.data(), 768), 0);

    // The next start reads the cached map.
    freeScreen();
    // Every entry is 42, which a map worked out from the palette would not be, so finding 42 in
    // memory shows that the file was read and not rebuilt.
    std::vector<uint8_t> marked(QUICK_MAP_SIZE, 42);
    testhome::writeFile("fog/vga.map", marked);
    init2D();
    EXPECT_EQ(gScreen.quickMap[12345], 42);
}

TEST_F(Init2D, MissingVgaPaletteIsFatal) {
    // SetUp emptied the program folder, so art/vga.act is missing. init2D ends the process, hence
    // the check in a child process.
    EXPECT_EXIT(init2D(), testing::ExitedWithCode(1), "Unable to open VGA palette");
}

} // namespace
