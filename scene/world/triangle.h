// triangle.h - the plane-carrying triangles of the world geometry and of model collision lists:
// CMorvexTriangle (a free-standing triangle with its own corners) and SCubeTriangle (a triangle
// of a world cube, whose corners are the cube's vertices), their plane, file records and drawing.
//
// Plane: c = (corner1 - corner0) x (corner2 - corner1), normal = -c / |c| (|c| taken as 1 when
// it is 0, so a degenerate triangle has a zero normal), distance = -(normal . corner0), so that
// normal . p + distance = 0 on the plane. The projection axis is the coordinate dropped for 2D
// inside tests: 0 when |normal.x| is strictly the largest, else 1 when |normal.y| is, else 2.
// Queries count a hit only when a segment moves along the stored normal.
//
// File records (little-endian): CMorvexTriangle 56 bytes (three corners of 3 floats, normal,
// distance, axis int32); SCubeTriangle 32 bytes (three int32 vertex indices, then the same 20
// bytes). Units: world units. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <cstdio>

#include "foundation/vecmath.h"

struct SIntersectXZCylinder;

constexpr int TRIANGLE_RECORD_BYTES = 56;
constexpr int CUBE_TRIANGLE_RECORD_BYTES = 32;
constexpr int PLANE_RECORD_BYTES = 20; // normal, distance, axis

// The plane and projection axis of three corners (shared by both records).
void computeTrianglePlane(const CVector& c0, const CVector& c1, const CVector& c2, CVector& normal,
                          float& distance, int32_t& axis);

class CMorvexTriangle {
public:
    CVector corner[3];
    CVector normal;
    float distance;
    int32_t axis;

    // Copies the corners and computes the plane.
    void set(const CVector& c0, const CVector& c1, const CVector& c2);
    void computePlane();

    // The 56-byte record in memory.
    void decode(const uint8_t* record);
    void encode(uint8_t* record) const;
    // The record from or to an open binary file; false on a short read or a failed write.
    bool read(std::FILE* file);
    bool write(std::FILE* file) const;
    // One line "x0,y0,z0,x1,y1,z1,x2,y2,z2" (nine numbers, the C locale); readText computes the
    // plane. readText returns 1 when nine numbers were read, else 0 (the triangle unchanged).
    int readText(std::FILE* file);
    void writeText(std::FILE* file) const;

    // Projects the corners into vertex-pool slots 0..2 and draws one depth face through the
    // renderer (face normal = stored normal x -65536, distance x 65536 x 256).
    void draw() const;

    // Queries (both records answer them alike). intersectSegment: the fraction t in [0, 1] at
    // which the segment start .. start + direction crosses the triangle moving along the stored
    // normal (edges and corners inside), or -1. intersectCylinderXZ: records a better hit of the
    // swept cylinder in the query; 1 when it did. getFloorHeight: with P the query's top point
    // and r the disc's radius, 1 when the triangle (a floor: stored normal y at most -0.34) raised
    // best, the highest floor height under the disc so far.
    float intersectSegment(const CVector& start, const CVector& direction) const;
    int intersectCylinderXZ(SIntersectXZCylinder& query) const;
    int getFloorHeight(const CVector& p, float radius, float& best) const;
};

struct SCubeTriangle {
    const CVector* corner[3]; // three of the owning cube's vertices
    CVector normal;
    float distance;
    int32_t axis;

    // Stores the references and computes the plane.
    void set(const CVector* c0, const CVector* c1, const CVector* c2);
    // 1 when the triangle overlaps the closed box.
    int overlapsBox(const CVector& minimum, const CVector& maximum) const;

    // The 32-byte record; the indices refer to vertices (vertexCount of them). decode returns
    // false, leaving the triangle unset, for an index outside 0..vertexCount - 1 or a projection
    // axis outside 0..2.
    bool decode(const uint8_t* record, const CVector* vertices, int32_t vertexCount);
    void encode(uint8_t* record, const CVector* vertices) const;
    bool read(std::FILE* file, const CVector* vertices, int32_t vertexCount);
    bool write(std::FILE* file, const CVector* vertices) const;

    // Sends the triangle to the set's drawing as a face of the projected pool slots of its
    // vertices (their indices in the cube's vertex array).
    void draw(const CVector* vertices) const;

    // The queries of CMorvexTriangle, the same rules.
    float intersectSegment(const CVector& start, const CVector& direction) const;
    int intersectCylinderXZ(SIntersectXZCylinder& query) const;
    int getFloorHeight(const CVector& p, float radius, float& best) const;
};

// Little-endian fields of the geometry records (shared by the world geometry's readers and
// writers).
inline uint32_t geoGetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t geoGetI32(const uint8_t* p) { return int32_t(geoGetU32(p)); }
inline float geoGetFloat(const uint8_t* p) {
    const uint32_t bits = geoGetU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void geoGetVector(const uint8_t* p, CVector& v) {
    v.x = geoGetFloat(p);
    v.y = geoGetFloat(p + 4);
    v.z = geoGetFloat(p + 8);
}
inline void geoPutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void geoPutFloat(uint8_t* p, float f);
// The 20-byte plane record: normal, distance, projection axis.
inline void decodePlane(const uint8_t* p, CVector& normal, float& distance, int32_t& axis) {
    geoGetVector(p, normal);
    distance = geoGetFloat(p + 12);
    axis = geoGetI32(p + 16);
}

// Inline: a level's load decodes every triangle of the level through it. Unsigned compares take
// each range in one test, and the four are tested together: one branch per record.
inline bool SCubeTriangle::decode(const uint8_t* record, const CVector* vertices,
                                  int32_t vertexCount) {
    const uint32_t limit = vertexCount > 0 ? uint32_t(vertexCount) : 0;
    const uint32_t a = geoGetU32(record), b = geoGetU32(record + 4), c = geoGetU32(record + 8),
                   projection = geoGetU32(record + 28);
    if ((a >= limit) | (b >= limit) | (c >= limit) | (projection > 2)) return false;
    corner[0] = vertices + a;
    corner[1] = vertices + b;
    corner[2] = vertices + c;
    geoGetVector(record + 12, normal);
    distance = geoGetFloat(record + 24);
    axis = int32_t(projection);
    return true;
}
void geoPutVector(uint8_t* p, const CVector& v);
