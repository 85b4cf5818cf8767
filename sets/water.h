// water.h - the set's water: one flat sheet at a fixed height, drawn as a grid of tiles with 16
// animated textures, opaque or transparent with small waves; and the moving ground plane that
// sets whose geometry is a train draw instead (the ground height field, sets/ground.h).
//
// The water's settings come from the set file and stay until the next set load. Units: world
// units. Main thread only.
#pragma once

#include <cstdint>

class CWater {
public:
    // transparent 0, height 0, tileSize 32.0.
    CWater();

    // Selects each of the 16 water textures once so that the renderer has them.
    void loadTextures();

    // Fields, in this order.
    int32_t transparent; // 1: transparent waving water ("transparentWaterFlag")
    float height;        // the water level ("waterHeight"); 0: the set has no water
    float tileSize;      // side of one tile ("waterTileSize")
    float visibleArea;   // area of the tiles visible from the current camera
};

// The one water, built at static initialisation.
extern CWater gWater;

// The ground plane's on flag.
extern int32_t gGroundPlaneOn;
// The phase of the ground plane: a 27-bit fixed-point value that the game loop advances.
extern int32_t gGroundPhase;

// Switch the ground plane on (phase reset, ground loaded) and off (ground freed).
void enableGroundPlane(int32_t& phase);
void disableGroundPlane(int32_t& phase);
