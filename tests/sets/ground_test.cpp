// ground_test.cpp - ground types and the ground height field: the table, heights and normals,
// tiling, the camera cell, eopen's refusals, short files and the drawing.
#include "tests/scene/scenerig.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "raster/fixedmath.h"
#include "sets/ground.h"
#include "sets/groundtypes.h"
#include "tests/sets/settest.h"
#include "tests/support/golden.h"

namespace {

using testing::HasSubstr;

TEST(GroundTypes, NamesShortNamesAndColourCodes) {
    EXPECT_STREQ(groundTypeName(GROUND_CONCRETE), "CONCRETE");
    EXPECT_STREQ(groundTypeName(11), "DEFAULT");
    EXPECT_STREQ(groundTypeName(0), "DEFAULT");
    EXPECT_STREQ(groundTypeName(-3), "DEFAULT");
    EXPECT_STREQ(groundTypeName(GROUND_GRAVEL), "GRAVEL");
    EXPECT_STREQ(groundTypeShortName(GROUND_GRASS), "dt");
    EXPECT_STREQ(groundTypeShortName(GROUND_DIRT), "dt");
    EXPECT_STREQ(groundTypeShortName(11), "bd");
    EXPECT_STREQ(groundTypeShortName(14), "df");
    EXPECT_EQ(groundTypeRenderCode(GROUND_NONE), 5);
    EXPECT_EQ(groundTypeRenderCode(GROUND_GLASS), 252);
    for (int32_t code : {0, 14, -1, 1000}) EXPECT_EQ(groundTypeRenderCode(code), 253) << code;
}

// A small ground of 8 x 8 cells with a height per cell from a formula.
class Ground : public testing::Test {
protected:
    void SetUp() override {
        ground.setDimensions(8, 8);
        ground.init();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                ground.cells[r * 8 + c] = SGroundCell{int16_t(((c * 3 + r * 5) % 7) * 256), 0};
    }
    CGround ground;
    const int32_t s = GROUND_CELL_SIZE * 256;
};

TEST_F(Ground, CornersDiagonalsAndTiling) {
    ground.heightScale = 3;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(ground.heightAt(r * s, c * s), ground.cells[r * 8 + c].height * 3) << c << r;
    // On each cell's diagonal the two triangles meet: the height there is the straight line
    // between the diagonal's ends, whichever side of it the point is taken from.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const bool equal = (c & 1) == (r & 1);
            const int32_t x = c * s + s / 2, z = r * s + s / 2;
            const int32_t a = equal ? ground.cornerHeight(c, r) : ground.cornerHeight(c + 1, r);
            const int32_t b =
                equal ? ground.cornerHeight(c + 1, r + 1) : ground.cornerHeight(c, r + 1);
            EXPECT_EQ(ground.heightAt(z, x), (a + b) / 2) << c << r;
            EXPECT_NEAR(ground.heightAt(z + 1, x), (a + b) / 2, 8) << c << r;
            EXPECT_NEAR(ground.heightAt(z - 1, x), (a + b) / 2, 8) << c << r;
        }
    }
    // The field tiles: 256 cells away (and below zero) the same heights.
    for (int32_t x : {100, 5000, 12345}) {
        const int32_t z = 777 + x / 3;
        EXPECT_EQ(ground.heightAt(z, x + 256 * s), ground.heightAt(z, x));
        EXPECT_EQ(ground.heightAt(z + 8 * s, x - 8 * s), ground.heightAt(z, x));
    }
}

TEST_F(Ground, NormalsLeanAwayFromTheHigherCorner) {
    for (int i = 0; i < 64; ++i) ground.cells[i].height = 0;
    int32_t n[3];
    ground.normalAt(s / 2, s / 2, n);
    EXPECT_EQ(n[0], 0);
    EXPECT_EQ(n[1], 65535);
    EXPECT_EQ(n[2], 0);
    // Cell (1, 0) is raised: from cell (0, 0) the ground rises toward +x, so the normal leans
    // toward -x, and not along z in the triangle below the diagonal.
    ground.cells[1].height = int16_t(s);
    ground.normalAt(s / 4, s - 10, n);
    EXPECT_LT(n[0], 0);
    EXPECT_GT(n[1], 0);
    EXPECT_GT(n[2], 0); // that triangle's z edge runs down from (1, 0) to (1, 1)
    const int64_t length2 = int64_t(n[0]) * n[0] + int64_t(n[1]) * n[1] + int64_t(n[2]) * n[2];
    EXPECT_NEAR(double(length2), 65535.0 * 65535.0, 65535.0 * 4);
}

