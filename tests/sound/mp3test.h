// mp3test.h - shared by the MPEG audio decoder's tests: test signals, the outside encoders and
// reference decoder (lame, twolame, mpg123, started with an argument vector), our decoder on a
// file of the sound folder, frame walking, and small writers of Layer III and Layer I frames
// with chosen fields for what the encoders never write.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/mp3decoder.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

namespace mp3test {

// ---------------------------------------------------------------------------------------------
// Signals (16-bit PCM, interleaved), the same in every run
// ---------------------------------------------------------------------------------------------

// The program's random generator form: state x 1103515245 + 12345, values (state >> 16) & 0x7fff.
struct CRandom {
    uint32_t state;
    explicit CRandom(uint32_t seed) : state(seed) {}
    int32_t next() {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 16) & 0x7fff);
    }
    int32_t below(int32_t n) { return next() % n; }
};

inline std::string pcmOf(const std::vector<int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// Two tones (left 440 Hz, right 660 Hz) with a sweep from 200 Hz to 8 kHz added on both.
inline std::vector<int16_t> tonesWithSweep(int rate, int channels, double seconds) {
    const int frames = int(rate * seconds);
    std::vector<int16_t> out;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double sweep = std::sin(2 * pi * (200 * t + (8000 - 200) * t * t / (2 * seconds)));
        for (int c = 0; c < channels; ++c) {
            const double tone = std::sin(2 * pi * (c ? 660 : 440) * t);
            out.push_back(int16_t(std::lrint(9000 * tone + 6000 * sweep)));
        }
    }
    return out;
}

// Seeded noise bursts of a tenth of a second between silences of a fifth.
inline std::vector<int16_t> noiseBursts(int rate, int channels, double seconds, uint32_t seed) {
    CRandom random(seed);
    const int frames = int(rate * seconds);
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const bool burst = (i % (rate * 3 / 10)) < rate / 10;
        for (int c = 0; c < channels; ++c)
            out.push_back(burst ? int16_t(random.next() - 16384) : int16_t(0));
    }
    return out;
}

// A full-scale square wave (left 300 Hz, right 450 Hz): its encoding overshoots and clips.
inline std::vector<int16_t> fullScaleSquare(int rate, int channels, double seconds) {
    const int frames = int(rate * seconds);
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const int period = rate / (c ? 450 : 300);
            out.push_back((i % period) < period / 2 ? int16_t(32767) : int16_t(-32768));
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Outside programs and our decoder
// ---------------------------------------------------------------------------------------------

// Runs a program with an argument vector; its standard output, or fails the test.
inline std::string runTool(const std::vector<std::string>& argv) {
    testhome::CChildProcess child(argv, {});
    const testhome::SChildRun run = child.finish(120000);
    EXPECT_EQ(run.exitCode, 0) << argv[0] << ": " << run.err;
    return run.out;
}

// lame on a WAV made of `pcm`, without an Info frame (-t); the MP3's bytes.
inline std::string lameEncode(const std::vector<int16_t>& pcm, int rate, int channels,
                              const std::vector<std::string>& options) {
    testhome::CTempFolder folder;
    testhome::writeFile(folder.file("in.wav"), soundtest::makeWav(16, channels, rate, pcmOf(pcm)));
    std::vector<std::string> argv = {"lame", "--quiet", "-t"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder.file("in.wav"));
    argv.push_back(folder.file("out.mp3"));
    runTool(argv);
    return testhome::readFile(folder.file("out.mp3"));
}

// The reference decode: mpg123 -q --no-gapless -s; interleaved 16-bit samples.
inline std::vector<int16_t> referenceDecode(const std::string& mp3) {
    testhome::CTempFolder folder;
    testhome::writeFile(folder.file("ref.mp3"), mp3);
    const std::string raw = runTool({"mpg123", "-q", "--no-gapless", "-s", folder.file("ref.mp3")});
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

// Our whole decode of the file of the sound folder, read in pieces of `piece` frames.
inline std::vector<int16_t> decodeFile(CMP3Decoder& decoder, int piece = 5000) {
    std::vector<int16_t> out, buffer(size_t(piece) * 2);
    for (;;) {
        const int32_t n = decoder.read(buffer.data(), piece);
        out.insert(out.end(), buffer.begin(), buffer.begin() + n * decoder.channels);
        if (n < piece) return out;
    }
}

inline std::vector<int16_t> decodeBytes(const std::string& mp3, int32_t* rate = nullptr,
                                        int32_t* channels = nullptr) {
    soundtest::writeSound("decode.mp3", mp3);
    CMP3Decoder decoder;
    decoder.open("decode.mp3");
    if (rate) *rate = decoder.rate;
    if (channels) *channels = decoder.channels;
    return decodeFile(decoder);
}

struct SComparison {
    size_t ours = 0, reference = 0;
    int maxDiff = 0;
    double psnr = 0.0; // dB; 999 when equal
};

inline SComparison compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& ref) {
    SComparison c;
    c.ours = ours.size();
    c.reference = ref.size();
    double sum = 0.0;
    const size_t n = std::min(ours.size(), ref.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(int(ours[i]) - int(ref[i]));
        c.maxDiff = std::max(c.maxDiff, d);
        sum += double(d) * d;
    }
    const double mse = n ? sum / double(n) : 0.0;
    c.psnr = mse > 0 ? 10 * std::log10(32767.0 * 32767.0 / mse) : 999.0;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

struct SFrameSpan {
    size_t offset, bytes;
};

// The frames of a well-formed Layer I or III stream (no tag), by their headers' lengths.
inline std::vector<SFrameSpan> frameSpans(const std::string& s) {
    static const int L3[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int L1[2][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};
    static const int RATES[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
    std::vector<SFrameSpan> spans;
    size_t at = 0;
    while (at + 4 <= s.size()) {
        const uint8_t* h = reinterpret_cast<const uint8_t*>(s.data() + at);
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) break;
        const int id = (h[1] >> 3) & 1, layer = 4 - ((h[1] >> 1) & 3);
        const int index = h[2] >> 4, rate = RATES[id][(h[2] >> 2) & 3], pad = (h[2] >> 1) & 1;
        size_t bytes;
        if (layer == 1)
            bytes = size_t((12 * L1[id][index] * 1000 / rate + pad) * 4);
        else
            bytes = size_t((id ? 144 : 72) * L3[id][index] * 1000 / rate + pad);
        spans.push_back({at, bytes});
        at += bytes;
    }
    return spans;
}

// main_data_begin of a Layer III frame (after its header and CRC).
inline int mainDataBegin(const std::string& s, const SFrameSpan& f) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data() + f.offset);
    const bool crc = !(p[1] & 1), mpeg1 = (p[1] >> 3) & 1;
    const uint8_t* side = p + 4 + (crc ? 2 : 0);
    return mpeg1 ? (side[0] << 1) | (side[1] >> 7) : side[0];
}

// ---------------------------------------------------------------------------------------------
// Frame writers
// ---------------------------------------------------------------------------------------------

class CBitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (mBits % 8 == 0) mBytes.push_back(0);
            if ((value >> i) & 1) mBytes.back() = char(mBytes.back() | (0x80 >> (mBits % 8)));
            ++mBits;
        }
    }
    size_t bits() const { return mBits; }
    // The bytes, padded with zero bits to `bytes`.
    std::string bytes(size_t bytes) const {
        std::string out = mBytes;
        out.resize(std::max(bytes, out.size()), 0);
        return out;
    }

