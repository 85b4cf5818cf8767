// mp3replay_test.cpp - replays a corpus of damaged MPEG audio streams through the decoder's frame
// parser: lame, twolame and written Layer I and Layer III streams, written frames with bad
// fields, and cuts, bit flips and byte edits of them. Decode errors stop the program; each input
// runs in this process, as the fuzz targets run theirs: attach, read to the end, a few seeks and
// the frame count. Each ends with its PCM or a fatal text (which then ends only that input),
// never a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "sound/mp3decoder.h"
#include "tests/sound/mp3test.h"
#include "tests/support/soundtest.h"
#include "tests/support/replay.h"

using namespace mp3test;

namespace {

class Mp3Replay : public soundtest::CSoundTest {};

// The parser's whole interface on the file "case.mp3" of the sound folder.
void exercise() {
    std::FILE* file = openInDir("sound", "case.mp3", "rb");
    if (!file) return;
    CMP3Decoder d;
    if (!d.attach(file, getFileSize("sound", "case.mp3"), "case.mp3")) return;
    std::vector<int16_t> buffer(3000 * 2);
    while (d.read(buffer.data(), 3000) == 3000) {}
    for (int32_t frame : {0, 700, 2304, 5000, 1 << 20}) {
        if (d.seek(frame)) d.read(buffer.data(), 1500);
    }
    d.countFrames();
}

} // namespace

TEST_F(Mp3Replay, DamagedStreamsEndWithTheirPcmOrAFatalText) {
    std::vector<std::string> goods;
    goods.push_back(lameEncode(noiseBursts(22050, 2, 0.4, 3), 22050, 2, {"-b", "64"}));
    goods.push_back(lameEncode(tonesWithSweep(44100, 1, 0.3), 44100, 1, {"-m", "m", "-p"}));
    {
        testhome::CTempFolder folder;
        testhome::writeFile(folder.file("in.wav"),
                            soundtest::makeWav(16, 2, 32000, pcmOf(tonesWithSweep(32000, 2, 0.2))));
        runTool({"twolame", "--quiet", folder.file("in.wav"), folder.file("out.mp2")});
        goods.push_back(testhome::readFile(folder.file("out.mp2")));
    }
    {
        CRandom random(5);
        std::string layer1;
        for (int f = 0; f < 6; ++f) layer1 += layer1Frame(1, 12, 2, 1, 1, 24, 12, 10, random, 576);
        goods.push_back(layer1);
        std::string layer3;
        for (int f = 0; f < 5; ++f) {
            std::vector<std::vector<SL3Channel>> gr(2, std::vector<SL3Channel>(2));
            for (auto& g : gr)
                for (SL3Channel& ch : g) {
                    ch.lines = 150;
                    ch.blockType = f & 1 ? 2 : 0;
                    ch.mixed = f == 3;
                    ch.scalefacCompress = 15;
                    const int count = ch.blockType != 2 ? 21 : ch.mixed ? 35 : 36;
                    for (int i = 0; i < count; ++i) {
                        ch.slens.push_back(3);
                        ch.scalefactors.push_back(i % 8);
                    }
                }
            if (f == 2) gr[0][1].lines = 600; // more quadruples than 576 lines
            if (f == 4) gr[1][0].bigValues = 40, gr[1][0].tableSelect0 = 24;
            layer3 += layer3Frame(1, 10, 0, 1, 3, gr, random, 522);
        }
        goods.push_back(layer3);
    }
    int clean = 0, stopped = 0;
    for (size_t g = 0; g < goods.size(); ++g) {
        const std::string& good = goods[g];
        std::vector<std::string> inputs = {good, good.substr(0, good.size() / 3),
                                           good.substr(good.size() / 2)};
        const std::vector<std::string> damaged = replay::damagedCopies(
            good, {4, 5, 8, 36, 40}, {0, 0xFFFFFFFF, 0x12345678}, uint32_t(100 + g), 24);
        inputs.insert(inputs.end(), damaged.begin(), damaged.end());
        const replay::SOutcomes outcomes =
            replay::replayFiles("stream " + std::to_string(g), "sound/case.mp3", inputs, exercise);
        clean += outcomes.finished;
        stopped += outcomes.stopped;
    }
    EXPECT_GT(clean, 20);
    EXPECT_GT(stopped, 20);
}
