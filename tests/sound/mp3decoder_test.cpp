// mp3decoder_test.cpp - the MPEG audio decoder against the reference decoder (mpg123) on lame's
// streams and on written frames of what lame never writes (intensity stereo, mixed blocks,
// Layer I); the stream interface (read, seek, frame counts, ID3v2 tags, archive members); and
// what is rejected or stops the program, each fatal case in a child process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "sound/mp3decoder.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/sound/mp3test.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using namespace mp3test;
using soundtest::writeSound;
using testing::HasSubstr;

namespace {

class Mp3DecoderTest : public soundtest::CSoundTest {};

// Expects our decode of `mp3` to match mpg123's: the same length, a PSNR of at least 90 dB and
// no sample more than 4 apart. Sub-bands of at most 0.00001 are left out of the matrixing, which
// moves the near-silent tails after noise bursts by up to 4 (1 with every sub-band matrixed).
void expectLikeReference(const std::string& mp3, const std::string& what, int32_t rate,
                         int32_t channels) {
    int32_t gotRate = 0, gotChannels = 0;
    const std::vector<int16_t> ours = decodeBytes(mp3, &gotRate, &gotChannels);
    const std::vector<int16_t> ref = referenceDecode(mp3);
    const SComparison c = compare(ours, ref);
    EXPECT_EQ(gotRate, rate) << what;
    EXPECT_EQ(gotChannels, channels) << what;
    EXPECT_EQ(c.ours, c.reference) << what;
    EXPECT_GT(c.reference, 0u) << what;
    EXPECT_LE(c.maxDiff, 4) << what;
    EXPECT_GE(c.psnr, 90.0) << what;
}

// Granules of an MPEG-1 stereo stream whose blocks are short (side information peeked).
int shortGranules(const std::string& mp3) {
    int count = 0;
    for (const SFrameSpan& f : frameSpans(mp3)) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(mp3.data() + f.offset);
        const uint8_t* side = p + 4 + ((p[1] & 1) ? 0 : 2);
        size_t bit = 9 + 3 + 8; // main_data_begin, private bits, scfsi
        const auto get = [&](int n) {
            uint32_t v = 0;
            for (int i = 0; i < n; ++i, ++bit)
                v = (v << 1) | ((side[bit / 8] >> (7 - bit % 8)) & 1);
            return v;
        };
        for (int g = 0; g < 4; ++g) {
            get(12 + 9 + 8 + 4);
            if (get(1)) {
                if (get(2) == 2) ++count;
                get(1 + 10 + 9 + 3);
            } else {
                get(15 + 4 + 3 + 3);
            }
        }
    }
    return count;
}

// Scale factors: `count` factors of `slen` bits, random or a given value.
void addFactors(SL3Channel& ch, int count, int slen, CRandom& random, int value = -1) {
    for (int i = 0; i < count; ++i) {
        ch.slens.push_back(slen);
        ch.scalefactors.push_back(value >= 0 ? value : (slen ? random.below(1 << slen) : 0));
    }
}

// MPEG-1 scale factors of the standard's layout for the block, with scalefac_compress 13
// (3 and 3 bits); an intensity channel gets positions 0 to 7 in turn.
void mpeg1Factors(SL3Channel& ch, CRandom& random, bool positions) {
    ch.scalefacCompress = 13;
    const int count = ch.blockType != 2 ? 21 : ch.mixed ? 8 + 27 : 36;
    for (int i = 0; i < count; ++i) {
        ch.slens.push_back(3);
        ch.scalefactors.push_back(positions ? i % 8 : random.below(4));
    }
}

