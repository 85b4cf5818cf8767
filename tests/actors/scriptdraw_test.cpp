// scriptdraw_test.cpp - the script's message over the scene with the sample folder's fonts: a
// message wrapped to two lines in the Medium font at 640 x 480 and in the Tiny font at
// 512 x 384, above the bottom letterbox bar; and the debug listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/script.h"
#include "foundation/fileio.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "tests/actors/scripttest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "ui/fonttable.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

class ScriptDraw : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        static bool hooked = false;
        if (!hooked) addGetFileInfoHook(getDiskFileInfo);
        hooked = true;
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
    }
    void TearDown() override {
        releaseFonts();
        freeScreenBuffers();
        resetWindowProcState();
        gGame->letterboxMode = 0;
        gScriptShared.letterboxPosition = 0.0f;
    }
    // The message drawn over a grey scene with bottom bars fully in, presented; the frame.
    static std::vector<uint32_t> frame(int width, int height, const char* message) {
        EXPECT_EQ(setScreenResolution(width, height, 32), 1);
        initFonts();
        fillRect(0, 0, width - 1, height - 1, 8);
        gGame->letterboxMode = 2;
        gGame->slamDT(0.35f);
        copyString(gScript.currentMessage, SCRIPT_MESSAGE_SIZE, message);
        gScript.drawMessages();
        pagePresent();
        plat::HostVector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!plat::headless::frameRgb(pixels, &w, &h)) return {};
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }
};

const char* const MESSAGE = "The bridge is out. We will have to find another way across the "
                            "river before the moon rises over the old mill tonight.";

} // namespace

TEST_F(ScriptDraw, AWrappedMessageInTheMediumFont) {
    scripttest::CScriptWorld world;
    const std::vector<uint32_t> rgb = frame(640, 480, MESSAGE);
    ASSERT_EQ(rgb.size(), 640u * 480u);
    EXPECT_EQ(gScript.letterboxHeight(), 67);
    golden::expectImage("actors/script_message_medium", 640, 160,
                        golden::cutImage(rgb, 640, {0, 320, 639, 479}));
}

TEST_F(ScriptDraw, AWrappedMessageInTheTinyFont) {
    scripttest::CScriptWorld world;
    const std::vector<uint32_t> rgb = frame(512, 384, MESSAGE);
    ASSERT_EQ(rgb.size(), 512u * 384u);
    golden::expectImage("actors/script_message_tiny", 512, 128,
                        golden::cutImage(rgb, 512, {0, 256, 511, 383}));
}
