// water.h - the set's water: one flat sheet at a fixed height, drawn as a grid of tiles with 16
// animated textures, opaque or transparent with small waves; and the moving ground plane that
// sets whose geometry is a train draw instead (the ground height field, sets/ground.h).
//
// The water's settings come from the set file and stay until the next set load. Units: world
// units; the ground plane's phase and positions are the renderer's fixed point (world units x
// 256). More than 4096 visible water tiles stop the program with "Too many visible water
// tiles!". Main thread only.
#pragma once

#include <cstdint>

class CWater {
public:
    // transparent 0, height 0, tileSize 32.0.
    CWater();

    // Selects each of the 16 water textures ("WATER0.RAW" .. "WATER15.RAW") once so that the
    // renderer has them.
    void loadTextures();
    // Recomputes the visible tiles and visibleArea from the renderer's current view (nothing
    // visible with height 0), and logs them on the console.
    void update();
    // Draws the visible tiles: the texture advances every 0.125 s of frame time; transparent
    // water waves by at most 0.25 units and is drawn translucent; opaque water is drawn lit with
    // depth write when opaqueInScene is set, else without depth write.
    void render(int opaqueInScene);
    // Nothing; the simulation step calls it once per step.
    void advance();

    // Fields, in this order.
    int32_t transparent; // 1: transparent waving water ("transparentWaterFlag")
    float height;        // the water level ("waterHeight"); 0: the set has no water
    float tileSize;      // side of one tile ("waterTileSize")
    float visibleArea;   // area of the tiles visible from the current camera
};

// The one water, built at static initialisation.
extern CWater gWater;

constexpr int MAX_WATER_TILES = 4096;
constexpr int WATER_TEXTURE_COUNT = 16;
constexpr int32_t WATER_FRAME_PERIOD = 8192;     // 16.16 seconds between textures (0.125 s)
constexpr int32_t WATER_VISIBLE_PIXELS = 16;     // a tile with fewer visible pixels is hidden
constexpr int32_t GROUND_PLANE_X = 0x40800;      // fixed-point x the ground is seen from
constexpr int32_t GROUND_PHASE_WRAP = 0x8000000; // the phase wraps back by this much
constexpr int32_t GROUND_PHASE_SPEED = 25200;    // phase units per second of frame time

// The water's drawing state: the texture timer (16.16 seconds) and number, the wave phase
// (radians) and the tiles found visible by the last update.
struct SWaterState {
    int32_t textureTimer = 0;
    int32_t textureNumber = 0;
    float wavePhase = 0.0f;
    int32_t tileCount = 0;
    int32_t tiles[MAX_WATER_TILES][2] = {}; // (j, k) grid numbers
    float centreX = 0.0f, centreZ = 0.0f;
    float yOffset = 0.0f; // always 0
};
extern SWaterState gWaterState;

// The ground plane's on flag.
extern int32_t gGroundPlaneOn;
// The phase of the ground plane: a 27-bit fixed-point value that the simulation step advances
// (advanceGroundPhase) and the ground plane reads.
extern int32_t gGroundPhase;

// Switch the ground plane on (phase reset, the ground file "junk.jnk" loaded into the global
// ground) and off (ground freed).
void enableGroundPlane(int32_t& phase);
void disableGroundPlane(int32_t& phase);
// Draws the ground under the renderer camera, displaced along z by the phase, when the plane
// is on; the camera's position is restored afterwards. pass is not used.
void renderGroundPlane(int32_t& phase, int32_t pass);
// phase += frame time x 25200 as a 16.16 product (25200 phase units a second); above 0x8000000
// it wraps back by 0x8000000.
void advanceGroundPhase(int32_t& phase);
