// renderer_golden_test.cpp - scenes drawn through the renderer object at 640x480 in 16 and 32
// bits per pixel, compared pixel for pixel with committed golden images: a textured cube lit by
// per-vertex red, green and blue light and fogged with depth; the same cube behind translucent
// polygons (global alpha with transparent texels, an opacity map) and an additive polygon with
// per-vertex alpha.
#include "tests/raster/screen_testutil.h"
#include "tests/raster/renderer_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/cpuprobe.h"
#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"

namespace {

using screentest::CMappedScreen;

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t UNIT = 256;          // one world unit in fixed-point positions
constexpr int32_t TEX = 65536;         // one texture coordinate unit (256 span the texture)

// ---------------------------------------------------------------------------------------------
// Texture files
// ---------------------------------------------------------------------------------------------

void writeTexture(const std::string& name, const std::vector<uint8_t>& texels,
                  const std::vector<uint8_t>& palette, const std::vector<uint8_t>* opacity) {
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
    if (opacity) testhome::writeFile("art/" + name + ".opa", *opacity);
}

void writeTextures() {
    // Bricks: 64 x 64, two brick shades with a gradient, grey mortar.
    std::vector<uint8_t> palette(768, 0);
    for (int i = 0; i < 64; ++i) {
        palette[size_t(3 * (100 + i))] = uint8_t(130 + i * 2);
        palette[size_t(3 * (100 + i) + 1)] = uint8_t(50 + i);
        palette[size_t(3 * (100 + i) + 2)] = uint8_t(30 + i / 2);
        palette[size_t(3 * (180 + i))] = uint8_t(90 + i);
        palette[size_t(3 * (180 + i) + 1)] = uint8_t(90 + i * 2);
        palette[size_t(3 * (180 + i) + 2)] = uint8_t(40 + i);
    }
    palette[3 * 20] = 200, palette[3 * 20 + 1] = 200, palette[3 * 20 + 2] = 190;
    std::vector<uint8_t> bricks(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int shifted = (y / 8) % 2 ? x + 8 : x;
            const bool mortar = y % 8 == 7 || shifted % 16 == 15;
            const int brick = (shifted / 16 + y / 8) % 2;
            bricks[size_t(y * 64 + x)] =
                uint8_t(mortar ? 20 : brick ? 100 + (x + y) % 64 : 180 + (x * 3 + y) % 64);
        }
    writeTexture("bricks", bricks, palette, nullptr);

    // Lattice: 32 x 32 blue bars, index 0 (colour 0, transparent when translucent) between.
    std::vector<uint8_t> glass(768, 0);
    for (int i = 1; i < 256; ++i) {
        glass[size_t(3 * i)] = uint8_t(40 + i / 4);
        glass[size_t(3 * i + 1)] = uint8_t(120 + i / 3);
        glass[size_t(3 * i + 2)] = uint8_t(255 - i / 8);
    }
    std::vector<uint8_t> lattice(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            lattice[size_t(y * 32 + x)] = (x % 8 < 3 || y % 8 < 3) ? uint8_t(1 + x * 8) : 0;
    writeTexture("lattice", lattice, glass, nullptr);

    // Veil: 32 x 32 with an opacity map running from transparent to opaque.
    std::vector<uint8_t> veil(32 * 32), veilOpacity(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            veil[size_t(y * 32 + x)] = uint8_t(64 + y * 6);
            veilOpacity[size_t(y * 32 + x)] = uint8_t(x * 255 / 31);
        }
    writeTexture("veil", veil, glass, &veilOpacity);

    // Glow: 32 x 32 orange disc fading out, added to the frame.
    std::vector<uint8_t> warm(768, 0);
    for (int i = 1; i < 256; ++i) {
        warm[size_t(3 * i)] = uint8_t(i);
        warm[size_t(3 * i + 1)] = uint8_t(i * 3 / 5);
        warm[size_t(3 * i + 2)] = uint8_t(i / 5);
    }
    std::vector<uint8_t> glow(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x - 15.5, y - 15.5);
            glow[size_t(y * 32 + x)] = uint8_t(d >= 16.0 ? 0 : 255 - int(d * 15.9));
        }
    writeTexture("glow", glow, warm, nullptr);
}

STextureRef textureRef(const char* name) {
    STextureRef r{};
    r.type = TEXTURE_REF_TYPE;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Scene
// ---------------------------------------------------------------------------------------------

// A UV face of four pool slots with the corners' texture coordinates (256 x 256 units).
std::vector<int32_t> quadFace(int first, int32_t uvMax) {
    return {0, 4, 0, 0, 0, 0, first, 0, 0, first + 1, uvMax, 0, first + 2, uvMax, uvMax,
            first + 3, 0, uvMax};
}

// Depth fog: 0 at camera depth near, 0xFFFF at far and beyond.
int32_t fogAt(int32_t z, int32_t nearZ, int32_t farZ) {
    if (z <= nearZ) return 0;
    if (z >= farZ) return 0xFFFF;
    return int32_t(int64_t(z - nearZ) * 0xFFFF / (farZ - nearZ));
}

// The cube: six faces of their own four pool slots (0 .. 23), lit per vertex and fogged.
void drawCube() {
    CMorvexRenderer& r = *gRenderer;
    static const int32_t corner[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Corners of each face counter-clockwise seen from outside (outward plane normals).
    static const int faces[6][4] = {{3, 2, 1, 0}, {6, 7, 4, 5}, {7, 3, 0, 4},
                                    {2, 6, 5, 1}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    // Light of each face's corners (red, green, blue components 0 .. 0xFFFF).
    static const int32_t light[6][3] = {{0xF000, 0xE000, 0xC000}, {0x9000, 0x9000, 0xB000},
                                        {0xC000, 0x7000, 0x6000}, {0x6000, 0xC000, 0x7000},
                                        {0xFFFF, 0xFFFF, 0xFFFF}, {0x3000, 0x3000, 0x5000}};
    STextureRef bricks = textureRef("bricks.raw");
    r.texture(&bricks);
    r.pushTransform(CVector(0.45f, 0.6f, 0.15f), nullptr);
    int32_t points[24 * 3];
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            const int slot = 4 * f + k;
            int32_t* p = points + 3 * slot;
            for (int a = 0; a < 3; ++a) p[a] = corner[faces[f][k]][a] * UNIT;
            transformByMatrix(slot, p);
            SVertex48& v = gVertexPool[slot];
            // Brighter toward the first corner, darker toward the third.
            const int32_t scale[4] = {65536, 52000, 30000, 46000};
            v.shade = int32_t((int64_t(light[f][0]) * scale[k]) >> 16);
            v.lightGreen = int32_t((int64_t(light[f][1]) * scale[k]) >> 16);
            v.lightBlue = int32_t((int64_t(light[f][2]) * scale[k]) >> 16);
            v.fog = fogAt(v.z, 3 * UNIT, 5 * UNIT + UNIT / 2);
        }
    }
    for (int f = 0; f < 6; ++f) {
        std::vector<int32_t> face = quadFace(4 * f, 255 * TEX);
        computeTexFacePlane(points, face.data());
        r.drawLitTexturedFace(face.data());
    }
    r.popTransform();
}

// A quad in world units (x0, y0) - (x1, y1) at depth z in pool slots first .. first + 3, lit
// white (RGB light) with the given per-corner alpha in the fog field.
std::vector<int32_t> worldQuad(int first, float x0, float y0, float x1, float y1, float z,
                               const int32_t alpha[4], int32_t uvMax) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y1, y1, y0, y0};
    for (int k = 0; k < 4; ++k) {
        const int32_t p[3] = {int32_t(xs[k] * UNIT), int32_t(ys[k] * UNIT), int32_t(z * UNIT)};
        transformByMatrix(first + k, p);
        SVertex48& v = gVertexPool[first + k];
        v.shade = 0xFFFF;
        v.lightGreen = 0xE000;
        v.lightBlue = 0xD000;
        v.fog = alpha[k];
    }
    return quadFace(first, uvMax);
}

