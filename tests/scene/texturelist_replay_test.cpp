// texturelist_replay_test.cpp - replays damaged .tex files through the texture list's reader.
// Each input runs in a child process of its own and must either load (and then bind and save
// its entries without fault) or stop through the fatal report (exit code 1), never crash and
// never trip a sanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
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
    int loaded = 0, stopped = 0;
    const std::vector<std::string> inputs = corpus();
    for (size_t i = 0; i < inputs.size(); ++i) {
        testhome::writeFile("data/case.tex", inputs[i]);
        const int code = replay::runChild(
            [] {
                auto list = std::make_unique<CTextureList>();
                list->load("case.gnd");
                if (list->count < 0 || list->count > TEXTURE_LIST_SIZE) std::abort();
                for (int e = 0; e < TEXTURE_LIST_SIZE; ++e)
                    if (std::strlen(list->entries[e].name) > 15) std::abort();
                for (int e = 0; e < list->count; ++e)
                    list->addTextureSelection(list->entries[e].name);
                list->save("copy.gnd");
                auto again = std::make_unique<CTextureList>();
                again->load("copy.gnd");
                if (again->count != list->count) std::abort();
            },
            "tex input " + std::to_string(i));
        (code == 0 ? loaded : stopped)++;
    }
    EXPECT_GT(loaded, 10);
    EXPECT_GT(stopped, 5);
}

} // namespace
