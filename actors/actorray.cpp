// actorray.cpp - the actor base's answers to the set's ray queries: the world box of its
// collision shape, the segment test against box, cylinder or custom shape with the exact-model
// refinement, the cylinder point and segment tests, and the floor under the actor.
#include <cmath>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmodel.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/deformable.h"

namespace {

// Hits are given as a fraction of the segment, 0 at its start and 1 at its end, so 2 lies outside
// the range and withinUnit turns it down without a separate flag.
constexpr float NO_HIT = 2.0f;
constexpr float FAR_BOUND = 1e8f;

bool withinUnit(float t) { return t >= 0.0f && t <= 1.0f; }

} // namespace

// The shape must already be filled by getCollisionType when type is 2, since the cylinder's sizes
// are read from it. The result serves as a coarse bound for rejecting queries early.
CBoundingBox3D& CMorvexActor::getCollisionShape(CBoundingBox3D& boxOut, const SCollisionInfo& shape,
                                                int type) {
    const CVector at = position();
    if (type == 1 || type == 3) {
        CBoundingBox3D local;
        getBoundingBox(local);
        // The local box may be turned in the world, so all eight corners are transformed and
        // enclosed again; transforming only the minimum and maximum would lose part of a rotated
        // box.
        CVector corners[8];
        for (int i = 0; i < 8; ++i) {
            CVector corner;
            localToWorld(corners[i], local.getCorner(corner, i));
        }
        boxOut.clear();
        for (const CVector& c : corners) boxOut.addPoint(c);
    } else if (type == 2) {
        // A cylinder of radius 2, bottom 0 and top 6 at (10, 0, 5) gives the box (8, 0, 3) to (12,
        // 6, 7).
        const float r = shape.cylinderRadius;
        boxOut.minimum = CVector(at.x - r, at.y + shape.cylinderBottom, at.z - r);
        boxOut.maximum = CVector(at.x + r, at.y + shape.cylinderTop, at.z + r);
    } else {
        // Other types get a box shrunk to one very distant point, which ordinary queries do not
        // meet.
        boxOut.minimum = CVector(FAR_BOUND, FAR_BOUND, FAR_BOUND);
        boxOut.maximum = CVector(FAR_BOUND, FAR_BOUND, FAR_BOUND);
    }
    return boxOut;
}

// Works in the cylinder's own space, with the axis along y through x = z = 0, and returns the
// fraction of d at the first contact or NO_HIT. With radius 1, heights 0 to 2, s = (-3, 1, 0) and
// d = (4, 0, 0), along is 3, entry is 2, and the answer is 0.5 with normal (-1, 0, 0). normalOut
// may be null and is written only on a hit.
float intersectSegmentCylinderXZ(const SCollisionInfo& shape, const CVector& s, const CVector& d,
                                 CVector* normalOut) {
    const float r2 = shape.cylinderRadius * shape.cylinderRadius;
    const float lowerY = shape.cylinderBottom, upperY = shape.cylinderTop;
    CVector normal(0.0f, 0.0f, 0.0f);
    auto answer = [&](float t) {
        if (normalOut) *normalOut = normal;
        return t;
    };
    if (s.x * s.x + s.z * s.z < r2) {
        // A start inside the solid is a hit at once, its normal facing back along the segment, or
        // zero when d has no length. A start within the radius but above or below can only enter
        // through a cap.
        if (s.y >= lowerY && s.y <= upperY) {
            const float len = d.length();
            if (len > 0.0f) normal = CVector(-d.x / len, -d.y / len, -d.z / len);
            return answer(0.0f);
        }
    } else {
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        // A vertical segment has no horizontal length to divide by and cannot cross the side from
        // outside, so it goes on to the caps.
        if (h > 0.0f) {
            const float ux = d.x / h, uz = d.z / h;
            const float along = -(s.x * ux + s.z * uz); // B: closest approach along the ray
            if (along > 0.0f) {
                const float cx = s.x + ux * along, cz = s.z + uz * along;
                const float dist2 = cx * cx + cz * cz;
                // A line that passes outside the radius, or only touches it, cannot reach a cap's
                // interior either, so the search ends here. The same holds below when the segment
                // stops short of the side.
                if (dist2 >= r2) return NO_HIT;
                const float entry = along - std::sqrt(r2 - dist2);
                if (entry > h) return NO_HIT;
                const float t = entry / h;
                const float y = s.y + t * d.y;
                // A crossing above or below the side is not yet a miss. With radius 1, heights 0
                // to 2, s = (-2, 4, 0) and d = (4, -4, 0), the side is crossed at t = 0.25 with y
                // = 3, and the top cap is then hit at t = 0.5.
                if (y >= lowerY && y <= upperY) {
                    const float hx = s.x + t * d.x, hz = s.z + t * d.z;
                    const float hl = std::sqrt(hx * hx + hz * hz);
                    if (hl > 0.0f) normal = CVector(hx / hl, 0.0f, hz / hl);
                    return answer(t);
                }
            }
        }
    }
    // The caps.
    auto cap = [&](float planeY, float ny) {
        const float t = (planeY - s.y) / d.y;
        if (!withinUnit(t)) return NO_HIT;
        const float hx = s.x + t * d.x, hz = s.z + t * d.z;
        if (hx * hx + hz * hz > r2) return NO_HIT;
        normal = CVector(0.0f, ny, 0.0f);
        return answer(t);
    };
    // Only the cap facing the start can be entered, and the strict tests on d.y also keep the
    // division in cap away from zero.
    if (s.y > upperY && d.y < 0.0f) return cap(upperY, 1.0f);
    if (s.y < lowerY && d.y > 0.0f) return cap(lowerY, -1.0f);
    return NO_HIT;
}