// Lower-frequency scale factors: the left channel with slen (2, 2, 1, 1) (table 0), the right
// channel of intensity stereo with slen (3, 2, 1) (table 3) holding positions below their
// largest, the illegal one.
void lsfFactors(SL3Channel& ch, CRandom& random, bool right, int intensityScale) {
    const int block = ch.blockType != 2 ? 0 : ch.mixed ? 2 : 1;
    static const int LEFT[3][4] = {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}};
    static const int RIGHT[3][4] = {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}};
    if (right) {
        const int slen[4] = {3, 2, 1, 0};
        ch.scalefacCompress = (3 * 36 + 2 * 6 + 1) * 2 + intensityScale;
        for (int g = 0; g < 4; ++g)
            for (int i = 0; i < RIGHT[block][g]; ++i) {
                ch.slens.push_back(slen[g]);
                // Positions below the group's largest: the reference decoder takes only 7 as
                // the illegal position here, where the lower-frequency scheme takes the largest.
                ch.scalefactors.push_back(i % ((1 << slen[g]) - 1));
            }
    } else {
        const int slen[4] = {2, 2, 1, 1};
        ch.scalefacCompress = ((2 * 5 + 2) << 4) | (1 << 2) | 1;
        for (int g = 0; g < 4; ++g) addFactors(ch, LEFT[block][g], slen[g], random);
    }
}

// Opens the file of the sound folder and decodes it whole in a child process, which a fatal
// stop ends.
testhome::SChildRun decodeInChild(const std::string& name) {
    return testhome::runForked([&] {
        CMP3Decoder d;
        d.open(name.c_str());
        decodeFile(d);
        return 0;
    });
}

struct SWrittenCase {
    const char* what;
    int id, bitrateIndex, rateIndex, mode, modeExtension;
    int blockType;
    bool mixed;
    int leftLines, rightLines;
    int rate, channels;
};

// A stream of 12 written Layer III frames.
std::string writtenStream(const SWrittenCase& c, uint32_t seed) {
    CRandom random(seed);
    const bool intensity = c.mode == 1 && (c.modeExtension & 1);
    const int granules = c.id ? 2 : 1;
    const size_t bytes = c.id ? size_t(144 * (c.bitrateIndex == 10 ? 160000 : 128000) / 44100)
                              : size_t(72 * 64000 / 22050);
    std::string stream;
    for (int f = 0; f < 12; ++f) {
        std::vector<std::vector<SL3Channel>> gr(size_t(granules), std::vector<SL3Channel>(2));
        for (int g = 0; g < granules; ++g)
            for (int ch = 0; ch < 2; ++ch) {
                SL3Channel& x = gr[size_t(g)][size_t(ch)];
                x.blockType = c.blockType;
                x.mixed = c.mixed;
                x.globalGain = 175 + random.below(10);
                x.subblockGain[0] = random.below(3);
                x.subblockGain[2] = random.below(2);
                x.lines = ch == 0 ? c.leftLines : c.rightLines;
                const bool positions = intensity && ch == 1;
                if (c.id)
                    mpeg1Factors(x, random, positions);
                else
                    lsfFactors(x, random, positions, f & 1);
            }
        stream += layer3Frame(c.id, c.bitrateIndex, c.rateIndex, c.mode, c.modeExtension, gr,
                              random, bytes);
    }
    return stream;
}

} // namespace

