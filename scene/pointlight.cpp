// pointlight.cpp - point light sources: the record's setters, the sphere mesh, its rasterising
// and glow ball, the box and intensity queries, and the scene camera's point-light pass with its
// cache.
#include "scene/pointlight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/fastfloat.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/composite.h"
#include "scene/light.h"

namespace {

// The sphere occupies 62 consecutive slots from here: two poles plus 5 rings of 12. Both drawing
// routines overwrite the same slots, so one source's projected vertices last only until the next
// projectSphere call.
constexpr int SPHERE_SLOT = 19900; // pool slots of the sphere's vertices
constexpr double PI = 3.14159265358979;

// Converts without the undefined behaviour of an out-of-range cast. The first test is negated so
// that a NaN fails it too and becomes INT32_MIN.
int32_t saturate(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return int32_t(v);
}

// Vertex 0 is the upper pole, 1 the lower, then the rings from the top, 12 points each.
int ringVertex(int ring, int k) { return 2 + ring * 12 + (k % 12); }

// Derives the plane from the cross product of two edges. The sign is corrected afterwards, so the
// winding of the corners does not matter. The normal is scaled by 65535 and the distance is in
// normal units times mesh units.
void planeOf(SSphereFace& f, const int32_t (*v)[3], bool outward) {
    const int32_t* a = v[f.index[0]];
    const int32_t* b = v[f.index[1]];
    const int32_t* c = v[f.index[2]];
    const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double e2[3] = {double(c[0]) - b[0], double(c[1]) - b[1], double(c[2]) - b[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Outward faces point away from the centre; the inward copies toward it.
    const double side = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
    // A face with no area has length 0; dividing by 1 instead leaves its normal at zero rather
    // than NaN.
    const double sign = ((side >= 0.0) == outward ? 1.0 : -1.0) / (length > 0.0 ? length : 1.0);
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        f.normal[k] = int32_t(n[k] * sign * 65535.0);
        // Uses the truncated normal, not the exact one, so that the stored plane still passes
        // through corner a.
        d += double(f.normal[k]) * a[k];
    }
    f.distance = saturate(d);
}

// Builds a sphere of radius 256 from 84 faces: 48 quads between the rings, 12 triangles at the
// lower pole, and 12 at the upper pole entered twice with opposite normals. The face array must
// hold them all.
SSphereMesh makeSphere() {
    SSphereMesh m{};
    m.vertex[0][1] = 256;
    m.vertex[1][1] = -256;
    // Height and radius of each ring lie on the sphere at 30 degree steps: 128 squared plus 221
    // squared is 65225, close to 256 squared (65536).
    const int32_t heights[5] = {221, 128, 0, -128, -221};
    const int32_t radii[5] = {128, 221, 256, 221, 128};
    for (int ring = 0; ring < 5; ++ring) {
        for (int k = 0; k < 12; ++k) {
            const double a = k * PI / 6.0;
            int32_t* v = m.vertex[ringVertex(ring, k)];
            v[0] = int32_t(radii[ring] * std::cos(a));
            v[1] = heights[ring];
            v[2] = int32_t(radii[ring] * std::sin(a));
        }
    }
    int n = 0;
    auto add = [&](int count, int a, int b, int c, int d, bool outward) {
        SSphereFace& f = m.face[n++];
        f.count = count;
        f.index[0] = a;
        f.index[1] = b;
        f.index[2] = c;
        f.index[3] = count == 4 ? d : 0;
        planeOf(f, m.vertex, outward);
    };
    for (int ring = 0; ring < 4; ++ring)
        for (int k = 0; k < 12; ++k)
            add(4, ringVertex(ring, k), ringVertex(ring, k + 1), ringVertex(ring + 1, k + 1),
                ringVertex(ring + 1, k), true);
    for (int k = 0; k < 12; ++k) add(3, ringVertex(4, k), ringVertex(4, k + 1), 1, 0, true);
    for (int k = 0; k < 12; ++k) add(3, 0, ringVertex(0, k + 1), ringVertex(0, k), 0, true);
    // These repeat the upper cap with the normals reversed. Plane distances are reversed as well,
    // so for a viewer off a cap triangle's plane exactly one of its two copies passes facesViewer.
    for (int k = 0; k < 12; ++k) add(3, 0, ringVertex(0, k), ringVertex(0, k + 1), 0, false);
    return m;
}

// The sphere's vertices x radius / 256 around the source, projected in the current view.
void projectSphere(const SPointLight& source) {
    // Mesh radius 256 stands for the source's full radius: with a radius of 100 units (25600 in
    // 24.8), height 221 becomes 22100, or about 86.3 units. The product is taken in 64 bits before
    // the division.
    for (int i = 0; i < SPHERE_VERTEX_COUNT; ++i) {
        int32_t p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = int32_t(source.position[k] +
                           int64_t(gSphereMesh.vertex[i][k]) * source.radius / 256);
        projectVertex(&gVertexPool[SPHERE_SLOT + i], p);
    }
}

// A face as the renderer's index polygon of the projected vertices. The renderer's own facing
// test sees no plane: the caller decides which faces to offer.
void faceRecord(const SSphereFace& f, int32_t* record) {
    record[FACE_TYPE] = 0;
    record[FACE_COUNT] = f.count;
    for (int k = 0; k < 4; ++k) record[FACE_NORMAL_A + k] = 0;
    // Corners are absolute pool indices, so projectSphere must have run for the same source. A
    // triangle leaves the fourth corner entry unwritten, and FACE_COUNT keeps it out of use.
    for (int k = 0; k < f.count; ++k) record[FACE_CORNERS + k] = SPHERE_SLOT + f.index[k];
}

// Whether a face of the sphere faces the viewer: its plane, scaled with the sphere, against the
// viewer's position relative to the source (24.8).
bool facesViewer(const SPointLight& source, const SSphereFace& f) {
    int64_t eye = 0;
    for (int k = 0; k < 3; ++k)
        eye += int64_t(f.normal[k]) * (int64_t(gView.viewPosition[k]) - source.position[k]);
    // The mesh plane's distance grows in proportion to the radius while its normal stays the same,
    // so one mesh serves every source. A viewer exactly on the plane does not count as facing it.
    return int64_t(f.distance) * source.radius / 256 < eye;
}

STextureRef sGlowBallTexture = {TEXTURE_REF_TYPE, 0, "headlite.raw"};

} // namespace

// Built during static initialisation, so initialisers of globals in other source files must not
// depend on it.
const SSphereMesh gSphereMesh = makeSphere();

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

void setLightPosition(SPointLight& source, const CVector& p) {
    // Float and fixed positions must stay in step: the box and intensity queries read the float
    // one, projection and the pixel pass the fixed one.
    source.positionF = p;
    fixedPointOf(p, source.position);
}

// Refreshes every value derived from the radius. Strength also depends on the brightness, so a
// changed brightness takes effect there only after another call. Returns the squared radius in
// whole units.
int32_t setLightRadius(SPointLight& source, float r) {
    source.radiusF = r;
    // Squared 24.8 units, the scale insideRadius works in. The lower limit of 65536 (one square
    // unit) keeps the divisors here and in cachedValue at 1 or more; the upper limit is reached at
    // a radius of about 181.
    source.squaredRadius = std::max(saturate(double(r) * r * 65536.0), 65536);
    source.radius = fixedUnitsOf(r);
    source.squaredRadiusF = r * r;
    source.inverseRadius = 1.0f / r;
    source.inverseRadiusSquared = 1.0f / (r * r);
    const int32_t units = source.squaredRadius >> 16;
    // Brightness per square unit, in 16.16. With radius 10 and brightness 50 it is 50 x 65536 /
    // 100 = 32768; a pixel 5 units away then receives (100 - 25) x 32768 >> 16 = 37.
    source.strength = int32_t(source.brightness) * 65536 / units;
    return units;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void rasterizeLightSphere(const SPointLight& source) {
    const double dx = double(gView.viewPosition[0]) / 256.0 - source.positionF.x;
    const double dy = double(gView.viewPosition[1]) / 256.0 - source.positionF.y;
    const double dz = double(gView.viewPosition[2]) / 256.0 - source.positionF.z;
    // For a viewer deep inside the sphere the outward faces all fail facesViewer, so rasterising
    // would not cover the view. The volume is recorded everywhere instead, and the distance test
    // per pixel does the limiting.
    if (dx * dx + dy * dy + dz * dz < source.squaredRadiusF) {
        recordVolumeEverywhere();
        return;
    }
    projectSphere(source);
    int32_t record[FACE_CORNERS + 4];
    for (const SSphereFace& f : gSphereMesh.face) {
        if (!facesViewer(source, f)) continue;
        faceRecord(f, record);
        gRenderer->fillPolyWithSpanFunc(record, recordVolumeSpan);
    }
}

void drawGlowBall(const SPointLight& source) {
    projectSphere(source);
    // Set after the projection, which writes the same pool vertices. Identical shade, fog and
    // texture coordinates at every vertex make the ball uniform: all its pixels take the same
    // texel.
    for (int i = 0; i < SPHERE_VERTEX_COUNT; ++i) {
        SVertex48& v = gVertexPool[SPHERE_SLOT + i];
        v.shade = v.lightGreen = v.lightBlue = 0xFF00;
        v.fog = 0x8000;
        v.u = v.v = 128 << 16;
    }
    gRenderer->texture(&sGlowBallTexture);
    int32_t record[FACE_CORNERS + 4];
    for (const SSphereFace& f : gSphereMesh.face) {
        if (!facesViewer(source, f)) continue;
        faceRecord(f, record);
        gRenderer->drawVertexAlphaPoly(record);
    }
}

// Turns the source's centre into the box's own frame and compares there axis by axis. This tests
// the cube around the sphere, so it can report a touch near a corner the sphere misses: radius 10
// with the centre 9 units beyond a corner on each axis gives 1, though the corner is 15.6 away.
int lightTouchesBox(const SPointLight& source, const CVector& origin, const CMatrix& rotation,
                    const CVector& min, const CVector& max) {
    const CVector offset(source.positionF.x - origin.x, source.positionF.y - origin.y,
                         source.positionF.z - origin.z);
    CVector p;
    rotation.inverseTransformVector(p, offset);
    const float r = source.radiusF;
    return p.x + r >= min.x && p.x - r <= max.x && p.y + r >= min.y && p.y - r <= max.y &&
                   p.z + r >= min.z && p.z - r <= max.z
               ? 1
               : 0;
}

// Falls off as intensity x (1 - d2 / r2): radius 10, intensity 100 and a distance of 5 give 75.
// The point is in 24.8 and the normal in 16.16; a null normal leaves out the angle of the surface.
int32_t lightIntensityAt(const SPointLight& source, const int32_t point[3], const int32_t* normal) {
    const float d[3] = {float(point[0]) / 256.0f - source.positionF.x,
                        float(point[1]) / 256.0f - source.positionF.y,
                        float(point[2]) / 256.0f - source.positionF.z};
    const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (d2 > source.squaredRadiusF) return 0;
    float o = (source.squaredRadiusF - d2) * source.inverseRadiusSquared * float(source.intensity);
    if (normal) {
        const float inverse = fastRsqrt(d2);
        const float g =
            (d[0] * float(normal[0]) + d[1] * float(normal[1]) + d[2] * float(normal[2])) *
            inverse / 65536.0f;
        // The vector d runs from the source to the point, so a surface turned toward the light has
        // a negative cosine. Surfaces turned away get nothing.
        o = g < 0.0f ? o * -g : 0.0f;
    }
    // A radius of 0 (0 x infinity at the source's own position) or one that is not a number
    // lights nothing, and no light is negative.
    if (!(o > 0.0f)) return 0;
    return truncToInt32(std::nearbyint(double(o)));
}

// ---------------------------------------------------------------------------------------------
// The camera's point-light pass
// ---------------------------------------------------------------------------------------------

namespace {

// The squared distance (24.8 units squared) of a pixel's lighting position from the source when
// it lies inside the radius, else -1.
int64_t insideRadius(const SPointLight& source, const SPixelGeometry& g) {
    const int64_t dx = int64_t(g.lit[0]) - source.position[0];
    const int64_t dy = int64_t(g.lit[1]) - source.position[1];
    const int64_t dz = int64_t(g.lit[2]) - source.position[2];
    const int64_t d2 = dx * dx + dy * dy + dz * dz;
    // The axis tests still matter for a radius below 1, where squaredRadius is held at one square
    // unit and would admit pixels too far away.
    if (std::llabs(dx) >= source.radius || std::llabs(dy) >= source.radius ||
        std::llabs(dz) >= source.radius || d2 >= source.squaredRadius)
        return -1;
    return d2;
}

// Light value 0..63 of a pixel inside the radius, 0 outside; with occlusion 0 when a march of
// 16 samples toward the source's light-buffer position (8.8) meets nearer geometry.
int32_t cachedValue(const CMorvexCamera& camera, const SPointLight& source, int32_t column,
                    int32_t row, bool occlusion, const int32_t sourceAt[2], int32_t sourceDepth) {
    const int64_t d2 = insideRadius(source, gPixelGeometry[row * LIGHT_BUFFER_WIDTH + column]);
    if (d2 < 0) return 0;
    const int64_t units = source.squaredRadius >> 16;
    // Scales the falloff to 63 at the source itself. Radius 10 and distance 5 give 75 x 63 / 100 =
    // 47.
    const int32_t value = int32_t(((source.squaredRadius - d2) >> 16) * 63 / units);
    if (!occlusion) return value;
    int64_t depth = depthOfZValue(masterValueAt(camera, column, row));
    // Position and depth advance together by a sixteenth of the way. From column 100 (25600) to a
    // source at column 120 (30720) the step is 320, or 1.25 columns.
    const int64_t depthStep = (int64_t(sourceDepth) - depth) / 16;
    int32_t x = column << 8, y = row << 8;
    const int32_t stepX = (sourceAt[0] - x) / 16, stepY = (sourceAt[1] - y) / 16;
    for (int i = 0; i < 16; ++i) {
        // The source may project outside the light buffer; clamping makes such samples reread the
        // edge pixel instead of leaving the array.
        const int32_t c = std::clamp(x >> 8, 0, camera.lightWidth - 1);
        const int32_t r = std::clamp(y >> 8, 0, camera.lightHeight - 1);
        // The first sample is the pixel itself, so the margin of 128 keeps small depth differences
        // from making a surface shadow itself.
        if (gPixelGeometry[r * LIGHT_BUFFER_WIDTH + c].depth < depth - 128) return 0;
        x += stepX;
        y += stepY;
        depth += depthStep;
    }
    return value;
}

// True where the master depth lies behind the volume's recorded surface.
bool insideVolume(const CMorvexCamera& camera, int32_t column, int32_t row) {
    // Master values run opposite to depth: a smaller one is farther away. Equal values count as
    // outside.
    return int64_t(masterValueAt(camera, column, row)) <
           int64_t(gRecordedDepth[row * LIGHT_BUFFER_WIDTH + column]);
}

void addCacheEntry(const SPointLightCacheEntry& entry, int32_t lightHeight) {
    for (int32_t r = 0; r < lightHeight; ++r)
        if (entry.first[r] <= entry.last[r])
            addCachedPointLight(r, entry.first[r], entry.last[r], entry);
}

} // namespace

// Sources of shadow mode 2 outside mirrors go through the cache, with occlusion; the rest are
// added straight to the light buffer without it. With dynamic lights switched off, only sources
// with a shadow mode outside mirrors are drawn.
void CMorvexCamera::renderPointLight(const SPointLight& source, int inMirror) {
    if (gLightSwitches.dynamicLights == 0 && (inMirror || source.shadowMode == 0)) return;
    int32_t s[3];
    projectToView(source.position, s);
    const int32_t shift = lightScale >= 4 ? 2 : lightScale >= 2 ? 1 : 0;
    const bool occlusion = source.shadowMode != 0 && s[0] != 0;
    // Brings the projected position to light-buffer pixels in 8.8. At light scale 2 the shift is
    // 9, so screen column 320 (20971520 in 16.16) becomes 40960, which is column 160.
    const int32_t sourceAt[2] = {s[0] >> (8 + shift), s[1] >> (8 + shift)};
    resetVolume(*this);
    if (!inMirror && source.shadowMode == 2) {
        for (int i = 0; i < gPointLightCacheCount; ++i) {
            // Entries are matched by address alone. A source must keep its address while cached,
            // and a later change of its position or radius does not recompute the stored values.
            if (gPointLightCache[i].source == &source) {
                addCacheEntry(gPointLightCache[i], lightHeight);
                return;
            }
        }
        // When the cache is full, control falls through to the direct pass below, which draws the
        // source without occlusion.
        if (gPointLightCacheCount < POINT_LIGHT_CACHE_SIZE) {
            SPointLightCacheEntry& entry = gPointLightCache[gPointLightCacheCount++];
            entry.source = &source;
            // The loop below writes only pixels inside the volume, so values left from an earlier
            // use of the slot must be cleared first.
            std::memset(entry.values, 0, sizeof entry.values);
            rasterizeLightSphere(source);
            // Runs over the whole buffer height, not just the camera's, so that rows below
            // lightHeight are also marked empty rather than keeping old bounds.
            for (int32_t r = 0; r < LIGHT_BUFFER_HEIGHT; ++r) {
                int32_t first = NO_LIT_COLUMN, last = -1;
                for (int32_t c = gVolumeFirst[r]; r < lightHeight && c <= gVolumeLast[r]; ++c) {
                    if (!insideVolume(*this, c, r)) continue;
                    const int32_t v = cachedValue(*this, source, c, r, occlusion, sourceAt, s[2]);
                    entry.values[r * LIGHT_BUFFER_WIDTH + c] = uint8_t(v);
                    // Unlit pixels do not widen the row's bounds, which trims both ends; a
                    // shadowed gap between lit pixels stays inside them as zeros.
                    if (v == 0) continue;
                    first = std::min(first, c);
                    last = std::max(last, c);
                }
                entry.first[r] = first;
                entry.last[r] = last;
            }
            addCacheEntry(entry, lightHeight);
            return;
        }
    }
    // Unshadowed: every pixel behind the sphere's surface and within its radius.
    rasterizeLightSphere(source);
    for (int32_t r = 0; r < lightHeight; ++r) {
        for (int32_t c = gVolumeFirst[r]; c <= gVolumeLast[r]; ++c) {
            if (!insideVolume(*this, c, r)) continue;
            const int64_t d2 = insideRadius(source, gPixelGeometry[r * LIGHT_BUFFER_WIDTH + c]);
            if (d2 < 0) continue;
            addLight(gLightBuffer[r * LIGHT_BUFFER_WIDTH + c],
                     int32_t((((source.squaredRadius - d2) >> 16) * source.strength) >> 16));
        }
    }
}
