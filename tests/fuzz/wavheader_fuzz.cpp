// wavheader_fuzz.cpp - fuzz target of the WAV header reader: each input is a file of the sound
// folder whose header is read; an accepted header must describe data inside the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::putFile("sound/fuzz.wav", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([size] {
        std::FILE* file = openInDir("sound", "fuzz.wav", "rb");
        if (!file) std::abort();
        SampleInfo info;
        copyString(info.name, sizeof info.name, "fuzz.wav");
        int32_t offset = 0;
        if (!readWavHeader(file, offset, info)) return; // refused: the reader closed the file
        DEBUG_FCLOSE(file);
        const bool sane = (info.bits == 8 || info.bits == 16) &&
                          (info.channels == 1 || info.channels == 2) && info.length >= 0 &&
                          int64_t(offset) + info.getByteSize() <= int64_t(size);
        if (!sane) std::abort();
    });
    return 0;
}

namespace {

// A plain PCM WAV: the RIFF and WAVE headers, a fmt chunk, extra chunks, then the data chunk.
std::string wav(int bits, int channels, int rate, int frames, const std::string& extra = "") {
    auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const uint32_t align = uint32_t(channels * bits / 8);
    std::string pcm(size_t(frames) * align, '\0');
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = char(i * 7);
    std::string body = "WAVE";
    body += "fmt " + u32(16) + u16(1) + u16(uint32_t(channels)) + u32(uint32_t(rate)) +
            u32(uint32_t(rate) * align) + u16(align) + u16(uint32_t(bits));
    body += extra;
    body += "data" + u32(uint32_t(pcm.size())) + pcm;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

} // namespace

// WAVs of both depths and channel counts, one with a chunk before the data (a loop marker's
// place) and one cut inside its data.
std::vector<std::string> fuzzSeeds() {
    std::string cut = wav(16, 2, 22050, 64);
    cut.resize(cut.size() - 10);
    return {wav(16, 2, 22050, 64), wav(8, 1, 11025, 100),
            wav(16, 1, 44100, 32, std::string("LIST") + std::string("\x04\0\0\0abcd", 8)), cut};
}
