// fog_replay_test.cpp - replays damaged fog files through the fog reader and the composite that
// uses them. Each input runs in this process, as the fuzz targets run theirs, and must either
// load or stop through the fatal report (which then ends only that input), never crash and never
// trip a sanitizer.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scene/fog.h"
#include "tests/scene/fogtestwriter.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"

// Takes two intact fog files, damages each in 32 ways, and loads and blends every result. Each
// input ends as finished or stopped. The two counts are summed over both files, so the final
// checks show that the damage reaches the loading path as well as the refusals.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

std::vector<std::string> damaged(const std::string& good, uint32_t seed) {
    // The cuts fall inside the 4096-byte volume, right after it, one byte into the marker and
    // right after the marker's three letters. The doubled file is intact but has trailing bytes.
    std::vector<std::string> inputs = {"",
                                       good.substr(0, 100),
                                       good.substr(0, 4096),
                                       good.substr(0, 4097),
                                       good.substr(0, 4099),
                                       good.substr(0, good.size() / 2),
                                       good + good};
    std::string marker = good;
    // Offset 4096 is the marker's first letter, so "EFD" becomes "XFD" and no longer matches.
    marker[4096] = 'X';
    inputs.push_back(marker);
    std::mt19937 rng(seed);
    for (int i = 0; i < 24; ++i) {
        std::string s = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // Edits start at 4096, so the volume stays whole and the damage lands in the marker or
            // the packed stream.
            const size_t at = 4096 + rng() % (s.size() - 4096);
            switch (rng() % 3) {
            case 0:
                s[at] = char(rng());
                break;
            case 1:
                s.erase(at, 1 + rng() % 64);
                break;
            case 2:
                s.insert(at, std::string(1 + rng() % 64, char(rng())));
                break;
            }
            // Erasing can shrink the string to 4096 bytes, and the next edit would then take a
            // remainder by zero.
            if (s.size() <= 4100) break;
        }
        inputs.push_back(s);
    }
    return inputs;
}

TEST(FogReplay, DamagedFogFiles) {
    fogtest::Frames frames(16, std::vector<uint8_t>(FOG_FRAME_BYTES));
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t i = 0; i < FOG_FRAME_BYTES; ++i)
            frames[f][i] = uint8_t((i % 320) / 2 + (i / 320) + f * 5);
    const std::vector<uint8_t> volume(4096, 7);
    const std::string sources[] = {fogtest::fogFile(volume, frames, "EFD"),
                                   fogtest::fogFile(volume, {frames[0]}, "LZW")};
    int loaded = 0, stopped = 0;
    for (int s = 0; s < 2; ++s) {
        const replay::SOutcomes outcomes =
            replay::replayFiles("fog " + std::to_string(s), "backdrop/case.fog",
                                damaged(sources[s], uint32_t(s + 1)), [s] {
                                    SFogParams record;
                                    record.density = 0.5f;
                                    // The velocity must suit the file: moving fog uses sixteen
                                    // frames, still fog one.
                                    record.velocity[1] = s == 0 ? 1.0f : 0.0f;
                                    setFog(record);
                                    loadFogFile("case.fog");
                                    for (int f = 0; f < 16; ++f) blendFogFrames(f, 30000);
                                });
        loaded += outcomes.finished;
        stopped += outcomes.stopped;
    }
    EXPECT_GT(loaded, 2);
    EXPECT_GT(stopped, 20);
}

} // namespace
