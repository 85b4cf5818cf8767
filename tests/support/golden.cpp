// golden.cpp - golden image comparison for the rendering tests.
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/png.h"

namespace golden {

namespace {

// The ASSERT checks return from this function at the first failure, so each step below can rely on
// the ones before it. A null `leaveOut` compares every pixel.
void compare(const std::string& name, int width, int height, const std::vector<uint32_t>& rgb,
             const SRect* leaveOut) {
    const std::filesystem::path path = std::filesystem::path(GRIM_TEST_DATA) / (name + ".png");
    // Checked before either path, since both the writer and the loop below take width * height
    // pixels from `rgb`.
    ASSERT_EQ(rgb.size(), size_t(width) * size_t(height)) << path;
    // Only the first character counts: unset, empty or "0" goes on to compare. An update returns
    // without comparing anything.
    if (const char* update = std::getenv("GRIM_UPDATE_GOLDEN"); update && *update == '1') {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        plat::HostString error;
        ASSERT_TRUE(plat::writePng(path.c_str(), width, height, rgb.data(), &error)) << error;
        return;
    }
    int goldenWidth = 0, goldenHeight = 0;
    plat::HostVector<uint32_t> golden;
    plat::HostString error;
    ASSERT_TRUE(plat::readPng(path.c_str(), &goldenWidth, &goldenHeight, golden, &error))
        << path << ": " << error;
    // Both sizes must agree before the loop, because one index `i` walks both buffers.
    ASSERT_EQ(goldenWidth, width) << path;
    ASSERT_EQ(goldenHeight, height) << path;
    int differing = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < width * height; ++i) {
        const int x = i % width, y = i / width;
        // Both corners are inclusive: left 3 and right 3 leave out one column.
        if (leaveOut && x >= leaveOut->left && x <= leaveOut->right && y >= leaveOut->top &&
            y <= leaveOut->bottom)
            continue;
        // The count rises only on a mismatch, so the position is kept for the first one in row
        // order.
        if (golden[size_t(i)] != rgb[size_t(i)] && differing++ == 0) {
            firstX = x;
            firstY = y;
        }
    }
    EXPECT_EQ(differing, 0) << path << ": " << differing << " pixels differ, the first at ("
                            << firstX << ", " << firstY << ")";
}

} // namespace

void expectImage(const std::string& name, int width, int height, const std::vector<uint32_t>& rgb) {
    compare(name, width, height, rgb, nullptr);
}

void expectImage(const std::string& name, int width, int height, const std::vector<uint32_t>& rgb,
                 const SRect& leaveOut) {
    compare(name, width, height, rgb, &leaveOut);
}

std::vector<uint32_t> readImage(const std::string& path, int* width, int* height) {
    plat::HostVector<uint32_t> pixels;
    plat::HostString error;
    // The error text is dropped; callers see a failure only as an empty result.
    if (!plat::readPng(path.c_str(), width, height, pixels, &error)) return {};
    return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

std::vector<uint32_t> cutImage(const std::vector<uint32_t>& rgb, int width, const SRect& part) {
    std::vector<uint32_t> out;
    // A width of 0 gives height 0, which avoids the division and makes every pixel of the cut 0.
    const size_t height = width > 0 ? rgb.size() / size_t(width) : 0;
    for (int y = part.top; y <= part.bottom; ++y)
        for (int x = part.left; x <= part.right; ++x) {
            // Without the test on x, a column at `width` would read the first pixel of the next
            // row.
            const bool inside = x >= 0 && y >= 0 && x < width && size_t(y) < height;
            out.push_back(inside ? rgb[size_t(y) * size_t(width) + size_t(x)] : 0);
        }
    return out;
}

} // namespace golden
