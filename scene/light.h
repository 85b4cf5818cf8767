// light.h - spot lights: cameras that look along the light's axis and draw depth only into a
// 16-bit shadow depth image, from which the lighting decides which points the light reaches.
// A light keeps a copy of its static depth (the master depth, from the shared restore arena), a
// bit mask of the depth texels the current camera view uses, the filter it projects, and draws
// its glow, glare and lens flare.
//
// Depth texels hold depth x 256 (world units x 256, the 24.8 depth); 0xFFFF means nothing was
// drawn, so a light reaches at most 255.996 world units. The inherited far distance is the
// light's range (255.0 at construction); the inherited width and height are the depth image's.
// The table filters (scene/filter.h) must be made before a light is initialised.
//
// Fatal reports: "CMorvexCamera::init - Unable to alloc frame buffer" (the depth image),
// "getRestoreMemory - Need more static memory", "CMorvexLight::allocMasterZBuffer - We already
// have one!", "CMorvexLight::beginScene - Scene already open", "CMorvexLight::endScene - Scene
// not open", "CMorvexLight::beginBackgroundScene - Scene not open",
// "CMorvexLight::beginBackgroundScene - No master Z buffer", "CMorvexLight::blitZBuffer - No
// master Z buffer", "CMorvexLight::allocateFilter - Out of memory", "CMorvexLight - A light of
// %d x %d does not fit the %d rows of the screen" (a size below 0, or taller than the screen's
// MAX_SCREEN_HEIGHT rows: a content error). Main thread only.
#pragma once

#include <cstdint>

#include "scene/camera.h"

class CMorvexFilter;

// The light switches the lights draw by. The scene reads no game state: the game hands its
// switches over before a frame or an editor view is drawn (CGame::passLightSwitches).
struct SLightSwitches {
    // Dynamic lights: 0 off, 1 on, 2 on with glare. Moving spot lights' beams, point lights
    // without a shadow mode and glare are drawn only while it is on.
    int32_t dynamicLights = 0;
    // Non-zero: the depth views (drawShadowMap) label themselves with the light's name.
    int32_t debugText = 0;
};
extern SLightSwitches gLightSwitches;

constexpr int32_t RESTORE_ARENA_TEXELS = 0x300060; // 16-bit texels of the restore arena
constexpr int LIGHT_FILTER_COPY_BYTES = 65536;
constexpr int32_t SHADOW_DEPTH_BIAS = 144; // texel units: lit when depth < texel + 144
constexpr int FLARE_COUNT = 9;
constexpr int LIGHT_SPRITE_SLOT = 19984; // four pool slots of the effect sprites

class CMorvexLight : public CMorvexCamera {
public:
    // Camera defaults, then: enabled, round, shadow-casting, no effects, range 255.0, filter
    // scale 1.0, projection factor 1.0; nothing allocated.
    CMorvexLight(int depthWidth, int depthHeight);
    ~CMorvexLight() override;

    // Allocates the depth image (all 0xFFFF) and the mask (all clear) and attaches narrow
    // filter (int)(scale x 7), limited to the table.
    void init();
    // Frees the depth image, the mask and the filter copy; forgets the master depth.
    void freeBuffers();

    // The master depth: width x height texels of the restore arena, holding a copy of the depth
    // image. A second one without releaseZBuffer in between is fatal.
    void allocMasterZBuffer();
    void releaseZBuffer();
    // n texels of the arena (16-byte aligned); the arena is emptied only as a whole.
    static uint16_t* getRestoreMemory(int32_t texels);
    static void resetRestoreMemory();

    // A depth-only scene into the depth image: full (0) clears it to 0xFFFF and sets the range
    // at the end from the greatest texel drawn; incremental (1) keeps it, collects dirty
    // rectangles and writes moving things half a world unit nearer to the light.
    void beginScene(int incremental);
    void endScene(const void* keep = nullptr);
    // Depth drawing goes into the master depth instead (nested passes: the outermost acts).
    void beginBackgroundScene();
    void endBackgroundScene();
    // After an incremental scene: the master depth back into the depth image in the dirty
    // rectangles (all of it after more than 256); the dirty list is emptied.
    void blitZBuffer();
    void blitZRect(const SDirtyRect& rect);

    // Light reaching a world point (24.8), 0..about intensity (16.16): filtered lights average
    // the centre texel and its four neighbours inside the image, each lit one adding filter
    // byte x 1024 x intensity >> 16; unfiltered lights fall off linearly to the range.
    int32_t shadowLookup(const int32_t point[3], int32_t intensity) const;
    // The diffuse term of a unit normal (16.16; none: 2/3), then shadowLookup.
    int32_t lightVertex(const int32_t point[3], const int32_t* normal) const;
    // Round lights: every texel outside the inscribed circle becomes 0 (never lit).
    void reduceMask();
    // 1 when a mask bit is set inside the rectangle (inclusive bounds, clamped to the image).
    int isRectLit(int32_t x0, int32_t x1, int32_t y0, int32_t y1) const;
    // The mask bit of a texel (set by the lighting's precomputation).
    void setMaskBit(int32_t column, int32_t row);

