// triangle.cpp - the two triangle records: plane, file records, text lines and drawing.
#include "scene/world/triangle.h"

#include <cmath>
#include <cstring>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/floatmath.h"
#include "scene/world/boxclip.h"

// Copies the bit pattern through memcpy, as reading a float through an integer pointer is
// undefined. The byte order is left to geoPutU32.
void geoPutFloat(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    geoPutU32(p, bits);
}

void geoPutVector(uint8_t* p, const CVector& v) {
    geoPutFloat(p, v.x);
    geoPutFloat(p + 4, v.y);
    geoPutFloat(p + 8, v.z);
}

namespace {

// Writes 20 bytes: the normal at 0, the distance at 12 and the axis at 16. Both triangle records
// end with this block, and the layout must agree with what decodePlane reads.
void encodePlane(uint8_t* p, const CVector& normal, float distance, int32_t axis) {
    geoPutVector(p, normal);
    geoPutFloat(p + 12, distance);
    geoPutU32(p + 16, uint32_t(axis));
}

} // namespace

// The plane satisfies normal . p + distance = 0, with the normal opposite to the cross product of
// the first two edges. Corners (0, 3, 0), (0, 3, 1), (1, 3, 0) have the cross product (0, 1, 0),
// giving normal (0, -1, 0), distance 3 and axis 1. Swapping two corners flips the normal.
void computeTrianglePlane(const CVector& c0, const CVector& c1, const CVector& c2, CVector& normal,
                          float& distance, int32_t& axis) {
    const float e1x = c1.x - c0.x, e1y = c1.y - c0.y, e1z = c1.z - c0.z;
    const float e2x = c2.x - c1.x, e2y = c2.y - c1.y, e2z = c2.z - c1.z;
    const float cx = e1y * e2z - e1z * e2y;
    const float cy = e1z * e2x - e1x * e2z;
    const float cz = e1x * e2y - e1y * e2x;
    float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    // A triangle without area would divide by zero. With length 1 it gets a zero normal, distance
    // 0 and axis 2.
    if (length == 0.0f) length = 1.0f;
    normal.x = -cx / length;
    normal.y = -cy / length;
    normal.z = -cz / length;
    distance = -(normal.x * c0.x + normal.y * c0.y + normal.z * c0.z);
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ax > ay && ax > az)
        axis = 0;
    else if (ay > ax && ay > az)
        axis = 1;
    else
        axis = 2;
}

// ---------------------------------------------------------------------------------------------
// CMorvexTriangle
// ---------------------------------------------------------------------------------------------

void CMorvexTriangle::set(const CVector& c0, const CVector& c1, const CVector& c2) {
    // This record keeps its own copies of the corners, unlike SCubeTriangle, which points at
    // shared vertices.
    corner[0] = c0;
    corner[1] = c1;
    corner[2] = c2;
    computePlane();
}

// Has to run again after a corner is changed directly, or normal, distance and axis describe the
// old triangle.
void CMorvexTriangle::computePlane() {
    computeTrianglePlane(corner[0], corner[1], corner[2], normal, distance, axis);
}

// The record is 36 bytes of corners followed by the 20-byte plane. The plane is taken as stored
// and not recomputed, so a record with edited corners needs a matching plane.
void CMorvexTriangle::decode(const uint8_t* record) {
    for (int i = 0; i < 3; ++i) geoGetVector(record + 12 * i, corner[i]);
    decodePlane(record + 36, normal, distance, axis);
}

void CMorvexTriangle::encode(uint8_t* record) const {
    for (int i = 0; i < 3; ++i) geoPutVector(record + 12 * i, corner[i]);
    encodePlane(record + 36, normal, distance, axis);
}

// A short read returns false before decoding, so the triangle keeps its former contents.
bool CMorvexTriangle::read(std::FILE* file) {
    uint8_t record[TRIANGLE_RECORD_BYTES];
    if (std::fread(record, 1, sizeof record, file) != sizeof record) return false;
    decode(record);
    return true;
}

bool CMorvexTriangle::write(std::FILE* file) const {
    uint8_t record[TRIANGLE_RECORD_BYTES];
    encode(record);
    return std::fwrite(record, 1, sizeof record, file) == sizeof record;
}

