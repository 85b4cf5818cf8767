// screenrig.h - shared by the set benchmarks: an empty program folder and a 640 x 480 frame at
// 32 bits per pixel with its depth rows, mapped as the screen for the rig's life.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace benchsets {

constexpr int WIDTH = 640, HEIGHT = 480;

struct SScreenRig {
    std::vector<uint8_t> frame;
    std::vector<uint32_t> depth;

    SScreenRig() : frame(size_t(WIDTH) * HEIGHT * 4), depth(size_t(WIDTH) * HEIGHT, 0) {
        testhome::startWithEmptyProgramFolder();
        rastertest::resetRasterState();
        mapFrameBuffer(frame.data(), WIDTH, HEIGHT, 32, 0);
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        setWindow(0, 0, WIDTH - 1, HEIGHT - 1);
        for (int y = 0; y < HEIGHT; ++y) gScreen.zRowTable[y] = depth.data() + size_t(y) * WIDTH;
        fillReciprocalTable();
        initSinCosTables();
    }
    ~SScreenRig() { unmapFrameBuffer(); }
    SScreenRig(const SScreenRig&) = delete;
    SScreenRig& operator=(const SScreenRig&) = delete;
};

} // namespace benchsets
