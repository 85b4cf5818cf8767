// samplefile_replay_test.cpp - replays corpora of damaged WAV files, ".sfx" definitions and
// ".klp" markers through their readers. A WAV header is never fatal: each damaged WAV is read
// here and must either be refused or describe data that lies inside the file, and then load as a
// sample. A definition may stop the program: each one runs in this process, as the fuzz targets
// run theirs, and must either read or stop through the fatal report (which then ends only that
// input), never crash and never trip a sanitizer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "sound/sfx.h"
#include "tests/support/soundtest.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

using namespace soundtest;

namespace {

class SampleFileReplay : public CSoundTest {};

// Cuts and hand-made damage at the header's fields, then seeded mutations of its first bytes.
std::vector<std::string> mutate(const std::string& good, const std::vector<size_t>& fields,
                                uint32_t seed) {
    std::vector<std::string> inputs = {"", good.substr(0, 11), good.substr(0, 20),
                                       good.substr(0, good.size() / 2)};
    const std::vector<std::string> damaged = replay::damagedCopies(
        good, fields, {0, 0xFFFFFFFF, 0xFFFFFFF8, 0x7FFFFFFF, 1, 3, 0x10000}, seed, 80, 80);
    inputs.insert(inputs.end(), damaged.begin(), damaged.end());
    return inputs;
}

} // namespace

TEST_F(SampleFileReplay, DamagedWavFiles) {
    const std::string plain = makeWav(16, 2, 22050, rampPcm(16, 2, 200));
    const std::string padded =
        makeWav(8, 1, 11025, rampPcm(8, 1, 300), chunk("LIST", "INFOisft"), chunk("fact", "wxyz"));
    startSoftware();
    int refused = 0, read = 0;
    for (const auto& [good, fields] :
         {std::pair{plain, std::vector<size_t>{4, 16, 20, 22, 24, 28, 40}},
          std::pair{padded, std::vector<size_t>{4, 16, 28, 32, 34, 36, 40, 56, 64}}}) {
        const std::vector<std::string> inputs = mutate(good, fields, uint32_t(good.size()));
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE("wav input " + std::to_string(i));
            writeSound("case.wav", inputs[i]);
            std::FILE* file = openInDir("sound", "case.wav", "rb");
            ASSERT_NE(file, nullptr);
            SampleInfo info;
            std::strcpy(info.name, "case.wav");
            int32_t offset = 0;
            if (!readWavHeader(file, offset, info)) {
                ++refused;
                continue;
            }
            ++read;
            DEBUG_FCLOSE(file);
            EXPECT_TRUE(info.bits == 8 || info.bits == 16);
            EXPECT_TRUE(info.channels == 1 || info.channels == 2);
            EXPECT_GE(info.length, 0);
            EXPECT_LE(int64_t(offset) + info.getByteSize(), int64_t(inputs[i].size()));
            // What the header describes loads as a sample.
            EXPECT_EQ(preloadSample("case.wav"), 1);
            freeAllSamples();
        }
    }
    EXPECT_GT(read, 10);
    EXPECT_GT(refused, 50);
}

TEST_F(SampleFileReplay, DamagedDefinitionsAndMarkers) {
    const std::string good = "// a tone\nrefDist = 10\nmaxVol = 2\nmaxDist = 900 // far\n"
                             "length = 441\nloop\n";
    const textdamage::SDamage damage = {
        " =/.0123456789-eElngthrfDsiMaxVopu\n\r\t", 3, 6, 40, ' ', true};
    std::vector<std::string> inputs = textdamage::damagedCopies(good, damage, 120, 20240);
    inputs.push_back(std::string(5000, '/'));
    inputs.push_back(std::string(1, '\0') + "refDist = 10\n");
    inputs.push_back("refDist = 1e40\nmaxVol = 1e-40\n");
    inputs.push_back("length = 99999999999\n");
    const replay::SOutcomes outcomes = replay::replayFiles("definition", "sound/s.sfx", inputs, [] {
        SampleInfo info;
        std::strcpy(info.name, "s.mp3");
        info.length = -1;
        readSfxDefinition(info);
        EXPECT_EQ(info.regionCount, 1);
        EXPECT_EQ(info.regionEnd[0], info.length);
    });
    EXPECT_GT(outcomes.finished, 5);
    EXPECT_GT(outcomes.stopped, 20);
    // Markers are never read: only their size counts.
    testhome::clearProgramFolder();
    for (const std::string& marker :
         {std::string(), std::string(1, '\0'), std::string(3000, 'k')}) {
        writeSound("m.klp", marker);
        SampleInfo info;
        std::strcpy(info.name, "m.wav");
        info.length = 10;
        readSfxDefinition(info);
        EXPECT_EQ(info.getLoopKind(), marker.empty() ? SAMPLE_PLAYS_ONCE : SAMPLE_LOOPS);
    }
}
