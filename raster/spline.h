// spline.h - the cubic (cardinal) spline basis used for camera and object paths.
//
// A segment runs from the second to the third of four control values; tension 0 gives the
// Catmull-Rom spline. The basis holds four position weights and four derivative weights for
// one parameter t in 0..1.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

struct SSplineBasis {
    float w[4];   // position weights
    float d[4];   // derivative weights (the tangent with respect to t)
};

void computeSplineBasis(SSplineBasis& basis, float t, float tension);

float evalSplineScalar(const SSplineBasis& basis, float p0, float p1, float p2, float p3);
// Integer control values; the result is rounded to nearest.
int32_t evalSplineScalarInt(const SSplineBasis& basis, int32_t p0, int32_t p1, int32_t p2,
                            int32_t p3);
float evalSplineDerivScalar(const SSplineBasis& basis, float p0, float p1, float p2, float p3);
int32_t evalSplineDerivScalarInt(const SSplineBasis& basis, int32_t p0, int32_t p1, int32_t p2,
                                 int32_t p3);

// Position on the curve of four points, and its tangent.
void evalSplinePoint(const SSplineBasis& basis, CVector& out, const CVector& p0,
                     const CVector& p1, const CVector& p2, const CVector& p3);
void evalSplineFrame(const SSplineBasis& basis, CVector& out, const CVector& p0,
                     const CVector& p1, const CVector& p2, const CVector& p3);
