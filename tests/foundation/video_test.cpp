// video_test.cpp - the video player on the headless display with short movies made by the
// ffmpeg command line: a whole movie reaches the present frame by frame, centred and doubled;
// a typed character ends it early and a mouse click does not; a missing file returns 0; files
// that are not movies give the box and return 1; the end notification closes the movie; a
// movie's sound track plays whole on the fake audio backend, and a typed character ends it with
// the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/video.h"
#include "foundation/winproc.h"
#include "platform/audiotest.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "raster/screen.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int MOVIE_FRAMES = 6;
constexpr uint32_t MOVIE_RGB = 0x3060C0;

std::string home() {
    return testhome::programFolder();
}

// An uncompressed AVI of `frames` frames of one colour at 25 frames per second.
bool makeMovie(const std::string& path, int width, int height, int frames) {
    char colour[64];
    std::snprintf(colour, sizeof colour, "color=c=0x%06X:s=%dx%d:r=25", MOVIE_RGB, width, height);
    return testhome::ffmpegGenerate(colour, {"-frames:v", std::to_string(frames), "-c:v",
                                             "rawvideo", "-pix_fmt", "bgr24", path});
}

// The movie's colour after the generator's own colour conversion (each channel within 2).
bool isMovieColour(uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
        const int got = int(rgb >> shift) & 0xFF, want = int(MOVIE_RGB >> shift) & 0xFF;
        if (got - want > 2 || want - got > 2) return false;
    }
    return true;
}

class Video : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::filesystem::create_directories(home() + "/video");
        ASSERT_TRUE(makeMovie(home() + "/video/clip.avi", 320, 240, MOVIE_FRAMES));
        ASSERT_TRUE(makeMovie(home() + "/video/small.avi", 100, 60, 2));
        ASSERT_TRUE(testhome::ffmpegGenerate("sine=frequency=440:duration=0.2",
                                             {home() + "/video/tone.wav"}));
    }

    void SetUp() override {
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        flushKeyQueue();
    }
    void TearDown() override {
        closeMovie();
        freeScreenBuffers();
    }

    // Loads a script whose lines are "OFFSET VERB ARGS" with frames counted from now.
    struct SEvent {
        int offset;
        const char* text;
    };
    static void script(std::initializer_list<SEvent> lines) {
        const std::string path = home() + "/script.txt";
        {
            std::ofstream out(path);
            for (const SEvent& line : lines)
                out << plat::frameCount() + uint32_t(line.offset) << ' ' << line.text << '\n';
        }
        ASSERT_TRUE(plat::headless::loadScript(path.c_str()));
    }

    static std::vector<uint32_t> readShot(const std::string& name, int* width, int* height) {
        plat::HostVector<uint32_t> rgb;
        EXPECT_TRUE(plat::readPng((home() + "/" + name).c_str(), width, height, rgb, nullptr));
        return std::vector<uint32_t>(rgb.begin(), rgb.end());
    }
};

TEST_F(Video, MoviePlaysToItsEndAndEachFrameReachesThePresent) {
    // Frame 1 after the start is the black frame, 2 .. 7 the movie, 8 black again.
    script({{2, "shot first.png"}, {7, "shot last.png"}});
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "clip.avi"), 1);
    EXPECT_EQ(plat::frameCount(), before + 1 + MOVIE_FRAMES + 1);
    EXPECT_EQ(plat::headless::boxCount(), 0);
    EXPECT_EQ(movieOpen(), 0);
    EXPECT_EQ(moviePlaying(), 0);

    // A 320 x 240 movie fills the 640 x 480 frame.
    const SMovieRect rect = movieRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 640);
    EXPECT_EQ(rect.height, 480);
    for (const char* shot : {"first.png", "last.png"}) {
        int width = 0, height = 0;
        const std::vector<uint32_t> rgb = readShot(shot, &width, &height);
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        for (int y : {0, 239, 479})
            for (int x : {0, 320, 639})
                EXPECT_TRUE(isMovieColour(rgb[size_t(y * 640 + x)]))
                    << shot << " " << x << "," << y;
    }
    // Afterwards the frame is black.
    EXPECT_EQ(plat::headless::pixelRgb(320, 240), 0u);
}