private:
    std::string mBytes;
    size_t mBits = 0;
};

// The four header bytes: sync, ID, layer (1 or 3), no CRC, fields as given.
inline void putHeader(CBitWriter& w, int id, int layer, int bitrateIndex, int rateIndex, int mode,
                      int modeExtension) {
    w.put(0xFFF, 12);
    w.put(uint32_t(id), 1);
    w.put(uint32_t(4 - layer), 2);
    w.put(1, 1); // no CRC
    w.put(uint32_t(bitrateIndex), 4);
    w.put(uint32_t(rateIndex), 2);
    w.put(0, 2); // no padding, private bit
    w.put(uint32_t(mode), 2);
    w.put(uint32_t(modeExtension), 2);
    w.put(0, 4); // copyright, original, emphasis
}

// One channel of one Layer III granule as the writer makes it: big_values 0, count1 table B
// quadruples of -1, 0, 1 on the first `lines` lines, and chosen scale factors.
struct SL3Channel {
    int blockType = 0; // 0 long; 2 short (window switching)
    bool mixed = false;
    int globalGain = 180;
    int scalefacCompress = 15; // MPEG-1: 4 bits (slen from the standard's table); LSF: 9 bits
    int subblockGain[3] = {0, 0, 0};
    int lines = 0;                 // quadruples cover lines 0 .. lines - 1
    std::vector<int> scalefactors; // in transmission order, each within its slen
    std::vector<int> slens;        // bit length of each scale factor, same order
    // Fields that a damage test sets to something the writer would not choose.
    int bigValues = 0, tableSelect0 = 0, region0 = 0, region1 = 0, extraPart23 = 0;
};

