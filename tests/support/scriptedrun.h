// scriptedrun.h - shared by the end-to-end tests that drive grimedit through an input script: the
// script's screenshot names made files of the test's temporary folder, the run, and what every
// such run must end with (exit code 0, no gtfo.txt in the program folder), and its saved frames
// read back. Header only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace scriptedrun {

// Runs grimedit headless on the program folder `home` with `script` as its input script (written
// to temp's input.txt), the first occurrence of each name of `shots` in it replaced by that file
// of temp; waits up to timeoutMs. Expects exit code 0 and no gtfo.txt; returns the run.
inline testhome::SChildRun run(const testhome::CTempFolder& temp, const std::string& home,
                               std::string script, const std::vector<std::string>& shots,
                               int timeoutMs) {
    for (const std::string& shot : shots) {
        const size_t at = script.find(shot);
        EXPECT_NE(at, std::string::npos) << shot;
        if (at != std::string::npos) script.replace(at, shot.size(), temp.file(shot));
    }
    std::ofstream(temp.file("input.txt")) << script;
    testhome::CChildProcess child = testhome::startGrimedit(home, temp.file("input.txt"));
    EXPECT_TRUE(child.started());
    const testhome::SChildRun result = child.finish(timeoutMs);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(std::filesystem::exists(home + "/gtfo.txt"))
        << testhome::readFile(home + "/gtfo.txt");
    return result;
}

// A saved frame of the run (temp's file of that name) as 0xRRGGBB rows, expected 640 x 480.
inline std::vector<uint32_t> shot(const testhome::CTempFolder& temp, const char* name) {
    int width = 0, height = 0;
    std::vector<uint32_t> image = golden::readImage(temp.file(name), &width, &height);
    EXPECT_EQ(width, 640) << name;
    EXPECT_EQ(height, 480) << name;
    return image;
}

} // namespace scriptedrun
