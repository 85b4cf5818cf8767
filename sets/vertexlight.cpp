// vertexlight.cpp - the set's vertex lighting: the intensity table and gamma, the light-source
// request and its collection, the light at a point, one vertex's colour, the projection of a
// model's vertices with their dirty rectangle, the lighting of a model's vertices and the omni
// colour of a water vertex.
#include "sets/vertexlight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/gtfo.h"
#include "raster/displaylist.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "props/glass.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/composite.h"
#include "scene/light.h"
#include "scene/pointlight.h"

// Turns light sources, ambient and gamma into the colours stored in the vertex pool. A light
// request is only recorded when made; the first getLightAt after it gathers the matching lights
// into gActorLights, and later vertices reuse them. In the general case lightVerticies brings a
// model's points and normals into the world and passes them one vertex at a time to
// lightVertexColor, which sums the lights, applies omni colour, ambient and scale, and reads the
// intensity table. So the request and the renderer's model frame must be in place before a model
// is lit.
SLightRequest gLightRequest;
SActorLights gActorLights;
int32_t gIntensityTable[INTENSITY_TABLE_SIZE];
int32_t gVertexNormals[GLOBAL_VERTEX_COUNT][3] = {};
int32_t gVertexPositions[GLOBAL_VERTEX_COUNT][3] = {};
CVector gLightSourcePoint{0.0f, 0.0f, 0.0f};

namespace {

constexpr int32_t FULL_CHANNEL = 0xFFFF;
constexpr int32_t OMNI_BASE = 43690;        // 0xAAAA: each channel without radius-0 omni lights
constexpr float OMNI_GAIN = 2.0f * 0.666f;  // of an attenuated omni light's colour
constexpr int32_t AMBIENT_NORMAL_LIMIT = 4096;
constexpr int32_t NO_OMNI_LEVEL = 128;      // each water channel without omni lights

// Builds the table at gamma 1.0 before anything lights.
struct SIntensityTableInit {
    SIntensityTableInit() { buildIntensityTable(FIXED_ONE); }
} sIntensityTableInit;


// The turn from the current model frame into the world (16.16, row-major) and the model frame's
// eye, from the renderer's view state: world = viewPosition + T (p - eye).
struct SModelToWorld {
    int32_t t[9];
    int32_t eye[3];
    int32_t origin[3];
};

SModelToWorld modelToWorld() {
    SModelToWorld x{};
    // camera = A (p - eye) with A[j][k] = matrix[3k + j]; d = B camera with B[r][j] =
    // inverse[3j + r] (the inverse of the world-level view rotation).
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // Two 16.16 entries multiply to 32 fraction bits, so the sum is divided by 65536 once:
            // 65536 times 65536 comes back as 65536.
            double sum = 0.0;
            for (int j = 0; j < 3; ++j)
                sum += double(gView.inverseMatrix[3 * j + r]) * double(gView.matrix[3 * k + j]);
            x.t[3 * r + k] = int32_t(std::lround(sum / 65536.0));
        }
    for (int i = 0; i < 3; ++i) {
        x.eye[i] = gView.eye[i];
        x.origin[i] = gView.viewPosition[i];
    }
    return x;
}

// Sums in 64 bits before shifting back to 16.16. out must not be the same array as v, because
// out[0] is written before the second row reads v[0].
inline void turn(const int32_t* t, const int32_t* v, int32_t* out) {
    for (int r = 0; r < 3; ++r)
        out[r] = int32_t((int64_t(t[3 * r]) * v[0] + int64_t(t[3 * r + 1]) * v[1] +
                          int64_t(t[3 * r + 2]) * v[2]) >> 16);
}

// Goes through unsigned so that far-apart coordinates wrap; signed overflow would be undefined. A
// point at the eye gives d = 0 and lands exactly on origin.
inline void toWorld(const SModelToWorld& x, const int32_t* p, int32_t* out) {
    const int32_t d[3] = {int32_t(uint32_t(p[0]) - uint32_t(x.eye[0])),
                          int32_t(uint32_t(p[1]) - uint32_t(x.eye[1])),
                          int32_t(uint32_t(p[2]) - uint32_t(x.eye[2]))};
    turn(x.t, d, out);
    for (int i = 0; i < 3; ++i) out[i] = int32_t(uint32_t(out[i]) + uint32_t(x.origin[i]));
}

