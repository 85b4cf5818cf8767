// spline.cpp - cardinal spline weights and their evaluation.
#include "raster/spline.h"

#include <cmath>

#include "raster/fixedmath.h"

// For any t the weights w sum to 1 and the weights d to 0, up to float rounding, so shifting all
// four control values shifts the curve and leaves its tangent alone. At t = 0 w is 0, 1, 0, 0 and
// at t = 1 it is 0, 0, 1, 0. With tension 0 and t = 0.5, s is 0.5 and w is -0.0625, 0.5625,
// 0.5625, -0.0625.
void computeSplineBasis(SSplineBasis& basis, float t, float tension) {
    const float s = (1.0f - tension) * 0.5f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    basis.w[0] = -s * t3 + 2.0f * s * t2 - s * t;
    basis.w[1] = (2.0f - s) * t3 + (s - 3.0f) * t2 + 1.0f;
    basis.w[2] = (s - 2.0f) * t3 + (3.0f - 2.0f * s) * t2 + s * t;
    basis.w[3] = s * t3 - s * t2;
    // Term by term derivatives of w above; a change to one set must be carried into the other. At
    // t = 0 they are -s, 0, s, 0, a tangent of s x (p2 - p0), which tension 1 reduces to zero.
    basis.d[0] = -3.0f * s * t2 + 4.0f * s * t - s;
    basis.d[1] = 3.0f * (2.0f - s) * t2 + 2.0f * (s - 3.0f) * t;
    basis.d[2] = 3.0f * (s - 2.0f) * t2 + 2.0f * (3.0f - 2.0f * s) * t + s;
    basis.d[3] = 3.0f * s * t2 - 2.0f * s * t;
}

static float weigh(const float* k, float p0, float p1, float p2, float p3) {
    return k[0] * p0 + k[1] * p1 + k[2] * p2 + k[3] * p3;
}

// Integer control values are weighed in double precision (a float holds only 24 bits of them)
// and the sum rounded to nearest.
static int32_t weighInt(const float* k, int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    const double sum = double(k[0]) * p0 + double(k[1]) * p1 + double(k[2]) * p2 +
                       double(k[3]) * p3;
    // Under the default rounding mode ties go to the even number: 2.5 gives 2, 3.5 gives 4.
    return truncToInt32(std::nearbyint(sum));
}

float evalSplineScalar(const SSplineBasis& basis, float p0, float p1, float p2, float p3) {
    return weigh(basis.w, p0, p1, p2, p3);
}

int32_t evalSplineScalarInt(const SSplineBasis& basis, int32_t p0, int32_t p1, int32_t p2,
                            int32_t p3) {
    return weighInt(basis.w, p0, p1, p2, p3);
}

float evalSplineDerivScalar(const SSplineBasis& basis, float p0, float p1, float p2, float p3) {
    return weigh(basis.d, p0, p1, p2, p3);
}

int32_t evalSplineDerivScalarInt(const SSplineBasis& basis, int32_t p0, int32_t p1, int32_t p2,
                                 int32_t p3) {
    return weighInt(basis.d, p0, p1, p2, p3);
}

// Each component is read before it is written and no other depends on it, so out may be one of the
// four points.
static void weighPoints(const float* k, CVector& out, const CVector& p0, const CVector& p1,
                        const CVector& p2, const CVector& p3) {
    out.x = weigh(k, p0.x, p1.x, p2.x, p3.x);
    out.y = weigh(k, p0.y, p1.y, p2.y, p3.y);
    out.z = weigh(k, p0.z, p1.z, p2.z, p3.z);
}

void evalSplinePoint(const SSplineBasis& basis, CVector& out, const CVector& p0,
                     const CVector& p1, const CVector& p2, const CVector& p3) {
    weighPoints(basis.w, out, p0, p1, p2, p3);
}

// Yields the tangent alone, not normalised.
void evalSplineFrame(const SSplineBasis& basis, CVector& out, const CVector& p0,
                     const CVector& p1, const CVector& p2, const CVector& p3) {
    weighPoints(basis.d, out, p0, p1, p2, p3);
}
