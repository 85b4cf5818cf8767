// mixer_bench.cpp - the software mixer: one block of 4,096 frames at 44,100 Hz stereo with 1, 8
// and 64 voices (in turn a 16-bit mono and a 16-bit stereo voice on the fast paths, an 8-bit
// voice on the general path and a voice too quiet to hear), against a float multiply-add loop
// that writes the same output values (two per voice and frame) in the same run. Reports the time
// per voice-frame of both and the ratio (mixer / multiply-add; lower is better).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/timepair.h"
#include "sound/mixer.h"
#include "sound/sfx.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "tests/support/nulldevice.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

constexpr int FRAMES = 4096;
constexpr int RATE = 44100;

// A software-mixing device with blocks of FRAMES frames; the benchmark pulls the frames itself.
class CBenchDevice : public CNullSoundDevice {
public:
    CBenchDevice() { blockFrames = FRAMES; }
};

CBenchDevice sDevice;

std::string u32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A one-second looping WAV of a saw wave.
void writeLoop(const std::string& name, int bits, int channels) {
    std::string pcm;
    for (int i = 0; i < RATE; ++i)
        for (int c = 0; c < channels; ++c) {
            const int v = (i * (7 + c)) % 2000 - 1000;
            if (bits == 8) {
                pcm += char(128 + v / 10);
            } else {
                pcm += char(v & 0xFF);
                pcm += char((v >> 8) & 0xFF);
            }
        }
    const int align = channels * bits / 8;
    const std::string fmt = std::string("\x01\x00", 2) + char(channels) + '\0' + u32(RATE) +
                            u32(uint32_t(RATE * align)) + char(align) + '\0' + char(bits) + '\0';
    const std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(uint32_t(pcm.size())) + pcm;
    testhome::writeFile("sound/" + name + ".wav", "RIFF" + u32(uint32_t(body.size())) + body);
    testhome::writeFile("sound/" + name + ".klp", "1");
}

void BM_MixBlock(benchmark::State& state) {
    static bool prepared = false;
    if (!prepared) {
        writeLoop("mono16", 16, 1);
        writeLoop("stereo16", 16, 2);
        writeLoop("mono8", 8, 1);
        prepared = true;
    }
    setSoundOutputMode(16, 2, RATE);
    adoptSoundDevice(&sDevice);
    soundStart();
    const int voices = int(state.range(0));
    const char* const names[] = {"mono16.wav", "stereo16.wav", "mono8.wav", "mono16.wav"};
    for (int v = 0; v < voices; ++v) {
        setNextSfxVol(v % 4 == 3 ? 1.0f / 256 : 0.5f); // the fourth kind is too quiet to hear
        setNextSfxFreq(1.0f + float(v % 5) * 0.01f);
        startSfxAt(names[v % 4], double(v - voices / 2), 0.0, 10.0);
    }
    state.counters["voices"] = countPlayingSfx();
    std::vector<int16_t> out(size_t(FRAMES) * 2);
    void* outputs[2] = {out.data(), out.data() + 1};
    // The reference: two multiply-adds per voice and frame into float outputs.
    std::vector<float> in(FRAMES), left(FRAMES), right(FRAMES);
    for (int j = 0; j < FRAMES; ++j) in[size_t(j)] = float(j % 2000 - 1000);
    double ours = 0.0, reference = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        lockSound();
        pollSfx(outputs, 16, 2, RATE, FRAMES, 4);
        unlockSound();
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        for (int v = 0; v < voices; ++v) {
            const float g0 = 0.25f + float(v) * 1e-3f, g1 = 0.5f - float(v) * 1e-3f;
            for (int j = 0; j < FRAMES; ++j) {
                left[size_t(j)] += in[size_t(j)] * g0;
                right[size_t(j)] += in[size_t(j)] * g1;
            }
        }
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        reference += seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    closeSoundDevice();
    const double voiceFrames = double(voices) * FRAMES * double(state.iterations());
    state.counters["mix_ns_per_voice_frame"] = ours / voiceFrames * 1e9;
    state.counters["madd_ns_per_voice_frame"] = reference / voiceFrames * 1e9;
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(8)->Arg(64);

} // namespace