// v scaled to 65535 through the fast inverse square root, rounded.
void normaliseFast(const double* v, int32_t* out) {
    // The bit trick is exact for a squared length of 1 but about 6 percent high at 2: (1, 1, 0)
    // gets scale 0.75 instead of 0.707 and comes out as (49151, 49151, 0). A zero vector gets a
    // large but finite scale and stays zero.
    const float lengthSquared = float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float scale = fastInvSqrt(lengthSquared) * 65535.0f;
    for (int i = 0; i < 3; ++i) {
        const double n = v[i] * double(scale);
        out[i] = n > 2147483647.0 || n < -2147483648.0 ? 0 : int32_t(std::lround(n));
    }
}

// Face normal (v1 - v0) x (v2 - v1) of three world points, scaled to 65535.
void faceNormal(const int32_t* a, const int32_t* b, const int32_t* c, double* out) {
    const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double e2[3] = {double(c[0]) - b[0], double(c[1]) - b[1], double(c[2]) - b[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    // Each face is brought to about the same length before it is added up, so a large triangle
    // weighs no more than a small one at a shared vertex.
    int32_t unit[3];
    normaliseFast(n, unit);
    for (int i = 0; i < 3; ++i) out[i] = unit[i];
}

inline void setColour(SVertex48& v, int32_t r, int32_t g, int32_t b) {
    v.shade = r;
    v.lightGreen = g;
    v.lightBlue = b;
}

// A channel through the intensity table: at most 0xffff, below 0 entry 0.
inline int32_t intensity(int32_t c) {
    return gIntensityTable[c < 0 ? 0 : c > FULL_CHANNEL ? FULL_CHANNEL : c];
}

// The 16.16 quotient a / t with the integer part at most 0x7fff and the sign kept.
int32_t normalisedBy(int32_t a, int32_t t) {
    // t must not be 0; the caller checks that it is positive. With a = 65536 and t = 1 the
    // quotient would be 2^32 and is held at 0x7FFFFFFF.
    const int64_t q = (int64_t(a) << 16) / t;
    constexpr int64_t LIMIT = (int64_t(0x7FFF) << 16) | 0xFFFF;
    return int32_t(std::clamp<int64_t>(q, -LIMIT, LIMIT));
}

// Collects the lights of the pending request (see setLightSources).
void collectLights() {
    SLightRequest& q = gLightRequest;
    SActorLights& a = gActorLights;
    const bool all = q.mode == 1;
    // Cleared before the work so that one request is collected once; the lists stay in force for
    // every vertex until the next request.
    q.mode = 0;
    a.dynamicCount = a.spotCount = a.pointCount = 0;
    // 1. Dynamic lights; 2. visible spot lights.
    for (int32_t i = 0; i < dynamicCount; ++i) {
        CMorvexLight* light = dynamicList[i];
        if (light && light->enabled &&
            (all || light->isBoxInView(q.position, q.matrix, q.boxMin, q.boxMax)))
            a.dynamic[a.dynamicCount++] = light;
    }
    for (int32_t i = 0; i < visibleSpotCount; ++i) {
        CMorvexLight* light = visibleSpotList[i];
        if (light && light->enabled &&
            (all || light->isBoxInView(q.position, q.matrix, q.boxMin, q.boxMax)))
            a.spot[a.spotCount++] = light;
    }
    // 3. Omni lights whose sphere reaches the box (in the actor's frame).
    a.omniCount = 0;
    for (int32_t i = 0; i < omniCount; ++i) {
        C3DSLight* light = omniList[i];
        if (!light) continue;
        if (!all) {
            CVector local;
            q.matrix.inverseTransformVector(local, CVector(light->pos.x - q.position.x,
                                                           light->pos.y - q.position.y,
                                                           light->pos.z - q.position.z));
            const float r = light->attenEnd;
            // Compares the cube around the sphere with the box, which lets some near misses
            // through: with a box from 0 to 1 and r = 1, a light at (1.9, 1.9, 1.9) passes though
            // it is about 1.56 from the corner.
            if (!(local.x + r >= q.boxMin.x && local.x - r <= q.boxMax.x &&
                  local.y + r >= q.boxMin.y && local.y - r <= q.boxMax.y &&
                  local.z + r >= q.boxMin.z && local.z - r <= q.boxMax.z))
                continue;
        }
        a.omni[a.omniCount++] = light;
    }
    // 4. Point lights of the frame and the extra point lights.
    for (int32_t pass = 0; pass < 2; ++pass) {
        SPointLight* list = pass == 0 ? pointLightList : extraPointList;
        // Each list is cut to MAX_POINT_LIGHTS, so both passes together fit point. Pointers into
        // the lists are kept, so their entries must stay put while the actor is lit.
        const int32_t count = std::min(pass == 0 ? pointLightCount : extraPointCount,
                                       int32_t(MAX_POINT_LIGHTS));
        for (int32_t i = 0; i < count; ++i) {
            SPointLight& source = list[i];
            if (all || lightTouchesBox(source, q.position, q.matrix, q.boxMin, q.boxMax))
                a.point[a.pointCount++] = &source;
        }
    }
    // 5. The omni colour at the sample point (box collections only).
    if (all || a.omniCount == 0) return;
    CVector extent;
    q.matrix.transformVector(extent, CVector(q.boxMax.x - q.boxMin.x, q.boxMax.y - q.boxMin.y,
                                             q.boxMax.z - q.boxMin.z));
    const CVector sample(q.position.x + extent.x, q.position.y + extent.y,
                         q.position.z + extent.z);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float baseSum[3] = {0.0f, 0.0f, 0.0f};
    bool hasBase = false;
    for (int32_t i = 0; i < a.omniCount; ++i) {
        const C3DSLight& light = *a.omni[i];
        // Lights of radius 0 have no falloff and form a base level that replaces OMNI_BASE: a
        // single one of colour 128 makes the base 32768 instead of 43690.
        if (light.attenEnd == 0.0f) {
            hasBase = true;
            for (int c = 0; c < 3; ++c) baseSum[c] += light.colour[c];
            continue;
        }
        const float dx = sample.x - light.pos.x, dy = sample.y - light.pos.y,
                    dz = sample.z - light.pos.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > light.attenEndSquared) continue;
        const float f = 1.0f - fastSqrt(d2) * light.invAttenEnd;
        for (int c = 0; c < 3; ++c) sum[c] += OMNI_GAIN * f * light.colour[c];
    }
    for (int c = 0; c < 3; ++c) {
        // For one light of colour 60 at f = 0.5 with no base light, sum is 39.96 and the channel
        // 43690 + 10229.76, rounded to 53920.
        const float base = hasBase ? 256.0f * baseSum[c] : float(OMNI_BASE);
        const float value = std::nearbyint(base + 256.0f * sum[c]);
        a.omniColour[c] = value >= float(FULL_CHANNEL) ? FULL_CHANNEL
                          : value <= 0.0f              ? 0
                                                       : int32_t(value);
    }
}

// Lights n vertices of the model without normals, taking the fog word.
void lightWithoutNormals(CMorvexSet& set, const SModelToWorld& x, int32_t n,
                         const int32_t* positions) {
    for (int32_t i = 0; i < n; ++i) {
        int32_t* world = gVertexPositions[i];
        toWorld(x, positions + 3 * i, world);
        // Zeroed so that readers of gVertexNormals do not pick up the previous model's normals.
        gVertexNormals[i][0] = gVertexNormals[i][1] = gVertexNormals[i][2] = 0;
        set.lightVertexColor(world, nullptr, i, 0);
        gVertexPool[i].fog = gObjectFogLevel;
    }
}

} // namespace