TEST_F(Video, SmallMovieIsDoubledAndCentred) {
    script({{2, "shot small.png"}});
    EXPECT_EQ(playMovie("video", "small.avi"), 1);
    const SMovieRect rect = movieRect();
    EXPECT_EQ(rect.x, 320 - 100);
    EXPECT_EQ(rect.y, 240 - 60);
    EXPECT_EQ(rect.width, 200);
    EXPECT_EQ(rect.height, 120);
    int width = 0, height = 0;
    const std::vector<uint32_t> rgb = readShot("small.png", &width, &height);
    ASSERT_EQ(width, 640);
    auto at = [&](int x, int y) { return rgb[size_t(y * width + x)]; };
    EXPECT_TRUE(isMovieColour(at(220, 180)));
    EXPECT_TRUE(isMovieColour(at(419, 299)));
    EXPECT_EQ(at(219, 180), 0u);
    EXPECT_EQ(at(420, 299), 0u);
    EXPECT_EQ(at(220, 179), 0u);
    EXPECT_EQ(at(419, 300), 0u);
}

TEST_F(Video, SmallScreenShowsTheMovieAtItsOwnSizeInSixteenBits) {
    ASSERT_EQ(setScreenResolution(320, 240, 16), 1);
    script({{2, "shot small16.png"}});
    EXPECT_EQ(playMovie("video", "small.avi"), 1);
    const SMovieRect rect = movieRect();
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 60);
    EXPECT_EQ(rect.x, 160 - 50);
    EXPECT_EQ(rect.y, 120 - 30);
    int width = 0, height = 0;
    const std::vector<uint32_t> rgb = readShot("small16.png", &width, &height);
    ASSERT_EQ(width, 320);
    // The colour through the 16-bit pixel format: each channel keeps its high bits.
    const uint32_t pixel = rgb[size_t(90 * width + 110)];
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int(pixel >> shift) & 0xFF, int(MOVIE_RGB >> shift) & 0xFF, 9) << shift;
    EXPECT_EQ(rgb[size_t(89 * width + 110)], 0u);
    EXPECT_EQ(rgb[size_t(90 * width + 109)], 0u);
}

TEST_F(Video, EightBitScreensGetTheNearestPaletteIndexOfTheQuickMap) {
    ASSERT_EQ(setScreenResolution(320, 240, 8), 1);
    // Every colour maps to index 7, shown in a colour of its own.
    for (uint8_t& index : gScreen.quickMap) index = 7;
    gScreen.screenPalette[7 * 3 + 0] = 0x11;
    gScreen.screenPalette[7 * 3 + 1] = 0xEE;
    gScreen.screenPalette[7 * 3 + 2] = 0x22;
    setPalette();
    script({{2, "shot small8.png"}});
    EXPECT_EQ(playMovie("video", "small.avi"), 1);
    int width = 0, height = 0;
    const std::vector<uint32_t> rgb = readShot("small8.png", &width, &height);
    ASSERT_EQ(width, 320);
    EXPECT_EQ(rgb[size_t(90 * width + 110)], 0x11EE22u);
    EXPECT_EQ(rgb[size_t(149 * width + 209)], 0x11EE22u);
    EXPECT_NE(rgb[size_t(150 * width + 209)], 0x11EE22u);
}

TEST_F(Video, TypedCharacterEndsTheMovieEarly) {
    script({{3, "char x"}});
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "clip.avi"), 1);
    // The character arrives with the second movie frame; the player stops after that frame.
    EXPECT_EQ(plat::frameCount(), before + 1 + 2 + 1);
    EXPECT_EQ(keyWaiting(), 0);   // the input is cleared afterwards
    EXPECT_EQ(movieOpen(), 0);
}

TEST_F(Video, MouseClickDoesNotEndTheMovie) {
    script({{3, "mouse 100 100"}, {3, "press 1"}, {4, "release 1"}, {5, "press 2"}});
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "clip.avi"), 1);
    EXPECT_EQ(plat::frameCount(), before + 1 + MOVIE_FRAMES + 1);
}

