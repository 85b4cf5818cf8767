// screendevice_driver_test.cpp - the screen device with a hardware driver (the test driver
// libraries): the load for the main window at start-up, handing the display over and back,
// present, palette and switching away through the driver, the fall-back to software when the
// driver refuses the mode, and the unload when the device goes.
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "raster/backend.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "tests/support/testdriver.h"

namespace {

using drivertest::firstCall;

class ScreenDeviceDriver : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::reset();
        resetWindowProcState();
        plat::enterProgramFolder(); // the driver logs into the current folder
        drivertest::clearProgramLog();
        gHardwareEntered = 0;
    }
    void TearDown() override { freeScreenBuffers(); }

    // Starts the device with the variant wanted, as start-up does.
    static void start(const std::string& variant) {
        const std::string name = drivertest::install(testhome::programFolder(), variant);
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name.c_str());
        useDirect3D = 1;
        allocScreenBuffers(0, 0);
    }
    static std::vector<std::string> log() { return drivertest::programLog(); }
    static void clearLog() { drivertest::clearProgramLog(); }
};

TEST_F(ScreenDeviceDriver, StartUpLoadsTheDriverForTheMainWindow) {
    ASSERT_TRUE(plat::createWindow("Grimholt Editor", "Grimholt Editor"));
    ASSERT_NE(plat::windowHandle(), nullptr);
    start("full");
    EXPECT_EQ(gRendererLoaded, 1);
    EXPECT_EQ(drivertest::fields(firstCall(log(), "APIDLLinit"))[1], "window=1");
    clearLog();
    freeScreenBuffers();
    EXPECT_EQ(log(), std::vector<std::string>{"APIDLLkill"});
    EXPECT_EQ(gRendererLoaded, 0);
    freeScreenBuffers(); // twice is harmless
}

TEST_F(ScreenDeviceDriver, TheDisplayGoesToTheDriverAndBack) {
    start("full");
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    clearLog();
    forceAccel16bpp();
    EXPECT_EQ(gHardwareEntered, 1);
    ASSERT_EQ(gRendererActive, 1);
    EXPECT_EQ(firstCall(log(), "APIDLLsetVideoMode2"), "APIDLLsetVideoMode2 64 48 32");

    // Present goes through the driver: the frame the mode set left locked is only shown, the
    // next one copied first.
    clearLog();
    pagePresent();
    EXPECT_EQ(log(), std::vector<std::string>{"APIDLLtoggle"});
    clearLog();
    pagePresent();
    EXPECT_EQ(log(),
              (std::vector<std::string>{"APIDLLlockFrame", "APIDLLunlockFrame 0", "APIDLLtoggle"}));
    // The palette, the clears and the 2D layer's fog colour reach the driver.
    clearLog();
    setPalette();
    clearFrameBuffer();
    setFogColor(1, 2, 3);
    EXPECT_EQ(
        drivertest::callNames(log()),
        (std::vector<std::string>{"APIDLLsetColorTable16", "APIDLLclear", "APIDLLsetFogColor"}));

    // Switching away gives the display back; coming back sets the mode again.
    clearLog();
    videoLose();
    EXPECT_EQ(gRendererActive, 0);
    EXPECT_EQ(log(), std::vector<std::string>{"APIDLLrestoreVideoMode 0"});
    videoRestore();
    EXPECT_EQ(gRendererActive, 1);
    EXPECT_EQ(firstCall(log(), "APIDLLsetVideoMode2"), "APIDLLsetVideoMode2 64 48 32");

    // Leaving hardware drawing: software at the same size.
    resetVideoMode();
    EXPECT_EQ(gRendererActive, 0);
    EXPECT_EQ(gHardwareEntered, 0);
    EXPECT_TRUE(plat::displayModeSet());
    EXPECT_EQ(gScreen.width, 64);
    EXPECT_EQ(gScreen.bitsPerPixel, 32);
}

TEST_F(ScreenDeviceDriver, RefusedModeFallsBackToSoftwareAtTheSameSize) {
    start("modefails");
    ASSERT_EQ(gRendererLoaded, 1);
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    forceAccel16bpp();
    EXPECT_EQ(firstCall(log(), "APIDLLsetVideoMode2"), "APIDLLsetVideoMode2 64 48 32");
    EXPECT_EQ(gRendererActive, 0);
    EXPECT_EQ(useDirect3D, 0);
    EXPECT_TRUE(plat::displayModeSet());
    EXPECT_EQ(plat::displayFormat().bitsPerPixel, 32);
    EXPECT_EQ(gScreen.width, 64);
    EXPECT_EQ(gScreen.height, 48);
    // The software frame is shown again.
    std::memset(gScreen.rowTable[5], 0xFF, 64 * 4);
    pagePresent();
    EXPECT_EQ(plat::headless::pixelRgb(3, 5), 0xFFFFFFu);
}

TEST_F(ScreenDeviceDriver, WithoutHardwareWantedNothingIsLoaded) {
    const std::string name = drivertest::install(testhome::programFolder(), "full");
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name.c_str());
    useDirect3D = 0;
    allocScreenBuffers(0, 0);
    EXPECT_EQ(gRendererLoaded, 0);
    ASSERT_EQ(setScreenResolution(64, 48, 32), 1);
    forceAccel16bpp();
    EXPECT_EQ(gRendererActive, 0);
    EXPECT_TRUE(log().empty());
}

} // namespace
