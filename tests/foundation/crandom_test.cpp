// crandom_test.cpp - the program's random generator and the fast-float constants.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/crandom.h"
#include "foundation/fastfloat.h"

TEST(CRandom, SeedOneGivesTheClassicSequence) {
    // The sequence of the C standard's sample generator for seed 1.
    grimSrand(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (int value : expected) EXPECT_EQ(grimRand(), value);
}

TEST(CRandom, ReseedingRepeatsTheSequenceAndValuesStayInRange) {
    grimSrand(0xDEADBEEF);
    int first[100];
    for (int& v : first) {
        v = grimRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, GRIM_RAND_MAX);
    }
    grimSrand(0xDEADBEEF);
    for (int v : first) EXPECT_EQ(grimRand(), v);
}

TEST(CRandom, StepFollowsTheStateRecurrence) {
    // state' = state * 1103515245 + 12345; value = (state' >> 16) & 0x7fff.
    const uint32_t seed = 0x12345678;
    grimSrand(seed);
    uint32_t state = seed * 1103515245u + 12345u;
    EXPECT_EQ(grimRand(), int((state >> 16) & 0x7fff));
    state = state * 1103515245u + 12345u;
    EXPECT_EQ(grimRand(), int((state >> 16) & 0x7fff));
}

TEST(FastFloat, ConstantsComeFromTheBitsOfOne) {
    fastFloatHook();
    EXPECT_EQ(gFastSqrtBias, 0x1FC00000u);
    EXPECT_EQ(gFastRsqrtMagic, 0x5F400000u);
}

TEST(FastFloat, ApproximationsAreExactAtEvenPowersOfTwoAndCloseElsewhere) {
    EXPECT_EQ(fastSqrt(1.0f), 1.0f);
    EXPECT_EQ(fastSqrt(4.0f), 2.0f);
    EXPECT_EQ(fastSqrt(0.25f), 0.5f);
    EXPECT_EQ(fastRsqrt(1.0f), 1.0f);
    EXPECT_EQ(fastRsqrt(4.0f), 0.5f);
    for (float x : {0.3f, 2.0f, 7.5f, 100.0f, 12345.0f}) {
        // Linear interpolation of the exponent: within about 6% for the root, 13% for its
        // reciprocal.
        EXPECT_NEAR(fastSqrt(x) / std::sqrt(x), 1.0f, 0.065f) << x;
        EXPECT_NEAR(fastRsqrt(x) * std::sqrt(x), 1.0f, 0.13f) << x;
    }
}
