// mp3tolerance_test.cpp - the decoder against its own earlier output: every reference stream of
// the decoder's tests (lame's streams, the written intensity, mixed-block and Layer I streams) is
// committed under tests/data/sound/mp3 beside the PCM the scalar decoder produced for it
// (gzip-compressed, 16-bit interleaved). Today's decode must have the same length and differ by
// at most 1 in any sample: the vectorised filter banks and the table-driven Huffman decoding may
// round a last bit differently, never more.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/mp3decoder.h"
#include "tests/sound/mp3test.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using namespace mp3test;

namespace {

class Mp3ToleranceTest : public soundtest::CSoundTest {};

const std::filesystem::path STREAMS = std::filesystem::path(GRIM_TEST_DATA) / "sound" / "mp3";
constexpr size_t REFERENCE_STREAMS = 25;

// The samples of a gzip-compressed 16-bit little-endian PCM file; empty when it cannot be read.
std::vector<int16_t> readGzipPcm(const std::string& path) {
    std::vector<int16_t> samples;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return samples;
    unsigned char chunk[65536];
    std::string bytes;
    for (int got; (got = gzread(file, chunk, sizeof chunk)) > 0;)
        bytes.append(reinterpret_cast<const char*>(chunk), size_t(got));
    gzclose(file);
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
}

} // namespace

TEST_F(Mp3ToleranceTest, EveryReferenceStreamDecodesWithinOneOfTheScalarDecodersOutput) {
    std::vector<std::filesystem::path> streams;
    for (const auto& entry : std::filesystem::directory_iterator(STREAMS))
        if (entry.path().extension() == ".mp3") streams.push_back(entry.path());
    std::sort(streams.begin(), streams.end());
    ASSERT_EQ(streams.size(), REFERENCE_STREAMS);
    int differing = 0;
    for (const std::filesystem::path& stream : streams) {
        SCOPED_TRACE(stream.filename().string());
        const std::vector<int16_t> before =
            readGzipPcm(std::filesystem::path(stream).replace_extension(".pcm.gz").string());
        ASSERT_FALSE(before.empty());
        // Whole, and in pieces that end inside frames.
        for (const int piece : {5000, 383}) {
            soundtest::writeSound("tolerance.mp3", testhome::readFile(stream.string()));
            CMP3Decoder decoder;
            decoder.open("tolerance.mp3");
            const std::vector<int16_t> now = decodeFile(decoder, piece);
            ASSERT_EQ(now.size(), before.size()) << "piece " << piece;
            int maxDiff = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                const int d = std::abs(int(now[i]) - int(before[i]));
                maxDiff = std::max(maxDiff, d);
                differing += d != 0;
            }
            EXPECT_LE(maxDiff, 1) << "piece " << piece;
        }
    }
    RecordProperty("differing_samples", differing);
}
