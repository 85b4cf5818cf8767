// titlerig.h - shared by the title screen's tests (front end, game start, moon scene,
// statistics): a copy of the sample folder, the headless display at 640 x 480 x 32 with the
// standard palette and the fonts, the toolkit's colours, the texture cache, a clock of 30 frames
// a second driven by the frames presented and the program's random generator seeded with 1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/crandom.h"
#include "foundation/fileio.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace titlerig {

constexpr uint64_t TICKS_PER_FRAME = CLOCK_TICKS_PER_SECOND / 30;

class CTitleTest : public testing::Test {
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
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        mFont = gEdFont;
        gEdFont = gThemeFont;
        gEdTools->setDefaultColours();
        allocTextureCache();
        grimSrand(1);
        edtest::startFrameClock(TICKS_PER_FRAME);
        mBase = plat::frameCount();
    }
    void TearDown() override {
        useDirect3D = 0;
        while (gEdToolsState.windowCount > 0) gEdTools->popWindow();
        gEdFont = mFont;
        releaseFonts();
        freeTextureCache();
        setClockSource(nullptr);
        freeScreenBuffers();
        resetWindowProcState();
    }
    // Loads an input script whose frame numbers count from the test's start.
    void script(const std::vector<std::pair<int, std::string>>& events) {
        std::string text;
        for (const auto& e : events)
            text += std::to_string(mBase + uint32_t(e.first)) + " " + e.second + "\n";
        testhome::writeFile("script.txt", text);
        ASSERT_TRUE(plat::headless::loadScript(testhome::hostFile("script.txt").c_str()));
    }
    // A frame saved by a "shot" line of the script.
    static std::string shotPath(const std::string& name) {
        return testhome::hostFile(name + ".png");
    }
    static std::vector<uint32_t> shot(const std::string& name, const golden::SRect& part) {
        int width = 0, height = 0;
        const std::vector<uint32_t> rgb = golden::readImage(shotPath(name), &width, &height);
        if (rgb.empty()) return {};
        return golden::cutImage(rgb, width, part);
    }
    // The last shown frame cut to part.
    static std::vector<uint32_t> shown(const golden::SRect& part) {
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        if (!plat::headless::frameRgb(rgb, &width, &height)) return {};
        return golden::cutImage(std::vector<uint32_t>(rgb.begin(), rgb.end()), width, part);
    }
    uint32_t mBase = 0;
    CBitFont* mFont = nullptr;
};

} // namespace titlerig