TEST_F(Video, MissingFileReturnsZeroAndShowsNothing) {
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "nothere.avi"), 0);
    EXPECT_EQ(playMovie("novideo", "clip.avi"), 0);
    EXPECT_EQ(plat::frameCount(), before);
    EXPECT_EQ(plat::headless::boxCount(), 0);
}

TEST_F(Video, FileThatIsNotAMovieGivesTheBoxAndReturnsOne) {
    std::string garbage(8192, '\0');
    uint32_t state = 12345;
    for (char& c : garbage) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    testhome::writeFile("video/garbage.avi", garbage);
    testhome::writeFile("video/empty.avi", "");
    testhome::writeFile("video/text.avi", "RIFF this is not a movie at all\n");
    for (const char* name : {"garbage.avi", "empty.avi", "text.avi", "tone.wav"}) {
        plat::headless::reset();
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        const uint32_t before = plat::frameCount();
        EXPECT_EQ(playMovie("video", name), 1) << name;
        EXPECT_EQ(plat::headless::boxCount(), 1) << name;
        EXPECT_STREQ(plat::headless::lastBoxText(), "Unable to open .AVI!") << name;
        EXPECT_EQ(movieOpen(), 0) << name;
        EXPECT_EQ(moviePlaying(), 0) << name;
        // The black frame before and after; the program goes on.
        EXPECT_EQ(plat::frameCount(), before + 2) << name;
    }
    // A failed open leaves nothing behind: the next movie plays whole.
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "clip.avi"), 1);
    EXPECT_EQ(plat::frameCount(), before + 1 + MOVIE_FRAMES + 1);
}

TEST_F(Video, NotificationClosesTheMovie) {
    ASSERT_EQ(openMovie("video\\clip.avi"), 1);
    toggleMovie(1);
    EXPECT_EQ(moviePlaying(), 1);
    plat::postMessage(plat::SMessage{plat::eMsgVideoNotify, 0, 0});
    pumpMessages();
    EXPECT_EQ(movieOpen(), 0);
    EXPECT_EQ(moviePlaying(), 0);
    closeMovie();   // nothing open: harmless
    EXPECT_EQ(movieOpen(), 0);
}

// The sound track, on the fake audio backend playing at the real-time pace.
class MovieSound : public Video {
protected:
    static void SetUpTestSuite() {
        Video::SetUpTestSuite();
        sTrack = makeSineMovie("sine.avi", "0.5");
        ASSERT_EQ(sTrack.size(), 22050u);
        // Long enough that a typed character always comes before its end, however slowly a busy
        // machine presents the first frames.
        sLongTrack = makeSineMovie("sinelong.avi", "20");
        ASSERT_EQ(sLongTrack.size(), 20u * 44100u);
    }
    void SetUp() override {
        Video::SetUp();
        plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendFake);
        plat::audiotest::configureFakeAudio(plat::audiotest::SFakeAudioConfig{});
        plat::audiotest::setFakeAutoPlay(true);
    }
    void TearDown() override {
        plat::audiotest::setFakeAutoPlay(false);
        plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendAuto);
        Video::TearDown();
    }

    // Writes video\<name>: white pictures and a 440 Hz track of the given seconds; returns the
    // track as the ffmpeg command line decodes it (empty on failure, which the caller's size
    // check reports).
    static std::vector<uint8_t> makeSineMovie(const std::string& name, const std::string& seconds) {
        if (!testhome::ffmpegGenerate("color=c=white:s=64x48:r=25:d=" + seconds +
                                          "[out0];"
                                          "sine=frequency=440:sample_rate=22050:duration=" +
                                          seconds + "[out1]",
                                      {"-c:v", "rawvideo", "-c:a", "pcm_s16le",
                                       home() + "/video/" + name}))
            return {};
        const std::string raw = home() + "/" + name + ".raw";
        const testhome::SChildRun run =
            testhome::CChildProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                     home() + "/video/" + name, "-map", "0:a:0", "-f", "s16le",
                                     "-c:a", "pcm_s16le", raw},
                                    {})
                .finish(60000);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return testhome::readBytes(raw);
    }

    static std::vector<uint8_t> sTrack;     // video\sine.avi's half second
    static std::vector<uint8_t> sLongTrack; // video\sinelong.avi's 20 seconds
};
std::vector<uint8_t> MovieSound::sTrack;
std::vector<uint8_t> MovieSound::sLongTrack;

