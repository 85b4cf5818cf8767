// keyframedcollision.cpp - a keyframed model's exact collision list and its segment, cylinder and
// floor tests.
#include "scene/models/keyframedmodel.h"

#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "sets/cylinderquery.h"

namespace {

// Lies beyond the 0..1 range of a segment parameter, so the first accepted hit replaces it and
// best <= 1 tells a hit from a miss.
constexpr float NO_HIT = 2.0f;

CVector pointOf(const int32_t* positions, int32_t index) {
    // Three int32 values per vertex; the index is widened before the multiplication so that large
    // indices do not overflow 32 bits.
    return worldPointOf(positions + int64_t(index) * 3);
}

// Corners of a polygon counted for its fan: 3 or 4, else none.
int fanCorners(const SKeyFramedPoly& poly) {
    // A result of 0 makes the fan loops, which start at k = 2, run no times. The counting and
    // filling passes both rely on this, so they agree on the size of the list.
    return poly.cornerCount >= 3 && poly.cornerCount <= KFM_MAX_CORNERS ? poly.cornerCount : 0;
}

// Keeps t when it lies in 0..1 and is not greater than the best so far.
bool better(float t, float best) { return t >= 0.0f && t <= 1.0f && t <= best; }

} // namespace

void CKeyFramedModel::buildCollisionTriList() {
    buildCollisionTriListFor(CVector(0.0f, 0.0f, 0.0f));
}

// A null collisionTriangles also means "no list": intersectSegment then works from the vertices,
// while collisionFrame stops.
void CKeyFramedModel::freeCollisionTriList() {
    if (collisionTriangles) DEBUG_FREE(collisionTriangles);
    collisionTriangles = nullptr;
    collisionTriangleCount = 0;
}

void CKeyFramedModel::buildCollisionTriListFor(const CVector& angles) {
    freeCollisionTriList();
    // Angles and matrix are stored together, before any early return, because collisionFrame
    // compares the angles to decide whether the list still fits.
    collisionAngles = angles;
    collisionMatrix.setRotation(angles);
    if (polyCount < 1 || frameCount < 1) return;
    // A polygon of n corners gives n - 2 triangles: 10 quads and 4 triangles make 24 per frame, so
    // 5 frames take 120 entries.
    int64_t perFrame = 0;
    for (int32_t i = 0; i < polyCount; ++i)
        if (const int n = fanCorners(polys[i])) perFrame += n - 2;
    if (perFrame == 0) return;
    const int64_t total = perFrame * frameCount;
    // The division keeps the byte count from wrapping; a total too large for size_t ends in the
    // same stop as a failed allocation.
    void* block = uint64_t(total) <= SIZE_MAX / sizeof(CMorvexTriangle)
                      ? DEBUG_MALLOC(size_t(total) * sizeof(CMorvexTriangle))
                      : nullptr;
    if (!block) GTFO("CKeyFramedModel::buildCollisionTriList - out of memory");
    collisionTriangles = static_cast<CMorvexTriangle*>(block);
    for (int64_t i = 0; i < total; ++i) new (collisionTriangles + i) CMorvexTriangle;
    // The count of one frame, not of the block: frame f starts at f * collisionTriangleCount.
    collisionTriangleCount = int32_t(perFrame);
    CMorvexTriangle* out = collisionTriangles;
    for (int32_t f = 0; f < frameCount; ++f) {
        const int32_t* frame = getFrameVertices(f);
        for (int32_t i = 0; i < polyCount; ++i) {
            const SKeyFramedPoly& poly = polys[i];
            const int n = fanCorners(poly);
            CVector corners[KFM_MAX_CORNERS];
            for (int k = 0; k < n; ++k)
                collisionMatrix.transformVector(corners[k], pointOf(frame, poly.corner[k][0]));
            // Fan around corner 0: a quad gives (0,1,2) and (0,2,3).
            for (int k = 2; k < n; ++k) (out++)->set(corners[0], corners[k - 1], corners[k]);
        }
    }
}