// Narrows in three steps: world boxes, then the collision shape in local space, then the exact
// model if the shape names one. A segment that misses the coarse shape never reaches the model.
// Callers must judge by the returned fraction, because hitOut may have been partly written before
// a miss.
float CMorvexActor::rayIntersect(const CVector& start, const CVector& dir,
                                 SCollisionReturnInfo& hitOut, SCollisionInfo& shape, int type,
                                 const CBoundingBox3D* queryBox) {
    CHECK_ACTOR(this);
    if (type == 0) return NO_HIT;
    CBoundingBox3D shapeBox;
    getCollisionShape(shapeBox, shape, type);
    // A box given by the caller replaces the segment's own, so it must enclose the whole segment
    // or real hits are dropped.
    if (queryBox) {
        if (!shapeBox.intersects(*queryBox)) return NO_HIT;
    } else {
        CBoundingBox3D segmentBox;
        segmentBox.clear();
        segmentBox.addPoint(start);
        segmentBox.addPoint(CVector(start.x + dir.x, start.y + dir.y, start.z + dir.z));
        if (!shapeBox.intersects(segmentBox)) return NO_HIT;
    }
    CVector localStart, localDir;
    worldToLocal(localStart, start);
    // The direction is a displacement, so it is rotated only; applying the actor's position would
    // bend the segment.
    rotateToLocal(localDir, dir);
    CVector localNormal(0.0f, 0.0f, 0.0f);
    float t;
    if (type == 1) {
        CBoundingBox3D box;
        getBoundingBox(box);
        t = box.intersectLine(localStart, localDir, &localNormal);
    } else if (type == 2) {
        t = intersectSegmentCylinderXZ(shape, localStart, localDir, &localNormal);
    } else if (type == 3) {
        t = customRayIntersect(localStart, localDir, &localNormal);
    } else {
        GTFO("CMorvexActor::rayIntersect - Invalid collision type!");
    }
    if (!withinUnit(t)) return NO_HIT;
    // These stay -1 unless a deformable model supplies the details, so box, cylinder, custom and
    // key framed hits carry none.
    hitOut.part = hitOut.lod = hitOut.triangle = hitOut.bone = -1;
    if (!gSet.collisionBoxesOnly) {
        if (shape.deformableModelInstancePtr) {
            CDeformableModelInstance* instance = shape.deformableModelInstancePtr;
            const CVector localEnd(localStart.x + localDir.x, localStart.y + localDir.y,
                                   localStart.z + localDir.z);
            const float u = instance->rayIntersect(localStart, localEnd);
            // The model has the last word: a segment through the coarse shape that passes the
            // model by is a miss.
            if (!withinUnit(u)) return NO_HIT;
            t = u;
            // The details come from a shared global, so they are copied before another exact test
            // can replace them.
            hitOut.part = gExactRayHit.part;
            hitOut.lod = gExactRayHit.lod;
            hitOut.triangle = gExactRayHit.triangle;
            hitOut.bone = instance->getModelPtr()->getTriangleBone(gExactRayHit.lod,
                                                                   gExactRayHit.triangle);
            localNormal = gExactRayHit.normal;
        } else if (shape.keyFramedModelInstancePtr) {
            const CVector localEnd(localStart.x + localDir.x, localStart.y + localDir.y,
                                   localStart.z + localDir.z);
            const float u = shape.keyFramedModelInstancePtr->getModelPtr()->intersectSegment(
                0, localStart, localEnd, &localNormal);
            if (!withinUnit(u)) return NO_HIT;
            t = u;
        }
    }
    rotateToWorld(hitOut.normal, localNormal);
    return t;
}

