// moviedecoder_test.cpp - the movie decoder on movies made by the ffmpeg command line: every
// frame comes out with its time and then the end, frames are scaled to the output size,
// compressed movies decode, files that are not movies do not open, and the sound track comes
// out as the ffmpeg command line decodes it, whichever of pictures and sound is read first, also
// from damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/moviedecoder.h"
#include "tests/support/replay.h"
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
        // Pictures with sound: a 16-bit sine in an AVI, and AAC (floats) in two channels.
        ASSERT_TRUE(testhome::ffmpegGenerate(
            "color=c=white:s=64x48:r=25:d=0.5[out0];"
            "sine=frequency=440:sample_rate=22050:duration=0.5[out1]",
            {"-c:v", "rawvideo", "-c:a", "pcm_s16le", sFolder->file("sine.avi")}));
        ASSERT_TRUE(testhome::ffmpegGenerate(
            "testsrc=s=96x64:r=10:d=1[out0];"
            "sine=frequency=300:sample_rate=44100:duration=1,pan=stereo|c0=c0|c1=0.5*c0[out1]",
            {"-c:v", "mpeg4", "-c:a", "aac", sFolder->file("aac.mp4")}));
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

// The sound track of a movie as the ffmpeg command line decodes it: 16-bit samples.
std::vector<int16_t> decodedByFfmpeg(const std::string& movie, const std::string& raw) {
    const testhome::SChildRun run =
        testhome::CChildProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", movie,
                                 "-map", "0:a:0", "-f", "s16le", "-c:a", "pcm_s16le", raw},
                                {})
            .finish(60000);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint8_t> bytes = testhome::readBytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Reads the whole track in pieces of `piece` frames.
std::vector<int16_t> readTrack(CMovieDecoder& movie, int piece) {
    std::vector<int16_t> out, buffer(size_t(piece) * size_t(movie.audioChannels()));
    for (;;) {
        const int got = movie.readAudio(buffer.data(), piece);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got * movie.audioChannels());
        if (got < piece) return out;
    }
}

TEST_F(MovieDecoder, TheSoundTrackComesOutAsTheCommandLineDecodesIt) {
    for (const char* name : {"sine.avi", "aac.mp4"}) {
        SCOPED_TRACE(name);
        const std::vector<int16_t> expected =
            decodedByFfmpeg(sFolder->file(name), sFolder->file("track.raw"));
        ASSERT_FALSE(expected.empty());
        // Sound first: every picture is still there afterwards.
        CMovieDecoder movie;
        ASSERT_TRUE(movie.open(sFolder->file(name).c_str()));
        EXPECT_EQ(movie.audioChannels(), std::string(name) == "sine.avi" ? 1 : 2);
        EXPECT_EQ(movie.audioRate(), std::string(name) == "sine.avi" ? 22050 : 44100);
        EXPECT_EQ(readTrack(movie, 1000), expected);
        int16_t more[8];
        EXPECT_EQ(movie.readAudio(more, 4), 0);
        int frames = 0;
        while (movie.nextFrame(nullptr, nullptr) == CMovieDecoder::eFrameReady) ++frames;
        EXPECT_EQ(frames, std::string(name) == "sine.avi" ? 13 : 10);
        // Pictures first: the sound read past them is kept.
        CMovieDecoder again;
        ASSERT_TRUE(again.open(sFolder->file(name).c_str()));
        while (again.nextFrame(nullptr, nullptr) == CMovieDecoder::eFrameReady) {}
        EXPECT_EQ(readTrack(again, 333), expected);
    }
    // A movie without a track has none.
    CMovieDecoder silent;
    ASSERT_TRUE(silent.open(sFolder->file("white.avi").c_str()));
    EXPECT_EQ(silent.audioChannels(), 0);
    EXPECT_EQ(silent.audioRate(), 0);
    int16_t sample[2];
    EXPECT_EQ(silent.readAudio(sample, 1), 0);
}

// Damaged copies of movies with sound: each opens or not, and then gives up its pictures and its
// sound, in either order, without crashing or reading outside what it was given.
TEST_F(MovieDecoder, DamagedMoviesWithSoundNeverCrash) {
    int opened = 0;
    for (const char* name : {"sine.avi", "aac.mp4"}) {
        const std::string good = testhome::readFile(sFolder->file(name));
        ASSERT_FALSE(good.empty());
        const std::vector<std::string> inputs = replay::damagedCopies(
            good, {4, 32, 40, 64, 100, 180, 220, 400}, {0, 0xFFFFFFFF, 0x7FFFFFFF, 1, 0x10000},
            uint32_t(good.size()), 60, 1024);
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(std::string(name) + " input " + std::to_string(i));
            const std::string path = sFolder->file(std::string("damaged-") + name);
            testhome::writeFile(path, inputs[i]);
            for (bool soundFirst : {true, false}) {
                CMovieDecoder movie;
                if (!movie.open(path.c_str())) continue;
                ++opened;
                EXPECT_GE(movie.audioChannels(), 0);
                EXPECT_LE(movie.audioChannels(), 8);
                if (soundFirst && movie.audioChannels() > 0) readTrack(movie, 500);
                for (int frames = 0; frames < 1000; ++frames)
                    if (movie.nextFrame(nullptr, nullptr) != CMovieDecoder::eFrameReady) break;
                if (!soundFirst && movie.audioChannels() > 0) readTrack(movie, 777);
            }
        }
    }
    EXPECT_GT(opened, 0);
}

} // namespace
