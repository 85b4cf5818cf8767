// xvfb.h - shared test support: a virtual X display of a test's own (Xvfb without a window
// manager, its screen kept in a file) and that screen read back as 0xRRGGBB pixels.
//
// A test that needs it first checks CXvfb::installed() and skips otherwise. Header only: the
// tests that use it include it.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/testhome.h"

namespace xvfb {

constexpr const char* XVFB_PATH = "/usr/bin/Xvfb";

// The screen of an Xvfb started with -fbdir: an XWD file of 32-bit pixels.
struct SScreen {
    std::string bytes;
    uint32_t width = 0, height = 0, rowBytes = 0, offset = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    // Reads the file; false when it is not (yet) a whole 32-bit screen.
    bool read(const std::string& path) {
        bytes = testhome::readFile(path);
        if (bytes.size() < 100) return false;
        auto field = [&](int i) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
            return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        };
        if (field(11) != 32 || field(7) != 0) return false; // 32 bits a pixel, LSB first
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

// An Xvfb of width x height x 24 on a display number of this process's own (parallel runs do
// not meet), without a window manager; stopped when destroyed.
class CXvfb {
public:
    static bool installed() { return access(XVFB_PATH, X_OK) == 0; }

    CXvfb(int width, int height) {
        int number = 200 + getpid() % 5000;
        while (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) ++number;
        mDisplay = ":" + std::to_string(number);
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        mPid = fork();
        if (mPid == 0) {
            if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
            execl(XVFB_PATH, "Xvfb", mDisplay.c_str(), "-screen", "0", size.c_str(), "-fbdir",
                  mFrames.path().c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + mDisplay.substr(1);
        for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i) usleep(20000);
    }
    ~CXvfb() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    bool started() const { return mPid > 0; }
    // The DISPLAY value of the server.
    const std::string& display() const { return mDisplay; }
    // The screen as it is now.
    bool readScreen(SScreen& screen) const { return screen.read(mFrames.file("Xvfb_screen0")); }

    // Presses and releases the key of an X keysym (Escape: 0xff1b) through the XTEST extension,
    // as a keyboard would: the window under the pointer gets it. The X libraries are loaded at
    // run time (libX11, libXtst); false when they or the server cannot be had.
    bool pressKey(unsigned long keysym) const {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst) return false;
        using OpenFn = void* (*)(const char*);
        using CodeFn = unsigned char (*)(void*, unsigned long);
        using FakeFn = int (*)(void*, unsigned, int, unsigned long);
        using DisplayFn = int (*)(void*);
        auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
        auto code = reinterpret_cast<CodeFn>(dlsym(x11, "XKeysymToKeycode"));
        auto fake = reinterpret_cast<FakeFn>(dlsym(xtst, "XTestFakeKeyEvent"));
        auto flush = reinterpret_cast<DisplayFn>(dlsym(x11, "XFlush"));
        auto close = reinterpret_cast<DisplayFn>(dlsym(x11, "XCloseDisplay"));
        if (!open || !code || !fake || !flush || !close) return false;
        void* display = open(mDisplay.c_str());
        if (!display) return false;
        const unsigned keycode = code(display, keysym);
        const bool sent =
            keycode != 0 && fake(display, keycode, 1, 0) && fake(display, keycode, 0, 0);
        flush(display);
        close(display);
        return sent;
    }

private:
    testhome::CTempFolder mFrames;
    std::string mDisplay;
    pid_t mPid = -1;
};

} // namespace xvfb