    // Attaches a filter; step makes the pattern repeat 2^step times as often; with the light's
    // own filter copy the kernel is resampled into it at the offsets (8.8 texels).
    void setFilter(const CMorvexFilter* filter, int32_t step, int32_t xOffset, int32_t yOffset);
    // Narrow table entry (int)(scale x 7) up to 256 texels wide, else wide entry (int)(scale x
    // 3); both limited to their table.
    void setFilterScale(float filterScale);
    void allocateFilter();

    // Effects (with the effects flag set), drawn in the current scene camera's view.
    void drawGlow();
    void drawGlare();
    void drawLensFlare();
    // The moving-light pass (in the scene camera's view): the cone rasterised into the volume of
    // the lighting composite (all of the light buffer when the camera is inside it), then the
    // beam.
    void drawLightCone();
    // With the effects flag, the set's beam level at least 0.1 and dynamic lights on (the light
    // switches): layered
    // quads around the axis brighten the fog image where they lie in front of the scene.
    void drawBeam();
    // A lamp's translucent cone of glow quads (nothing in shadow mode).
    static void drawLightGlow(const CVector& at, const CVector& angles, float size, float length);
    // Selects the glow and flare textures so that they are in the texture cache.
    static void preloadFlareTextures();

    // As the camera's, in the renderer's current view.
    int isBoxVisible(const int32_t (*corners)[3]) override;
    // Whether a model's box (local min and max, placed at origin turned by rotation) may lie in
    // the light's view: 0 only when all eight corners are beyond one common side of it.
    int isBoxInView(const CVector& origin, const CMatrix& rotation, const CVector& min,
                    const CVector& max);
    // Editor views: the depth image scaled into a square (grey from its nearest to its farthest
    // texel), labelled with the light's name while the debug text switch is on; the depth image
    // scale times its own size (each texel a scale x scale block with one noise value), grey by
    // brightness (16.16) with noise, cut to the screen.
    void drawShadowMap(int x, int y, int size) const;
    void drawDepthView(int x, int y, int32_t brightness, int scale = 1) const;

    // Fields after the camera's, in order.
    int32_t firstLitColumn[LIGHT_BUFFER_HEIGHT];
    int32_t lastLitColumn[LIGHT_BUFFER_HEIGHT];
    // The lighting's pool buffers of this light, per light-buffer pixel: depth - bias, the
    // depth texel (its index + 1, 0 = none), the filter index.
    int32_t* precomputedDepth;
    int32_t* precomputedTexel;
    int32_t* precomputedFilter;
    const uint8_t* filterKernel;
    int32_t filterWidth, filterHeight;
    int32_t filterLog2Width, filterLog2Width2;
    int32_t filterMask;  // filter width - 1
    uint8_t* filterCopy; // 64 KB of the light's own, or none
    char filterName[64];
    int32_t enabled;
    int32_t round;   // the image is a circle of diameter = width
    int32_t effects; // glow, glare, lens flare and beam are drawn
    int32_t depthWidth, depthHeight;
    int32_t shiftX, shiftY; // depth-image 16.16 coordinates to filter texels
    int32_t castsShadows;
    uint8_t* savedRows[MAX_SCREEN_HEIGHT];
    uint16_t* depthImage; // 16-byte aligned
    void* imageAllocation;
    uint16_t* masterDepth;    // in the restore arena, or none
    uint8_t* mask;            // one bit per texel, rows of (width + 7) / 8 bytes
    int32_t projectionFactor; // 16.16, multiplies the projection scales
    float scale;              // chooses the filter, scales the beam
    int32_t blendMode = 0;    // the filter blend mode its set light gives it

    // The filter byte for depth-image coordinates (16.16); 0 without a kernel.
    uint8_t filterByteAt(int32_t x, int32_t y) const;
    int32_t maskStride() const { return (depthWidth + 7) / 8; }
};

// The flare table: texture, size and texture rectangle of each of the nine discs.
struct SFlare {
    const char* texture;
    float size;
    int32_t left, top, right, bottom;
};
extern const SFlare gFlareTable[FLARE_COUNT];

// The apex of the lights' cones in a light's own frame: (0, 0, 0), never written.
extern const CVector gConeApex;

// The current shadow light: the set publishes the static light into which it draws moving
// actors (none otherwise); the actors' box test asks its isRectLit.
extern CMorvexLight* gShadowLight;
