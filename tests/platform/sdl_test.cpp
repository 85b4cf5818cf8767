// sdl_test.cpp - the SDL2 backend: falling back to headless without a display (chosen by the
// first call that needs a backend), and (when Xvfb is installed) a window on a virtual display
// that shows 8/16/24/32-bit frames, the last one read back from the virtual screen.
#include "platform/platform.h"
#include "tests/support/testhome.h"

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

// The screen of an Xvfb started with -fbdir: an XWD file of 32-bit pixels.
struct SScreen {
    std::string bytes;
    uint32_t width = 0, height = 0, rowBytes = 0, offset = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    bool read(const std::string& path) {
        bytes = testhome::readFile(path);
        if (bytes.size() < 100) return false;
        auto field = [&](int i) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
            return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        };
        if (field(11) != 32 || field(7) != 0) return false;   // 32 bits a pixel, LSB first
        width = field(4);
        height = field(5);
        rowBytes = field(12);
        redMask = field(14);
        greenMask = field(15);
        blueMask = field(16);
        offset = field(0) + field(19) * 12;
        return bytes.size() >= offset + size_t(rowBytes) * height;
    }
    uint32_t rgb(uint32_t x, uint32_t y) const {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(bytes.data()) + offset + y * rowBytes + x * 4;
        uint32_t v =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        auto channel = [v](uint32_t mask) { return mask ? (v & mask) >> __builtin_ctz(mask) : 0; };
        return channel(redMask) << 16 | channel(greenMask) << 8 | channel(blueMask);
    }
};

TEST(SdlBackend, WindowOnAVirtualDisplayShowsTheFrame) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    testhome::CTempFolder home, fb;
    // A display number of this process's own, so that parallel runs do not meet.
    int number = 200 + getpid() % 5000;
    while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) ++number;
    std::string display = ":" + std::to_string(number);
    pid_t xvfb = fork();
    if (xvfb == 0) {
        if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "800x600x24", "-fbdir",
              fb.path().c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(xvfb, 0);
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i) usleep(20000);

    testhome::CChildProcess helper = testhome::startHelper(
        "window", {{"GRIM_HEADLESS", "0"}, {"DISPLAY", display}, {"GRIM_HOME", home.path()},
                   {"GRIM_WINDOWED", "1"}});
    bool shown = helper.waitForOutput("shown\n");
    SScreen screen;
    bool read = shown && screen.read(fb.file("Xvfb_screen0"));
    testhome::writeFile(home.file("stop"), "");
    testhome::SChildRun run = helper.finish();
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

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

} // namespace
