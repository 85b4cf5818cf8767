// water.cpp - the water's settings and the ground plane's switch.
#include "sets/water.h"

CWater gWater;
int32_t gGroundPlaneOn = 0;
int32_t gGroundPhase = 0;

namespace {
constexpr float DEFAULT_TILE_SIZE = 32.0f;
}

CWater::CWater() : transparent(0), height(0.0f), tileSize(DEFAULT_TILE_SIZE), visibleArea(0.0f) {}

// STAND-IN: the water surface (its textures, tiles and drawing) replaces this; until then no
// water texture is selected.
void CWater::loadTextures() {}

// STAND-IN: the ground plane (phase reset, "junk.jnk" loaded into the ground) replaces this;
// until then only the on flag changes.
void enableGroundPlane(int32_t&) { gGroundPlaneOn = 1; }

// STAND-IN: the ground plane (the ground freed) replaces this; until then only the on flag
// changes.
void disableGroundPlane(int32_t&) { gGroundPlaneOn = 0; }
