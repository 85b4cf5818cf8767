// memoryboxes_test.cpp - grimedit started headless on a fresh copy of the sample folder with
// memory figures one byte below both limits (GRIM_MEMORY): the RAM warning box, then the swap
// warning box, each answered with Enter, then a clean exit.
//
// GRIM_UPDATE_GOLDEN=1 rewrites tests/data/e2e/memory_ram.png and memory_swap.png from the
// frames shot while each box waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
// The editors' pointer sits at the mouse position (0, 0); its colour follows the real clock.
constexpr golden::SRect POINTER_SQUARE = {0, 0, 10, 10};

TEST(MemoryBoxes, BothBoxesShowAndStartUpGoesOn) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));

    // Start-up presents a few frames of its own before the first box; each box then presents
    // once per pass until Enter.
    const std::string ram = temp.file("ram.png"), swap = temp.file("swap.png");
    std::ofstream(temp.file("input.txt")) << "10 shot " << ram << "\n"
                                          << "12 key 28\n"
                                          << "20 shot " << swap << "\n"
                                          << "22 key 28\n"
                                          << "40 key 1\n";
    testhome::CChildProcess child = testhome::startGrimedit(
        home, temp.file("input.txt"), {{"GRIM_MEMORY", "62914559,209715199"}});
    ASSERT_TRUE(child.started());
    const testhome::SChildRun result = child.finish(RUN_TIMEOUT_MS);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(fs::path(home) / "gtfo.txt"));
    EXPECT_FALSE(fs::exists(fs::path(home) / "memdbg.txt"));

    for (const auto& [shot, name] : {std::pair{ram, "e2e/memory_ram"}, {swap, "e2e/memory_swap"}}) {
        int width = 0, height = 0;
        const std::vector<uint32_t> rgb = golden::readImage(shot, &width, &height);
        ASSERT_EQ(width, 640) << shot;
        ASSERT_EQ(height, 480) << shot;
        golden::expectImage(name, width, height, rgb, POINTER_SQUARE);
    }
}

} // namespace