void buildIntensityTable(int32_t gamma) {
    // Entry i is i / 65536 raised to gamma and scaled back: at gamma 0.5 entry 16384 becomes
    // 32768, at 2.0 it becomes 4096. The floor of 256 keeps channels read through the table above
    // zero.
    const double power = double(gamma) / 65536.0;
    for (int i = 0; i < INTENSITY_TABLE_SIZE; ++i) {
        const double value = 65536.0 * std::pow(double(i) / 65536.0, power);
        gIntensityTable[i] = std::max(256, truncToInt32(value));
    }
}

void CMorvexSet::setGamma(int32_t gamma) {
    buildGammaTable(gamma);
    buildIntensityTable(gamma);
}

// Only stores the request, by value; the next getLightAt gathers the lights, and a second call
// before that replaces the first. A null position skips the box tests and leaves the other fields
// and gLightSourcePoint as they were.
void CMorvexSet::setLightSources(const CVector* position, const CVector* angles,
                                 const CVector* boxMin, const CVector* boxMax,
                                 const CMatrix* matrix) {
    SLightRequest& q = gLightRequest;
    if (!position) {
        q.mode = 1;
        return;
    }
    q.mode = 2;
    q.position = *position;
    gLightSourcePoint = *position;
    q.angles = angles ? *angles : CVector(0.0f, 0.0f, 0.0f);
    q.boxMin = boxMin ? *boxMin : CVector(0.0f, 0.0f, 0.0f);
    q.boxMax = boxMax ? *boxMax : CVector(0.0f, 0.0f, 0.0f);
    if (matrix) {
        q.matrix = *matrix;
    } else {
        q.matrix.setRotation(CVector(0.0f, 0.0f, 0.0f));
    }
}

