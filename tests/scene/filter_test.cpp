// filter_test.cpp - light filters: loading by size, the refusals, saving, radial falloffs, the
// preset tables that start-up makes, the filter cache, and the movie screen.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "scene/filter.h"
#include "scene/moviescreen.h"
#include "tests/support/testhome.h"

// Writes small raw files into the art folder, reads them back through the filter loader, the cache
// and the movie player, and compares single texels with values worked out by hand. A file's byte
// count alone gives its shape, and the refusals end the process, so those cases run inside
// EXPECT_EXIT. The movie tests depend on shared state: a movie paints its frames into the screen
// filter held by gFilterCache, and gFrameTime sets how far each update moves. They therefore empty
// the cache before writing a new screen file, and fetch the filter pointer again afterwards.
GRIM_TEST_PROGRAM_FOLDER();

using testing::HasSubstr;

namespace {

// Every texel gets the same byte, which loads as a quarter of it: the default 200 becomes 50.
void writeFilter(const std::string& name, size_t bytes, uint8_t value = 200) {
    testhome::writeFile("art/" + name, std::vector<uint8_t>(bytes, value));
}

TEST(FilterLoad, SquareFilesOf64To256TexelsLoadDividedByFour) {
    std::vector<uint8_t> bytes(4096);
    // The product wraps at 256, and as 7 is odd it runs through all 256 byte values, so every
    // pattern of the two bits lost in loading occurs.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    testhome::writeFile("art/small.raw", bytes);
    writeFilter("big.raw", 65536, 255);
    CMorvexFilter small, big;
    small.load("small.raw");
    EXPECT_EQ(small.width, 64);
    EXPECT_EQ(small.height, 64);
    EXPECT_STREQ(small.name, "small.raw");
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(small.kernel[i], bytes[i] >> 2);
    big.load("big.raw");
    EXPECT_EQ(big.width, 256);
    EXPECT_EQ(big.kernel[65535], 63);
    // A save writes each texel x 4 and loads back the same.
    small.save("copy.raw");
    EXPECT_FALSE(testhome::exists("art/copy.raw.tmp"));
    CMorvexFilter copy;
    copy.load("copy.raw");
    // Only the loaded values survive a save, not the first file's bytes: 70 loads as 17, is saved
    // as 68 and loads as 17 again.
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(copy.kernel[i], small.kernel[i]);
}

TEST(FilterLoadDeathTest, BadSizesNamesAndFilesStop) {
    // The side is the whole part of the square root: 4000 gives 63, just under the smallest side,
    // 66049 is 257 x 257, just over the largest, and 8192 gives 90 with 8192 / 90 = 91 rows.
    writeFilter("f4000.raw", 4000);
    writeFilter("f66049.raw", 66049);
    writeFilter("f8192.raw", 8192);
    writeFilter("empty.raw", 0);
    const std::string longName(64, 'n');
    struct {
        std::string name, message;
    } const cases[] = {
        {"f4000.raw", "CMorvexFilter::load - Bad filter size 63"},
        {"f66049.raw", "CMorvexFilter::load - Bad filter size 257"},
        {"f8192.raw", "CMorvexFilter::load - Non-square filter 90x91"},
        {"empty.raw", "CMorvexFilter::load - Bad filter size 0"},
        {"missing.raw", "CMorvexFilter::load - Bad filename : missing.raw"},
        {"..\\f8192.raw", "CMorvexFilter::load - Bad filename : ..\\f8192.raw"},
        {longName, "CMorvexFilter::load - Bad filename : " + longName},
    };
    for (const auto& c : cases) {
        // Each load ends a child process, so the loop goes on. HasSubstr compares the message
        // literally, where a plain string would be a pattern with special dots and backslashes.
        EXPECT_EXIT(
            {
                CMorvexFilter f;
                f.load(c.name.c_str());
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.name;
    }
}

TEST(FilterRadial, TheStartUpTablesHoldTheirFalloffs) {
    makeLightFilters();
    const CMorvexFilter& n0 = *gNarrowFilterTable[0];
    const CMorvexFilter& n7 = *gNarrowFilterTable[7];
    EXPECT_EQ(n0.width, 64);
    EXPECT_EQ(n0.kernel[32 * 64 + 32], 8);
    EXPECT_EQ(n7.kernel[32 * 64 + 32], 63);
    // Column 0 of the middle row lies 32 texels from the centre, the full radius; the corner lies
    // about 45 away.
    EXPECT_EQ(n7.kernel[32 * 64 + 0], 0); // the rim
    EXPECT_EQ(n7.kernel[0], 0);           // beyond it
    EXPECT_EQ(n7.kernel[63 * 64 + 63], 0);
    for (int i = 0; i < WIDE_FILTER_COUNT; ++i) {
        EXPECT_EQ(gWideFilterTable[i]->width, 256);
        EXPECT_EQ(gWideFilterTable[i]->height, 256);
    }
    EXPECT_EQ(gWideFilterTable[0]->kernel[128 * 256 + 128], 16);
    EXPECT_EQ(gWideFilterTable[3]->kernel[128 * 256 + 128], 63);
    // This texel is 5 columns and 8 rows off the centre, so the whole falloff has to grow with the
    // index, not just its peak. Neighbours may be equal after rounding to whole values.
    for (int i = 1; i < NARROW_FILTER_COUNT; ++i)
        EXPECT_GE(gNarrowFilterTable[i]->kernel[40 * 64 + 37],
                  gNarrowFilterTable[i - 1]->kernel[40 * 64 + 37]);
    // Modulating scales what is there.
    CMorvexFilter f;
    f.allocMemory();
    std::fill(f.kernel, f.kernel + 64 * 64, uint8_t(30));
    f.makeRadial(1.333f, 1);
    // 30 x 1.333 is 39.99, and the conversion cuts it to 39 instead of rounding to 40.
    EXPECT_EQ(f.kernel[32 * 64 + 32], int(30 * 1.333f));
    EXPECT_EQ(f.kernel[0], 0);
}

TEST(FilterCacheTest, SharesNamedFiltersAndKeepsLongNamesWhole) {
    writeFilter("gobo.raw", 4096, 100);
    // The two 50-character names differ only in their 46th character, so a comparison or copy that
    // stopped sooner would merge them.
    const std::string longA = std::string(45, 'a') + "1.raw",
                      longB = std::string(45, 'a') + "2.raw";
    writeFilter(longA, 4096, 40);
    writeFilter(longB, 4096, 80);
    CFilterCache cache;
    CMorvexFilter* gobo = cache.getFilter("gobo.raw", 0);
    EXPECT_EQ(cache.getFilter("gobo.raw", 1), gobo);
    EXPECT_EQ(cache.findFilter("GOBO.RAW"), nullptr); // case-sensitive
    // 100 / 4 is 25 in a corner, where a radial falloff would leave 0: asking again with the
    // radial flag returned the cached filter unchanged.
    EXPECT_EQ(gobo->kernel[0], 25);
    CMorvexFilter* a = cache.getFilter(longA.c_str(), 0);
    CMorvexFilter* b = cache.getFilter(longB.c_str(), 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(cache.findFilter(longA.c_str()), a);
    EXPECT_EQ(cache.findFilter(longB.c_str()), b);
    EXPECT_EQ(a->kernel[0], 10);
    EXPECT_EQ(b->kernel[32 * 64 + 32], int(20 * 1.333f)); // radial modulation
    cache.freeAll();
    EXPECT_EQ(cache.count, 0);
    EXPECT_EQ(cache.findFilter("gobo.raw"), nullptr);
}

TEST(FilterCacheDeathTest, The65thNameStops) {
    // One file more than the cache holds is written, so the last request fails for want of room
    // and not for want of a file.
    for (int i = 0; i <= FILTER_CACHE_SIZE; ++i)
        writeFilter("c" + std::to_string(i) + ".raw", 4096);
    EXPECT_EXIT(
        {
            CFilterCache cache;
            for (int i = 0; i <= FILTER_CACHE_SIZE; ++i)
                cache.getFilter(("c" + std::to_string(i) + ".raw").c_str(), 0);
        },
        testing::ExitedWithCode(1), HasSubstr("CFilterCache::getFilter - Too many filters"));
}

// --- the movie screen ----------------------------------------------------------------------------

// A movie of count frames; frame k is the byte k x 8 + 5 everywhere (k after the shift).
void writeMovie(const std::string& name, int count, int framesInFile) {
    testhome::writeFile(name + "/" + name + ".txt", std::to_string(count) + "\n");
    std::vector<uint8_t> frames(size_t(framesInFile) * MOVIE_FRAME_BYTES);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = uint8_t((i / MOVIE_FRAME_BYTES) * 8 + 5);
    testhome::writeFile(name + "/" + name + ".mov", frames);
}

TEST(MovieScreen, Advances30FramesPerSecondAndLoops) {
    writeFilter(MOVIE_SCREEN_FILTER, 128 * 128, 4);
    writeMovie("film", 20, 20);
    gFilterCache.freeAll();
    CMorvexFilter* screen = gFilterCache.getFilter(MOVIE_SCREEN_FILTER, 0);
    CFilterFX movie;
    movie.loadMovieScreen("film");
    EXPECT_EQ(movie.frameCount, 20);
    EXPECT_EQ(movie.frames[MOVIE_FRAME_BYTES * 3], 3);
    gFrameTime = 0x2000; // 1/8 s: 3.75 frames
    // The position runs 3.75, 7.5, 11.25, 15, 18.75; the next step passes 20 and restarts at 0,
    // dropping the 2.5 frames left over, so the last value is 3 again.
    const int expected[] = {3, 7, 11, 15, 18, 0, 3};
    for (int frame : expected) {
        movie.updateMovieScreen();
        EXPECT_EQ(screen->kernel[MOVIE_FRAME_OFFSET], frame);
        EXPECT_EQ(screen->kernel[MOVIE_FRAME_OFFSET + MOVIE_FRAME_BYTES - 1], frame);
    }
    // The texels just before and after the frame keep the 1 loaded from the file's 4s.
    EXPECT_EQ(screen->kernel[MOVIE_FRAME_OFFSET - 1], 1);
    EXPECT_EQ(screen->kernel[MOVIE_FRAME_OFFSET + MOVIE_FRAME_BYTES], 1);
    // Without a name the screen filter comes back from its file.
    movie.loadMovieScreen(nullptr);
    EXPECT_EQ(movie.frames, nullptr);
    EXPECT_EQ(screen->kernel[MOVIE_FRAME_OFFSET], 1);
    // A screen filter smaller than a frame takes what fits.
    gFilterCache.freeAll();
    writeFilter(MOVIE_SCREEN_FILTER, 96 * 96, 4);
    screen = gFilterCache.getFilter(MOVIE_SCREEN_FILTER, 0);
    movie.loadMovieScreen("film");
    movie.updateMovieScreen();
    // Loading started the movie from the beginning: one step from 0 shows frame 3, where going on
    // from 3.75 would show 7.
    EXPECT_EQ(screen->kernel[96 * 96 - 1], 3);
    gFilterCache.freeAll();
    gFrameTime = 0;
}

TEST(MovieScreenDeathTest, BadMoviesStop) {
    writeMovie("none", 0, 2);
    writeMovie("many", 3, 2);
    writeMovie("junk", 1, 1);
    // Replaces the valid count written just above, so only the text is at fault.
    testhome::writeFile("junk/junk.txt", "frames\n");
    struct {
        const char* name;
        const char* message;
    } const cases[] = {
        {"none", "Can't open movie none.mov"}, {"many", "Can't open movie many.mov"},
        {"junk", "Can't open movie junk.mov"}, {"absent", "Can't open movie absent.txt"},
        {"..", "Can't open movie ...txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                CFilterFX movie;
                movie.loadMovieScreen(c.name);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.name;
    }
}

} // namespace
