// soundtools_test.cpp - grimedit headless on a copy of the sample folder runs the file manager's
// sound tools: Ctrl+D and Enter (the pod.ini pick list: every archive mounted), then R with the
// source folder srcsound, whose MP3 is copied into the sound folder and gets its length in a new
// .sfx beside the copy (the source folder is only read); then Q, the check of the sound folder, over fixtures that give each of its
// findings once, and shows them in its pick list; Escape three times leaves the list, the file
// manager and the front end. Sound goes through SDL's disk driver into a FIFO that the test reads
// to the end of every writer (the front end's music stops and starts the sound output around the
// debug/editor menu, and each start opens the driver's file again), where both test plays of the
// check are heard whole and in order: the MP3 as mpg123 decodes it, within 3 LSB, ten times faster.
//
// GRIM_UPDATE_GOLDEN=1 rewrites tests/data/e2e/soundtools_problems.png (the pick list's window
// only: the pointer stays in the top left corner, outside it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/heard.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr int TOOL_TIMEOUT_MS = 60000;
// The frames of the script. Each key arrives well after the screen it answers waits for it (the
// menu empties the keyboard before it waits); the tools present only a few frames while they
// work (status lines, progress windows), so the shot is taken well inside the frames during
// which the pick list waits.
constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini pick list
                               "12 up 29\n"
                               "22 key 28\n" // "Create a POD.INI file now with all pods mounted."
                               "30 char a\n" // the debug/editor menu: the file manager
                               "50 char r\n" // "Enter source directory containing sound files"
                               "60 char srcsound\n"
                               "65 key 28\n"
                               "100 char q\n" // the check of the sound folder
                               "200 shot problems.png\n"
                               "210 key 1\n"  // closes "Possible sound file problems"
                               "240 key 1\n"  // leaves the file manager menu
                               "260 key 1\n"  // leaves the debug/editor menu
                               "270 key 1\n"; // leaves the front end

// The pick list's window in the 640 x 480 frame.
constexpr golden::SRect LIST = {163, 169, 476, 310};

