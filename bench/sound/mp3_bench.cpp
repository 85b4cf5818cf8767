// mp3_bench.cpp - the MPEG audio decoder's speed: `read` of a 60-second 44,100 Hz joint-stereo
// 128 kbit/s stream against the reference decoder mpg123 (-t: decode only) on the same file in
// the same run, best of three each, as a ratio (goal: at most 1.2); and countFrames as a ratio to
// the full decode. Needs lame and mpg123 (scripts/setup.sh installs them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "sound/mp3decoder.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

double secondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A WAV of 60 seconds of two tones and a sweep; the MP3 lame makes of it.
std::string makeStream(const testhome::CTempFolder& folder) {
    const int rate = 44100, frames = 60 * rate;
    std::string wav(44 + size_t(frames) * 4, 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + size_t(i)] = char(v >> (8 * i));
    };
    wav.replace(0, 4, "RIFF");
    put32(4, uint32_t(wav.size() - 8));
    wav.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put32(20, 1 | (2 << 16));
    put32(24, rate);
    put32(28, rate * 4);
    put32(32, 4 | (16 << 16));
    wav.replace(36, 4, "data");
    put32(40, uint32_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double sweep = std::sin(2 * 3.14159265358979 * (100 * t + 60 * t * t));
        for (int c = 0; c < 2; ++c) {
            const int v =
                int(9000 * std::sin(2 * 3.14159265358979 * (c ? 660 : 440) * t) + 6000 * sweep);
            wav[44 + size_t(i) * 4 + size_t(c) * 2] = char(v & 0xFF);
            wav[45 + size_t(i) * 4 + size_t(c) * 2] = char((v >> 8) & 0xFF);
        }
    }
    testhome::writeFile(folder.file("in.wav"), wav);
    testhome::CChildProcess lame({"lame", "--quiet", "-t", "-b", "128", "-m", "j",
                                  folder.file("in.wav"), folder.file("out.mp3")},
                                 {});
    if (lame.finish(300000).exitCode != 0) return "";
    return testhome::readFile(folder.file("out.mp3"));
}

double bestOfThree(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, secondsOf(start));
    }
    return best;
}

void BM_Mp3ReadAgainstMpg123(benchmark::State& state) {
    testhome::CTempFolder folder;
    const std::string mp3 = makeStream(folder);
    if (mp3.empty()) {
        state.SkipWithError("lame is missing");
        return;
    }
    testhome::writeFile("sound/bench.mp3", mp3);
    const std::string path = folder.file("out.mp3");
    std::vector<int16_t> buffer(4096 * 2);
    for (auto _ : state) {
        int32_t frames = 0, counted = 0;
        const double ours = bestOfThree([&] {
            CMP3Decoder d;
            d.open("bench.mp3");
            frames = 0;
            for (int32_t n; (n = d.read(buffer.data(), 4096)) > 0;) frames += n;
        });
        const double count = bestOfThree([&] {
            CMP3Decoder d;
            d.open("bench.mp3");
            counted = d.countFrames();
        });
        const double reference = bestOfThree([&] {
            testhome::CChildProcess mpg123({"mpg123", "-q", "-t", path}, {});
            mpg123.finish(300000);
        });
        state.counters["ours_s"] = ours;
        state.counters["mpg123_s"] = reference;
        state.counters["ratio"] = ours / reference;
        state.counters["count_ratio"] = count / ours;
        state.counters["frames"] = frames;
        state.counters["counted"] = counted;
    }
}
BENCHMARK(BM_Mp3ReadAgainstMpg123)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
