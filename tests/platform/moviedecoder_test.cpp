// moviedecoder_test.cpp - the movie decoder on movies made by the ffmpeg command line: every
// frame comes out with its time and then the end, frames are scaled to the output size,
// compressed movies decode, and files that are not movies do not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/moviedecoder.h"
#include "tests/support/testhome.h"

namespace {

using plat::CMovieDecoder;

// A movie from an ffmpeg test source: `frames` frames at `rate` per second.
bool makeMovie(const std::string& path, const std::string& source, int frames, int rate,
               const std::string& codec) {
    return testhome::ffmpegGenerate(source + ":r=" + std::to_string(rate),
                                    {"-frames:v", std::to_string(frames), "-c:v", codec, path});
}

class MovieDecoder : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new testhome::CTempFolder;
        ASSERT_TRUE(makeMovie(sFolder->file("white.avi"), "color=c=white:s=64x48", 5, 25,
                              "rawvideo"));
        ASSERT_TRUE(makeMovie(sFolder->file("pattern.avi"), "testsrc=s=96x64", 12, 10,
                              "mpeg4"));
        ASSERT_TRUE(testhome::ffmpegGenerate("sine=duration=0.1", {sFolder->file("tone.wav")}));
        testhome::writeFile(sFolder->file("garbage.avi"), std::string(4096, '\x5A'));
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }
    static testhome::CTempFolder* sFolder;
};
testhome::CTempFolder* MovieDecoder::sFolder = nullptr;

TEST_F(MovieDecoder, DeliversEveryFrameWithItsTimeThenTheEnd) {
    CMovieDecoder movie;
    ASSERT_TRUE(movie.open(sFolder->file("white.avi").c_str()));
    EXPECT_TRUE(movie.isOpen());
    EXPECT_EQ(movie.width(), 64);
    EXPECT_EQ(movie.height(), 48);
    EXPECT_NEAR(movie.frameDuration(), 0.04, 1e-9);
    EXPECT_EQ(movie.outputWidth(), 64);
    for (int i = 0; i < 5; ++i) {
        const uint32_t* pixels = nullptr;
        double seconds = -1.0;
        ASSERT_EQ(movie.nextFrame(&pixels, &seconds), CMovieDecoder::eFrameReady) << i;
        EXPECT_NEAR(seconds, 0.04 * i, 1e-6);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu) << std::hex << pixels[0];
        EXPECT_EQ(pixels[64 * 48 - 1] & 0xFFFFFF, 0xFFFFFFu);
    }
    EXPECT_EQ(movie.nextFrame(nullptr, nullptr), CMovieDecoder::eFrameEnd);
    EXPECT_EQ(movie.nextFrame(nullptr, nullptr), CMovieDecoder::eFrameEnd);
    movie.close();
    EXPECT_FALSE(movie.isOpen());
    EXPECT_EQ(movie.nextFrame(nullptr, nullptr), CMovieDecoder::eFrameError);
}

TEST_F(MovieDecoder, CompressedMovieDecodesScaledToTheOutputSize) {
    CMovieDecoder movie;
    ASSERT_TRUE(movie.open(sFolder->file("pattern.avi").c_str()));
    EXPECT_NEAR(movie.frameDuration(), 0.1, 1e-9);
    EXPECT_FALSE(movie.setOutputSize(0, 10));
    EXPECT_FALSE(movie.setOutputSize(10, 2 * CMovieDecoder::MAX_SIDE + 1));
    ASSERT_TRUE(movie.setOutputSize(192, 128));
    int frames = 0;
    const uint32_t* pixels = nullptr;
    double seconds = 0.0, last = -1.0;
    while (movie.nextFrame(&pixels, &seconds) == CMovieDecoder::eFrameReady) {
        EXPECT_GT(seconds, last);
        last = seconds;
        ++frames;
        // The source pattern is not one flat colour: scaled rows differ across the frame.
        bool varied = false;
        for (int x = 1; x < 192 && !varied; ++x) varied = pixels[64 * 192 + x] != pixels[64 * 192];
        EXPECT_TRUE(varied);
        EXPECT_EQ(pixels[192 * 128 - 1] >> 24, 0u);   // 0x00RRGGBB
    }
    EXPECT_EQ(frames, 12);
}

TEST_F(MovieDecoder, FilesThatAreNotMoviesDoNotOpen) {
    for (const char* name : {"garbage.avi", "tone.wav", "missing.avi"}) {
        CMovieDecoder movie;
        EXPECT_FALSE(movie.open(sFolder->file(name).c_str())) << name;
        EXPECT_FALSE(movie.isOpen()) << name;
        EXPECT_EQ(movie.width(), 0);
    }
    CMovieDecoder movie;
    EXPECT_FALSE(movie.open(nullptr));
    EXPECT_FALSE(movie.open(""));
}

} // namespace
