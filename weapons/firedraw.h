// firedraw.h - the fire system's drawing of its effect polygons: squares that face the camera,
// free polygons in world coordinates, the fog and visibility of a point, and the 16.16 products
// of its brightness rules. Only weapons/ includes this header.
//
// Every polygon is projected in world coordinates through the renderer's current view into the
// first slots of the global vertex pool and drawn at once; the renderer's clipping, culling and
// texture-coordinate switches are kept. Main thread only, inside the set's drawing.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

struct STextureRef;

// a x b / 65536 in 64 bits, for 16.16 brightness or opacity (up to 0x10000) times a factor of
// up to 0xffff (the product overflows 32 bits).
inline int32_t fixedProduct(int64_t a, int64_t b) { return int32_t((a * b) >> 16); }

// Fog 0..0xffff of the current camera at a world point.
int32_t fireFogAt(const CVector& at);
// True when the world point projects into the view and passes the depth test.
bool fireInView(const CVector& at);

// How the corners of an effect polygon are coloured.
enum EFireLighting {
    eFireWhite,   // full white
    eFireLit,     // lit by the set at the effect's point, normal towards the camera
    eFireLitFlat, // lit by the set at the effect's point without a normal
    eFireColour,  // the given colour (0..255 x 128 per channel)
};

// How an effect polygon is drawn.
enum EFireBlend {
    eFireTranslucent,   // translucent with the renderer's flat shade
    eFireAdditiveShade, // additive with the renderer's flat shade
    eFireAdditiveAlpha, // additive with per-corner alpha
};

struct SFireCorner {
    CVector at;    // world
    int32_t u, v;  // 16.16 texels of a 256-texel texture
    int32_t alpha; // 16.16, eFireAdditiveAlpha only
};

struct SFirePolygon {
    const SFireCorner* corners;
    int count; // 3..16
    STextureRef* texture;
    EFireLighting lighting;
    CVector litAt;     // the point lit for eFireLit and eFireLitFlat
    int32_t colour[3]; // eFireColour
    EFireBlend blend;
    int32_t shade; // 16.16 flat shade of eFireTranslucent and eFireAdditiveShade
};

// Draws the polygon; litNormal, when given, is the normal eFireLit lights with in place of the
// direction towards the camera.
void drawFirePolygon(const SFirePolygon& polygon, const CVector* litNormal = nullptr);

// The camera's right and up axes and the direction back towards the camera, for squares that
// face it (the camera's pitch and heading, no bank).
void fireFacingAxes(CVector& right, CVector& up, CVector& towardCamera);

// The four corners of a square of half-size half around centre in the plane of the axes, in the
// order (-h, -h), (h, -h), (h, h), (-h, h), with the texture rectangle u0..u1, v0..v1 (the first
// corner gets (u0, v1): v grows downward; whole texels) and the alpha.
void fireSquare(SFireCorner (&corners)[4], const CVector& centre, const CVector& right,
                const CVector& up, float half, int32_t u0, int32_t v0, int32_t u1, int32_t v1,
                int32_t alpha);
