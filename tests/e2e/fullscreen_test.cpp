// fullscreen_test.cpp - grimedit in its default full-screen window on a virtual X display
// without a window manager (Xvfb): the title screen fills the screen's width at its aspect ratio,
// black bars above and below, its build notice where the headless run's golden frame has it (the
// scene behind it moves, so only the notice's fully covered letter pixels are compared).
// In a window, with SDL's accelerated renderer (Mesa's OpenGL driver), a run ended with Escape
// ends cleanly: the driver's blocks are not the program's leaks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/png.h"
#include "tests/support/testhome.h"
#include "tests/support/xvfb.h"

namespace {

// 640 x 480 on 1280 x 1024: twice the size, 32 rows of black above and below.
constexpr int SCREEN_WIDTH = 1280, SCREEN_HEIGHT = 1024, SCALE = 2, BAR = 32;
constexpr int WAIT_MS = 120000;

// The title screen as the headless run's golden frame has it (640 x 480, 0xRRGGBB).
bool readTitleFrame(plat::HostVector<uint32_t>& frame) {
    int width = 0, height = 0;
    plat::HostString error;
    const std::string golden = std::string(GRIM_TEST_DATA) + "/game/titlescreen.png";
    return plat::readPng(golden.c_str(), &width, &height, frame, &error) && width == 640 &&
           height == 480;
}

// The build notice's rows at the top of the title screen, and whether a pixel of the golden frame
// there is a fully covered letter pixel (the letters' own colour; their blended edges follow the
// moving scene behind them).
constexpr int NOTICE_ROWS = 40;
constexpr uint32_t LETTER_COLOUR = 0xaeaeae;
bool letterPixel(uint32_t rgb) { return rgb == LETTER_COLOUR; }

// grimedit on the server's display, on a fresh copy of the sample folder in `home`, with the
// variables of `extra` on top.
testhome::CChildProcess startOnDisplay(const std::string& home, const xvfb::CXvfb& server,
                                       testhome::Env extra = {}) {
    testhome::prepareGrimeditFolder(home);
    testhome::Env env = {{"GRIM_HOME", home},
                         {"GRIM_HEADLESS", "0"},
                         {"DISPLAY", server.display()},
                         {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}};
    env.insert(env.end(), extra.begin(), extra.end());
    return testhome::CChildProcess({GRIM_TEST_GRIMEDIT}, env, true);
}

// Reads the screen until `difference` finds nothing to tell (it names the first pixel that
// differs, "" when none does) or the program ends or the time is up; returns the last answer.
std::string waitForScreen(const xvfb::CXvfb& server, const testhome::CChildProcess& grimedit,
                          int width, int height,
                          const std::function<std::string(const xvfb::SScreen&)>& difference) {
    std::string last = "no screen";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (std::chrono::steady_clock::now() < giveUp && grimedit.running()) {
        xvfb::SScreen screen;
        if (server.readScreen(screen) && screen.width == uint32_t(width) &&
            screen.height == uint32_t(height)) {
            last = difference(screen);
            if (last.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return last;
}

// The first pixel where the screen differs from the frame scaled into it (the bars black, the
// notice's letter pixels), or "" when none does.
std::string firstDifference(const xvfb::SScreen& screen, const plat::HostVector<uint32_t>& frame) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int fy = (y - BAR) / SCALE;
            const bool bar = y < BAR || y >= SCREEN_HEIGHT - BAR;
            const uint32_t expected = bar ? 0u : frame[size_t(fy) * 640 + size_t(x / SCALE)];
            if (!bar && (fy >= NOTICE_ROWS || !letterPixel(expected))) continue;
            if (screen.rgb(uint32_t(x), uint32_t(y)) != expected)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

TEST(FullScreen, TitleScreenShowsWholeOnAScreenWithoutAWindowManager) {
    if (!xvfb::CXvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    plat::HostVector<uint32_t> title;
    ASSERT_TRUE(readTitleFrame(title));
    testhome::CTempFolder temp;
    xvfb::CXvfb server(SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_TRUE(server.started());
    testhome::CChildProcess grimedit = startOnDisplay(temp.path() + "/home", server);
    ASSERT_TRUE(grimedit.started());
    // The title screen stays until Escape: wait for it to show.
    EXPECT_EQ(waitForScreen(
                  server, grimedit, SCREEN_WIDTH, SCREEN_HEIGHT,
                  [&](const xvfb::SScreen& screen) { return firstDifference(screen, title); }),
              "")
        << "the screen never showed the whole title screen";
}

// In a window (in the middle of the screen: no window manager moves it), with the renderer SDL
// chooses by itself: Escape at the title screen ends the run with exit code 0 and no report.
TEST(Windowed, EscapeEndsARunWithTheAcceleratedRendererCleanly) {
    if (!xvfb::CXvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    plat::HostVector<uint32_t> title;
    ASSERT_TRUE(readTitleFrame(title));
    constexpr int SCREEN = 800, LEFT = (SCREEN - 640) / 2, TOP = (SCREEN - 480) / 2;
    testhome::CTempFolder temp;
    const std::string home = temp.path() + "/home";
    xvfb::CXvfb server(SCREEN, SCREEN);
    ASSERT_TRUE(server.started());
    // The leak check of the run is the program's own: the sanitizer's would list the driver's
    // blocks, which are not the program's to free.
    testhome::CChildProcess grimedit = startOnDisplay(home, server,
                                                      {{"GRIM_WINDOWED", "1"},
                                                       {"SDL_RENDER_DRIVER", ""},
                                                       {"SDL_FRAMEBUFFER_ACCELERATION", ""},
                                                       {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(grimedit.started());
    ASSERT_EQ(waitForScreen(server, grimedit, SCREEN, SCREEN,
                            [&](const xvfb::SScreen& screen) -> std::string {
                                for (int y = 0; y < NOTICE_ROWS; ++y)
                                    for (int x = 0; x < 640; ++x)
                                        if (letterPixel(title[size_t(y) * 640 + size_t(x)]) &&
                                            screen.rgb(uint32_t(LEFT + x), uint32_t(TOP + y)) !=
                                                title[size_t(y) * 640 + size_t(x)])
                                            return std::to_string(x) + ", " + std::to_string(y);
                                return "";
                            }),
              "")
        << "the window never showed the title screen";
    ASSERT_TRUE(server.pressKey(0xff1b)) << "no XTEST to press Escape with";
    const testhome::SChildRun run = grimedit.finish(WAIT_MS);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(testhome::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    EXPECT_FALSE(testhome::exists(home + "/gtfo.txt")) << testhome::readFile(home + "/gtfo.txt");
}

} // namespace