TEST_F(Mp3DecoderTest, LameStreamsDecodeLikeTheReferenceDecoder) {
    struct SCase {
        const char* what;
        int signal; // 0 tones and sweep, 1 noise bursts, 2 square
        int inputRate, channels;
        std::vector<std::string> options;
        int rate, outChannels;
    };
    const std::vector<SCase> cases = {
        {"44.1 kHz joint stereo 128", 0, 44100, 2, {"-b", "128", "-m", "j"}, 44100, 2},
        {"48 kHz stereo 320 CRC", 1, 48000, 2, {"-b", "320", "-m", "s", "-p"}, 48000, 2},
        {"32 kHz dual channel", 0, 32000, 2, {"-m", "d"}, 32000, 2},
        {"44.1 kHz mono VBR", 1, 44100, 1, {"-m", "m", "-V", "2"}, 44100, 1},
        {"22.05 kHz joint stereo", 0, 44100, 2, {"--resample", "22.05", "-m", "j"}, 22050, 2},
        {"24 kHz stereo", 1, 44100, 2, {"--resample", "24", "-m", "s"}, 24000, 2},
        {"16 kHz mono", 0, 44100, 1, {"--resample", "16", "-m", "m"}, 16000, 1},
        {"all short blocks", 1, 44100, 2, {"--allshort"}, 44100, 2},
        {"block switching", 1, 44100, 2, {}, 44100, 2},
        {"clipping square", 2, 44100, 2, {"-b", "128"}, 44100, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> pcm =
            c.signal == 0   ? tonesWithSweep(c.inputRate, c.channels, 2.0)
            : c.signal == 1 ? noiseBursts(c.inputRate, c.channels, 2.0, 77)
                            : fullScaleSquare(c.inputRate, c.channels, 1.0);
        const std::string mp3 = lameEncode(pcm, c.inputRate, c.channels, c.options);
        expectLikeReference(mp3, c.what, c.rate, c.outChannels);
        if (c.signal == 1 && c.channels == 2 && c.rate == 44100) {
            EXPECT_GT(shortGranules(mp3), 4); // the bursts switch to short blocks
        }
        if (c.signal == 2) {
            // Clipped, never wrapped: both extremes appear where the reference clips.
            const std::vector<int16_t> ours = decodeBytes(mp3);
            const std::vector<int16_t> ref = referenceDecode(mp3);
            ASSERT_EQ(ours.size(), ref.size());
            int top = 0, bottom = 0;
            for (size_t i = 0; i < ref.size(); ++i) {
                if (ref[i] == 32767) top += ours[i] >= 32764;
                if (ref[i] == -32768) bottom += ours[i] <= -32765;
                ASSERT_FALSE(ref[i] > 30000 && ours[i] < -30000) << i;
                ASSERT_FALSE(ref[i] < -30000 && ours[i] > 30000) << i;
            }
            EXPECT_GT(top, 100);
            EXPECT_GT(bottom, 100);
            EXPECT_NE(std::find(ours.begin(), ours.end(), int16_t(32767)), ours.end());
            EXPECT_NE(std::find(ours.begin(), ours.end(), int16_t(-32768)), ours.end());
        }
    }
}

TEST_F(Mp3DecoderTest, WrittenIntensityStereoAndMixedBlocksDecodeLikeTheReferenceDecoder) {
    // ID, bit rate, rate index, mode, mode extension, block type, mixed, lines, rate, channels.
    const std::vector<SWrittenCase> cases = {
        {"MPEG-1 intensity", 1, 10, 0, 1, 1, 0, false, 320, 100, 44100, 2},
        {"MPEG-1 intensity and middle/side", 1, 10, 0, 1, 3, 0, false, 320, 100, 44100, 2},
        {"MPEG-1 intensity, short blocks", 1, 10, 0, 1, 1, 2, false, 320, 60, 44100, 2},
        {"lower-frequency intensity", 0, 8, 0, 1, 1, 0, false, 200, 60, 22050, 2},
        {"lower-frequency intensity and middle/side", 0, 8, 0, 1, 3, 0, false, 200, 60, 22050, 2},
        {"lower-frequency intensity, short blocks", 0, 8, 0, 1, 1, 2, false, 200, 40, 22050, 2},
        {"MPEG-1 mixed blocks", 1, 10, 0, 0, 0, 2, true, 320, 320, 44100, 2},
        {"MPEG-1 mixed blocks, middle/side", 1, 10, 0, 1, 2, 2, true, 240, 240, 44100, 2},
        {"lower-frequency mixed blocks", 0, 8, 0, 0, 0, 2, true, 200, 200, 22050, 2},
    };
    for (const SWrittenCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectLikeReference(writtenStream(c, 99), c.what, c.rate, c.channels);
    }
}

TEST_F(Mp3DecoderTest, WrittenLayerOneStreamsDecodeLikeTheReferenceDecoder) {
    struct SCase {
        const char* what;
        int id, bitrateIndex, rateIndex, mode, modeExtension;
        size_t bytes;
        int rate, channels;
    };
    const std::vector<SCase> cases = {
        {"44.1 kHz stereo", 1, 14, 0, 0, 0, 484, 44100, 2},
        {"32 kHz joint stereo, bound 4", 1, 12, 2, 1, 0, 576, 32000, 2},
        {"32 kHz joint stereo, bound 8", 1, 12, 2, 1, 1, 576, 32000, 2},
        {"32 kHz joint stereo, bound 12", 1, 12, 2, 1, 2, 576, 32000, 2},
        {"32 kHz joint stereo, bound 16", 1, 12, 2, 1, 3, 576, 32000, 2},
        {"22.05 kHz single channel", 0, 14, 0, 3, 0, 556, 22050, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRandom random(31);
        std::string stream;
        for (int f = 0; f < 20; ++f)
            stream += layer1Frame(c.id, c.bitrateIndex, c.rateIndex, c.mode, c.modeExtension, 20, 9,
                                  18, random, c.bytes);
        expectLikeReference(stream, c.what, c.rate, c.channels);
    }
}

TEST_F(Mp3DecoderTest, ReadsHandOutPendingFramesAndSeeksRebuildTheHistory) {
    const std::string mp3 =
        lameEncode(noiseBursts(44100, 2, 3.0, 5), 44100, 2, {"-b", "128", "-m", "j"});
    writeSound("tune.mp3", mp3);
    CMP3Decoder whole;
    whole.open("tune.mp3");
    EXPECT_EQ(whole.rate, 44100);
    EXPECT_EQ(whole.channels, 2);
    const std::vector<int16_t> all = decodeFile(whole);

    CMP3Decoder d;
    d.open("tune.mp3");
    std::vector<int16_t> got, buffer(3000 * 2);
    const int wants[3] = {100, 2000, 3000};
    const int pending[3] = {1052, 204, 660};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(d.read(buffer.data(), wants[i]), wants[i]);
        EXPECT_EQ(d.pendingFrames, pending[i]) << wants[i];
        got.insert(got.end(), buffer.begin(), buffer.begin() + wants[i] * 2);
    }
    ASSERT_TRUE(std::equal(got.begin(), got.end(), all.begin()));

    // A seek parses a frame, decodes two and keeps the rest of the second pending.
    ASSERT_TRUE(d.seek(3000));
    EXPECT_EQ(d.pendingFrames, 456);
    const std::vector<int16_t> rest = decodeFile(d, 777);
    ASSERT_EQ(rest.size(), all.size() - 3000 * 2);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + 3000 * 2));
    // Far into the stream, and beyond its end.
    const int32_t frames = int32_t(all.size() / 2);
    ASSERT_TRUE(d.seek(frames - 5000));
    const std::vector<int16_t> tail = decodeFile(d, 1152);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.end() - 5000 * 2));
    EXPECT_FALSE(d.seek(frames + 1152));

    // Exactly 100 frames count 115,200; a lower-frequency stream gives 576 a frame.
    const std::vector<SFrameSpan> spans = frameSpans(mp3);
    ASSERT_GT(spans.size(), 100u);
    writeSound("hundred.mp3", mp3.substr(0, spans[100].offset));
    CMP3Decoder hundred;
    hundred.open("hundred.mp3");
    EXPECT_EQ(hundred.countFrames(), 115200);
    writeSound("low.mp3", lameEncode(tonesWithSweep(22050, 1, 0.5), 22050, 1, {"-m", "m"}));
    CMP3Decoder low;
    low.open("low.mp3");
    EXPECT_EQ(low.rate, 22050);
    EXPECT_EQ(low.decodeFrame(buffer.data()), 576);
}