void drawBlends() {
    CMorvexRenderer& r = *gRenderer;
    const int32_t full[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // Lattice through the cube's front: global alpha, Z test and write, colour 0 transparent.
    STextureRef lattice = textureRef("lattice.raw");
    r.texture(&lattice);
    r.setShade(0xB000);
    std::vector<int32_t> q1 = worldQuad(30, -2.2f, -0.6f, 0.4f, 1.6f, -0.3f, full, 511 * TEX);
    r.drawTranslucentFaceZ(q1.data());
    // Veil with its opacity map, nearer, no Z write.
    STextureRef veil = textureRef("veil.raw");
    r.texture(&veil);
    r.setShade(0xFFFF);
    std::vector<int32_t> q2 = worldQuad(34, 0.2f, -1.8f, 2.3f, 0.2f, -1.0f, full, 255 * TEX);
    r.drawTranslucentFace(q2.data());
    // Glow added to the frame with alpha per corner and no depth.
    STextureRef glow = textureRef("glow.raw");
    r.texture(&glow);
    r.setAdditive(1);
    const int32_t fade[4] = {0xFFFF, 0xC000, 0x4000, 0x8000};
    std::vector<int32_t> q3 = worldQuad(38, -1.6f, -2.0f, 0.6f, 0.0f, -1.5f, fade, 255 * TEX);
    r.drawVertexAlphaFaceNoZ(q3.data());
    r.setAdditive(0);
}

// Faces drawn by the display-list face drawer (drawPrimFace) with the span routine it chooses:
// a flat-lit untextured quad (shade from the plane) behind a perspective-textured quad
// (vertex format 5), both depth-tested against the cube.
void drawPrimFaces() {
    CMorvexRenderer& r = *gRenderer;
    r.setLightVector(CVector(0.0f, 0.0f, 1.0f));
    r.setColor(90, 160, 220);
    // A tilted quad across the back: slots 50 .. 53, plain corner indices.
    const int32_t back[4][3] = {{-3 * UNIT, 2 * UNIT, 3 * UNIT}, {3 * UNIT, 2 * UNIT, 2 * UNIT},
                                {3 * UNIT, -2 * UNIT, 2 * UNIT}, {-3 * UNIT, -2 * UNIT, 3 * UNIT}};
    int32_t points[60 * 3] = {};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(points + 3 * (50 + k), back[k], sizeof back[k]);
        transformByMatrix(50 + k, back[k]);
    }
    int32_t flat[10] = {0, 4, 0, 0, 0, 0, 50, 51, 52, 53};
    computeFacePlane(points, flat);
    drawPrimFace(flat, MODE_FLAT | MODE_ZTEST | MODE_ZWRITE, 0);
    // A receding textured floor in front of the cube: slots 54 .. 57, u and v in the pool.
    STextureRef bricks = textureRef("bricks.raw");
    r.texture(&bricks);
    const int32_t floor[4][3] = {{-3 * UNIT, -1 * UNIT, -2 * UNIT},
                                 {-3 * UNIT, -1 * UNIT, 4 * UNIT},
                                 {3 * UNIT, -1 * UNIT, 4 * UNIT},
                                 {3 * UNIT, -1 * UNIT, -2 * UNIT}};
    const int32_t uv[4][2] = {{0, 0}, {0, 1023}, {767, 1023}, {767, 0}};
    for (int k = 0; k < 4; ++k) {
        std::memcpy(points + 3 * (54 + k), floor[k], sizeof floor[k]);
        transformByMatrix(54 + k, floor[k]);
        gVertexPool[54 + k].u = uv[k][0] * TEX;
        gVertexPool[54 + k].v = uv[k][1] * TEX;
    }
    int32_t textured[10] = {0, 4, 0, 0, 0, 0, 54, 55, 56, 57};
    computeFacePlane(points, textured);
    drawPrimFace(textured, MODE_TEXTURED | MODE_ZTEST | MODE_ZWRITE, 1);
}

class RendererGoldenTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        testhome::clearProgramFolder();
        writeTextures();
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<CMappedScreen>(WIDTH, HEIGHT, GetParam());
        probeCpu();   // the program's processor flag: the face drawer picks the full fillers
        screentest::resetRenderer();
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 0.0f, -4.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
        setFogColor(40, 60, 90);
    }
    void TearDown() override {
        mScreen.reset();
        freeTextureCache();
    }
    std::string name(const char* scene) const {
        return std::string("renderer_") + scene + "_" + std::to_string(GetParam());
    }
    std::unique_ptr<CMappedScreen> mScreen;
};

TEST_P(RendererGoldenTest, LitFoggedTexturedCube) {
    drawCube();
    golden::expectImage("raster/" + name("cube"), WIDTH, HEIGHT, mScreen->rgb());
}

TEST_P(RendererGoldenTest, TranslucentAndAdditivePolygons) {
    drawCube();
    drawBlends();
    golden::expectImage("raster/" + name("blend"), WIDTH, HEIGHT, mScreen->rgb());
}

TEST_P(RendererGoldenTest, FaceDrawerPolygons) {
    drawCube();
    drawPrimFaces();
    golden::expectImage("raster/" + name("primface"), WIDTH, HEIGHT, mScreen->rgb());
}

INSTANTIATE_TEST_SUITE_P(Depths, RendererGoldenTest, testing::Values(16, 32));

} // namespace
