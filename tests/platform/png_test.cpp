// png_test.cpp - PNG files of screenshots: round trip, safe replacement, damaged input.
#include "platform/png.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Checks that writePng and readPng agree with each other and fail cleanly. Pixels written to a
// temporary folder must come back with the same size and values, a failed save must leave the
// earlier file byte for byte, and unreadable input must give an error and no pixels.
TEST(Png, RoundTrip) {
    testhome::CTempFolder dir;
    const int w = 37, h = 11;
    plat::HostVector<uint32_t> pixels(size_t(w) * h);
    // A scattered pattern, so that swapped channels or shifted rows show up: pixel 0 is 0 and
    // pixel 1 is 0x3779B1. The mask clears the top byte, which the comparison below expects to
    // read back as 0.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::string path = dir.file("a.png");
    plat::HostString error;
    ASSERT_TRUE(plat::writePng(path.c_str(), w, h, pixels.data(), &error)) << error;
    int rw = 0, rh = 0;
    plat::HostVector<uint32_t> back;
    ASSERT_TRUE(plat::readPng(path.c_str(), &rw, &rh, back, &error)) << error;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(back == pixels);
}

TEST(Png, FailedSaveKeepsTheOldFile) {
    testhome::CTempFolder dir;
    uint32_t px = 0x123456;
    std::string path = dir.file("keep.png");
    ASSERT_TRUE(plat::writePng(path.c_str(), 1, 1, &px, nullptr));
    // Kept as raw bytes, so even a rewrite with the same picture but another encoding would be
    // noticed.
    std::string before = testhome::readFile(path);
    // The temporary file cannot be made: a folder stands in its place.
    mkdir((path + ".tmp").c_str(), 0777);
    plat::HostString error;
    uint32_t other = 0xFFFFFF;
    EXPECT_FALSE(plat::writePng(path.c_str(), 1, 1, &other, &error));
    EXPECT_NE(error.find(path.c_str()), plat::HostString::npos) << error;
    EXPECT_EQ(testhome::readFile(path), before);
    // Two more refusals: a parent folder that does not exist, and a width of 0.
    EXPECT_FALSE(plat::writePng(dir.file("no/such/folder.png").c_str(), 1, 1, &px, &error));
    EXPECT_FALSE(plat::writePng(path.c_str(), 0, 1, &px, &error));
}

TEST(Png, DamagedFilesGiveAnErrorNamingTheFile) {
    testhome::CTempFolder dir;
    uint32_t px[4] = {1, 2, 3, 4};
    std::string good = dir.file("good.png");
    ASSERT_TRUE(plat::writePng(good.c_str(), 2, 2, px, nullptr));
    std::string bytes = testhome::readFile(good);
    // Each case stops the reader at another point: no data, a wrong signature, a picture that ends
    // halfway, and the eight signature bytes with nothing after them.
    struct SCase {
        const char* name;
        std::string content;
    } cases[] = {{"empty.png", ""},
                 {"text.png", "not a picture at all"},
                 {"cut.png", bytes.substr(0, bytes.size() / 2)},
                 {"header.png", bytes.substr(0, 8)}};
    for (const SCase& c : cases) {
        std::string path = dir.file(c.name);
        testhome::writeFile(path, c.content);
        plat::HostVector<uint32_t> rgb;
        plat::HostString error;
        int w = -1, h = -1;
        EXPECT_FALSE(plat::readPng(path.c_str(), &w, &h, rgb, &error)) << c.name;
        EXPECT_NE(error.find(c.name), plat::HostString::npos) << error;
        EXPECT_TRUE(rgb.empty());
    }
    plat::HostVector<uint32_t> rgb;
    // The size and error pointers are optional, and a failure must not write through them.
    EXPECT_FALSE(plat::readPng(dir.file("missing.png").c_str(), nullptr, nullptr, rgb, nullptr));
}

} // namespace
