// laserbeam.cpp - the fire system's laser beams: the list of the step's beams, the aiming arc cut
// into segments, and the drawing of a beam (glare, body tube, impact spot).
#include <algorithm>
#include <cmath>

#include "actors/simrandom.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "weapons/firedraw.h"
#include "weapons/firesystem.h"

namespace {

// Collects laser beams in a counted list and draws them as additive polygons. addLaserBeam and
// addLaserSegment append records, and traceBallistic feeds a thrown object's arc to the latter
// piece by piece. renderLaserBeams then walks the list; for each beam the glare is worked out
// first, because a camera looking into the beam dims its body and impact spot. Drawing leaves the
// list and its count as they are.
constexpr float PI = 3.14159265358979f;
constexpr float ARC_GRAVITY = -32.0f;
constexpr float ARC_PIECE = 0.05f;             // of the duration, and the shortest piece in seconds
constexpr float GLARE_RADIUS = 18.0f / 448.0f; // of a constant-radius beam's glare per unit
constexpr int GLARE_SPRITES = 25;
constexpr float BODY_SHORT = 0.1f; // the body and the spot stop this short of the end
constexpr float SPOT_HALF = 0.2f;
constexpr float FUZZ_REPEAT = 30.0f; // units along the beam per texture repeat
constexpr int32_t TEX_LO = 8, TEX_HI = 248;

STextureRef sLaserTexture{TEXTURE_REF_TYPE, 0, "LASER.RAW"};
STextureRef sFuzzTexture{TEXTURE_REF_TYPE, 0, "BEAMFUZZ.RAW"};
STextureRef sReticleTexture{TEXTURE_REF_TYPE, 0, "RETICLE.RAW"};
STextureRef sHeadliteTexture{TEXTURE_REF_TYPE, 0, "HEADLITE.RAW"};

// The vector must not have zero length; callers test for that or pass vectors known to be longer.
CVector unit(const CVector& v) { return vecScale(v, 1.0f / v.length()); }

// Two unit vectors square to the unit axis and to each other.
void crossAxes(const CVector& axis, CVector& a, CVector& b) {
    // The helper must not be parallel to the axis, or the cross product would be zero and unit
    // would divide by zero. A steep axis therefore uses x in place of y.
    const CVector helper = std::fabs(axis.y) < 0.9f ? CVector(0, 1, 0) : CVector(1, 0, 0);
    a = unit(vecCross(helper, axis));
    b = vecCross(axis, a);
}

// The smallest radius that keeps a beam at the point at least one pixel wide on screen however
// its edges fall between pixel centres: the world size of one pixel at the point's depth,
// depth x 65536 / the projection's x scale (the beam is then two pixels across).
float pixelRadiusAt(const CVector& point) {
    CVector camera, angles;
    gRenderer->getCameraPosition(camera);
    gRenderer->getCameraAngles(angles);
    CMatrix m;
    m.setRotation(angles);
    const float depth = vecDot(vecSub(point, camera), m.column(2));
    const int32_t scale = gScreen.projection.xScale;
    // A point level with or behind the camera has no pixel size; 0 lets the caller's max fall back
    // to the beam's own width.
    if (depth <= 0.0f || scale == 0) return 0.0f;
    return depth * 65536.0f / std::fabs(float(scale));
}

// Converts to 16.16, clamping first because a double outside the range of int32_t has no defined
// conversion. The limit is just under 32768 texels, or 128 repeats of 256.
int32_t texelCoordinate(double texels) {
    const double fixed = texels * 65536.0;
    return int32_t(std::clamp(fixed, -2147483520.0, 2147483520.0));
}

} // namespace

// --- Adding beams ------------------------------------------------------------------------------

int CFireSystem::addLaserBeam(const CVector& start, const CVector& end, float intensity, int red,
                              int green, int blue, float coneAngle) {
    // A full list drops the beam and answers 0; otherwise the answer is the new count, so the
    // first beam gives 1.
    if (laserCount >= FIRE_LASER_COUNT) return 0;
    CLaserBeam& beam = lasers[laserCount++];
    beam.start = start;
    beam.end = end;
    beam.intensity = intensity;
    beam.spotIntensity = 0.0f;
    beam.red = red * 128;
    beam.green = green * 128;
    beam.blue = blue * 128;
    beam.width = LASER_WIDTH;
    beam.coneAngle = coneAngle;
    return laserCount;
}

int CFireSystem::addLaserSegment(const CVector& start, const CVector& end, float intensity,
                                 float spotIntensity, const CVector* spotNormal, int red, int green,
                                 int blue, float width) {
    if (laserCount >= FIRE_LASER_COUNT) return 0;
    CLaserBeam& beam = lasers[laserCount++];
    beam.start = start;
    beam.end = end;
    beam.intensity = intensity;
    beam.spotIntensity = spotIntensity;
    if (spotIntensity > 0.0f && spotNormal) beam.spotNormal = *spotNormal;
    beam.red = red * 128;
    beam.green = green * 128;
    beam.blue = blue * 128;
    beam.width = width;
    beam.coneAngle = 0.0f;
    return laserCount;
}

