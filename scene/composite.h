// composite.h - the lighting composite's module buffers and tables: the light buffer (one byte
// per light-buffer pixel, 64 = the backdrop as it is, saturating at 255), its smoothed copy, the
// pixel geometry behind every light-buffer pixel of the current camera view, the recorded depth
// and row extents of a rasterised light volume, the pool of precomputed lights, the point-light
// cache, the edge list of 480-line cameras and the gamma, light-multiply and random tables.
//
// Buffers are rows of LIGHT_BUFFER_WIDTH (320) bytes or entries whatever the camera's light
// width. The operations on them are the scene camera's (scene/camera.h: buildPixelGeometry,
// precomputeLight, addLightToBuffer, clearLightBuffer, renderLightVolume, renderPointLight,
// compositeLighting, ...). Main thread only.
#pragma once

#include <cstdint>

#include "raster/scanconvert.h"
#include "scene/camera.h"

constexpr int LIGHT_BUFFER_SIZE = LIGHT_BUFFER_WIDTH * LIGHT_BUFFER_HEIGHT;
constexpr int MAX_PRECOMPUTED_LIGHTS = 8; // three pool buffers each
constexpr int POINT_LIGHT_CACHE_SIZE = 8;
constexpr int MAX_EDGE_ENTRIES = 10000;
constexpr int32_t NO_LIT_COLUMN = 999;            // first lit column of a row without light
constexpr int32_t VOLUME_EVERYWHERE = 0x7F7F7F7F; // recorded depth of a viewer inside a volume

// What lies behind one light-buffer pixel of the current camera view.
struct SPixelGeometry {
    int32_t lit[3];  // world position for lighting (24.8; the reflected point in a mirror)
    int32_t seen[3]; // world position as seen (24.8)
    float normal[3]; // unit normal as the world geometry stores it
    int32_t depth;   // 24.8; DEPTH_NOTHING where nothing was drawn
};

// One entry of the edge list: a camera pixel recomposited with the light of a neighbour.
struct SEdgeEntry {
    int32_t column, row; // camera pixel
    int32_t offset;      // light-buffer offset of the neighbour (row step x 320 + column step)
};

struct SPointLight;

// One cached point light: its rows and values 0..63 for the current camera view.
struct SPointLightCacheEntry {
    const SPointLight* source;
    int32_t first[LIGHT_BUFFER_HEIGHT];
    int32_t last[LIGHT_BUFFER_HEIGHT];
    uint8_t values[LIGHT_BUFFER_SIZE];
};

// The buffers have a little slack past their end: the scale-2 composite rows read one light
// byte past the last pair.
extern uint8_t gLightBuffer[LIGHT_BUFFER_SIZE + 16];
extern uint8_t gSmoothedLight[LIGHT_BUFFER_SIZE + 16];
extern SPixelGeometry gPixelGeometry[LIGHT_BUFFER_SIZE];
extern int32_t gRecordedDepth[LIGHT_BUFFER_SIZE];
extern int32_t gVolumeFirst[LIGHT_BUFFER_HEIGHT]; // row extents of a rasterised volume
extern int32_t gVolumeLast[LIGHT_BUFFER_HEIGHT];
extern SEdgeEntry gEdgeList[MAX_EDGE_ENTRIES];
extern int32_t gEdgeCount;
extern int32_t gPoolIndex; // precomputed lights of the view
extern SPointLightCacheEntry gPointLightCache[POINT_LIGHT_CACHE_SIZE];
extern int32_t gPointLightCacheCount;
// Entry (i, j) = i x j / 64: intensity i (0..63) times value j (0..63).
extern uint8_t gLightMultiply[64 * 64];
// Entry i = 255 x (i / 255)^gamma, truncated, in all four bytes of the word.
extern uint32_t gGammaTable[256];
extern uint8_t gRandomTable[256];

// Rebuilds the gamma table for gamma (16.16; 1.0 = 65536): each power exp(gamma x log(i /
// 255)) in double precision, entry 0 the power of 0, every entry limited to 0..255 before
// truncation. Then the fog colour through it goes to the hardware driver.
void buildGammaTable(int32_t gamma);
// Builds the light-multiply table.
void buildLightMultiplyTable();
// 256 random bytes (the C library generator).
void fillRandomTable();

// Adds value to a light byte, saturating at 255.
inline void addLight(uint8_t& light, int32_t value) {
    const int32_t sum = int32_t(light) + value;
    light = uint8_t(sum > 255 ? 255 : sum < 0 ? 0 : sum);
}

// One span of a polygon rasterised in a camera's view, on the light grid: the light-buffer row
// and the light-buffer columns whose sampled camera pixel (column x light scale) the span
// covers, with the span's values interpolated there.
struct SGridSpan {
    const SEdge* left;
    const SEdge* right;
    int32_t row; // camera (screen) row
    int32_t lightRow;
    int32_t from, to; // light-buffer columns, from <= to
    int32_t shift;    // log2 of the light scale
    int32_t xl, n;    // the span's first camera column and its length

    int64_t cameraColumn(int32_t lc) const { return int64_t(lc) << shift; }
    // An edge field (such as depth or shade) at light-buffer column lc.
    int64_t at(int32_t SEdge::*field, int32_t lc) const {
        return left->*field + (int64_t(right->*field) - left->*field) * (cameraColumn(lc) - xl) / n;
    }
};

// The span's part on the camera's light grid; false when screen row is off the grid (light
// scale 2 or 4 takes every 2nd or 4th row) or the span covers no light-buffer pixel.
bool gridSpanOf(const CMorvexCamera& camera, int32_t row, const SEdge* a, const SEdge* b,
                SGridSpan& out);

// Rasterising a light volume (a moving light's cone, a point light's sphere) in the current
// scene camera's view: the extents are reset to "none" and the recorded depth cleared; the span
// callback widens each light-buffer row's extents and records, per light-buffer pixel, the
// nearest inverse depth (the polygon's depth field >> 8) of the volume's surface. Screen rows
// off the light grid are skipped.
void resetVolume(const CMorvexCamera& camera);
void recordVolumeSpan(int32_t row, SEdge* left, SEdge* right);
// The whole light buffer of the camera of the last resetVolume (a viewer inside the volume).
void recordVolumeEverywhere();
// The master depth value under a light-buffer pixel of the camera.
uint32_t masterValueAt(const CMorvexCamera& camera, int32_t column, int32_t row);
// Adds one row of a cached point light (entry values through the light-multiply table).
void addCachedPointLight(int32_t row, int32_t first, int32_t last,
                         const SPointLightCacheEntry& entry);