TEST_F(MovieSound, TheWholeTrackPlaysFromTheStartWithThePictures) {
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "sine.avi"), 1);
    EXPECT_GT(plat::frameCount(), before + 2);
    EXPECT_EQ(plat::headless::boxCount(), 0);
    const std::vector<uint8_t> played = plat::audiotest::fakePlayed();
    EXPECT_EQ(played.size(), sTrack.size());
    EXPECT_TRUE(played == sTrack);
    EXPECT_EQ(plat::audiotest::fakeOpenWaveStreams(false), 0);
    EXPECT_EQ(movieSoundPlaying(), 0);
    const std::vector<std::string> log = plat::audiotest::audioLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "wave out open -1 16/1/22050");
}

TEST_F(MovieSound, ATypedCharacterEndsPicturesAndSoundTogether) {
    script({{3, "char x"}});
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "sinelong.avi"), 1);
    EXPECT_EQ(plat::frameCount(), before + 1 + 2 + 1);
    EXPECT_EQ(plat::audiotest::fakeOpenWaveStreams(false), 0);
    const std::vector<uint8_t> played = plat::audiotest::fakePlayed();
    ASSERT_LT(played.size(), sLongTrack.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), sLongTrack.begin()));
    // Nothing more is heard.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(plat::audiotest::fakePlayed().size(), played.size());
}

TEST_F(MovieSound, AMovieWithoutATrackPlaysItsPicturesAsBefore) {
    const uint32_t before = plat::frameCount();
    EXPECT_EQ(playMovie("video", "clip.avi"), 1);
    EXPECT_EQ(plat::frameCount(), before + 1 + MOVIE_FRAMES + 1);
    for (const std::string& line : plat::audiotest::audioLog())
        EXPECT_EQ(line.find("wave out open"), std::string::npos) << line;
    EXPECT_TRUE(plat::audiotest::fakePlayed().empty());
}

// The program plays video\opening.avi at start-up: its frames are presented before the front
// end runs, and the run ends cleanly (no leak report from the libraries the player loads).
TEST(VideoAtStartUp, GrimeditPlaysTheOpeningMovieAndExitsCleanly) {
    namespace fs = std::filesystem;
    if (!fs::exists(GRIM_TEST_GRIMEDIT) || !fs::exists(GRIM_TEST_SAMPLE))
        GTEST_SKIP() << "grimedit or the sample folder is not built";
    const fs::path run = fs::path(home()) / "grimedit-run";
    fs::remove_all(run);
    testhome::prepareGrimeditFolder(run.string());
    fs::create_directories(run / "video");
    ASSERT_TRUE(makeMovie((run / "video" / "opening.avi").string(), 320, 240, 12));
    {
        std::ofstream script(run / "script.txt");
        for (int frame = 2; frame <= 30; ++frame)
            script << frame << " shot shot" << frame << ".png\n";
        script << "90 down 1\n";
    }
    // The real program with its own environment: no GRIM_ variable of this run reaches it.
    const testhome::SChildRun grimedit =
        testhome::startGrimedit(run.string(), (run / "script.txt").string()).finish(60000);
    EXPECT_EQ(grimedit.exitCode, 0) << grimedit.err;
    EXPECT_FALSE(fs::exists(run / "memdbg.txt"));
    EXPECT_FALSE(fs::exists(run / "gtfo.txt"));
    // Twelve presented frames filled the whole frame with the movie.
    int movieFrames = 0;
    for (int frame = 2; frame <= 30; ++frame) {
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        const std::string shot = (run / ("shot" + std::to_string(frame) + ".png")).string();
        if (!plat::readPng(shot.c_str(), &width, &height, rgb, nullptr) || width != 640) continue;
        movieFrames += isMovieColour(rgb[0]) && isMovieColour(rgb[size_t(640 * 480 - 1)]);
    }
    EXPECT_EQ(movieFrames, 12);
}

} // namespace