void CFireSystem::traceBallistic(const CVector& start, const CVector& velocity, float intensity,
                                 float spotIntensity, const CVector* spotNormal, float duration,
                                 int red, int green, int blue) {
    // A twentieth of the duration but at least 0.05 seconds, which bounds the number of pieces: a
    // duration of 2 gives 20 pieces of 0.1, and 0.5 gives 10 of 0.05.
    const float step = std::max(duration * ARC_PIECE, ARC_PIECE);
    // What float rounding leaves of the duration after the last whole piece is not a piece.
    const float tolerance = step * 1e-6f;
    CVector point = start, speed = velocity;
    double remaining = duration;
    for (;;) {
        // The last piece may be shorter: 0.12 seconds is cut into 0.05, 0.05 and 0.02. A zero
        // duration gives one segment without length, which render skips.
        const float h = float(std::min(double(step), remaining));
        // Exact for constant gravity, so the joints lie on the true arc whatever the piece length;
        // a piece of 0.1 seconds falls 0.16 below its straight line.
        const CVector next(point.x + speed.x * h,
                           point.y + speed.y * h + 0.5f * ARC_GRAVITY * h * h,
                           point.z + speed.z * h);
        remaining -= h;
        if (remaining <= double(tolerance)) {
            // The spot's intensity goes to the final piece alone; the earlier ones get 0, so no
            // spot appears along the arc.
            addLaserSegment(point, next, intensity, spotIntensity, spotNormal, red, green, blue,
                            LASER_WIDTH);
            return;
        }
        addLaserSegment(point, next, intensity, 0.0f, spotNormal, red, green, blue, LASER_WIDTH);
        point = next;
        // Changed only after the piece is placed, since the step above already counts gravity
        // within it.
        speed.y += ARC_GRAVITY * h;
    }
}

// --- Drawing -----------------------------------------------------------------------------------

float CLaserBeam::glareAt(const CVector& camera) const {
    // Answers 0 to 1: 1 on the beam's axis, falling to 0 at the edge of the glare. A beam without
    // length, or a camera not in front of its start, gives 0.
    const CVector d = vecSub(end, start);
    const float length = d.length();
    const CVector c = vecSub(camera, start);
    if (!(length > 0.0f) || !(vecDot(c, d) > 0.0f)) return 0.0f;
    const CVector axis = vecScale(d, 1.0f / length);
    if (coneAngle <= 0.0f) {
        CVector across, across2;
        crossAxes(axis, across, across2);
        const float x = vecDot(c, across), y = vecDot(c, across2), z = vecDot(c, axis);
        // The glare widens with distance from the start. At z = 10 it reaches about 0.8, so a
        // camera 0.4 off the axis gets 1 - 0.16 / 0.646, about 0.75.
        const float r = z * GLARE_RADIUS * 2.0f;
        const float off = x * x + y * y;
        return off < r * r ? 1.0f - off / (r * r) : 0.0f;
    }
    // Compares cosines: coneAngle is measured from the axis to the cone's edge. With 60 degrees a
    // is 0.5, so a camera at cosine 0.75 gets 0.5.
    const float k = vecDot(c, d) / (c.length() * length);
    const float a = std::cos(coneAngle);
    return k > a ? (k - a) / (1.0f - a) : 0.0f;
}