// The sum is not clamped and may pass 0xffff; lightVertexColor limits it later. point is in world
// units of 1/256, normal in 16.16 or null.
int32_t CMorvexSet::getLightAt(const int32_t* point, const int32_t* normal) {
    if (gLightRequest.mode != 0) collectLights();
    const SActorLights& a = gActorLights;
    int32_t sum = 0;
    for (int32_t i = 0; i < a.dynamicCount; ++i) sum += a.dynamic[i]->lightVertex(point, normal);
    for (int32_t i = 0; i < a.spotCount; ++i) sum += a.spot[i]->lightVertex(point, normal);
    for (int32_t i = 0; i < a.pointCount; ++i) sum += lightIntensityAt(*a.point[i], point, normal);
    // The frame's dynamic lights seen in each mirror reach the point reflected through it.
    for (int32_t m = 0; m < mirrorCount && m < MAX_MIRRORS; ++m) {
        // The point and normal are reflected once per mirror instead of reflecting each light.
        // This walks dynamicList rather than the collected lights, whose box test says nothing
        // about the reflected point.
        CGlass* glass = static_cast<CGlass*>(mirrors[m]);
        if (!glass) continue;
        CVector p(float(point[0]) / 256.0f, float(point[1]) / 256.0f, float(point[2]) / 256.0f);
        mirrorReflectPoint(glass, p);
        const int32_t reflected[3] = {truncToInt32(double(p.x) * 256.0),
                                      truncToInt32(double(p.y) * 256.0),
                                      truncToInt32(double(p.z) * 256.0)};
        int32_t turned[3] = {0, 0, 0};
        if (normal) {
            CVector n(float(normal[0]) / 65536.0f, float(normal[1]) / 65536.0f,
                      float(normal[2]) / 65536.0f);
            mirrorReflectPointDir(glass, n);
            turned[0] = truncToInt32(double(n.x) * 65536.0);
            turned[1] = truncToInt32(double(n.y) * 65536.0);
            turned[2] = truncToInt32(double(n.z) * 65536.0);
        }
        for (int32_t i = 0; i < dynamicCount && i < MAX_DYNAMIC_LIGHTS; ++i)
            if (dynamicList[i] && dynamicList[i]->enabled)
                sum += dynamicList[i]->lightVertex(reflected, normal ? turned : nullptr);
    }
    return sum;
}

