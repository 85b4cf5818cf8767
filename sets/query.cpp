// query.cpp - the set's collision and ray queries: the sticky query parameters and their stack,
// segment traces, floors and ceilings, thrown-object flight, the swept vertical cylinder, the
// water test, segment damage and the world voxels' dynamic obstacles. Each query asks the world
// geometry (gRaytrace) first and then the collision list's actors that take part.
#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "scene/world/triangle.h"
#include "sets/collision.h"
#include "sets/cylinderquery.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "sets/water.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"

// Answers spatial questions about the set by carrying one best result, a fraction t of a move or a
// height, from the world geometry into a loop over actors. In traces and sweeps an actor replaces
// the result only with a nearer hit. The query parameters (ray type, laser parameters, ignore
// list, flags) stay in force between calls, and results are left in shared hit fields that later
// queries overwrite. Code that runs a query in the middle of another's work therefore brackets it
// with pushRaytraceState and popRaytraceState. The obstacle calls change the world voxels and then
// clear the path maps built on them.
SRaytraceStack gRaytraceStack;

namespace {

constexpr float GRAVITY_Y = -32.0f;     // units per second squared
constexpr float TRAJECTORY_STEP = 0.1f; // seconds
// At 0.1 seconds a step this follows a flight for 10 seconds.
constexpr int TRAJECTORY_STEPS = 100;
constexpr float CEILING_REACH = 150.0f; // traced from 1 below to 150 above the point
constexpr float FLOOR_RAISE = 2.0f;     // actor floors are searched from 2 above the point
constexpr float FLOOR_DEPTH = 10.0f;    // down to 10 below that
constexpr float OVERLAP_CAP = -0.001f;  // the largest t of a sweep starting inside a cylinder
constexpr float WATER_ACTOR_DEPTH = 10.0f;

// t is not clamped: 0 gives a, 1 gives b, and a value above 1 lands beyond b, so callers check for
// a hit before they use it.
CVector along(const CVector& a, const CVector& b, float t) {
    return CVector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

CBoundingBox3D boxOf(const CVector& a, const CVector& b) {
    CBoundingBox3D box;
    box.clear();
    box.addPoint(a);
    box.addPoint(b);
    return box;
}

[[noreturn]] void invalidType() { GTFO("Invalid collision type!"); }

// The keyframed model offered for an exact test; fatal without a collision list.
CKeyFramedModel* exactModel(CKeyFramedModelInstance* instance) {
    CKeyFramedModel* model = instance->getModelPtr();
    if (!model->collisionTriangles)
        GTFO("info.keyFramedModelInstancePtr != NULL, but %s doesn't have exact collision",
             model->name);
    return model;
}

// The four corners (bit 0 x, bit 1 y, bit 2 z) of each face of a box: axis a, side s, in a
// cycle around the face.
void faceCorners(int face, int out[4]) {
    // Face 3, for example, is axis 1, side 1: u = 2, v = 0 and base = 2, which gives corners 2, 6,
    // 7, 3. Bit 1 is set in all four, so they lie on the upper y side.
    const int axis = face / 2, side = face % 2;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int base = side << axis;
    out[0] = base;
    out[1] = base | (1 << u);
    out[2] = base | (1 << u) | (1 << v);
    out[3] = base | (1 << v);
}

// A triangle of a box face whose stored normal points into the box (the world geometry's
// convention for floors and walls met from outside); outward is the face's outward normal.
CMorvexTriangle inwardTriangle(const CVector& a, const CVector& b, const CVector& c,
                               const CVector& outward) {
    CMorvexTriangle tri;
    tri.set(a, b, c);
    // faceCorners goes round both faces of an axis in the same sense, so one of the two comes out
    // facing the wrong way. Swapping two vertices reverses the winding and with it the normal.
    if (tri.normal.x * outward.x + tri.normal.y * outward.y + tri.normal.z * outward.z > 0.0f)
        tri.set(a, c, b);
    return tri;
}

// Calls fn (triangle, outward normal) for the two triangles of each of the six faces of the box
// whose world corners are given.
template <typename Fn>
void forBoxTriangles(const CVector corners[8], const CVector& centre, Fn fn) {
    for (int face = 0; face < 6; ++face) {
        int idx[4];
        faceCorners(face, idx);
        // Outward: from the box centre to the face centre.
        CVector mid(0.0f, 0.0f, 0.0f);
        for (int i : idx) {
            mid.x += corners[i].x * 0.25f;
            mid.y += corners[i].y * 0.25f;
            mid.z += corners[i].z * 0.25f;
        }
        CVector outward(mid.x - centre.x, mid.y - centre.y, mid.z - centre.z);
        const float len = outward.length();
        // A flat box can have a face centred on the box centre. Its outward stays zero, the dot
        // product in inwardTriangle is then 0, and the triangle keeps the winding it came with.
        if (len > 0.0f) outward = CVector(outward.x / len, outward.y / len, outward.z / len);
        fn(inwardTriangle(corners[idx[0]], corners[idx[1]], corners[idx[2]], outward), outward);
        fn(inwardTriangle(corners[idx[0]], corners[idx[2]], corners[idx[3]], outward), outward);
    }
}

// Corners 0 and 7 differ in all three bits, so they are diagonal opposites and their midpoint is
// the centre even after the box has been rotated.
CVector centreOf(const CVector corners[8]) {
    return CVector((corners[0].x + corners[7].x) * 0.5f, (corners[0].y + corners[7].y) * 0.5f,
                   (corners[0].z + corners[7].z) * 0.5f);
}

// The record an actor's getCollisionType fills for a query of the ray type and the set's laser
// parameters (model pointers null).
SCollisionInfo queryShape(const CMorvexSet& set, int32_t rayType) {
    SCollisionInfo shape;
    shape.rayType = rayType;
    std::memcpy(shape.laserParams, set.laserParams, sizeof set.laserParams);
    return shape;
}

// Calls fn (actor, shape, type) for each collision-list actor that is not skipped and answers a
// non-zero collision type to a record of the ray type (and the set's laser parameters); the
// model pointers are cleared before each actor is asked.
template <typename Fn>
void forQueryActors(CMorvexSet& set, int32_t rayType, Fn fn) {
    SCollisionInfo shape = queryShape(set, rayType);
    for (int32_t i = 0; i < set.collisionList.count; ++i) {
        CMorvexActor* actor = set.collisionList.actors[i];
        if (set.isIgnored(actor)) continue;
        // One record serves the whole loop. A model pointer left by the previous actor would send
        // this one down the exact model path of the sweep.
        shape.deformableModelInstancePtr = nullptr;
        shape.keyFramedModelInstancePtr = nullptr;
        const int type = actor->getCollisionType(shape);
        if (type != 0) fn(actor, shape, type);
    }
}

// The placement a cached ray shape was made at: location and matrix.
void placementOf(const CMorvexActor* actor, float out[12]) {
    std::memcpy(out, &actor->location, 3 * sizeof(float));
    // Guards the copy below: the matrix must be nine packed floats to fill out[3] to out[11]
    // exactly, because placements are later compared byte by byte.
    static_assert(sizeof actor->matrix == 9 * sizeof(float));
    std::memcpy(out + 3, &actor->matrix, sizeof actor->matrix);
}

} // namespace

// --- The ray shape cache ------------------------------------------------------------------------

uint32_t CMorvexSet::currentRayShapeKey() {
    // Condenses the list build number and the ray parameters into one generation number, so
    // rayMisses compares a single integer for each actor. Any change makes a new key, even a
    // change back: going from laser to type 0 and back to the same laser, with a trace at each
    // stage, gives three keys, and the shapes cached under the first are made again. The ignore
    // list needs no place here because traceActors checks it separately.
    const int32_t params[6] = {int32_t(rayShapeListBuild),
                               rayType,
                               laserParams[0],
                               laserParams[1],
                               laserParams[2],
                               laserParams[3]};
    if (std::memcmp(params, rayShapeKeyParams, sizeof params) != 0) {
        std::memcpy(rayShapeKeyParams, params, sizeof params);
        if (++rayShapeKey == 0) ++rayShapeKey; // 0 marks an entry never made
    }
    return rayShapeKey;
}

namespace {

// Makes a stale ray shape entry again for the actor at its placement (apart from rayMisses's
// every-segment path).
template <typename Entry>
[[gnu::noinline]] void makeRayShape(const CMorvexSet& set, Entry& cached, CMorvexActor* actor,
                                    uint32_t key, const float (&placement)[12]) {
    SCollisionInfo shape = queryShape(set, set.rayType);
    cached.actor = actor;
    cached.key = key;
    std::memcpy(cached.placement, placement, sizeof placement);
    cached.type = actor->getCollisionType(shape);
    // For other types the box keeps its old contents. That does no harm, since rayMisses returns
    // on the type before it reads the box.
    if (cached.type >= 1 && cached.type <= 3)
        actor->getCollisionShape(cached.box, shape, cached.type);
}

} // namespace

// Inline in traceActors, its only caller.
[[gnu::always_inline]] inline bool CMorvexSet::rayMisses(int32_t position, CMorvexActor* actor,
                                                         uint32_t key, const CBoundingBox3D& cull) {
    // The position is not checked here; traceActors must have grown rayShapes to the length of the
    // collision list first.
    SRayShape& cached = rayShapes[size_t(position)];
    float placement[12];
    placementOf(actor, placement);
    // An entry is reused only if the key, the actor in this position and its placement all match.
    // The placement test is what catches an actor that moved or turned while the list and the ray
    // parameters stayed the same.
    if (cached.key != key || cached.actor != actor ||
        std::memcmp(cached.placement, placement, sizeof placement) != 0)
        makeRayShape(*this, cached, actor, key, placement);
    // Any other type goes on to the actor's own test (and its fatal report).
    if (cached.type == 0) return true;
    if (cached.type < 1 || cached.type > 3) return false;
    const CBoundingBox3D& b = cached.box; // !b.intersects(cull), here without a call
    // Touching faces count as overlap, so an actor whose box the segment merely grazes still gets
    // its exact test.
    return !(b.minimum.x <= cull.maximum.x && cull.minimum.x <= b.maximum.x &&
             b.minimum.y <= cull.maximum.y && cull.minimum.y <= b.maximum.y &&
             b.minimum.z <= cull.maximum.z && cull.minimum.z <= b.maximum.z);
}

// --- Parameters ---------------------------------------------------------------------------------

void CMorvexSet::setRayType(int32_t type) {
    // Type 3 is refused because it needs the four parameters that setRayTypeLaser stores along
    // with it. Other types leave laserParams as they were, and those values still take part in the
    // shape key.
    if (type == 3) GTFO("CMorvexSet::setRayType - use setRayTypeLaser");
    rayType = type;
}

void CMorvexSet::setRayTypeLaser(int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    rayType = 3;
    laserParams[0] = p0;
    laserParams[1] = p1;
    laserParams[2] = p2;
    laserParams[3] = p3;
}

// Does nothing for a null actor, or once ignoreAllActors has set the count to -1, where storing
// would write before the start of the array. An actor added twice takes two slots.
void CMorvexSet::ignore(CMorvexActor* actor) {
    if (!actor || ignoreCount < 0) return;
    if (ignoreCount >= MAX_IGNORED_ACTORS) GTFO("CMorvexSet::ignore - ignore list is full");
    ignoreList[ignoreCount++] = actor;
}

// The count of -1 is a marker that discards the list built so far. Traces, floor searches and
// sweeps test for a negative count themselves and then answer from the geometry alone; isIgnored
// does not treat it as a match.
void CMorvexSet::ignoreAllActors() { ignoreCount = -1; }
void CMorvexSet::ignoreCharacters() { ignoreCharactersFlag = 1; }
// Makes getFloorHeight judge an actor with a keyframed model by its collision type instead of by
// the model's triangles.
void CMorvexSet::useCollisionBoxesOnly() { collisionBoxesOnly = 1; }

// Saves the results as well as the parameters, so a nested query cannot disturb an outer one.
// Nothing is reset: the nested query starts with the current parameters and ignore list until it
// changes them. The depth test leaves the last slot of the stack unused.
void CMorvexSet::pushRaytraceState() {
    if (gRaytraceStack.depth >= RAYTRACE_STACK_SIZE - 1)
        GTFO("CMorvexSet::pushRaytraceState - stack full");
    SRaytraceState& s = gRaytraceStack.states[gRaytraceStack.depth++];
    s.rayType = rayType;
    std::memcpy(s.laserParams, laserParams, sizeof laserParams);
    s.ignoreCount = ignoreCount;
    s.ignoreCharactersFlag = ignoreCharactersFlag;
    std::memcpy(s.ignoreList, ignoreList, sizeof ignoreList);
    s.traceStart = traceStart;
    s.traceEnd = traceEnd;
    s.collisionBoxesOnly = collisionBoxesOnly;
    s.hitNormal = hitNormal;
    s.hitGroundType = hitGroundType;
    s.hitPoint = hitPoint;
    s.hitActor = hitActor;
    s.hitActorPart = hitActorPart;
    s.hitActorBone = hitActorBone;
}

// Each pop must pair with an earlier push. It also restores the old hit fields, so whatever is
// wanted from the nested query has to be read before the pop.
void CMorvexSet::popRaytraceState() {
    if (gRaytraceStack.depth <= 0) GTFO("CMorvexSet::popRaytraceState - stack empty");
    const SRaytraceState& s = gRaytraceStack.states[--gRaytraceStack.depth];
    rayType = s.rayType;
    std::memcpy(laserParams, s.laserParams, sizeof laserParams);
    ignoreCount = s.ignoreCount;
    ignoreCharactersFlag = s.ignoreCharactersFlag;
    std::memcpy(ignoreList, s.ignoreList, sizeof ignoreList);
    traceStart = s.traceStart;
    traceEnd = s.traceEnd;
    collisionBoxesOnly = s.collisionBoxesOnly;
    hitNormal = s.hitNormal;
    hitGroundType = s.hitGroundType;
    hitPoint = s.hitPoint;
    hitActor = s.hitActor;
    hitActorPart = s.hitActorPart;
    hitActorBone = s.hitActorBone;
}

// With a count of -1 the loop does not run and the answer is 0 unless the character flag applies,
// so callers check for a negative count before coming here.
int CMorvexSet::isIgnored(CMorvexActor* actor) {
    if (ignoreCharactersFlag && isActorKindOf(actor, gTypeCCharacter.hash)) return 1;
    for (int32_t i = 0; i < ignoreCount; ++i)
        if (ignoreList[i] == actor) return 1;
    return 0;
}

// --- Segments -----------------------------------------------------------------------------------

float CMorvexSet::traceActors(float tMin, const CVector& start, const CVector& end, float tMax) {
    // Cleared ahead of the early returns, so that an actor from an older query is not taken for
    // this one's hit. The normal and ground type are left alone because traceLine has just filled
    // them from the geometry.
    hitActorPart = -1;
    hitActorBone = -1;
    hitActor = nullptr;
    if (ignoreCount < 0) return tMax;
    // A geometry hit at the very start leaves no room for a nearer actor.
    if (!(tMax > 0.0f)) return 0.0f;
    if (tMin < 0.0f) tMin = 0.0f;
    // tMax may be TRACE_NO_HIT, which lies past the end, so the tested part is capped at the whole
    // segment. scale is the share of the full segment that the tested part covers.
    float scale = std::fmin(tMax, 1.0f);
    CVector tested = along(start, end, scale);
    CVector dir(tested.x - start.x, tested.y - start.y, tested.z - start.z);
    CBoundingBox3D cull = boxOf(start, tested);
    // forQueryActors, with the actors whose cached shape the segment misses passed over.
    const uint32_t key = currentRayShapeKey();
    // The cache only grows. Entries beyond a shorter list keep old data, and the comparison in
    // rayMisses decides whether they can be used again.
    if (rayShapes.size() < size_t(collisionList.count))
        rayShapes.resize(size_t(collisionList.count));
    SCollisionInfo shape = queryShape(*this, rayType);
    constexpr int32_t AHEAD = 8; // actors whose placement is fetched ahead of its test
    for (int32_t i = 0; i < collisionList.count; ++i) {
        CMorvexActor* actor = collisionList.actors[i];
        if (i + AHEAD < collisionList.count) {
            // The placement rayMisses compares lies in the actor's own block, one or two cache
            // lines of its own: fetching it early lets the passes over actors overlap.
            const CMorvexActor* next = collisionList.actors[i + AHEAD];
            __builtin_prefetch(&next->location);
            // Addresses the last byte of the matrix, so the second cache line is fetched too when
            // the placement straddles two.
            __builtin_prefetch(reinterpret_cast<const char*>(&next->matrix + 1) - 1);
        }
        if (isIgnored(actor) || rayMisses(i, actor, key, cull)) continue;
        shape.deformableModelInstancePtr = nullptr;
        shape.keyFramedModelInstancePtr = nullptr;
        // The type is asked for again although the cache holds it, because rayIntersect needs the
        // record this call fills in and the cache does not keep that record.
        const int type = actor->getCollisionType(shape);
        if (type == 0) continue;
        SCollisionReturnInfo answer;
        const float u = actor->rayIntersect(start, dir, answer, shape, type, &cull);
        // Written as a negation so that a NaN answer is dropped as well.
        if (!(u <= 1.0f)) continue;
        // u is measured on the shortened segment and s on the full one. With a world hit at 0.8,
        // an actor hit at u = 0.5 gives s = 0.4; the next actor is tested against that 40 percent,
        // and its u = 0.5 gives 0.2.
        const float s = u * scale;
        // Both limits are strict: a hit exactly at the start does not count, and on a tie the
        // geometry or the earlier actor keeps the hit.
        if (!(s > tMin && s < tMax)) continue;
        tMax = s;
        hitNormal = answer.normal;
        hitActor = actor;
        hitActorPart = answer.part;
        hitActorBone = answer.bone;
        // Shortens the segment and its box to the new hit, so that rayMisses can pass over more of
        // the remaining actors.
        scale = s;
        tested = along(start, end, s);
        dir = CVector(tested.x - start.x, tested.y - start.y, tested.z - start.z);
        cull = boxOf(start, tested);
    }
    if (hitActor) hitGroundType = hitActor->getGroundType();
    return tMax;
}

// Returns the fraction of the segment at the nearest hit, or a value above 1 for none. hitPoint is
// written only on a hit, so after a miss it still holds an earlier point.
float CMorvexSet::traceLine(const CVector& start, const CVector& end) {
    traceStart = start;
    traceEnd = end;
    float w = gRaytrace.traceSegment(start, end, &hitNormal, &hitGroundType);
    // A miss has to become a large value: traceActors answers 0 for a tMax that is not positive,
    // which would turn the miss into a hit at the start.
    if (w < 0.0f) w = TRACE_NO_HIT;
    const float t = traceActors(-1.0f, start, end, w);
    if (t <= 1.0f) hitPoint = along(start, end, t);
    return t;
}

// Returns as soon as the geometry blocks, without asking the actors, so in that case the actor hit
// fields keep older values. Use traceLine when the hit itself matters.
int CMorvexSet::isLineBlocked(const CVector& start, const CVector& end) {
    if (gRaytrace.isSegmentBlocked(start, end)) return 1;
    const float t = traceActors(-1.0f, start, end, TRACE_NO_HIT);
    return t >= 0.0f && t <= 1.0f ? 1 : 0;
}

// Asks the voxels alone; actors, the ray type and the ignore list play no part.
int CMorvexSet::segmentHitsGeometry(const CVector& start, const CVector& end) {
    return gRaytrace.segmentHitsVoxels(start, end);
}

// --- Floors and ceilings ------------------------------------------------------------------------

float CMorvexSet::getFloorHeight(const CVector& point, float radius) {
    // A positive radius searches the floor under a disc, any other radius only under the point. h
    // then carries the best floor through the actor loop.
    float h = radius > 0.0f
                  ? gRaytrace.getFloorHeightInRadius(point, radius, &hitGroundType, &hitNormal)
                  : gRaytrace.getFloorHeight(point, &hitGroundType, &hitNormal);
    if (hitGroundType == 0) hitGroundType = defaultGroundType;
    const CVector p(point.x, point.y + FLOOR_RAISE, point.z);
    hitActor = nullptr;
    hitActorPart = -1;
    hitActorBone = -1;
    if (ignoreCount < 0) return h;
    CBoundingBox3D candidate;
    // With point.y = 5 the raised p.y is 7 and the box runs from -3 to 7, so an actor floor
    // slightly above the point can still be stepped onto.
    candidate.minimum = CVector(p.x - radius, p.y - FLOOR_DEPTH, p.z - radius);
    candidate.maximum = CVector(p.x + radius, p.y, p.z + radius);
    SCollisionInfo shape;
    // Floors ask with type 0 whatever ray type the set currently holds.
    shape.rayType = 0;
    for (int32_t i = 0; i < collisionList.count; ++i) {
        CMorvexActor* actor = collisionList.actors[i];
        if (isIgnored(actor) || isActorKindOf(actor, gTypeCSpike.hash)) continue;
        shape.deformableModelInstancePtr = nullptr;
        shape.keyFramedModelInstancePtr = nullptr;
        const int type = actor->getCollisionType(shape);
        if (type == 0) continue;
        CBoundingBox3D shapeBox;
        if (!actor->getCollisionShape(shapeBox, shape, type).intersects(candidate)) continue;
        const CVector at = actor->position();
        if (!collisionBoxesOnly && shape.keyFramedModelInstancePtr) {
            CKeyFramedModel* model = exactModel(shape.keyFramedModelInstancePtr);
            // The point is only shifted, not rotated; the model receives the orientation
            // separately. Heights go in and come back relative to the actor: with h = 3 and the
            // actor at y = 1, relative starts at 2, and if the model makes it 2.5 then h becomes
            // 3.5.
            const CVector local(p.x - at.x, p.y - at.y, p.z - at.z);
            float relative = h - at.y;
            if (model->getFloorHeight(0, local, radius, relative, actor->orient)) {
                h = relative + at.y;
                hitActor = actor;
                hitNormal = CVector(0.0f, 1.0f, 0.0f);
            }
            // The triangles' answer is final for this actor; its box is not tried afterwards, even
            // when the model gave no floor.
            continue;
        }
        if (type == 1) {
            CBoundingBox3D local;
            actor->getBoundingBox(local);
            CVector corners[8];
            for (int k = 0; k < 8; ++k) {
                CVector c;
                // The corners go to world space one by one, so a tilted box offers its sloping
                // faces as floors.
                actor->localToWorld(corners[k], local.getCorner(c, k));
            }
            bool raised = false;
            CVector candidateNormal(0.0f, 1.0f, 0.0f);
            forBoxTriangles(corners, centreOf(corners),
                            [&](const CMorvexTriangle& tri, const CVector& outward) {
                                // h is passed along from triangle to triangle, and the last one to
                                // accept gives the normal. The outward normal is reported, since
                                // the triangle's own points into the box.
                                if (tri.getFloorHeight(p, radius, h)) {
                                    raised = true;
                                    candidateNormal = outward;
                                }
                            });
            if (raised) {
                hitActor = actor;
                hitNormal = candidateNormal;
            }
        } else if (type == 2) {
            // Cylinders are never floors.
        } else if (type == 3) {
            CVector local;
            actor->worldToLocal(local, p);
            CVector ignored;
            const float answer = actor->customGetFloorHeight(local, radius, &ignored);
            // An answer of 0 means no floor. Any other value is a height relative to the actor's
            // y, and the normal the actor filled in is dropped in favour of straight up.
            if (answer != 0.0f) {
                h = answer + at.y;
                hitActor = actor;
                hitNormal = CVector(0.0f, 1.0f, 0.0f);
            }
        } else {
            invalidType();
        }
    }
    if (hitActor) hitGroundType = hitActor->getGroundType();
    return h;
}

float CMorvexSet::getCeilingHeight(const CVector& point) {
    // Starting 1 below the point lets a ceiling at the point's own height be found, at t = 1/151.
    const CVector a(point.x, point.y - 1.0f, point.z);
    const CVector b(point.x, point.y + CEILING_REACH, point.z);
    float w = gRaytrace.traceSegment(a, b, &hitNormal, &hitGroundType);
    if (w < 0.0f) w = TRACE_NO_HIT;
    if (w < 1.0f && hitGroundType == 0) hitGroundType = defaultGroundType;
    const float t = traceActors(-1.0f, a, b, w);
    // The segment is 151 long. For point.y = 10 it starts at 9, so a hit at t = 0.5 gives 84.5.
    // Without a hit t is above 1, and the result is higher than the traced reach.
    return a.y + t * (CEILING_REACH + 1.0f);
}

// Returns the seconds until the first hit, or -1 when all steps pass without one. Each step is
// traced as a straight line with traceLine, so the hit fields describe the impact when it returns.
float CMorvexSet::traceTrajectory(const CVector& start, const CVector& velocity) {
    CVector p = start, v = velocity;
    float elapsed = 0.0f;
    // The half g t squared part of one step, -0.16. With it the step ends lie on the true
    // parabola: a start at v.y = 16 rises 1.44 and then 1.12, together 2.56, which is 16 * 0.2 -
    // 16 * 0.04.
    const float fall = GRAVITY_Y * 0.5f * TRAJECTORY_STEP * TRAJECTORY_STEP;
    for (int step = 0; step < TRAJECTORY_STEPS; ++step) {
        const CVector next(p.x + v.x * TRAJECTORY_STEP, p.y + v.y * TRAJECTORY_STEP + fall,
                           p.z + v.z * TRAJECTORY_STEP);
        const float t = traceLine(p, next);
        // t is a share of this step alone: a hit halfway through the third step gives 0.2 + 0.05 =
        // 0.25 seconds.
        if (t >= 0.0f && t <= 1.0f) return elapsed + t * TRAJECTORY_STEP;
        p = next;
        // Changed only after the move, because fall already holds this step's share of gravity.
        v.y += GRAVITY_Y * TRAJECTORY_STEP;
        elapsed += TRAJECTORY_STEP;
    }
    return -1.0f;
}

// --- The swept cylinder -------------------------------------------------------------------------

int CMorvexSet::intersectBoxCylinderXZ(SIntersectXZCylinder& query, const CBoundingBox3D& box,
                                       const CVector& position, const CMatrix& rotation) {
    const float before = query.t;
    CVector corners[8];
    for (int k = 0; k < 8; ++k) {
        CVector c, turned;
        // The box is turned about the actor's origin before it is moved to the position; the other
        // order would swing it around the world origin.
        rotation.transformVector(turned, box.getCorner(c, k));
        corners[k] = CVector(turned.x + position.x, turned.y + position.y, turned.z + position.z);
    }
    forBoxTriangles(corners, centreOf(corners), [&](const CMorvexTriangle& tri, const CVector&) {
        tri.intersectCylinderXZ(query);
    });
    // The triangles share one query and lower its t when they are hit sooner, so comparing with
    // the starting value tells whether this box became the nearest hit.
    return query.t < before ? 1 : 0;
}

float CMorvexSet::sweepCylinderXZ(float x, float z, float dx, float dz, float radius, float bottom,
                                  float top) {
    SIntersectXZCylinder query;
    CMorvexRaytrace::setupCylinderQuery(query, x, z, dx, dz, radius, bottom, top);
    query.normal = CVector(0.0f, 0.0f, 0.0f);
    // Without movement the geometry is skipped, but the actors are still asked, so an overlap
    // where the cylinder stands is found.
    if (dx != 0.0f || dz != 0.0f) gRaytrace.intersectCylinderXZ(query);
    hitGroundType = 1;
    hitActorPart = -1;
    hitActorBone = -1;
    hitActor = nullptr;
    if (ignoreCount >= 0) {
        CBoundingBox3D cull;
        // Bounds the whole sweep: both ends of the move widened by the radius, between bottom and
        // top.
        cull.minimum =
            CVector(std::fmin(x, x + dx) - radius, bottom, std::fmin(z, z + dz) - radius);
        cull.maximum = CVector(std::fmax(x, x + dx) + radius, top, std::fmax(z, z + dz) + radius);
        forQueryActors(*this, rayType, [&](CMorvexActor* actor, SCollisionInfo& shape, int type) {
            CBoundingBox3D shapeBox;
            if (!actor->getCollisionShape(shapeBox, shape, type).intersects(cull)) return;
            const CVector at = actor->position();
            if (shape.keyFramedModelInstancePtr) {
                CKeyFramedModel* model = exactModel(shape.keyFramedModelInstancePtr);
                SIntersectXZCylinder local;
                CMorvexRaytrace::setupCylinderQuery(local, x - at.x, z - at.z, dx, dz, radius,
                                                    bottom - at.y, top - at.y);
                // Hands over the best t so far, so that only an earlier contact counts. Shifting
                // the start leaves the move unchanged, so t means the same in both frames.
                local.t = query.t;
                local.normal = CVector(0.0f, 0.0f, 0.0f);
                model->intersectCylinderXZ(0, local, actor->orient);
                if (local.t < query.t) {
                    query.t = local.t;
                    query.normal = local.normal;
                    hitActor = actor;
                }
                return;
            }
            if (type == 1) {
                CBoundingBox3D box;
                actor->getBoundingBox(box);
                if (intersectBoxCylinderXZ(query, box, at, actor->matrix)) hitActor = actor;
            } else if (type == 2) {
                const double cylBottom = double(shape.cylinderBottom) + at.y;
                const double cylTop = double(shape.cylinderTop) + at.y;
                // Strict on both sides: a cylinder whose bottom is exactly level with the other's
                // top does not collide with it.
                if (!(double(top) > cylBottom && double(bottom) < cylTop)) return;
                // Adding the radii reduces the test to a point moving against one circle.
                const double r = double(shape.cylinderRadius) + radius;
                const double ddx = double(at.x) - x, ddz = double(at.z) - z;
                const double d2 = ddx * ddx + ddz * ddz;
                if (d2 < r * r) {
                    // Already overlapping: the result is the depth as a negative distance, not a
                    // fraction of the move. Radii 1 and 0.5 with centres 1.2 apart give -0.3. The
                    // cap keeps even a slight overlap below zero, ahead of contacts later in the
                    // move, and the deepest overlap wins.
                    double pen = std::sqrt(d2) - r;
                    if (pen > OVERLAP_CAP) pen = OVERLAP_CAP;
                    if (query.t > pen) {
                        query.t = float(pen);
                        query.normal = CVector(float(-ddx), 0.0f, float(-ddz));
                        hitActor = actor;
                    }
                    return;
                }
                // w is the distance along the move to the point nearest the actor's axis. If it is
                // not positive, the cylinder is moving away or sideways and cannot make contact.
                const double w = ddx * query.dirX + ddz * query.dirZ;
                if (!(w > 0.0)) return;
                const double cx = x + query.dirX * w, cz = z + query.dirZ * w;
                const double ex = at.x - cx, ez = at.z - cz;
                const double e = ex * ex + ez * ez;
                if (!(e < r * r)) return;
                // s is half the chord through the circle, so contact comes s before the nearest
                // point. Moving 10 along x from the origin towards an actor at x = 8, z = 3 with r
                // = 5: w = 8, e = 9, s = 4, contact at x = 4 and u = 0.4, with the normal along
                // (-4, -3).
                const double s = std::sqrt(r * r - e);
                const double kx = cx - query.dirX * s, kz = cz - query.dirZ * s;
                // Divides by the larger component of the move, since the other may be zero.
                const double u = std::fabs(dz) >= std::fabs(dx) ? (kz - z) / dz : (kx - x) / dx;
                if (u >= 0.0 && u < query.t && u <= 1.0) {
                    query.t = float(u);
                    query.normal = CVector(float(kx - at.x), 0.0f, float(kz - at.z));
                    hitActor = actor;
                }
            } else if (type == 3) {
                CVector localStart, localMove;
                // The start is transformed as a point, at the actor's own height, while the move
                // below is only rotated. Top and bottom are just shifted by the actor's y.
                actor->worldToLocal(localStart, CVector(x, at.y, z));
                actor->rotateToLocal(localMove, CVector(dx, 0.0f, dz));
                SIntersectXZCylinder local;
                CMorvexRaytrace::setupCylinderQuery(local, localStart.x, localStart.z, localMove.x,
                                                    localMove.z, radius, bottom - at.y, top - at.y);
                local.t = query.t;
                local.normal = CVector(0.0f, 0.0f, 0.0f);
                actor->customIntersectCylinderXZ(local);
                if (local.t < query.t) {
                    query.t = local.t;
                    // The contact normal comes back in the actor's frame and has to be turned to
                    // world space; t needs no conversion.
                    actor->rotateToWorld(query.normal, local.normal);
                    hitActor = actor;
                }
            } else {
                invalidType();
            }
        });
    }
    // Negative overlap results pass this test too. A zero normal, as when two cylinder axes
    // coincide, stays zero rather than being divided by its length.
    if (query.t <= 1.0f) {
        CVector n = query.normal;
        const float len = n.length();
        if (len > 0.0f) n = CVector(n.x / len, n.y / len, n.z / len);
        hitNormal = n;
    }
    return query.t;
}

// --- Damage, obstacles and water ----------------------------------------------------------------

void CMorvexSet::damageCharactersAlongSegment(const CVector& start, const CVector& end,
                                              const SDamageInfo& damage) {
    for (int32_t i = 0; i < characters.count; ++i) {
        // Each character gets a fresh copy, so nothing written to it during one character's damage
        // reaches the next. The ignore list is not consulted here.
        SDamageInfo copy = damage;
        auto* character =
            static_cast<CCharacter*>(actorCast(characters.actors[i], gTypeCCharacter.hash));
        if (character) character->damageAlongSegment(start, end, copy, nullptr);
    }
}

void CMorvexSet::addObstacle(CMorvexActor* actor) {
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    gRaytrace.addVoxelBox(actor->position(), actor->orient, box.minimum, box.maximum);
    // The maps cache floors taken from the voxels, so they are cleared once the voxels have
    // changed; clearing them first would let a search in between cache the old floors.
    invalidateAllPathMaps();
}

// The voxels to clear are worked out from the actor's present position, orientation and box, so
// these must be the same as when addObstacle was called.
void CMorvexSet::removeObstacle(CMorvexActor* actor) {
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    gRaytrace.removeVoxelBox(actor->position(), actor->orient, box.minimum, box.maximum);
    invalidateAllPathMaps();
}

int CMorvexSet::isUnderWater(const CVector& point) {
    // A height of exactly 0 means there is no general water level, and only the water actors
    // count.
    if (gWater.height != 0.0f && point.y < gWater.height) return 1;
    for (int32_t i = 0; i < actors.count; ++i) {
        CMorvexActor* actor = actors.actors[i];
        if (!isActorKindOf(actor, gTypeCWaterActor.hash)) continue;
        CVector local;
        // Tested in the actor's own frame, so a turned water volume works with a plain box. The
        // box reaches 10 further down: with y limits 0 and 2, a local y from -10 to 2 is under
        // water.
        actor->worldToLocal(local, point);
        CBoundingBox3D box;
        actor->getBoundingBox(box);
        if (local.x >= box.minimum.x && local.x <= box.maximum.x &&
            local.y >= box.minimum.y - WATER_ACTOR_DEPTH && local.y <= box.maximum.y &&
            local.z >= box.minimum.z && local.z <= box.maximum.z)
            return 1;
    }
    return 0;
}
