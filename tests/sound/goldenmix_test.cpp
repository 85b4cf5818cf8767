// goldenmix_test.cpp - one fixed two-second scene mixed in two output formats, its PCM bytes
// compared by hash with tests/data/sound/golden_mix.txt. The scene: eight voices from cached and
// streamed WAVs, a ".klp" loop, frequency factors 0.7 and 1.9, a fade with kill, a tracked source
// crossing the listener and a channel disabled halfway. When a hash differs the test writes the
// mix as a WAV into its working folder, to be listened to; GRIM_UPDATE_GOLDEN=1 writes the hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sound/sfx.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

using namespace soundtest;

namespace {

// Synthesizes its sound files, plays them through the software device and reduces the collected
// output to one 64-bit hash per format. mixScene starts the voices and then polls the sound thread
// in fixed requests, moving one source between polls; the bytes gather in mSoftware.pcm. The test
// looks each hash up under a "bits-channels-rate" key in a table read from the golden file.
// Changing a waveform, a volume, the order of starts or the request size can change the bytes and
// so call for new hashes.
const std::string GOLDEN_FILE = std::string(GRIM_TEST_DATA) + "/sound/golden_mix.txt";

// Integer waveforms, so that the scene's data is the same everywhere.
int triangle(int i, int period, int amplitude) {
    // Rises from -amplitude at phase 0 to the peak at half the period. Integer division makes odd
    // periods slightly uneven: period 111 with amplitude 90 peaks at 56 * 360 / 111 - 90 = 91.
    const int phase = i % period;
    const int half = period / 2;
    return (phase < half ? phase : period - phase) * 4 * amplitude / period - amplitude;
}

int saw(int i, int period, int amplitude) {
    // Climbs from -amplitude and stops short of +amplitude: period 200 with amplitude 8000 ends at
    // 7920 before it drops back.
    return (i % period) * 2 * amplitude / period - amplitude;
}

std::string pcm16(int frames, int channels, int (*wave)(int, int)) {
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int v = wave(i, c);
            // Low byte first, as WAV data requires; -2 becomes FE FF. The wave has to stay within
            // 16 bits, as higher bits are dropped.
            pcm += char(v & 0xFF);
            pcm += char((v >> 8) & 0xFF);
        }
    }
    return pcm;
}

std::string pcm8(int frames, int channels, int (*wave)(int, int)) {
    std::string pcm;
    // 8-bit WAV samples are unsigned with silence at 128, so a wave may range from -128 to 127.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) pcm += char(128 + wave(i, c));
    return pcm;
}

