// scenerig.h - the scene tests' screen helpers: a screen with frame and Z rows of its own, the
// renderer and rasteriser at their start, a white texture, a generated backdrop, placing a
// camera or light, and faces of a small static world (a floor and a box) drawn straight through
// the renderer for the checks below a set (a light's depth, the raster). The scene driven in
// the set's order (initScene, setCameraView, render, renderStaticLights) is a set built in the
// test: tests/sets/setrig.h.
//
// World: y is up. The floor is the square x -16..16, z 0..32 at y = 0; the box stands on it,
// x 1..4, y 0..3, z 10..13. Faces carry their normals as the world geometry stores them (a
// floor: (0, -1, 0)); drawn with normal colours each face takes the colour of its normal x 127
// as three signed bytes (the floor (0, 129, 0)). Including this header gives the test program a
// program folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/composite.h"
#include "scene/filter.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "scene/pointlight.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/testhome.h"

namespace scenerig {

constexpr float PI = 3.14159265f;

// Angles (pitch, heading, bank) of a camera or light looking straight down.
const CVector LOOK_DOWN(PI / 2, 0, 0);

// One flat face: up to four corners (world units) and its stored normal.
struct SFace {
    int count;
    CVector corners[4];
    CVector normal;
};

// The floor and the box. The box's faces wind like the floor's seen from outside.
inline std::vector<SFace> floorFaces() {
    return {{4, {{-16, 0, 0}, {16, 0, 0}, {16, 0, 32}, {-16, 0, 32}}, {0, -1, 0}}};
}

inline std::vector<SFace> boxFaces(float x0 = 1, float y0 = 0, float z0 = 10, float size = 3) {
    const float x1 = x0 + size, y1 = y0 + size, z1 = z0 + size;
    return {
        {4, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, -1, 0}}, // top
        {4, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, 1}},  // front
        {4, {{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}, {0, 0, -1}}, // back
        {4, {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {1, 0, 0}},  // left
        {4, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {-1, 0, 0}}, // right
    };
}

// The signed byte of a normal component x 127.
inline int normalByte(float n) { return int(std::lround(n * 127.0f)) & 255; }

// Draws faces through the renderer's depth-polygon call in the current view: with
// normalColours each in the colour of its normal, else in colour 0 (depth-only scenes ignore
// it).
inline void drawFaces(const std::vector<SFace>& faces, bool normalColours) {
    for (const SFace& f : faces) {
        int32_t record[FACE_CORNERS + 4] = {0, f.count, 0, 0, 0, 0};
        for (int i = 0; i < f.count; ++i) {
            const int32_t p[3] = {int32_t(f.corners[i].x * 256.0f),
                                  int32_t(f.corners[i].y * 256.0f),
                                  int32_t(f.corners[i].z * 256.0f)};
            projectVertex(&gVertexPool[i], p);
            record[FACE_CORNERS + i] = i;
        }
        if (normalColours)
            gRenderer->setColor(normalByte(f.normal.x), normalByte(f.normal.y),
                                normalByte(f.normal.z));
        else
            gRenderer->setColor(0, 0, 0);
        gRenderer->drawDepthPoly(record);
    }
}

// A camera or light placed at a position with pitch, heading, bank (radians) and a lens.
inline void place(CCameraView& view, const CVector& at, const CVector& angles, float lens = 28.0f) {
    view.position = at;
    view.orientation.setRotation(angles);
    view.zoom = lens;
}

// The screen: frame and Z rows of its own, the renderer and rasteriser at their start, the
// texture cache present, the table filters made.
class CScreen : public screentest::CMappedScreen {
public:
    CScreen(int width, int height, int bitsPerPixel)
        : CMappedScreen((reset(), width), height, bitsPerPixel) {}
    ~CScreen() { freeTextureCache(); }

private:
    static void reset() {
        rastertest::resetRasterState();
        screentest::resetRenderer();
        gRenderer->setViewSlot(0);
        freeTextureCache();
        allocTextureCache();
        makeLightFilters();
    }
};

// A white texture ("art/white.raw", every texel palette entry 1, which is white) made current:
// the vertex-colour modes multiply the colours by the current texture.
inline void useWhiteTexture() {
    std::vector<uint8_t> palette(768, 0);
    palette[3] = palette[4] = palette[5] = 255;
    testhome::writeFile("art/white.raw", std::vector<uint8_t>(1024, 1));
    testhome::writeFile("art/white.act", palette);
    setCurrentTexture(gTextureCache, gTextureCache->load("white.raw"));
}

// A 640 x 480 backdrop with its palette in the backdrop folder: a grey ramp down the rows with
// coloured bands across.
inline void writeBackdrop(const std::string& name) {
    std::vector<uint8_t> pixels(640 * 480), palette(768);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[size_t(y) * 640 + size_t(x)] = uint8_t(((y / 2) & 0xF0) | (x / 40));
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(std::min(255, (i & 0xF0) + (i & 15) * 6));
        palette[size_t(i) * 3 + 1] = uint8_t(std::min(255, (i & 0xF0) + 20));
        palette[size_t(i) * 3 + 2] = uint8_t(std::min(255, (i & 0xF0) + (15 - (i & 15)) * 6));
    }
    testhome::writeFile("backdrop/" + name + ".raw", pixels);
    testhome::writeFile("backdrop/" + name + ".act", palette);
}

} // namespace scenerig