TEST_F(Mp3DecoderTest, TagsAtTheStartAndArchiveMembersDecodeLikeTheBareStream) {
    const std::string mp3 = lameEncode(tonesWithSweep(44100, 2, 1.0), 44100, 2, {"-b", "96"});
    const std::vector<int16_t> bare = decodeBytes(mp3);
    ASSERT_FALSE(bare.empty());
    const auto tag = [](const std::string& body, uint8_t flags) {
        const size_t n = body.size();
        std::string t = "ID3";
        t += char(4);
        t += char(0);
        t += char(flags);
        for (int shift : {21, 14, 7, 0}) t += char((n >> shift) & 0x7F);
        return t + body;
    };
    const std::string text = tag(std::string("TIT2\0\0\0\x06\0\0\0Tune!", 17), 0);
    // Binary data (cover art) holding the stream's own header: a false sync word.
    std::string art = std::string("APIC\0\0\x01\0\0\0", 10) + mp3.substr(0, 64);
    art += std::string(300, '\xFF');
    const std::string binary = tag(art, 0);
    const std::string withFooter = tag(art, 0x10) + "3DI" + std::string(7, '\0');
    for (const std::string& prefix : {text, binary, withFooter}) {
        EXPECT_EQ(decodeBytes(prefix + mp3), bare);
    }
    // A member of a mounted archive reads exactly the member.
    gPod->dismountAll();
    resetFileInfoHooksForTest();
    addGetFileInfoHook(podFileInfoHook);
    addGetFileInfoHook(getDiskFileInfo);
    const std::string other = lameEncode(noiseBursts(44100, 2, 0.5, 3), 44100, 2, {});
    testhome::writeFile("sounds.pod", podwriter::buildPod2({{"SOUND\\FIRST.MP3", other},
                                                            {"SOUND\\TUNE.MP3", mp3},
                                                            {"SOUND\\LAST.MP3", other}}));
    gPod->mountPod("sounds.pod");
    CMP3Decoder member;
    member.open("tune.mp3");
    EXPECT_EQ(decodeFile(member), bare);
    gPod->dismountAll();
    resetFileInfoHooksForTest();
}

