// savedstate_test.cpp - what the 3D-window stack and the frame-buffer mapping save and restore.
// Between the save and the restore every byte of the screen and view records is changed; after
// the restore exactly the saved fields hold their earlier values and every other field keeps its
// change. The records are compared whole, so a field added later is covered too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/screen.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// A byte-for-byte copy of a record (padding included, so that whole records can be compared).
template <typename T>
std::unique_ptr<T> copyOf(const T& record) {
    auto copy = std::make_unique<T>();
    std::memcpy(static_cast<void*>(copy.get()), &record, sizeof(T));
    return copy;
}

// Offset of the first byte in which two records differ, or -1 when they are equal.
template <typename T>
long firstDifference(const T& a, const T& b) {
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof(T); ++i)
        if (pa[i] != pb[i]) return long(i);
    return -1;
}

// Overwrites the first `bytes` bytes of a record with a pattern that no start value has.
template <typename T>
void scribble(T& record, uint8_t pattern, size_t bytes = sizeof(T)) {
    std::memset(static_cast<void*>(&record), pattern, bytes);
}

class SavedStateTest : public testing::Test {
protected:
    void SetUp() override { rastertest::resetRasterState(); }
    void TearDown() override { rastertest::resetRasterState(); }
};

TEST_F(SavedStateTest, WindowStackRestoresExactlyWhatItSaves) {
    gView.viewPosition = {11, 12, 13};
    gView.viewAngles = {21, 22, 23};
    gView.lightDir = {31, 32, 33};
    gView.projectionScale = 3 * FIXED_ONE;
    setWindow(10, 20, 109, 79);
    const auto screenBefore = copyOf(gScreen);
    const auto viewBefore = copyOf(gView);

    push3DWindow(5, 6, 50, 40);
    scribble(gScreen, 0x5A);
    scribble(gView, 0xA5);
    const auto screenChanged = copyOf(gScreen);
    const auto viewChanged = copyOf(gView);
    pop3DWindow();

    // The stack's fields are back; the window size follows the clip window it belongs to.
    const auto screenExpected = copyOf(*screenChanged);
    screenExpected->clipWindow = screenBefore->clipWindow;
    screenExpected->windowWidth = screenBefore->windowWidth;
    screenExpected->windowHeight = screenBefore->windowHeight;
    screenExpected->projection = screenBefore->projection;
    const auto viewExpected = copyOf(*viewChanged);
    viewExpected->viewPosition = viewBefore->viewPosition;
    viewExpected->viewAngles = viewBefore->viewAngles;
    viewExpected->lightDir = viewBefore->lightDir;
    viewExpected->projectionScale = viewBefore->projectionScale;
    EXPECT_EQ(firstDifference(gScreen, *screenExpected), -1);
    EXPECT_EQ(firstDifference(gView, *viewExpected), -1);

    // Named for the reader: restored ...
    EXPECT_EQ(gScreen.clipWindow.left, 10);
    EXPECT_EQ(gScreen.clipWindow.bottom, 79);
    EXPECT_EQ(gScreen.windowWidth, 100);
    EXPECT_EQ(gScreen.projection.xCentre, (10 + 50) << 16);
    EXPECT_EQ(gView.viewAngles, (FixedVector{21, 22, 23}));
    EXPECT_EQ(gView.projectionScale, 3 * FIXED_ONE);
    // ... and left as changed.
    EXPECT_EQ(gView.eye, viewChanged->eye);
    EXPECT_EQ(gView.matrix, viewChanged->matrix);
    EXPECT_EQ(gView.inverseMatrix, viewChanged->inverseMatrix);
    EXPECT_EQ(gScreen.currentColor, screenChanged->currentColor);
    EXPECT_EQ(gScreen.width, screenChanged->width);
    EXPECT_EQ(gScreen.screenPalette[0], 0x5A);
    EXPECT_EQ(gScreen.defaultPalette[767], 0x5A);
    EXPECT_EQ(windowStackDepth(), 0);
}

TEST_F(SavedStateTest, UnmappingRestoresExactlyTheMappedState) {
    // A 64 x 40 screen at 32 bits per pixel stored bottom-up (negative row stride).
    constexpr int W = 64, H = 40;
    std::vector<uint8_t> screenPixels(size_t(W) * H * 4);
    gScreen.width = W;
    gScreen.height = H;
    gScreen.bitsPerPixel = 32;
    for (int y = 0; y < H; ++y) gScreen.rowTable[y] = &screenPixels[size_t(H - 1 - y) * W * 4];
    setWindow(1, 2, 60, 30);
    gView.eye = {1, 2, 3};
    const auto screenBefore = copyOf(gScreen);

    std::vector<uint16_t> mapped(16 * 8);
    mapFrameBuffer(mapped.data(), 16, 8, 16, 0);
    EXPECT_EQ(gScreen.rowTable[1], reinterpret_cast<uint8_t*>(&mapped[16]));
    // Every field but the saved state itself.
    scribble(gScreen, 0x5A, offsetof(SScreen, mappedState));
    scribble(gView, 0xA5);
    const auto screenChanged = copyOf(gScreen);
    const auto viewChanged = copyOf(gView);
    unmapFrameBuffer();

    // Size, depth and clip window are back and the rows of the restored height are rebuilt from
    // the first row and the row stride; the window size, projection, Z rows, colours, palettes
    // and everything beyond the restored height keep their change, and the view is untouched.
    const auto screenExpected = copyOf(*screenChanged);
    screenExpected->width = W;
    screenExpected->height = H;
    screenExpected->bitsPerPixel = 32;
    screenExpected->clipWindow = screenBefore->clipWindow;
    for (int y = 0; y < H; ++y) screenExpected->rowTable[y] = screenBefore->rowTable[y];
    screenExpected->mappedState.mapped = 0;
    EXPECT_EQ(firstDifference(gScreen, *screenExpected), -1);
    EXPECT_EQ(firstDifference(gView, *viewChanged), -1);

    EXPECT_EQ(gScreen.rowTable[H - 1], screenPixels.data());
    EXPECT_EQ(gScreen.clipWindow.right, 60);
    EXPECT_EQ(gScreen.windowWidth, screenChanged->windowWidth);
    EXPECT_EQ(gScreen.projection.xScale, screenChanged->projection.xScale);
    EXPECT_EQ(gScreen.zRowTable[0], screenChanged->zRowTable[0]);
    EXPECT_EQ(gScreen.currentColor, screenChanged->currentColor);
    EXPECT_EQ(gScreen.rowTable[H], screenChanged->rowTable[H]);

    // The mapping pairs: a second unmap is fatal, a new map works.
    EXPECT_EXIT(unmapFrameBuffer(), testing::ExitedWithCode(1),
                "unmapFrameBuffer - frame buffer was not mapped!");
    mapFrameBuffer(mapped.data(), 16, 8, 16, 0);
    unmapFrameBuffer();
    EXPECT_EQ(firstDifference(gScreen, *screenExpected), -1);
}

} // namespace
