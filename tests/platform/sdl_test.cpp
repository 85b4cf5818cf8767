// sdl_test.cpp - the SDL2 backend: falling back to headless without a display (chosen by the
// first call that needs a backend), and (when Xvfb is installed) a window on a virtual display
// that shows 8/16/24/32-bit frames, the last one read back from the virtual screen.
#include "platform/platform.h"
#include "tests/support/testhome.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Helper "window": opens the window and runs a few frames; prints what it saw.
int windowHelper() {
    if (!plat::createWindow("Grimholt Editor", "Grimholt Editor")) return 2;
    std::printf("headless=%d\n", plat::isHeadless() ? 1 : 0);
    std::printf("handle=%d\n", plat::windowHandle() != nullptr ? 1 : 0);
    if (!plat::setDisplayMode(320, 200, 8)) return 3;
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i);
    plat::setDisplayPalette(palette);
    for (int bits : {8, 16, 32, 24}) {
        if (!plat::setDisplayMode(320, 200, bits)) return 4;
        void* p = nullptr;
        int pitch = 0;
        // The primary surface: the texture itself at 16, 24 and 32 bits.
        if (!plat::lockPrimarySurface(&p, &pitch)) return 5;
        std::memset(p, 0x5A, size_t(pitch) * 200);
        plat::unlockPrimarySurface();
        plat::present();
        plat::SMessage m;
        while (plat::peekMessage(m)) {
        }
    }
    // The last frame stays on screen until the test has looked at it: 8 bits, entry 1 on the
    // left half and entry 2 on the right.
    if (!plat::setDisplayMode(320, 200, 8)) return 6;
    palette[3] = 0xF0, palette[4] = 0x20, palette[5] = 0x10;
    palette[6] = 0x10, palette[7] = 0x30, palette[8] = 0xE0;
    plat::setDisplayPalette(palette);
    void* p = nullptr;
    int pitch = 0;
    if (!plat::lockDisplay(&p, &pitch)) return 7;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) static_cast<uint8_t*>(p)[y * pitch + x] = x < 160 ? 1 : 2;
    plat::unlockDisplay();
    plat::present();
    std::printf("shown\n");
    std::fflush(stdout);
    for (int i = 0; i < 1000; ++i) {
        plat::SMessage m;
        while (plat::peekMessage(m)) {
        }
        if (access(plat::programFile("stop"), F_OK) == 0) break;
        plat::sleepMilliseconds(10);
    }
    plat::setCursorPosition(100, 50);
    plat::showSystemCursor(true);
    plat::showSystemCursor(false);
    char name[64] = "";
    plat::hostKeyName(1, name, sizeof(name));
    std::printf("escape=%s\n", name);
    plat::SJoyCaps caps;
    plat::joystickCaps(0, caps);   // none on a virtual display; must not fail otherwise
    plat::restoreDisplayMode();
    plat::destroyWindow();
    std::printf("closed handle=%d\n", plat::windowHandle() != nullptr ? 1 : 0);
    std::printf("frames=%u\n", plat::frameCount());
    return 0;
}

// Helper "early": window calls made before anything needs a backend (a fatal report before the
// window opens) leave the choice alone; the first call that needs one makes it.
int earlyHelper() {
    plat::raiseWindow();
    plat::minimiseWindow();
    plat::focusWindow();
    plat::showSystemCursor(true);
    plat::destroyWindow();
    std::fprintf(stderr, "window calls done\n");
    std::printf("headless=%d\n", plat::isHeadless() ? 1 : 0);
    return 0;
}

[[maybe_unused]] const int gHelper = [] {
    if (std::strcmp(testhome::helperName(), "window") == 0) plat::exitNow(windowHelper());
    if (std::strcmp(testhome::helperName(), "early") == 0) plat::exitNow(earlyHelper());
    return 0;
}();