float CKeyFramedModel::intersectSegment(int32_t frame, const CVector& start, const CVector& end,
                                        CVector* normal) {
    if (frameCount < 1 || !frameBounds) return NO_HIT;
    frame = clampFrame(frame);
    const CVector delta(end.x - start.x, end.y - start.y, end.z - start.z);
    const float boxT = frameBounds[frame].intersectLine(start, delta, nullptr);
    // Written as a negation so that a t that is not a number also counts as a miss.
    if (!(boxT >= 0.0f && boxT <= 1.0f)) return NO_HIT;

    float best = NO_HIT;
    CVector hitNormal(0.0f, 0.0f, 0.0f);
    if (collisionTriangles) {
        // The list holds the model turned by collisionMatrix: the segment goes into it by the
        // same rotation, the normal comes back by its transpose.
        CVector s, e;
        // A rotation leaves the fraction along the segment unchanged, so t needs no conversion
        // back.
        collisionMatrix.transformVector(s, start);
        collisionMatrix.transformVector(e, end);
        const CVector d(e.x - s.x, e.y - s.y, e.z - s.z);
        const CMorvexTriangle* triangles =
            collisionTriangles + int64_t(frame) * collisionTriangleCount;
        for (int32_t i = 0; i < collisionTriangleCount; ++i) {
            const float t = triangles[i].intersectSegment(s, d);
            // At equal t the later triangle wins, and its normal with it.
            if (!better(t, best)) continue;
            best = t;
            hitNormal = triangles[i].normal;
        }
        if (best <= 1.0f) collisionMatrix.inverseTransformVector(hitNormal, hitNormal);
    } else {
        // Without a list the same fans are built for this one query, unrotated, so the segment and
        // the normal stay in the model's own space.
        const int32_t* vertices = getFrameVertices(frame);
        for (int32_t i = 0; i < polyCount; ++i) {
            const SKeyFramedPoly& poly = polys[i];
            const int n = fanCorners(poly);
            for (int k = 2; k < n; ++k) {
                CMorvexTriangle triangle;
                triangle.set(pointOf(vertices, poly.corner[0][0]),
                             pointOf(vertices, poly.corner[k - 1][0]),
                             pointOf(vertices, poly.corner[k][0]));
                const float t = triangle.intersectSegment(start, delta);
                if (!better(t, best)) continue;
                best = t;
                hitNormal = triangle.normal;
            }
        }
    }
    // The normal is handed out reversed, and only on a hit; after a miss the caller's vector is
    // unchanged.
    if (best <= 1.0f && normal) *normal = CVector(-hitNormal.x, -hitNormal.y, -hitNormal.z);
    return best;
}

// The model keeps one list for one set of angles. Different angles rebuild it for all frames, so
// callers that alternate angles pay for that on every call, and pointers returned earlier become
// invalid.
const CMorvexTriangle* CKeyFramedModel::collisionFrame(int32_t frame, const CVector& angles,
                                                       const char* operation) {
    if (!collisionTriangles)
        GTFO("Tried to call CKeyFramedModel::%s for model %s but this model does not have a "
             "collision triangle list!",
             operation, name);
    frame = clampFrame(frame);
    if (angles.x != collisionAngles.x || angles.y != collisionAngles.y ||
        angles.z != collisionAngles.z)
        buildCollisionTriListFor(angles);
    // Computed after the possible rebuild, which replaces the block.
    return collisionTriangles + int64_t(frame) * collisionTriangleCount;
}

void CKeyFramedModel::intersectCylinderXZ(int32_t frame, SIntersectXZCylinder& cylinder,
                                          const CVector& angles) {
    // The list is already turned by angles, so the cylinder is passed on unrotated.
    const CMorvexTriangle* triangles = collisionFrame(frame, angles, "intersectCylinderXZ");
    for (int32_t i = 0; i < collisionTriangleCount; ++i) triangles[i].intersectCylinderXZ(cylinder);
}

bool CKeyFramedModel::getFloorHeight(int32_t frame, const CVector& point, float reach,
                                     float& height, const CVector& angles) {
    const CMorvexTriangle* triangles = collisionFrame(frame, angles, "getFloorHeight");
    bool found = false;
    // No early exit: every triangle of the frame is tested against the same height variable, and
    // one success is enough for true.
    for (int32_t i = 0; i < collisionTriangleCount; ++i)
        if (triangles[i].getFloorHeight(point, reach, height)) found = true;
    return found;
}
