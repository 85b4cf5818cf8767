// texturelist_replay_test.cpp - replays damaged .tex files through the texture list's reader.
// Each input runs in this process, as the fuzz targets run theirs, and must either load (and then
// bind and save its entries without fault) or stop through the fatal report (which then ends only
// that input), never crash and never trip a sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "raster/texturecache.h"
#include "scene/texturelist.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

std::string goodFile() {
    std::string text = "40\n";
    for (int i = 0; i < 40; ++i)
        text += "Tex" + std::to_string(i) + (i % 3 ? "," + std::to_string(i * 7 - 20) : "") +
                (i % 5 ? "\n" : "\r\n");
    return text;
}

std::vector<std::string> corpus() {
    const std::string good = goodFile();
    std::vector<std::string> inputs = {
        "",
        "\n",
        "1000\n",
        "1001\nx\n",
        "-1\nx\n",
        "99999999999999999999\nx\n",
        "-\n",
        "2\nA234567890123456\nb\n",
        "2\nA23456789012345,\nb,-\n",
        "2\n,5\n,\n",
        "3\na,99999999999999999999\nb,-99999999999999999999\nc,+4",
        "5\na\nb",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        std::string("3\n") + std::string(5000, 'x') + "\n",
        std::string("2\n") + std::string(3000, ',') + "\n",
        "2\na\0b\nc\n",
    };
    const textdamage::SDamage damage = {"0123456789,-+ \r\n\t\x80\xffXyz", 6, 12, 40, 'Q', true};
    const std::vector<std::string> damaged = textdamage::damagedCopies(good, damage, 60, 2718);
    inputs.insert(inputs.end(), damaged.begin(), damaged.end());
    return inputs;
}

TEST(TextureListReplay, DamagedTexFiles) {
    const replay::SOutcomes outcomes = replay::replayFiles("tex", "data/case.tex", corpus(), [] {
        auto list = std::make_unique<CTextureList>();
        list->load("case.gnd");
        ASSERT_GE(list->count, 0);
        ASSERT_LE(list->count, TEXTURE_LIST_SIZE);
        for (int e = 0; e < TEXTURE_LIST_SIZE; ++e)
            ASSERT_LE(std::strlen(list->entries[e].name), 15u) << e;
        for (int e = 0; e < list->count; ++e) list->addTextureSelection(list->entries[e].name);
        list->save("copy.gnd");
        auto again = std::make_unique<CTextureList>();
        again->load("copy.gnd");
        EXPECT_EQ(again->count, list->count);
    });
    EXPECT_GT(outcomes.finished, 10);
    EXPECT_GT(outcomes.stopped, 5);
}

} // namespace