TEST_F(Mp3DecoderTest, LayerTwoNoSyncAndMissingMainDataStop) {
    // twolame's Layer II file stops already when attached.
    testhome::CTempFolder folder;
    testhome::writeFile(folder.file("in.wav"),
                        soundtest::makeWav(16, 2, 44100, pcmOf(tonesWithSweep(44100, 2, 0.3))));
    runTool({"twolame", "--quiet", folder.file("in.wav"), folder.file("out.mp2")});
    writeSound("layer2.mp3", testhome::readFile(folder.file("out.mp2")));
    testhome::SChildRun run = testhome::runForked([] {
        std::FILE* file = openInDir("sound", "layer2.mp3", "rb");
        CMP3Decoder d;
        d.attach(file, getFileSize("sound", "layer2.mp3"), "layer2.mp3");
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("MPEG Layer 2 - pick_table - can't load tables!  File: "
                                   "layer2.mp3"));

    // No sync word: attach refuses, open stops.
    writeSound("none.mp3", std::string(5000, '\x55') + "\xFF\xE0");
    std::FILE* file = openInDir("sound", "none.mp3", "rb");
    ASSERT_NE(file, nullptr);
    CMP3Decoder d;
    EXPECT_FALSE(d.attach(file, getFileSize("sound", "none.mp3"), "none.mp3"));
    d.close();
    run = testhome::runForked([] {
        CMP3Decoder e;
        e.open("none.mp3");
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Error preparing to decode none.mp3"));

    // A stream cut just before a frame that reaches back into the reservoir.
    const std::string mp3 = lameEncode(noiseBursts(44100, 2, 1.0, 9), 44100, 2, {"-b", "128"});
    const std::vector<SFrameSpan> spans = frameSpans(mp3);
    size_t cut = 0;
    for (size_t i = 1; i < spans.size() && !cut; ++i)
        if (mainDataBegin(mp3, spans[i]) > 0) cut = spans[i].offset;
    ASSERT_GT(cut, 0u);
    writeSound("cut.mp3", mp3.substr(cut));
    run = testhome::runForked([] {
        CMP3Decoder e;
        e.open("cut.mp3");
        std::vector<int16_t> buffer(2304);
        e.read(buffer.data(), 1152);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Not enough main data to decode frame 0."));
}

TEST_F(Mp3DecoderTest, EachBoundedFieldStopsWithItsNameAndAStereoHeaderInAMonoStreamIsSkipped) {
    // One field of the third frame damaged each time; the stop names it, the frame and the file.
    struct SCase {
        const char* what;
        void (*damage)(SL3Channel&);
        const char* text;
    };
    const std::vector<SCase> cases = {
        {"big_values", [](SL3Channel& c) { c.bigValues = 289; }, "big_values 289 in frame 2"},
        {"regions",
         [](SL3Channel& c) {
             c.bigValues = 10;
             c.tableSelect0 = 1;
             c.region0 = 15;
             c.region1 = 7;
         },
         "region0_count + region1_count 22 in frame 2"},
        {"table 4",
         [](SL3Channel& c) {
             c.bigValues = 10;
             c.tableSelect0 = 4;
         },
         "table_select 4 in frame 2"},
        {"table 14",
         [](SL3Channel& c) {
             c.bigValues = 10;
             c.tableSelect0 = 14;
         },
         "table_select 14 in frame 2"},
        {"part2_3_length", [](SL3Channel& c) { c.extraPart23 = 3800; }, "part2_3_length"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRandom random(4);
        std::string stream;
        for (int f = 0; f < 4; ++f) {
            std::vector<std::vector<SL3Channel>> gr(2, std::vector<SL3Channel>(2));
            for (auto& g : gr)
                for (SL3Channel& ch : g) {
                    ch.lines = 100;
                    mpeg1Factors(ch, random, false);
                }
            if (f == 2) c.damage(gr[1][0]);
            stream += layer3Frame(1, 10, 0, 0, 0, gr, random, 522);
        }
        writeSound("damaged.mp3", stream);
        const testhome::SChildRun run = decodeInChild("damaged.mp3");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(c.text));
        EXPECT_THAT(run.err, HasSubstr("File: damaged.mp3"));
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    }
    // Layer I: a forbidden allocation and scale factor.
    for (int which = 0; which < 2; ++which) {
        CRandom random(8);
        std::string frame = layer1Frame(1, 12, 0, 3, 0, 1, 0, 0, random, 416);
        // Sub-band 0 of the single channel: allocation 15, or allocation 1 and scale factor 63.
        frame[4] = which == 0 ? char(0xF0) : char(0x10);
        if (which == 1) {
            // Allocations end at bit 32 + 128; the scale factor follows.
            frame[20] = char(0xFC);
        }
        writeSound("layer1.mp3", frame + frame);
        const testhome::SChildRun run = decodeInChild("layer1.mp3");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(which == 0 ? "Layer I allocation 15 in frame"
                                                  : "Layer I scale factor 63 in frame"));
    }
    // A window-switched granule of block type 0 stops with the standard's text.
    {
        CRandom random(2);
        std::vector<std::vector<SL3Channel>> gr(2, std::vector<SL3Channel>(1));
        for (auto& g : gr) mpeg1Factors(g[0], random, false);
        std::string frame = layer3Frame(1, 10, 0, 3, 0, gr, random, 522);
        // Granule 0: after 4 header and 18 bits, 12 + 9 + 8 + 4 bits, then the switch bit.
        const size_t bit = 32 + 18 + 33;
        frame[bit / 8] = char(frame[bit / 8] | (0x80 >> (bit % 8)));
        writeSound("split.mp3", frame);
        const testhome::SChildRun run = decodeInChild("split.mp3");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr("Side info bad: block_type == 0 in split block.  File: "
                                       "split.mp3"));
    }
    // A stereo frame inside a mono stream is passed over by the sync search.
    CRandom random(12);
    std::vector<std::string> frames;
    for (int f = 0; f < 6; ++f)
        frames.push_back(layer1Frame(1, 12, 0, 3, 0, 12, 8, 20, random, 416));
    std::string mono, withStereo;
    for (int f = 0; f < 6; ++f) {
        mono += frames[size_t(f)];
        withStereo += frames[size_t(f)];
        if (f == 2) withStereo += layer1Frame(1, 12, 0, 0, 0, 12, 8, 20, random, 416);
    }
    EXPECT_EQ(decodeBytes(withStereo), decodeBytes(mono));
}