// One Layer III frame: header, side information (main_data_begin 0) and main data, with
// `values` drawing the quadruples' signs and zeros.
inline std::string layer3Frame(int id, int bitrateIndex, int rateIndex, int mode, int modeExtension,
                               const std::vector<std::vector<SL3Channel>>& gr, CRandom& values,
                               size_t frameBytes) {
    const int nch = mode == 3 ? 1 : 2;
    const int granules = id ? 2 : 1;
    // Main data first, to know every part2_3_length.
    std::vector<std::vector<CBitWriter>> parts{size_t(granules),
                                               std::vector<CBitWriter>(size_t(nch))};
    for (int g = 0; g < granules; ++g)
        for (int c = 0; c < nch; ++c) {
            const SL3Channel& ch = gr[size_t(g)][size_t(c)];
            CBitWriter& w = parts[size_t(g)][size_t(c)];
            for (size_t i = 0; i < ch.scalefactors.size(); ++i)
                w.put(uint32_t(ch.scalefactors[i]), ch.slens[i]);
            for (int q = 0; q < ch.lines / 4; ++q) {
                int v[4];
                uint32_t code = 0;
                for (int k = 0; k < 4; ++k) {
                    v[k] = values.below(3) - 1;
                    code = (code << 1) | (v[k] ? 1u : 0u);
                }
                w.put(15 - code, 4); // table B: the bits inverted
                for (int k = 0; k < 4; ++k)
                    if (v[k]) w.put(v[k] < 0 ? 1 : 0, 1);
            }
        }
    CBitWriter w;
    putHeader(w, id, 3, bitrateIndex, rateIndex, mode, modeExtension);
    if (id) {
        w.put(0, 9);
        w.put(0, nch == 1 ? 5 : 3);
        w.put(0, 4 * nch); // scfsi
    } else {
        w.put(0, 8);
        w.put(0, nch == 1 ? 1 : 2);
    }
    for (int g = 0; g < granules; ++g)
        for (int c = 0; c < nch; ++c) {
            const SL3Channel& ch = gr[size_t(g)][size_t(c)];
            w.put(uint32_t(parts[size_t(g)][size_t(c)].bits() + size_t(ch.extraPart23)), 12);
            w.put(uint32_t(ch.bigValues), 9);
            w.put(uint32_t(ch.globalGain), 8);
            w.put(uint32_t(ch.scalefacCompress), id ? 4 : 9);
            if (ch.blockType == 2) {
                w.put(1, 1);
                w.put(2, 2);
                w.put(ch.mixed ? 1 : 0, 1);
                w.put(uint32_t(ch.tableSelect0), 5);
                w.put(0, 5);
                for (int b : ch.subblockGain) w.put(uint32_t(b), 3);
            } else {
                w.put(0, 1);
                w.put(uint32_t(ch.tableSelect0), 5);
                w.put(0, 10);
                w.put(uint32_t(ch.region0), 4);
                w.put(uint32_t(ch.region1), 3);
            }
            if (id) w.put(0, 1); // preflag
            w.put(0, 1);         // scalefac_scale
            w.put(1, 1);         // count1 table B
        }
    for (int g = 0; g < granules; ++g)
        for (int c = 0; c < nch; ++c) {
            const std::string b = parts[size_t(g)][size_t(c)].bytes(0);
            const size_t bits = parts[size_t(g)][size_t(c)].bits();
            for (size_t i = 0; i < bits; ++i) w.put((uint8_t(b[i / 8]) >> (7 - i % 8)) & 1, 1);
        }
    return w.bytes(frameBytes);
}

// One Layer I frame with random allocations (below `subbands`, within `maxAllocation`), scale
// factors (in `scaleFrom` .. 62) and samples.
inline std::string layer1Frame(int id, int bitrateIndex, int rateIndex, int mode, int modeExtension,
                               int subbands, int maxAllocation, int scaleFrom, CRandom& random,
                               size_t frameBytes) {
    const int nch = mode == 3 ? 1 : 2;
    const int bound = mode == 1 ? 4 + 4 * modeExtension : 32;
    int allocation[2][32] = {};
    CBitWriter w;
    putHeader(w, id, 1, bitrateIndex, rateIndex, mode, modeExtension);
    for (int sb = 0; sb < 32; ++sb)
        for (int c = 0; c < nch; ++c) {
            if (sb >= bound && c == 1) {
                allocation[1][sb] = allocation[0][sb];
                continue;
            }
            allocation[c][sb] = sb < subbands ? random.below(maxAllocation + 1) : 0;
            w.put(uint32_t(allocation[c][sb]), 4);
        }
    for (int sb = 0; sb < 32; ++sb)
        for (int c = 0; c < nch; ++c)
            if (allocation[c][sb]) w.put(uint32_t(scaleFrom + random.below(63 - scaleFrom)), 6);
    for (int s = 0; s < 12; ++s)
        for (int sb = 0; sb < 32; ++sb)
            for (int c = 0; c < nch; ++c) {
                if (!allocation[c][sb] || (sb >= bound && c == 1)) continue;
                const int bits = allocation[c][sb] + 1;
                w.put(uint32_t(random.next()) & ((1u << bits) - 1), bits);
            }
    return w.bytes(frameBytes);
}

} // namespace mp3test