void CMorvexSet::lightVertexColor(const int32_t* point, const int32_t* normal,
                                  int32_t vertexIndex, int32_t fullBright) {
    SVertex48& v = gVertexPool[vertexIndex];
    // 1. The fixed light direction replaces everything.
    if (fixedLightMode) {
        if (!normal) GTFO("CMorvexSet::lightVertexColor - Quick light mode with no normal");
        // A surface facing the light has a negative dot product with its direction: normal (0,
        // 65536, 0) against (0, -65536, 0) gives l = 65536. Negative l is cut to 0 before the
        // ambient is added, leaving faces turned away with ambient alone.
        int32_t l = -(fixMul(normal[0], fixedLightDirection[0]) +
                      fixMul(normal[1], fixedLightDirection[1]) +
                      fixMul(normal[2], fixedLightDirection[2]));
        l = std::min(std::max(l, 0) + fixedLightAmbient, FULL_CHANNEL);
        setColour(v, fixMul(l, actorLightScale[0]), fixMul(l, actorLightScale[1]),
                  fixMul(l, actorLightScale[2]));
        v.fog = gObjectFogLevel;
        return;
    }
    // 2. The light, turned by the camera ambient along the normal.
    int32_t c = FULL_CHANNEL;
    // With fullBright neither point nor normal is read from here on, so both may be null.
    int32_t a = 0;
    if (!fullBright) {
        // Must come before gActorLights is read below, because this call may collect the lights
        // and set omniCount and omniColour.
        c = getLightAt(point, normal);
        a = gSetCamera.ambient;
        if (a > 0 && normal) {
            // The normal's x and z shift the light, with the sign set by the eye's side of the
            // model: ambient 8192 is capped to 4096, and normal x = 65536 then adds 4096 when
            // eye[0] is 0 or more and subtracts it otherwise.
            const int32_t e = std::min(a, AMBIENT_NORMAL_LIMIT);
            const int32_t ex = fixMul(e, normal[0]), ez = fixMul(e, normal[2]);
            c += gView.eye[0] >= 0 ? ex : -ex;
            c += gView.eye[2] >= 0 ? ez : -ez;
            c = std::max(c, 0);
        }
    }
    // 3. The omni colour and the light scale.
    int32_t ch[3];
    for (int i = 0; i < 3; ++i) {
        // Omni colour tints the lights but not the ambient. With c = 32768, omniColour 43690, a =
        // 4096 and a scale of 65536 the channel is 21845 + 4096 = 25941.
        const int32_t lit = gActorLights.omniCount > 0 ? fixMul(c, gActorLights.omniColour[i]) : c;
        ch[i] = fixMul(lit + a, actorLightScale[i]);
    }
    // 4. Divided by the light present without normals while the background is built.
    if (normaliseBackgroundLight && !fullBright) {
        // Evaluates the lights a second time, now without the normal. A channel of 16384 over t =
        // 32768 becomes 32768; where t is 0 or less the channel stays undivided.
        const int32_t t = a + getLightAt(point, nullptr);
        if (t > 0)
            for (int32_t& value : ch) value = normalisedBy(value, t);
    }
    // 5. Through the intensity table.
    setColour(v, intensity(ch[0]), intensity(ch[1]), intensity(ch[2]));
}

// Lights the first vertex and copies its colour to the others, for runs that share a point and
// normal. A run past the end of the pool is cut short, and fog is not copied.
void CMorvexSet::lightVertexRun(const int32_t* point, const int32_t* normal, int32_t vertexIndex,
                                int32_t n) {
    if (vertexIndex < 0 || n < 1 || vertexIndex >= GLOBAL_VERTEX_COUNT) return;
    lightVertexColor(point, normal, vertexIndex, 0);
    const SVertex48& first = gVertexPool[vertexIndex];
    for (int32_t i = vertexIndex + 1; i < vertexIndex + n && i < GLOBAL_VERTEX_COUNT; ++i)
        setColour(gVertexPool[i], first.shade, first.lightGreen, first.lightBlue);
}