float CMorvexActor::intersectSegment(const CVector& start, const CVector& dir,
                                     SCollisionReturnInfo& hitOut, int rayType,
                                     const CBoundingBox3D* queryBox) {
    CHECK_ACTOR(this);
    SCollisionInfo shape;
    // Set before getCollisionType is called, so that the actor's choice of shape can depend on the
    // kind of ray.
    shape.rayType = rayType;
    const int type = getCollisionType(shape);
    if (type == 0) return NO_HIT;
    return rayIntersect(start, dir, hitOut, shape, type, queryBox);
}

// The point is given relative to the cylinder's axis, not in world space. The margin extra widens
// the radius and both ends: with radius 2 and extra 0.5, the reach is 2.5 and (1.5, y, 2) lies
// just on the edge, which counts as inside. Actors whose shape is not a cylinder answer 0.
int CMorvexActor::pointInCylinder(const CVector& p, float extra) {
    CHECK_ACTOR(this);
    SCollisionInfo shape;
    if (getCollisionType(shape) != 2) return 0;
    if (p.y < shape.cylinderBottom - extra || p.y > shape.cylinderTop + extra) return 0;
    const float reach = extra + shape.cylinderRadius;
    return p.x * p.x + p.z * p.z <= reach * reach ? 1 : 0;
}

// Takes both ends in the cylinder's space and returns hitOut there too, written only on a hit. A
// start already inside reports itself as the hit point.
int CMorvexActor::rayHitsCylinder(const CVector& start, const CVector& end, CVector* hitOut) {
    CHECK_ACTOR(this);
    SCollisionInfo shape;
    if (getCollisionType(shape) != 2) return 0;
    const CVector d(end.x - start.x, end.y - start.y, end.z - start.z);
    const float t = intersectSegmentCylinderXZ(shape, start, d, nullptr);
    if (!withinUnit(t)) return 0;
    if (hitOut) *hitOut = CVector(start.x + t * d.x, start.y + t * d.y, start.z + t * d.z);
    return 1;
}

// Besides returning the height, this refreshes floorActor, which becomes null when what was hit is
// not a platform.
float CMorvexActor::findFloor(float radius, CVector* normalOut) {
    CHECK_ACTOR(this);
    // The ignore settings belong to the set and are shared by its queries, so they are changed
    // between a push and a pop. The actor leaves itself out so that its own shape is not taken for
    // the floor.
    gSet.pushRaytraceState();
    gSet.ignore(this);
    gSet.ignoreCharacters();
    const float height = gSet.getFloorHeight(position(), radius);
    floorActor = isActorKindOf(gSet.hitActor, gTypeCPlatform.hash) ? gSet.hitActor : nullptr;
    // The hit actor and normal are read before the pop, while they still describe this query.
    if (normalOut) *normalOut = gSet.hitNormal;
    gSet.popRaytraceState();
    return height;
}
