// mp3_fuzz.cpp - fuzz target of the MPEG audio decoder: each input is a file of the sound folder
// that is attached, read to the end, sought and counted. A damaged stream may end in the fatal
// report, which ends that input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "sound/mp3decoder.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/support/testhome.h"

namespace {
CMP3Decoder* sDecoder = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("sound/fuzz.mp3", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput(
        [size] {
            std::FILE* file = openInDir("sound", "fuzz.mp3", "rb");
            if (!file) std::abort();
            static CMP3Decoder decoder;
            sDecoder = &decoder;
            if (!decoder.attach(file, int32_t(size), "fuzz.mp3")) return;
            if (decoder.rate <= 0 || (decoder.channels != 1 && decoder.channels != 2))
                std::abort();
            std::vector<int16_t> buffer(2500 * 2);
            int32_t total = 0;
            for (int32_t n; (n = decoder.read(buffer.data(), 2500)) > 0;) {
                if (n > 2500) std::abort();
                total += n;
            }
            if (decoder.seek(total / 2)) decoder.read(buffer.data(), 1000);
            if (decoder.countFrames() != total) std::abort();
            decoder.close();
        },
        // A fatal stop left the decoder attached to a file the allocator now releases.
        [] {
            if (sDecoder) sDecoder->close();
        });
    return 0;
}

namespace {

// A 16-bit PCM WAV of a tone and a little noise.
std::string toneWav(int rate, int channels, int frames) {
    auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    std::string pcm;
    uint32_t state = 7;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            state = state * 1103515245u + 12345u;
            const int v = int(8000 * ((i * (c + 3)) % 50 < 25 ? 1 : -1)) + int((state >> 16) % 512);
            pcm += u16(uint32_t(v));
        }
    }
    const uint32_t align = uint32_t(channels * 2);
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(uint32_t(channels)) +
                       u32(uint32_t(rate)) + u32(uint32_t(rate) * align) + u16(align) + u16(16) +
                       "data" + u32(uint32_t(pcm.size())) + pcm;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

// lame's MP3 of a WAV ("" when lame cannot run).
std::string lame(const std::string& wav, const std::vector<std::string>& options) {
    testhome::CTempFolder folder;
    testhome::writeFile(folder.file("in.wav"), wav);
    std::vector<std::string> argv = {"lame", "--quiet", "-t"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder.file("in.wav"));
    argv.push_back(folder.file("out.mp3"));
    testhome::CChildProcess child(argv, {});
    if (!child.started() || child.finish(60000).exitCode != 0) return "";
    return testhome::readFile(folder.file("out.mp3"));
}

} // namespace

// Short streams of MPEG-1 (joint stereo, stereo with CRC, mono) and of the lower rates.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    const struct {
        int rate, channels;
        std::vector<std::string> options;
    } streams[] = {{44100, 2, {"-b", "128"}},
                   {48000, 2, {"-m", "s", "-p", "-b", "64"}},
                   {32000, 1, {"-m", "m", "-b", "32"}},
                   {22050, 2, {"-b", "32"}},
                   {16000, 1, {"-m", "m", "-b", "16"}}};
    for (const auto& s : streams) {
        const std::string mp3 = lame(toneWav(s.rate, s.channels, 4000), s.options);
        if (!mp3.empty()) seeds.push_back(mp3);
    }
    return seeds;
}
