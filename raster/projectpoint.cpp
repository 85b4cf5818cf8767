// projectpoint.cpp - point transformation and projection into vertex-pool records.
#include "raster/projectpoint.h"

#include "raster/fixedmath.h"
#include "raster/screen.h"

namespace {

// The subtraction runs on unsigned values, so a difference beyond 32 bits wraps modulo 2^32
// instead of being signed overflow, which C++ leaves undefined.
int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// (d.x * ma + d.y * mb + d.z * mc) >> 16, the three products summed in 64 bits (wrapping as
// the multiply-accumulate does) and shifted as a 64-bit value.
int32_t rotateComponent(const int32_t* d, int32_t ma, int32_t mb, int32_t mc) {
    // Widening to int64_t comes before each multiplication, so no product is cut to 32 bits.
    const uint64_t sum = static_cast<uint64_t>(int64_t{d[0]} * ma) +
                         static_cast<uint64_t>(int64_t{d[1]} * mb) +
                         static_cast<uint64_t>(int64_t{d[2]} * mc);
    return static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
}

void transformAndProject(SVertex48* vertex, const int32_t* d) {
    const FixedMatrix& m = gView.matrix;
    const int32_t x = rotateComponent(d, m[0], m[3], m[6]);
    const int32_t y = rotateComponent(d, m[1], m[4], m[7]);
    const int32_t z = rotateComponent(d, m[2], m[5], m[8]);
    // Negated in 64 bits, because the lowest 32-bit z has no positive counterpart in int32_t.
    const int64_t nz = -int64_t{z};
    uint32_t code = 0;
    if (x > z) code |= OUTCODE_X_POS;
    if (x < nz) code |= OUTCODE_X_NEG;
    if (y > z) code |= OUTCODE_Y_POS;
    if (y < nz) code |= OUTCODE_Y_NEG;
    if (z <= 0) code |= OUTCODE_BEHIND;
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
    // Returning here keeps the divisions below away from z <= 0. The record's invZ and screenY
    // then hold whatever they held before.
    if (code != 0) {
        vertex->screenX = static_cast<int32_t>(code | OUTCODE_OUTSIDE);
        return;
    }
    vertex->invZ = 0x7FFFFFFF / z;
    const SProjection& p = gScreen.projection;
    // The product is formed in 64 bits before the division. With x = z / 2 the point lands half of
    // xScale right of xCentre.
    vertex->screenX = static_cast<int32_t>(int64_t{x} * p.xScale / z + p.xCentre);
    vertex->screenY = static_cast<int32_t>(int64_t{y} * p.yScale / z + p.yCentre);
}

}  // namespace

// Subtracts gView.eye, which setModelPosition shifts, so the point is taken relative to the
// current model position.
void projectPoint(SVertex48* vertex, const int32_t* point) {
    const int32_t d[3] = {wrapSub(point[0], gView.eye[0]), wrapSub(point[1], gView.eye[1]),
                          wrapSub(point[2], gView.eye[2])};
    transformAndProject(vertex, d);
}

// Subtracts gView.viewPosition, so a model position set earlier has no effect on the result.
void projectVertex(SVertex48* vertex, const int32_t* point) {
    const int32_t d[3] = {wrapSub(point[0], gView.viewPosition[0]),
                          wrapSub(point[1], gView.viewPosition[1]),
                          wrapSub(point[2], gView.viewPosition[2])};
    transformAndProject(vertex, d);
}
