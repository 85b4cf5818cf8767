// skydome.h - the sky dome: a textured half-sphere of quads drawn around the whole set, sized
// from the extent of the set's world geometry (scene/world/raytrace.h).
//
// Units: the centre and radius are world units; the dome enters the renderer at x 256. The dome
// uses the vertex pool's entries 0..71 (68 dome vertices, then the four corners of the cap) and
// leaves the renderer translated to the centre and the sky texture current. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "raster/texturecache.h"

constexpr int SKY_AZIMUTH_STEPS = 16;                             // quads around
constexpr int SKY_RINGS = 4;                                      // vertex rings, 3 bands of quads
constexpr int SKY_CAP_SLOT = (SKY_AZIMUTH_STEPS + 1) * SKY_RINGS; // 68: first cap corner
constexpr int32_t SKY_MODE = 709; // textured, Gouraud, Z test, Z write, RGB light

// The sky, one record for the program.
struct SSky {
    int32_t brightness = 0; // every dome vertex's red, green and blue light (alpha 0)
    STextureRef texture = {TEXTURE_REF_TYPE, 0, "NITESKY.RAW"};
    float rotation = 0.0f; // radians added to every azimuth
};
extern SSky gSky;
// The dome of the last setupSkyDome.
extern CVector gSkyDomeCentre;
extern float gSkyDomeRadius;

// Keeps the texture name (null: "") and the brightness in the sky record, sizes the dome from
// the world geometry's grid origin A and maximum corner B (centre ((A.x + B.x) / 2, A.y,
// (A.z + B.z) / 2); radius the largest of the x and z half extents and the y extent, each
// x 1.414, and 0 when none is positive) and draws it in the current view: the cap at height
// radius, then three bands of 16 quads from just above the horizon up to 3/8 of a turn, the
// texture repeating four times around.
void setupSkyDome(const char* textureName, int32_t brightness);