TEST(SdlBackend, WithoutADisplayItRunsHeadlessAndSaysSo) {
    testhome::CTempFolder home;
    testhome::writeFile(home.file("stop"), "");   // no need to hold the last frame
    testhome::SChildRun run = testhome::runHelper(
        "window", {{"GRIM_HEADLESS", "0"}, {"DISPLAY", ":31999"}, {"WAYLAND_DISPLAY", "none-here"},
                   {"SDL_VIDEODRIVER", ""}, {"GRIM_HOME", home.path()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("headless=1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frames=5"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("running headless"), std::string::npos) << run.err;
}

TEST(SdlBackend, WindowCallsBeforeTheChoiceDoNotMakeIt) {
    testhome::CTempFolder home;
    testhome::SChildRun run = testhome::runHelper(
        "early", {{"GRIM_HEADLESS", "0"}, {"DISPLAY", ":31999"}, {"WAYLAND_DISPLAY", "none-here"},
                  {"SDL_VIDEODRIVER", ""}, {"GRIM_HOME", home.path()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("headless=1"), std::string::npos) << run.out;
    size_t done = run.err.find("window calls done");
    size_t note = run.err.find("no display can be opened");
    ASSERT_NE(done, std::string::npos) << run.err;
    ASSERT_NE(note, std::string::npos) << run.err;
    EXPECT_LT(done, note) << run.err;
}

// Runs helper "window" on an 800 x 600 Xvfb of its own (plain window or full screen) and reads
// the screen while the helper holds its last frame. False when the screen could not be read.
bool showOnVirtualDisplay(bool windowed, xvfb::SScreen& screen, testhome::SChildRun& run) {
    testhome::CTempFolder home;
    xvfb::CXvfb server(800, 600);
    if (!server.started()) return false;
    testhome::CChildProcess helper =
        testhome::startHelper("window", {{"GRIM_HEADLESS", "0"},
                                         {"DISPLAY", server.display()},
                                         {"GRIM_HOME", home.path()},
                                         {"GRIM_WINDOWED", windowed ? "1" : "0"}});
    const bool read = helper.waitForOutput("shown\n") && server.readScreen(screen);
    testhome::writeFile(home.file("stop"), "");
    run = helper.finish();
    return read;
}

TEST(SdlBackend, WindowOnAVirtualDisplayShowsTheFrame) {
    if (!xvfb::CXvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    xvfb::SScreen screen;
    testhome::SChildRun run;
    const bool read = showOnVirtualDisplay(true, screen, run);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("headless=0"), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("escape=Escape"), std::string::npos) << run.out;
    // The window's handle for a driver library: there while the window is open.
    EXPECT_NE(run.out.find("\nhandle=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("closed handle=0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frames=5"), std::string::npos) << run.out;
    ASSERT_TRUE(read);
    ASSERT_EQ(screen.width, 800u);
    ASSERT_EQ(screen.height, 600u);
    // Without a window manager the window keeps its first place; find the frame on the screen
    // by its colours (the server draws its own cursor elsewhere) and check it across.
    uint32_t left = 800, top = 600, right = 0, bottom = 0;
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 800; ++x)
            if (screen.rgb(x, y) == 0xF02010u || screen.rgb(x, y) == 0x1030E0u) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_EQ(right - left + 1, 320u);
    ASSERT_EQ(bottom - top + 1, 200u);
    for (uint32_t y = top; y <= bottom; y += 9)
        for (uint32_t x = left; x <= right; x += 7)
            ASSERT_EQ(screen.rgb(x, y), x - left < 160 ? 0xF02010u : 0x1030E0u) << x << "," << y;
}

// The full-screen window (the default) on a server without a window manager: the frame is
// scaled into the window's real size at its aspect ratio, black bars above and below, and shows
// whole (320 x 200 on 800 x 600: 800 x 500 from row 50).
TEST(SdlBackend, FullScreenFrameIsLetterboxedIntoTheWholeScreen) {
    if (!xvfb::CXvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
    xvfb::SScreen screen;
    testhome::SChildRun run;
    const bool read = showOnVirtualDisplay(false, screen, run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(read);
    ASSERT_EQ(screen.width, 800u);
    ASSERT_EQ(screen.height, 600u);
    for (uint32_t y = 0; y < 600; y += 3)
        for (uint32_t x = 0; x < 800; x += 5) {
            const uint32_t expected = y < 50 || y >= 550 ? 0u : x < 400 ? 0xF02010u : 0x1030E0u;
            ASSERT_EQ(screen.rgb(x, y), expected) << x << "," << y;
        }
}

} // namespace
