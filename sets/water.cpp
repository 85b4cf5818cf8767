// water.cpp - the set's water surface (its textures, visible tiles and drawing) and the moving
// ground plane of train sets.
#include "sets/water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "raster/displaylist.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/world/raytrace.h"
#include "sets/ground.h"
#include "sets/set.h"

// Finds which square tiles of a water plane can be seen, then draws just those with an animated
// texture, and moves a ground plane past the camera. CWater::update centres the grid on the set's
// geometry and stores the visible tiles in gWaterState; render reads that list and centre, so
// update must run first and again when the view changes. The ground plane stays in place while a
// shifted camera and a wrapping phase give the motion.
CWater gWater;
SWaterState gWaterState;
int32_t gGroundPlaneOn = 0;
int32_t gGroundPhase = 0;

namespace {

constexpr int MAX_WATER_GRID = 1 << 30; // tiles either side of the centre, at most

constexpr float DEFAULT_TILE_SIZE = 32.0f;
constexpr float PI = 3.14159265358979f;
constexpr float WAVE_HEIGHT = 0.25f;
constexpr int32_t TRANSPARENT_SHADE = 0xa000;
constexpr int32_t TEXTURE_SPAN = 256 << 16; // one whole texture in 16.16 texels
constexpr uint32_t OUTCODE_EDGES =
    OUTCODE_X_POS | OUTCODE_X_NEG | OUTCODE_Y_POS | OUTCODE_Y_NEG | OUTCODE_BEHIND;

// The 16 water textures, named once.
STextureRef* waterTextures() {
    static STextureRef textures[WATER_TEXTURE_COUNT];
    static bool named = false;
    if (!named) {
        for (int i = 0; i < WATER_TEXTURE_COUNT; ++i) {
            textures[i].type = TEXTURE_REF_TYPE;
            textures[i].hint = 0;
            std::snprintf(textures[i].name, sizeof textures[i].name, "WATER%d.RAW", i);
        }
        named = true;
    }
    return textures;
}

// The corners of a tile relative to its corner, in the order the face lists them, and the grid
// step of each (a, b as j or j + 1, k or k + 1).
constexpr int CORNER_STEP[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr int32_t CORNER_UV[4][2] = {
    {0, 0}, {TEXTURE_SPAN, 0}, {TEXTURE_SPAN, TEXTURE_SPAN}, {0, TEXTURE_SPAN}};

// Uses the centre that update stored: with tile size 32 and centreX 100, j = -2 gives x = 36.
CVector tileCorner(int j, int k) {
    const SWaterState& w = gWaterState;
    return CVector(float(j) * gWater.tileSize + w.centreX, gWater.height + w.yOffset,
                   float(k) * gWater.tileSize + w.centreZ);
}

// The tile face over pool slots 0..3: (index, u, v) per corner.
void buildFace(int32_t (&face)[FACE_CORNERS + 4 * FACE_TEX_STRIDE]) {
    // Corner c names pool slot c, so one face serves each tile as long as the caller has
    // transformed that tile's corners into slots 0 to 3 before using it.
    face[FACE_TYPE] = 0;
    face[FACE_COUNT] = 4;
    for (int w = FACE_NORMAL_A; w <= FACE_DISTANCE; ++w) face[w] = 0;
    for (int c = 0; c < 4; ++c) {
        face[FACE_CORNERS + c * FACE_TEX_STRIDE] = c;
        face[FACE_CORNERS + c * FACE_TEX_STRIDE + 1] = CORNER_UV[c][0];
        face[FACE_CORNERS + c * FACE_TEX_STRIDE + 2] = CORNER_UV[c][1];
    }
}

} // namespace

// Height 0 means no water: update and render both return at once until a height is set.
CWater::CWater() : transparent(0), height(0.0f), tileSize(DEFAULT_TILE_SIZE), visibleArea(0.0f) {}

void CWater::loadTextures() {
    STextureRef* textures = waterTextures();
    for (int i = 0; i < WATER_TEXTURE_COUNT; ++i) gRenderer->texture(&textures[i]);
}

void CWater::update() {
    SWaterState& w = gWaterState;
    visibleArea = 0.0f;
    // Reset before the early returns, so that render finds no tiles left from an earlier view.
    w.tileCount = 0;
    if (height == 0.0f) return;

    CVector low, high;
    gRaytrace.getOrigin(low);
    gRaytrace.getMaxCorner(high);
    w.centreX = (low.x + high.x) * 0.5f;
    w.centreZ = (low.z + high.z) * 0.5f;
    // The larger of the half width or depth plus 10 percent and the full height. A box 200 wide,
    // 50 high and 100 deep gives 110; with 32-unit tiles that is 4.4375, so n = 4 and the grid has
    // 8 by 8 tiles.
    float reach = 0.0f;
    reach = std::max(reach, (high.x - low.x) * 0.5f * 1.1f);
    reach = std::max(reach, high.y - low.y);
    reach = std::max(reach, (high.z - low.z) * 0.5f * 1.1f);
    // The set file gives a positive tile size; a grid whose count has no int (a tile size far
    // below the geometry's size) shows nothing rather than overflow.
    const float tiles = reach / tileSize + 1.0f;
    // Written as a negated range so that a NaN or infinite count, as from a tile size of 0, is
    // rejected before the cast to int.
    if (!(tiles >= 1.0f && tiles < float(MAX_WATER_GRID))) return;
    const int n = int(tiles);

    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE];
    buildFace(face);
    for (int j = -n; j < n; ++j) {
        for (int k = -n; k < n; ++k) {
            gRenderer->translate(tileCorner(j, k));
            uint32_t shared = OUTCODE_EDGES;
            bool allOutside = true;
            for (int c = 0; c < 4; ++c) {
                const int32_t p[3] = {truncToInt32(double(CORNER_STEP[c][0] * tileSize) * 256.0), 0,
                                      truncToInt32(double(CORNER_STEP[c][1] * tileSize) * 256.0)};
                transformByMatrix(c, p);
                const SVertex48& v = gVertexPool[c];
                if (isOffScreen(v))
                    shared &= uint32_t(v.screenX);
                else
                    allOutside = false;
            }
            // shared keeps the edges that all four corners lie beyond. Corners off different edges
            // leave no common bit, and such a tile is kept because it may still cross the view.
            if (allOutside && (shared & OUTCODE_EDGES) != 0) continue;
            if (gRenderer->morvexZFacetCount(face) < WATER_VISIBLE_PIXELS) continue;
            if (w.tileCount >= MAX_WATER_TILES) GTFO("Too many visible water tiles!");
            w.tiles[w.tileCount][0] = j;
            w.tiles[w.tileCount][1] = k;
            ++w.tileCount;
        }
    }
    visibleArea = tileSize * tileSize * float(w.tileCount);
    consolePrintf(gConsole, "Vis water tiles : %d, SqFt : %f\n", w.tileCount, double(visibleArea));
}