void CLaserBeam::render() {
    const CVector d = vecSub(end, start);
    const float length = d.length();
    if (!(length > 0.0f)) return;
    const CVector axis = vecScale(d, 1.0f / length);
    CVector across, across2;
    crossAxes(axis, across, across2);
    const bool cone = coneAngle > 0.0f;
    const int32_t colour[3] = {red, green, blue};

    // 1. Glare: how directly the camera looks into the beam.
    CVector camera;
    gRenderer->getCameraPosition(camera);
    const float g = glareAt(camera);

    // 2. The glare sprites, dimming the body and the spot.
    float body = intensity, spot = spotIntensity;
    if (g > 0.0f && gGame->haloMode) {
        // A glare of 0.25 halves body and spot. From 0.5 on they are zero or negative, and the
        // tests below leave them out.
        body *= 1.0f - 2.0f * g;
        spot *= 1.0f - 2.0f * g;
        const float spread = cone ? std::tan(coneAngle) : GLARE_RADIUS;
        CVector right, up, toward;
        fireFacingAxes(right, up, toward);
        const int32_t shade = int32_t(g * intensity * 8192.0f);
        for (int i = 0; i < GLARE_SPRITES; ++i) {
            // Sprites stand every 4 percent of the length, from the start, where the size is 0, to
            // 96 percent, each as large as the glare there.
            const float s = float(i) * 0.04f * length;
            SFireCorner corners[4];
            fireSquare(corners, vecAdd(start, vecScale(axis, s)), right, up, s * spread, TEX_LO,
                       TEX_LO, TEX_HI, TEX_HI, 0);
            SFirePolygon sprite{corners,
                                4,
                                &sHeadliteTexture,
                                eFireColour,
                                start,
                                {colour[0], colour[1], colour[2]},
                                eFireAdditiveShade,
                                shade};
            drawFirePolygon(sprite);
        }
    }

    // 3. The body: a tube from the start to just short of the end.
    const float bodyLength = length - BODY_SHORT;
    if (body > 0.0f && bodyLength > 0.0f) {
        const CVector far = vecAdd(start, vecScale(axis, bodyLength));
        const float r0 = std::max(width, pixelRadiusAt(start));
        // A cone opens to its full radius at the far end. A plain beam keeps its width, raised
        // where needed so that a distant one does not drop between pixels.
        const float r1 = cone ? length * std::tan(coneAngle) : std::max(width, pixelRadiusAt(far));
        const int sides = cone ? 16 : 8;
        const int32_t shade = int32_t(body * 32767.5f);
        // Texels along the beam, 256 for every 30 units. Beyond about 3840 units texelCoordinate
        // holds the value at its limit.
        const double along = double(bodyLength) * 256.0 / FUZZ_REPEAT;
        for (int i = 0; i < sides; ++i) {
            const float t0 = 2.0f * PI * float(i) / float(sides);
            const float t1 = 2.0f * PI * float(i + 1) / float(sides);
            const CVector o0 =
                vecAdd(vecScale(across, std::cos(t0)), vecScale(across2, std::sin(t0)));
            const CVector o1 =
                vecAdd(vecScale(across, std::cos(t1)), vecScale(across2, std::sin(t1)));
            // Corners 0 and 1 lie at the start with the full shade, 2 and 3 at the far end with 0,
            // so the body fades out along its length.
            SFireCorner corners[4] = {{vecAdd(start, vecScale(o0, r0)), 0, 0, shade},
                                      {vecAdd(start, vecScale(o1, r0)), 0, 0, shade},
                                      {vecAdd(far, vecScale(o1, r1)), 0, 0, 0},
                                      {vecAdd(far, vecScale(o0, r1)), 0, 0, 0}};
            if (cone) {
                // A cone takes one texel for all corners, which gives it an even colour. A plain
                // beam wraps the texture once around the tube and shifts it by beamScroll.
                for (SFireCorner& k : corners) k.u = k.v = 128 << 16;
            } else {
                const double u0 = double(i) * 256.0 / sides + double(gFire.beamScroll[0]);
                const double u1 = double(i + 1) * 256.0 / sides + double(gFire.beamScroll[0]);
                corners[0].u = corners[3].u = texelCoordinate(u0);
                corners[1].u = corners[2].u = texelCoordinate(u1);
                corners[2].v = corners[3].v = texelCoordinate(along);
            }
            SFirePolygon side{corners,
                              4,
                              &sFuzzTexture,
                              eFireColour,
                              start,
                              {colour[0], colour[1], colour[2]},
                              cone ? eFireAdditiveAlpha : eFireAdditiveShade,
                              shade};
            drawFirePolygon(side);
        }
    }

    // 4. The impact spot, facing along its surface normal.
    if (spot > 0.0f) {
        // Without a surface normal the spot faces back along the beam.
        const CVector normal =
            spotNormal.length() > 0.0f ? unit(spotNormal) : vecScale(axis, -1.0f);
        CVector right, up;
        crossAxes(normal, right, up);
        // Drawn back along the beam so that the square does not lie in the surface it marks.
        const CVector at = vecSub(end, vecScale(axis, BODY_SHORT));
        SFireCorner corners[4];
        fireSquare(corners, at, right, up, SPOT_HALF, TEX_LO, TEX_LO, TEX_HI, TEX_HI, 0);
        // Half to five eighths of full shade, times the intensity, picked at each draw so that the
        // spot flickers.
        const int32_t shade = int32_t(float(randomInt(32768, 40959)) * spot);
        SFirePolygon square{corners,
                            4,
                            &sReticleTexture,
                            eFireColour,
                            at,
                            {colour[0], colour[1], colour[2]},
                            eFireAdditiveShade,
                            shade};
        drawFirePolygon(square);
    }
}

void CFireSystem::renderLaserBeams() {
    if (laserCount == 0) return;
    gRenderer->texture(&sLaserTexture);
    for (int i = 0; i < laserCount; ++i) lasers[i].render();
    // Later drawing would otherwise inherit the beams' additive mode and shade; an empty list
    // returned before touching either.
    gRenderer->setAdditive(0);
    gRenderer->setShade(0xffff);
}