TEST_F(Ground, CameraCells) {
    ground.cellSize = 8; // s = 2048
    EXPECT_EQ(ground.cameraCellOf(-100), 0);
    EXPECT_EQ(ground.cameraCellOf(-3000), -2);
    EXPECT_EQ(ground.cameraCellOf(3000), 1);
    EXPECT_EQ(ground.cameraCellOf(0), 0);
}

TEST(GroundFiles, EopenAndShortFiles) {
    EXPECT_EQ(settest::fatalOf([] { eopen("data", "junk", "raw", "rb"); }),
              "eopen - ext not found!");
    EXPECT_EQ(settest::fatalOf([] { eopen("data", "missing.jnk", "raw", "rb"); }),
              "eopen - Cannot open file");
    // A height file one byte short, then a full one with a texture file one byte short.
    testhome::writeFile("data/short.raw", std::string(63, '\1'));
    testhome::writeFile("data/short.clr", std::string(128, '\0'));
    CGround ground;
    ground.setDimensions(8, 8);
    ground.init();
    EXPECT_EQ(settest::fatalOf([&] { ground.load("short.jnk"); }),
              "CGround::load - short.jnk is too short");
    testhome::writeFile("data/short.raw", std::string(64, '\1'));
    testhome::writeFile("data/short.clr", std::string(127, '\0'));
    EXPECT_EQ(settest::fatalOf([&] { ground.load("short.jnk"); }),
              "CGround::load - short.jnk is too short");
    // The program stops through the fatal report in a child.
    const testhome::SChildRun run = testhome::runForked([] {
        eopen("data", "nodot", "raw", "rb");
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("eopen - ext not found!"));
}

// Two 256 x 256 textures (stripes and a checker) with their palette.
void writeGroundTextures() {
    std::vector<uint8_t> a(256 * 256), b(256 * 256), palette(768);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            a[size_t(y) * 256 + size_t(x)] = uint8_t(40 + (x / 32) * 20);
            b[size_t(y) * 256 + size_t(x)] = uint8_t(((x / 64) + (y / 64)) % 2 ? 220 : 30);
        }
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
        palette[size_t(i) * 3 + 2] = uint8_t(i / 2 + 60);
    }
    for (const char* name : {"grounda", "groundb"}) {
        testhome::writeFile(std::string("art/") + name + ".act", palette);
    }
    testhome::writeFile("art/grounda.raw", a);
    testhome::writeFile("art/groundb.raw", b);
}

TEST(GroundGolden, TheFieldSeenFromAbove) {
    writeGroundTextures();
    std::vector<uint8_t> heights(16 * 16), textures(16 * 16 * 2);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            heights[size_t(r) * 16 + size_t(c)] = uint8_t((c * 37 + r * 23) % 40);
            textures[(size_t(r) * 16 + size_t(c)) * 2] = uint8_t((c + r) % 2);
        }
    testhome::writeFile("data/field.raw", heights);
    testhome::writeFile("data/field.clr", textures);
    testhome::writeFile("data/field.tex", std::string("2\ngrounda.raw,0\ngroundb.raw,0\n"));
    scenerig::CScreen screen(160, 120, 32);
    CGround ground;
    ground.setDimensions(16, 16);
    ground.viewHalfX = ground.viewHalfZ = 6;
    ground.init();
    ground.load("field.jnk");
    gRenderer->setCameraPosition(CVector(4, 40, -30));
    gRenderer->setZoom(20.0f);
    gRenderer->setCameraAngles(CVector(-0.7f, 0.2f, 0));
    ground.render();
    EXPECT_GT(screen.countNonZero(), 160 * 120 / 3);
    EXPECT_EQ(ground.cameraCellX, 0);
    EXPECT_EQ(ground.cameraCellZ, -4);
    golden::expectImage("sets/ground32", 160, 120, screen.rgb());
}

} // namespace
