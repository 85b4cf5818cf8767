// pointlight.h - point light sources: the record with which light-emitting actors (flames,
// lamps, torches, muzzle flashes) describe a light, the operations that set it, the sphere that
// rasterises it into the light buffer, its glow ball, and the light it gives a point.
//
// The record belongs to the actor that emits the light; the lighting keeps pointers to it only
// for the current camera view (the point-light cache). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "scene/floatmath.h"

struct SPointLight {
    int32_t position[3] = {0, 0, 0}; // 24.8
    int32_t radius = 0;              // 24.8
    int32_t squaredRadius = 65536;   // (radius x 256)^2, never below 65536
    int32_t strength = 0;            // brightness x 65536 / (squaredRadius >> 16)
    float squaredRadiusF = 0.0f;     // world units
    uint8_t brightness = 0;
    int32_t shadowMode = 0; // 0 none, 1 screen-space occlusion, 2 cached with occlusion
    CVector positionF{0.0f, 0.0f, 0.0f};
    float radiusF = 0.0f;
    float inverseRadius = 0.0f;
    float inverseRadiusSquared = 0.0f;
    int32_t intensity = 0; // >> 10 selects the light-multiply row (0..63)
};

// The sphere: 62 vertices on a sphere of radius 256 (the poles and five rings of 12 at 30
// degree steps, truncated toward zero) and 84 faces (48 quadrilaterals, 12 triangles to the
// lower pole, the 12 triangles to the upper pole once facing out and once facing in), each with
// its plane (unit normal x 65535, distance) and four vertex indices (the fourth 0 for a
// triangle).
constexpr int SPHERE_VERTEX_COUNT = 62;
constexpr int SPHERE_FACE_COUNT = 84;
struct SSphereFace {
    int32_t count;
    int32_t normal[3];
    int32_t distance;
    int32_t index[4];
};
struct SSphereMesh {
    int32_t vertex[SPHERE_VERTEX_COUNT][3];
    SSphereFace face[SPHERE_FACE_COUNT];
};
extern const SSphereMesh gSphereMesh;

// Both position forms: the floats and their x 256, truncated.
void setLightPosition(SPointLight& source, const CVector& position);
// The radius fields (squared radius x 65536 in fixed point, at least 65536; saturating) and the
// strength factor; returns squaredRadius >> 16.
int32_t setLightRadius(SPointLight& source, float radius);
// The sphere's row extents and recorded depth in the current scene camera's view (the whole
// light buffer when the camera is inside it). The scene camera's volume must be reset first.
void rasterizeLightSphere(const SPointLight& source);
// The sphere drawn as a translucent glowing ball ("headlite.raw", alpha 0x8000).
void drawGlowBall(const SPointLight& source);
// 1 when the sphere overlaps a model's box (local min and max, placed at origin, turned).
int lightTouchesBox(const SPointLight& source, const CVector& origin, const CMatrix& rotation,
                    const CVector& min, const CVector& max);
// Light reaching a point (24.8), with a unit normal (16.16) or none: (squaredRadiusF - d^2) x
// inverseRadiusSquared x intensity, times the cosine for a surface facing the source, rounded;
// never below 0 (a radius of 0, or one that is not a number, lights nothing).
int32_t lightIntensityAt(const SPointLight& source, const int32_t point[3], const int32_t* normal);