// Projects into pool slots 0 to count - 1. Clipping is switched off only when no vertex is off
// screen, so an object that crosses an edge is still clipped.
void CMorvexSet::rotateVerticies(int32_t count, const int32_t* positions) {
    if (count > GLOBAL_VERTEX_COUNT)
        GTFO("CMorvexSet::rotateVerticies - tried to rotate %d vertices, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(count), GLOBAL_VERTEX_COUNT);
    gRenderer->setClipping(1);
    bool allInside = true;
    for (int32_t i = 0; i < count; ++i) {
        projectPoint(&gVertexPool[i], positions + 3 * i);
        if (isOffScreen(gVertexPool[i])) allInside = false;
    }
    if (allInside) gRenderer->setClipping(0);
    extendScreenBounds(count);
}

void CMorvexSet::extendScreenBounds(int32_t count) {
    CMorvexCamera* target = gDirtyRectTarget;
    if (!target || count < 1) return;
    const SProjection& p = gScreen.projection;
    const int32_t cx = p.xCentre, cy = p.yCentre;
    const int32_t hw = p.xScale < 0 ? -p.xScale : p.xScale;
    const int32_t hh = p.yScale < 0 ? -p.yScale : p.yScale;
    // Camera y grows upward when the projection turns it over: rows run the other way.
    const bool yUp = p.yScale < 0;
    // Starts inside out so that the first vertex sets the sides. If every vertex lies beyond the
    // right edge, x0 and x1 both end at cx + hw and only the edge column is marked.
    int32_t x0 = cx + hw, x1 = cx - hw, y0 = cy + hh, y1 = cy - hh;
    for (int32_t i = 0; i < count; ++i) {
        const SVertex48& v = gVertexPool[i];
        if (!isOffScreen(v)) {
            x0 = std::min(x0, v.screenX), x1 = std::max(x1, v.screenX);
            y0 = std::min(y0, v.screenY), y1 = std::max(y1, v.screenY);
            continue;
        }
        // For an off-screen vertex screenX holds outcode bits, not a column, so its place is
        // worked out from camera coordinates.
        const int32_t z = v.z;
        if (z <= 0) { // behind the camera: the whole view
            x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
            continue;
        }
        // Widened because x * hw can exceed 32 bits. At x = z / 2 and hw = 160 << 16 the column
        // lies 80 pixels right of the centre.
        const int64_t x = v.x, y = yUp ? -int64_t(v.y) : int64_t(v.y);
        if (x > -z && x < z) {
            const int32_t col = int32_t(x * hw / z) + cx;
            x0 = std::min(x0, col), x1 = std::max(x1, col);
        } else if (x >= z) {
            x1 = cx + hw;
        } else {
            x0 = cx - hw;
        }
        if (y > -z && y < z) {
            const int32_t row = int32_t(y * hh / z) + cy;
            y0 = std::min(y0, row), y1 = std::max(y1, row);
        } else if (y >= z) {
            y1 = cy + hh;
        } else {
            y0 = cy - hh;
        }
    }
    target->addDirtyRect(x0 >> 16, x1 >> 16, y0 >> 16, y1 >> 16);
}

// The first case that applies decides: shadow, override, fixed colour, position only, given
// normals, then normals built from faces. points and normals hold three ints per vertex.
void CMorvexSet::lightVerticies(int32_t n, int32_t triCount, const int32_t* triangles,
                                const int32_t* points, int32_t faceKind, const int32_t* normals) {
    // 1. The pool's limit; nothing while a shadow is drawn.
    if (n > GLOBAL_VERTEX_COUNT)
        GTFO("CMorvexSet::lightVerticies - tried to light %d vertices, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(n), GLOBAL_VERTEX_COUNT);
    if (gRenderer->getShadowMode()) return;
    // 2. The override modes.
    if (lightingOverride) {
        for (int32_t i = 0; i < n; ++i) {
            SVertex48& v = gVertexPool[i];
            if (lightlessBackground) {
                setColour(v, 0, 0, 0);
            } else if (lightingOverride == 2) {
                // Null point and normal are allowed because full-bright lighting reads neither;
                // only fixed-light mode would stop on the missing normal.
                lightVertexColor(nullptr, nullptr, i, 1);
            } else if (lightingOverride == 3) {
                setColour(v, actorLightScale[0], actorLightScale[1], actorLightScale[2]);
            } else {
                setColour(v, FULL_CHANNEL, FULL_CHANNEL, FULL_CHANNEL);
            }
            v.fog = 0;
        }
        gObjectFogLevel = 0;
        return;
    }
    // 3. One fixed colour.
    if (fixedLighting) {
        for (int32_t i = 0; i < n; ++i) {
            setColour(gVertexPool[i], fixedColour[0], fixedColour[1], fixedColour[2]);
            gVertexPool[i].fog = gObjectFogLevel;
        }
        return;
    }
    const SModelToWorld x = modelToWorld();
    // 4. By position only.
    if (ignoreNormals || !points) {
        if (points) lightWithoutNormals(*this, x, n, points);
        return;
    }
    // 5. The model's vertex normals.
    if (normals) {
        for (int32_t i = 0; i < n; ++i) {
            int32_t* world = gVertexPositions[i];
            int32_t* normal = gVertexNormals[i];
            toWorld(x, points + 3 * i, world);
            if (fixedLightMode) {
                // In fixed-light mode the given normals are copied without the turn into the
                // world, and the point is null because that mode does not read it.
                for (int k = 0; k < 3; ++k) normal[k] = normals[3 * i + k];
                lightVertexColor(nullptr, normal, i, 0);
            } else {
                turn(x.t, normals + 3 * i, normal);
                lightVertexColor(world, normal, i, 0);
            }
            gVertexPool[i].fog = gObjectFogLevel;
        }
        return;
    }
    // 8. Neither normals nor triangles.
    if (!triangles || triCount < 1) {
        lightWithoutNormals(*this, x, n, points);
        return;
    }
    // 6. Vertex normals from the face normals.
    for (int32_t i = 0; i < n; ++i) toWorld(x, points + 3 * i, gVertexPositions[i]);
    static double sums[GLOBAL_VERTEX_COUNT][3];
    // sums is static and keeps its contents between calls, so without this the last model's
    // normals would add to this one's.
    std::memset(sums, 0, sizeof(double) * 3 * size_t(n));
    auto add = [&](int32_t index, const double* normal) {
        if (index < 0 || index >= n) return;
        for (int k = 0; k < 3; ++k) sums[index][k] += normal[k];
    };
    auto corners = [&](int32_t i0, int32_t i1, int32_t i2, double* normal) {
        // A face with a corner outside the model's n vertices yields a zero normal and so adds
        // nothing, even to its valid corners.
        if (i0 < 0 || i0 >= n || i1 < 0 || i1 >= n || i2 < 0 || i2 >= n) {
            normal[0] = normal[1] = normal[2] = 0.0;
            return;
        }
        faceNormal(gVertexPositions[i0], gVertexPositions[i1], gVertexPositions[i2], normal);
    };
    if (faceKind < 1) {
        if (triCount > MAX_FACE_NORMALS) GTFO("Too many normals on this packed tri list");
        const SPackedTriangle* list = reinterpret_cast<const SPackedTriangle*>(triangles);
        for (int32_t t = 0; t < triCount; ++t) {
            const SPackedTriangle& tri = list[t];
            double normal[3];
            corners(tri.index[0], tri.index[1], tri.index[2], normal);
            for (int k = 0; k < 3; ++k) gFaceNormals[t][k] = int32_t(normal[k]);
            for (int k = 0; k < 3; ++k) add(tri.index[k], normal);
        }
    } else {
        const int words = faceKind == 4 ? 18 : 15;
        for (int32_t t = 0; t < triCount; ++t) {
            const int32_t* face = triangles + size_t(t) * words;
            // A count of 4 is accepted only in the 18-int records; in a 15-int record a fourth
            // corner could run into the next face.
            const int32_t count = face[FACE_COUNT] == 4 && words == 18 ? 4 : 3;
            const int32_t* c = face + FACE_CORNERS;
            double normal[3];
            // A quad takes its normal from its first three corners and gives it to all four.
            corners(c[0], c[FACE_TEX_STRIDE], c[2 * FACE_TEX_STRIDE], normal);
            for (int32_t k = 0; k < count; ++k) add(c[k * FACE_TEX_STRIDE], normal);
        }
    }
    // 7. Each vertex normal normalised, the vertex lit.
    for (int32_t i = 0; i < n; ++i) {
        int32_t* normal = gVertexNormals[i];
        normaliseFast(sums[i], normal);
        // Face normals are whole numbers, so a sum under 1 on each axis is exactly 0: no face uses
        // the vertex, or its normals cancel, as 65535 and -65535 do. With zeroNormalTolerance such
        // a vertex is lit by position alone.
        const bool zero = std::abs(sums[i][0]) < 1.0 && std::abs(sums[i][1]) < 1.0 &&
                          std::abs(sums[i][2]) < 1.0;
        if (fixedLightMode) {
            lightVertexColor(nullptr, normal, i, 0);
        } else {
            lightVertexColor(gVertexPositions[i], zeroNormalTolerance && zero ? nullptr : normal, i,
                             0);
        }
        gVertexPool[i].fog = gObjectFogLevel;
    }
}

// Samples the light once at a world point and keeps it as the colour lightVerticies gives the
// vertices, so later light changes do not show until this is called again; null switches it off.
void CMorvexSet::setFixedLighting(const int32_t* point) {
    if (!point) {
        fixedLighting = 0;
        return;
    }
    fixedLighting = 0;
    // Slot 0 of the pool is borrowed as the output of lightVertexColor and then put back, so a
    // model already projected into the pool is not disturbed.
    SVertex48 saved = gVertexPool[0];
    lightVertexColor(point, nullptr, 0, 0);
    fixedColour[0] = gVertexPool[0].shade;
    fixedColour[1] = gVertexPool[0].lightGreen;
    fixedColour[2] = gVertexPool[0].lightBlue;
    gVertexPool[0] = saved;
    fixedLighting = 1;
}

void CMorvexSet::getOmniLightAt(const CVector& position, const CVector& offset,
                                int32_t vertexIndex) {
    if (vertexIndex < 0 || vertexIndex >= GLOBAL_VERTEX_COUNT) return;
    const CVector p(position.x + offset.x, position.y + offset.y, position.z + offset.z);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    // This level applies only when the set has no omni lights at all, and ends as 32768; with
    // lights present but none in reach the vertex is black.
    if (omniCount == 0) sum[0] = sum[1] = sum[2] = float(NO_OMNI_LEVEL);
    for (int32_t i = 0; i < omniCount; ++i) {
        const C3DSLight* light = omniList[i];
        if (!light || light->attenEnd == 0.0f) continue;
        const float dx = p.x - light->pos.x, dy = p.y - light->pos.y, dz = p.z - light->pos.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > light->attenEndSquared) continue;
        // Lights of radius 0 were skipped above, so the division is defined. Colour 200 at half
        // the radius adds 100, which ends as 25600; the largest result is 255 * 256 = 65280.
        const float f = 1.0f - std::sqrt(d2) / light->attenEnd;
        for (int c = 0; c < 3; ++c) sum[c] += f * light->colour[c];
    }
    int32_t ch[3];
    for (int c = 0; c < 3; ++c)
        ch[c] = int32_t(std::nearbyint(std::min(std::max(sum[c], 0.0f), 255.0f) * 256.0f));
    setColour(gVertexPool[vertexIndex], ch[0], ch[1], ch[2]);
}
