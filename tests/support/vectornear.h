// vectornear.h - shared by the tests of skinned models and their tools: comparing two vectors
// component by component within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include "foundation/vecmath.h"

namespace vectortest {

// Each of x, y and z of a within tolerance of b's (a gtest expectation per component).
inline void expectNear(const CVector& a, const CVector& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace vectortest
