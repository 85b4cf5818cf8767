// filter_replay_test.cpp - replays damaged light filter files and film projector movies through
// their readers. Each input runs in a child process of its own and must either load (and then
// be used) or stop through the fatal report (exit code 1), never crash and never trip a
// sanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "scene/filter.h"
#include "scene/light.h"
#include "scene/moviescreen.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using replay::runChild;

// Sizes around the interesting ones, and random contents.
TEST(FilterReplay, DamagedFilterFiles) {
    std::mt19937 rng(5);
    const size_t sizes[] = {0,     1,     63,    4095,  4096, 4097, 4000,  8192, 16384,
                            16383, 65536, 65537, 66049, 3969, 9216, 10000, 100,  70000};
    int loaded = 0, stopped = 0;
    for (size_t size : sizes) {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        testhome::writeFile("art/case.raw", bytes);
        const int code = runChild(
            [] {
                makeLightFilters();
                CFilterCache cache;
                CMorvexFilter* f = cache.getFilter("case.raw", 1);
                // A light projects it: every filter byte it can address is read.
                CMorvexLight light(128, 128);
                light.allocateFilter();
                light.setFilter(f, 1, 0x1C0, -0x240);
                int sum = 0;
                for (int y = 0; y < 128; ++y)
                    for (int x = 0; x < 128; ++x) sum += light.filterByteAt(x << 16, y << 16);
                light.setFilter(f, 0, 0, 0);
                for (int y = 0; y < 128; ++y)
                    for (int x = 0; x < 128; ++x) sum += light.filterByteAt(x << 16, y << 16);
                if (sum < 0) std::abort();
            },
            "filter of " + std::to_string(size) + " bytes");
        (code == 0 ? loaded : stopped)++;
    }
    // 4096, 4097, 16384, 65536, 65537, 9216 and 10000 bytes: the side is the square root, the
    // height the size divided by it, so a byte past a square is left unread.
    EXPECT_EQ(loaded, 7);
    EXPECT_EQ(stopped, int(std::size(sizes)) - 7);
}

TEST(FilterReplay, DamagedMovies) {
    std::mt19937 rng(9);
    std::vector<uint8_t> screen(128 * 128, 40);
    testhome::writeFile("art/movscrn.raw", screen);
    const std::string counts[] = {"",  "0",  "-1", "1",          "2",           "3",  "9999999999",
                                  "x", "2x", " 2", "2147483647", "-2147483648", "1e3"};
    const size_t movieSizes[] = {0, 100, 8192, 8193, 16384, 24575};
    int loaded = 0, stopped = 0;
    for (const std::string& count : counts) {
        for (size_t size : movieSizes) {
            testhome::writeFile("reel/reel.txt", count);
            std::vector<uint8_t> frames(size);
            for (uint8_t& b : frames) b = uint8_t(rng());
            testhome::writeFile("reel/reel.mov", frames);
            const int code = runChild(
                [] {
                    gFilterCache.getFilter(MOVIE_SCREEN_FILTER, 0);
                    gMovieScreen.loadMovieScreen("reel");
                    for (int i = 0; i < 40; ++i) {
                        gFrameTime = 0x1357 * (i + 1);
                        gMovieScreen.updateMovieScreen();
                    }
                    gMovieScreen.loadMovieScreen(nullptr);
                },
                "movie count '" + count + "' of " + std::to_string(size) + " bytes");
            (code == 0 ? loaded : stopped)++;
        }
    }
    EXPECT_GT(loaded, 5);
    EXPECT_GT(stopped, 40);
}

} // namespace
