// filter_replay_test.cpp - replays damaged light filter files and film projector movies through
// their readers. Each input runs in this process, as the fuzz targets run theirs, and must either
// load (and then be used) or stop through the fatal report (which then ends only that input),
// never crash and never trip a sanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>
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

// Sizes around the interesting ones, and random contents.
TEST(FilterReplay, DamagedFilterFiles) {
    std::mt19937 rng(5);
    const size_t sizes[] = {0,     1,     63,    4095,  4096, 4097, 4000,  8192, 16384,
                            16383, 65536, 65537, 66049, 3969, 9216, 10000, 100,  70000};
    std::vector<std::string> inputs;
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = char(rng());
        inputs.push_back(bytes);
    }
    // The preset filters' kernels live for the program: made once, before any input.
    makeLightFilters();
    const replay::SOutcomes outcomes = replay::replayFiles("filter", "art/case.raw", inputs, [] {
        // Loaded as the filter cache loads a filter with a radial falloff, but owned here: the
        // cache's filter of a stopped load is no block of the input's release.
        CMorvexFilter filter;
        filter.load("case.raw");
        filter.makeRadial(1.333f, 1);
        CMorvexFilter* f = &filter;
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
        EXPECT_GE(sum, 0);
    });
    // 4096, 4097, 16384, 65536, 65537, 9216 and 10000 bytes: the side is the square root, the
    // height the size divided by it, so a byte past a square is left unread.
    EXPECT_EQ(outcomes.finished, 7);
    EXPECT_EQ(outcomes.stopped, int(std::size(sizes)) - 7);
}

TEST(FilterReplay, DamagedMovies) {
    std::mt19937 rng(9);
    std::vector<uint8_t> screen(128 * 128, 40);
    testhome::writeFile("art/movscrn.raw", screen);
    const std::string counts[] = {"",  "0",  "-1", "1",          "2",           "3",  "9999999999",
                                  "x", "2x", " 2", "2147483647", "-2147483648", "1e3"};
    const size_t movieSizes[] = {0, 100, 8192, 8193, 16384, 24575};
    std::vector<std::pair<std::string, std::string>> inputs; // reel.txt, reel.mov
    for (const std::string& count : counts) {
        for (size_t size : movieSizes) {
            std::string frames(size, '\0');
            for (char& b : frames) b = char(rng());
            inputs.push_back({count, frames});
        }
    }
    // The screen's filter lives in the program's cache: loaded once, before any input.
    gFilterCache.getFilter(MOVIE_SCREEN_FILTER, 0);
    const replay::SOutcomes outcomes = replay::replayAll(
        "movie", inputs.size(),
        [&](size_t i) {
            testhome::writeFile("reel/reel.txt", inputs[i].first);
            testhome::writeFile("reel/reel.mov", inputs[i].second);
        },
        [] {
            gMovieScreen.loadMovieScreen("reel");
            for (int i = 0; i < 40; ++i) {
                gFrameTime = 0x1357 * (i + 1);
                gMovieScreen.updateMovieScreen();
            }
            gMovieScreen.loadMovieScreen(nullptr);
        },
        {.afterStop =
             [] {
                 // A stopped load leaves its frames to the input's release.
                 gMovieScreen.frames = nullptr;
                 gMovieScreen.frameCount = 0;
             },
         .report = "Can't open movie reel"});
    EXPECT_GT(outcomes.finished, 5);
    EXPECT_GT(outcomes.stopped, 40);
}

} // namespace
