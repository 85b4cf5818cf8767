// filter_fuzz.cpp - fuzz target of the light filter reader and of the film projector's movie.
// The input's first byte chooses: bit 1 clear, a filter (bit 0 the radial falloff) whose bytes
// are the rest, art\case.raw; bit 1 set, a movie whose frame count file is the next field and
// whose frames are the rest (reel\reel.txt and reel\reel.mov). A filter that loads is projected
// by a light, stepped and unstepped, reading every filter byte the light can address; a movie
// that loads is played into the cached screen filter. A refused file stops with its report
// (the end of that input).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "scene/filter.h"
#include "scene/light.h"
#include "scene/moviescreen.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

// Loaded as the filter cache loads a filter, but owned here, so that a stopped load frees it.
void projectFilter(int radial) {
    CMorvexFilter filter;
    filter.load("case.raw");
    if (radial) filter.makeRadial(1.333f, 1);
    CMorvexLight light(128, 128);
    light.allocateFilter();
    int sum = 0;
    for (int32_t step : {1, 0}) {
        light.setFilter(&filter, step, step ? 0x1C0 : 0, step ? -0x240 : 0);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) sum += light.filterByteAt(x << 16, y << 16);
    }
    if (sum < 0) std::abort();
}

void playMovie() {
    gMovieScreen.loadMovieScreen("reel");
    for (int i = 0; i < 40; ++i) {
        gFrameTime = 0x1357 * (i + 1);
        gMovieScreen.updateMovieScreen();
    }
    gMovieScreen.loadMovieScreen(nullptr);
}

// A stopped movie load leaves its frames to the input's release.
void forgetMovie() {
    gMovieScreen.frames = nullptr;
    gMovieScreen.frameCount = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool made = false;
    if (!made) {
        made = true;
        makeLightFilters();
        fuzz::putFile("art/movscrn.raw", std::string(128 * 128, '\x28'));
        gFilterCache.getFilter(MOVIE_SCREEN_FILTER, 0);
    }
    fuzz::CInput input(data, size);
    const uint8_t mode = input.u8();
    if (mode & 2) {
        fuzz::putFile("reel/reel.txt", input.part());
        fuzz::putFile("reel/reel.mov", input.rest());
        fuzz::runInput(playMovie, forgetMovie);
        return 0;
    }
    fuzz::putFile("art/case.raw", input.rest());
    fuzz::runInput([radial = mode & 1] { projectFilter(radial); });
    return 0;
}

// Square filters of 64 and 72 texels a side, a size between squares, and a movie of two frames.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (size_t bytes : {size_t(4096), size_t(5184), size_t(4097)}) {
        std::string s(1, char(bytes & 1));
        for (size_t i = 0; i < bytes; ++i) s += char((i * 7 + i / 64) & 63);
        seeds.push_back(s);
    }
    std::string movie(2 * MOVIE_FRAME_BYTES, '\0');
    for (size_t i = 0; i < movie.size(); ++i) movie[i] = char(i / 64);
    seeds.push_back(fuzz::COutput().u8(2).part("2\n").rest(movie).bytes());
    return seeds;
}