void CWater::render(int opaqueInScene) {
    SWaterState& w = gWaterState;
    if (height == 0.0f) return;

    w.textureTimer += gFrameTime;
    // Subtracting the period keeps the leftover time, so the animation holds its average speed. At
    // most one texture is stepped per call.
    if (w.textureTimer > WATER_FRAME_PERIOD) {
        w.textureTimer -= WATER_FRAME_PERIOD;
        w.textureNumber = (w.textureNumber + 1) % WATER_TEXTURE_COUNT;
    }
    gRenderer->texture(&waterTextures()[w.textureNumber]);
    w.wavePhase += PI * gFrameSeconds;
    gObjectFogLevel = 0;

    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE];
    buildFace(face);
    for (int t = 0; t < w.tileCount; ++t) {
        const int j = w.tiles[t][0], k = w.tiles[t][1];
        const CVector corner = tileCorner(j, k);
        gRenderer->translate(corner);
        for (int c = 0; c < 4; ++c) {
            const float x = float(CORNER_STEP[c][0]) * tileSize;
            const float z = float(CORNER_STEP[c][1]) * tileSize;
            float y = 0.0f;
            if (transparent) {
                // The wave depends on the corner's grid step, not the tile's, so neighbouring
                // tiles agree on their shared corners and no gaps open. At phase 0, step (0, 1)
                // gives 0.25 and step (1, 1) gives -0.25.
                const int a = j + CORNER_STEP[c][0], b = k + CORNER_STEP[c][1];
                y = WAVE_HEIGHT * std::sin(PI * float(a) + 0.5f * PI * float(b) + w.wavePhase);
            }
            const int32_t p[3] = {truncToInt32(double(x) * 256.0), truncToInt32(double(y) * 256.0),
                                  truncToInt32(double(z) * 256.0)};
            transformByMatrix(c, p);
            gSet.getOmniLightAt(corner, CVector(x, y, z), c);
        }
        if (transparent) {
            gRenderer->setShade(TRANSPARENT_SHADE);
            gRenderer->drawTranslucentFace(face);
        } else if (gRendererActive) {
            gRenderer->drawDepthFace(face);
        } else if (opaqueInScene) {
            gRenderer->drawLitTexturedFace(face);
        } else {
            gRenderer->drawTexturedFaceNoZWrite(face);
        }
    }
}

void CWater::advance() {}

// The phase restarts at 0, and gGroundPlaneOn is set last, once the ground has been initialised
// and loaded.
void enableGroundPlane(int32_t& phase) {
    phase = 0;
    gGround.init();
    gGround.load("junk.jnk");
    gGroundPlaneOn = 1;
}

void disableGroundPlane(int32_t&) {
    gGround.release();
    gGroundPlaneOn = 0;
}

// The camera is moved by the phase along z, and by the plane's x and height, while the ground is
// drawn; the saved position must be restored afterwards or later drawing would use the shifted
// view.
void renderGroundPlane(int32_t& phase, int32_t) {
    if (!gGroundPlaneOn) return;
    CVector saved;
    gRenderer->getCameraPosition(saved);
    const int32_t h = gGround.heightAt(0, GROUND_PLANE_X);
    const int32_t position[3] = {GROUND_PLANE_X + int32_t(std::lround(double(saved.x) * 256.0)),
                                 h + int32_t(std::lround(double(saved.y) * 256.0)),
                                 int32_t(std::lround(double(saved.z) * 256.0)) - phase};
    // The model frame at the origin, so that the eye follows the moved camera (and back).
    const int32_t origin[3] = {0, 0, 0};
    gRenderer->setCameraPositionFixed(position);
    gRenderer->translateFixed(origin);
    gGround.render();
    gRenderer->setCameraPosition(saved);
    gRenderer->translateFixed(origin);
}

void advanceGroundPhase(int32_t& phase) {
    phase += fixMul(gFrameTime, GROUND_PHASE_SPEED);
    // Subtracting the wrap length instead of setting 0 keeps the overshoot, so the motion does not
    // lose distance at the wrap.
    if (phase > GROUND_PHASE_WRAP) phase -= GROUND_PHASE_WRAP;
}