// Takes one line of nine comma-separated numbers and derives the plane from them, since the text
// does not carry it. The result 0 stands for the end of the file as well as for a malformed line;
// the triangle is unchanged in both cases, but the malformed line has been consumed.
int CMorvexTriangle::readText(std::FILE* file) {
    char line[512];
    if (!std::fgets(line, sizeof line, file)) return 0;
    float v[9];
    if (std::sscanf(line, "%f,%f,%f,%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7], &v[8]) != 9)
        return 0;
    set(CVector(v[0], v[1], v[2]), CVector(v[3], v[4], v[5]), CVector(v[6], v[7], v[8]));
    return 1;
}

// %f keeps six decimals, so 0.1234567 comes back as 0.123457. The binary record keeps the exact
// bits.
void CMorvexTriangle::writeText(std::FILE* file) const {
    std::fprintf(file, "%f,%f,%f,%f,%f,%f,%f,%f,%f\n", corner[0].x, corner[0].y, corner[0].z,
                 corner[1].x, corner[1].y, corner[1].z, corner[2].x, corner[2].y, corner[2].z);
}

void CMorvexTriangle::draw() const {
    // Builds a temporary face for the renderer; fields not set below stay zero.
    int32_t face[FACE_CORNERS + 3 * FACE_TEX_STRIDE] = {};
    face[FACE_COUNT] = 3;
    // The normal becomes 16.16 fixed point with its sign reversed, so a stored -1 turns into
    // 65536. The distance keeps its sign and gets a further factor of 256.
    face[FACE_NORMAL_A] = truncToInt32(double(normal.x) * -65536.0);
    face[FACE_NORMAL_B] = truncToInt32(double(normal.y) * -65536.0);
    face[FACE_NORMAL_C] = truncToInt32(double(normal.z) * -65536.0);
    face[FACE_DISTANCE] = truncToInt32(double(distance) * 65536.0 * 256.0);
    for (int i = 0; i < 3; ++i) {
        int32_t point[3];
        fixedPointOf(corner[i], point);
        // Overwrites the first three entries of the global vertex pool, so points projected there
        // earlier are lost. The face refers to them by index, hence the plain i below.
        projectPoint(&gVertexPool[i], point);
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = i;
    }
    gRenderer->drawDepthFace(face);
}

// ---------------------------------------------------------------------------------------------
// SCubeTriangle
// ---------------------------------------------------------------------------------------------

void SCubeTriangle::set(const CVector* c0, const CVector* c1, const CVector* c2) {
    // Only the pointers are kept: the vertices must outlive the triangle and must not move in
    // memory. The plane is computed once here and does not follow later changes to them.
    corner[0] = c0;
    corner[1] = c1;
    corner[2] = c2;
    computeTrianglePlane(*c0, *c1, *c2, normal, distance, axis);
}

// The clipper takes an array of positions, so the corners are gathered through their pointers
// first.
int SCubeTriangle::overlapsBox(const CVector& minimum, const CVector& maximum) const {
    const CVector corners[3] = {*corner[0], *corner[1], *corner[2]};
    return gCubeClipper.overlaps(corners, minimum, maximum) ? 1 : 0;
}

// Stores each corner as its index in the vertex array: a pointer to vertices + 5 is written as 5.
// vertices must be the start of the very array the corners point into, or the difference is
// meaningless. Three indices and the plane make 32 bytes.
void SCubeTriangle::encode(uint8_t* record, const CVector* vertices) const {
    for (int i = 0; i < 3; ++i) geoPutU32(record + 4 * i, uint32_t(corner[i] - vertices));
    encodePlane(record + 12, normal, distance, axis);
}

// The stored indices become pointers into vertices, so that array must be in place before its
// triangles are read. A false result means a short read or a record that decode refused.
bool SCubeTriangle::read(std::FILE* file, const CVector* vertices, int32_t vertexCount) {
    uint8_t record[CUBE_TRIANGLE_RECORD_BYTES];
    if (std::fread(record, 1, sizeof record, file) != sizeof record) return false;
    return decode(record, vertices, vertexCount);
}

bool SCubeTriangle::write(std::FILE* file, const CVector* vertices) const {
    uint8_t record[CUBE_TRIANGLE_RECORD_BYTES];
    encode(record, vertices);
    return std::fwrite(record, 1, sizeof record, file) == sizeof record;
}