void writeScene() {
    // Three seconds, so this voice cannot run out within the two-second scene.
    writeSound("tone.wav", makeWav(16, 1, 22050, pcm16(3 * 22050, 1, [](int i, int) {
                                       return triangle(i, 100, 12000);
                                   })));
    writeSound("stream.wav", makeWav(16, 2, 22050, pcm16(560000, 2, [](int i, int c) {
                                         return c ? (i % 150 < 75 ? 6000 : -6000)
                                                  : saw(i, 200, 8000);
                                     })));
    // 333 frames are three whole periods of 111, so the wave continues evenly across the loop
    // point.
    writeSound("loop.wav",
               makeWav(8, 1, 11025, pcm8(333, 1, [](int i, int) { return triangle(i, 111, 90); })));
    writeSound("loop.klp", "1");
    // The 7-frame shift makes the right channel differ from the left, so that swapped channels
    // would change the hash.
    writeSound("buzz.wav", makeWav(8, 2, 22050, pcm8(22050, 2, [](int i, int c) {
                                       return saw(i + 7 * c, 60, 70);
                                   })));
    writeSound("hum.wav", makeWav(16, 1, 22050, pcm16(11025, 1, [](int i, int) {
                                      return triangle(i, 220, 9000) + saw(i, 37, 2000);
                                  })));
    writeSound("hum.klp", "1");
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        // FNV-1a xors before it multiplies, and the product wraps modulo 2^64; the stored hashes
        // depend on both.
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

std::map<std::string, std::string> readGolden() {
    std::map<std::string, std::string> hashes;
    // A file that cannot be opened gives an empty map, which later shows up as a mismatch for each
    // format.
    std::ifstream in(GOLDEN_FILE);
    std::string key, hash;
    while (in >> key >> hash) hashes[key] = hash;
    return hashes;
}

void writeWav(const std::string& path, int bits, int channels, int rate,
              const std::vector<uint8_t>& pcm) {
    const std::string bytes = makeWav(bits, channels, rate, std::string(pcm.begin(), pcm.end()));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class GoldenMixTest : public CSoundTest {
protected:
    // The scene mixed in one format, in requests of 1000 frames.
    std::vector<uint8_t> mixScene(int bits, int channels, int rate) {
        writeScene();
        mSoftware.pcm.clear();
        EXPECT_EQ(setSoundOutputMode(bits, channels, rate), 1);
        startSoftware();
        // The voice started with startSfxAtPtr follows this array, so the loop below moves it by
        // writing crossing[0].
        float crossing[3] = {-60.0f, 0.0f, 3.0f};
        const float crossingVel[3] = {60.0f, 0.0f, 0.0f};
        // Volumes that keep the sum mostly below full scale, so that the hash sees every voice.
        setNextSfxVol(0.3f);
        EXPECT_NE(startSfxNonSpatial("tone.wav"), 0u);
        setNextSfxVol(0.5f);
        EXPECT_NE(startSfxAt("stream.wav", -30, 0, 20), 0u);
        setNextSfxVol(0.1f);
        EXPECT_NE(startSfxAt("loop.wav", 10, 0, 5), 0u);
        setNextSfxVol(0.5f);
        setNextSfxFreq(0.7f);
        EXPECT_NE(startSfxAt("tone.wav", 40, 0, -10), 0u);
        setNextSfxVol(0.2f);
        setNextSfxFreq(1.9f);
        EXPECT_NE(startSfxNonSpatial("buzz.wav"), 0u);
        // Back to 1.0, so that the remaining voices run at their own rate.
        setNextSfxFreq(1.0f);
        setNextSfxVol(0.4f);
        setNextSfxChannel(2);
        const SfxHandle fading = startSfxNonSpatial("tone.wav");
        EXPECT_EQ(fadeSfx(fading, 0.0f, 1.0f, 1), 1);
        setNextSfxChannel(0);
        setNextSfxVol(0.15f);
        setNextSfxVelPtr(crossingVel);
        EXPECT_NE(startSfxAtPtr("hum.wav", crossing), 0u);
        // Clears the velocity meant for the moving source before the last voice starts.
        setNextSfxVel(0, 0, 0);
        setNextSfxVol(0.15f);
        setNextSfxChannel(5);
        setSfxChannelVol(5, 0.5f);
        EXPECT_NE(startSfxAt("buzz.wav", 0, 0, 15), 0u);
        setNextSfxChannel(0);

        mSoftware.pullFrames = 1000;
        // Rounded up to whole requests: 45 at 22,050 Hz and 89 at 44,100 Hz, slightly over two
        // seconds.
        const int requests = (2 * rate + 999) / 1000;
        for (int r = 0; r < requests; ++r) {
            const double t = double(r) * 1000 / rate;
            // Matches crossingVel: 60 units a second from -60, level with the listener at t = 1.
            // It is set before the poll, so each request is mixed with the position at its start.
            crossing[0] = float(-60.0 + 60.0 * t);
            if (r == requests / 2) {
                enableSfxChannel(5, 0);
                setNextSfxChannel(5);
                // A start on a disabled channel is refused with handle 0 and adds no voice.
                EXPECT_EQ(startSfx("tone.wav"), 0u);
                setNextSfxChannel(0);
            }
            soundThreadPoll();
        }
        // The tone lasts three seconds, so it is the one-second fade with its kill flag that ended
        // it.
        EXPECT_EQ(isSfxPlaying(fading), 0);
        return mSoftware.pcm;
    }
};

} // namespace

TEST_F(GoldenMixTest, SceneMixesToItsCommittedHash) {
    struct SFormat {
        int bits, channels, rate;
    };
    const SFormat formats[] = {{16, 2, 22050}, {8, 1, 44100}};
    std::map<std::string, std::string> golden = readGolden();
    const bool update = std::getenv("GRIM_UPDATE_GOLDEN") != nullptr;
    for (const SFormat& f : formats) {
        // The explicit SetUp and TearDown give each format a fresh sound system; pcm is a copy and
        // outlives the TearDown.
        SetUp();
        const std::vector<uint8_t> pcm = mixScene(f.bits, f.channels, f.rate);
        TearDown();
        const std::string key = std::to_string(f.bits) + "-" + std::to_string(f.channels) + "-" +
                                std::to_string(f.rate);
        char hash[32];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(pcm)));
        // 45,000 frames of 4 bytes make 180,000 bytes for the first format, 89,000 of 1 byte for
        // the second.
        EXPECT_EQ(pcm.size(), size_t((2 * f.rate + 999) / 1000 * 1000 * f.channels * f.bits / 8));
        if (update) {
            golden[key] = hash;
            continue;
        }
        // A key absent from the file reads as an empty string here and fails like a wrong hash.
        // The failure is not fatal, so the other format is still checked.
        if (golden[key] != hash) {
            const std::string wav = "golden_mix_" + key + ".wav";
            writeWav(wav, f.bits, f.channels, f.rate, pcm);
            ADD_FAILURE() << "the " << key << " mix hashes to " << hash << ", the golden file says "
                          << golden[key] << "; listen to " << wav
                          << " and run with GRIM_UPDATE_GOLDEN=1 when it is right";
        }
    }
    if (update) {
        std::ofstream out(GOLDEN_FILE);
        // Entries for formats not tested here were read in at the start and are kept; the map
        // writes them in key order.
        for (const auto& [key, hash] : golden) out << key << " " << hash << "\n";
    }
}