// Everything the writers of a FIFO write, one writer after the other (each open of the sound
// driver's file is a new writer), read on a thread of its own until finish().
class CFifoCollector {
public:
    explicit CFifoCollector(std::string path) : mPath(std::move(path)) {
        mMade = ::mkfifo(mPath.c_str(), 0600) == 0;
        if (mMade) mThread = std::thread([this] { run(); });
    }
    ~CFifoCollector() { finish(); }
    bool made() const { return mMade; }
    // Stops reading once no writer is left (call after the writing process has ended).
    std::vector<uint8_t> finish() {
        if (!mThread.joinable()) return mBytes;
        mStop = true;
        // A reader waiting in open() for the next writer is woken by a writer that writes nothing.
        for (int tries = 0; tries < 500 && !mDone; ++tries) {
            const int fd = ::open(mPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mThread.join();
        return mBytes;
    }

private:
    void run() {
        while (!mStop) {
            const int fd = ::open(mPath.c_str(), O_RDONLY);
            if (fd < 0) break;
            uint8_t buffer[65536];
            ssize_t got = 0;
            while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
                mBytes.insert(mBytes.end(), buffer, buffer + got);
            ::close(fd);
        }
        mDone = true;
    }
    std::string mPath;
    bool mMade = false;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{false};
    std::vector<uint8_t> mBytes;
    std::thread mThread;
};

// Runs an outside program with an argument vector (never a shell); its standard output.
std::string runTool(const std::vector<std::string>& argv) {
    testhome::CChildProcess child(argv, {});
    const testhome::SChildRun run = child.finish(TOOL_TIMEOUT_MS);
    EXPECT_EQ(run.exitCode, 0) << argv[0] << ": " << run.err;
    return run.out;
}

// A WAV of `seconds` of a 440 Hz tone, 16-bit stereo at 22,050 Hz, with no chunk but "fmt" and
// "data".
std::string toneWav(const testhome::CTempFolder& temp, const std::string& name, double seconds) {
    const std::string path = temp.file(name);
    EXPECT_TRUE(testhome::ffmpegGenerate(
        "sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds),
        {"-ac", "2", "-c:a", "pcm_s16le", "-fflags", "+bitexact", "-map_metadata", "-1", path}));
    return testhome::readFile(path);
}

// The WAV with a byte rate (the "fmt" chunk's third field, read as 16 bits) that fits neither
// width.
std::string withBadByteRate(std::string wav) {
    const size_t fmt = wav.find("fmt ");
    EXPECT_NE(fmt, std::string::npos);
    if (fmt == std::string::npos || fmt + 16 >= wav.size()) return wav;
    wav[fmt + 16] = char(wav[fmt + 16] ^ 0x40);
    return wav;
}

// The largest difference between a heard test play (16-bit stereo, every channel scaled by a
// gain of its own) and the decoded PCM played `step` frames per output frame, over the offsets
// of the sound's start before its first frame heard (the decoder's leading silence).
int worstDifference(const std::vector<int16_t>& heard, const std::string& decoded, int step) {
    const size_t decodedFrames = decoded.size() / 4;
    const auto source = [&](size_t frame, int c) {
        int16_t v;
        std::memcpy(&v, decoded.data() + frame * 4 + size_t(c) * 2, 2);
        return double(v);
    };
    const size_t heardFrames = heard.size() / 2;
    int best = INT32_MAX;
    for (size_t lead = 0; lead * step < decodedFrames && lead < 400; ++lead) {
        int worst = 0;
        for (int c = 0; c < 2 && worst < best; ++c) {
            double hp = 0, pp = 0;
            for (size_t j = 0; j < heardFrames && (j + lead) * step < decodedFrames; ++j) {
                const double p = source((j + lead) * step, c);
                hp += heard[2 * j + size_t(c)] * p;
                pp += p * p;
            }
            const double gain = pp > 0 ? hp / pp : 0;
            for (size_t j = 0; j < heardFrames && worst < best; ++j) {
                const size_t from = (j + lead) * step;
                const double expected = from < decodedFrames ? gain * source(from, c) : 0.0;
                worst = std::max(worst,
                                 int(std::lround(std::abs(heard[2 * j + size_t(c)] - expected))));
            }
        }
        best = std::min(best, worst);
    }
    return best;
}

// Sets a file's modification time `seconds` before that of `reference`.
void makeOlder(const std::string& path, const std::string& reference, int seconds) {
    fs::last_write_time(path, fs::last_write_time(reference) - std::chrono::seconds(seconds));
}

TEST(SoundToolsRun, RefreshCopiesTheLengthAlongAndTheCheckListsEveryProblem) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));

    // A second of tone from lame (without an Info frame, -t), and the frames the reference
    // decoder makes of it.
    toneWav(temp, "tone.wav", 1.0);
    runTool({"lame", "--quiet", "-t", "-b", "64", temp.file("tone.wav"), temp.file("tone.mp3")});
    const std::string mp3 = testhome::readFile(temp.file("tone.mp3"));
    ASSERT_FALSE(mp3.empty());
    const std::string decoded =
        runTool({"mpg123", "-q", "--no-gapless", "-s", temp.file("tone.mp3")});
    const size_t frames = decoded.size() / 4; // 16-bit stereo
    ASSERT_GT(frames, 22050u);
    const std::string length = "length = " + std::to_string(frames) + "\n";

    // The refresh's source: an MP3 without a definition.
    testhome::writeFile(home + "/srcsound/b.mp3", mp3);
    // The check's fixtures in the sound folder: a lone definition; c.mp3 beside c.wav, neither
    // with a definition; an MP3 with an older definition; a WAV whose byte rate fits no width.
    const std::string sound = home + "/sound/";
    testhome::writeFile(sound + "d.sfx", "loop\n");
    testhome::writeFile(sound + "c.mp3", mp3);
    testhome::writeFile(sound + "c.wav", toneWav(temp, "short.wav", 0.5));
    testhome::writeFile(sound + "e.mp3", mp3);
    testhome::writeFile(sound + "e.sfx", "length = 1000\n");
    makeOlder(sound + "e.sfx", sound + "e.mp3", 60);
    testhome::writeFile(sound + "bad.wav",
                        withBadByteRate(testhome::readFile(temp.file("short.wav"))));

    std::string script = SCRIPT;
    const size_t at = script.find("problems.png");
    script.replace(at, std::strlen("problems.png"), temp.file("problems.png"));
    testhome::writeFile(temp.file("input.txt"), script);

    const std::string output = temp.file("out.raw");
    CFifoCollector heardOutput(output);
    ASSERT_TRUE(heardOutput.made()) << output;
    testhome::CChildProcess child = testhome::startGrimedit(home, temp.file("input.txt"),
                                                            {{"GRIM_HEADLESS", "0"},
                                                             {"SDL_VIDEODRIVER", "none"},
                                                             {"SDL_AUDIODRIVER", "disk"},
                                                             {"SDL_DISKAUDIOFILE", output}});
    ASSERT_TRUE(child.started());
    const testhome::SChildRun result = child.finish(RUN_TIMEOUT_MS);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(home + "/gtfo.txt")) << testhome::readFile(home + "/gtfo.txt");
    EXPECT_FALSE(fs::exists(home + "/memdbg.txt")) << testhome::readFile(home + "/memdbg.txt");

    // R: the MP3 was copied and its length stored beside the copy; the source folder is as it
    // was, and the MP3s that were already in the sound folder have no new definitions.
    EXPECT_FALSE(fs::exists(home + "/srcsound/b.sfx"));
    EXPECT_EQ(testhome::readFile(sound + "b.sfx"), length);
    EXPECT_FALSE(fs::exists(sound + "c.sfx"));
    EXPECT_EQ(testhome::readFile(sound + "b.mp3"), mp3);

    // Q: exactly the five problems, in the order found; b.mp3 and c.wav played without one.
    int width = 0, height = 0;
    const std::vector<uint32_t> frame =
        golden::readImage(temp.file("problems.png"), &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    golden::expectImage("e2e/soundtools_problems", LIST.right - LIST.left + 1,
                        LIST.bottom - LIST.top + 1, golden::cutImage(frame, width, LIST));
    // Q played b.mp3, then c.wav (the other files have problems found before a test play),
    // each whole before output stopped: ten times faster, at 22,050 Hz 16-bit stereo.
    const std::vector<uint8_t> played = heardOutput.finish();
    const std::vector<heard::SSound> sounds = heard::sounds(played, 2);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].ended);
    EXPECT_TRUE(sounds[1].ended);
    EXPECT_NEAR(double(sounds[1].frames), 11025.0 / 10, 3.0);
    EXPECT_NEAR(double(sounds[0].frames), double(frames) / 10, 130.0); // less lame's padding
    EXPECT_LE(worstDifference(heard::values(played, 2, sounds[0]), decoded, 10), 3);
    // The bad WAV's record in the sound error report.
    EXPECT_THAT(testhome::readFile(home + "/sounderr.txt"),
                HasSubstr("Msg: WAV file is invalid: Invalid bytes/sec value"));
}

} // namespace
