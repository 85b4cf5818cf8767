// simrandom_test.cpp - the simulation generator's sequence, the random forms' bounds and their
// one draw per call from the active generator, the angle wrapper, the checksum forms and the
// blank trimmer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "actors/actorutil.h"
#include "actors/simrandom.h"
#include "actors/vector.h"
#include "foundation/crandom.h"
#include "foundation/podcrc.h"
#include "game/game.h"

namespace {

// Simulating or not for the life of the object.
class CSimulating {
public:
    explicit CSimulating(int on) : mSaved(gGame->simulatingFlag) { gGame->simulatingFlag = on; }
    ~CSimulating() { gGame->simulatingFlag = mSaved; }

private:
    int32_t mSaved;
};

constexpr double TWO_PI = 6.283185307;

} // namespace

TEST(SimRandom, SequenceFromKnownSeeds) {
    setSimRandomSeed(0);
    EXPECT_EQ(simRandom(), 1u);
    EXPECT_EQ(simRandom(), 3141822u);
    setSimRandomSeed(16777215);
    EXPECT_EQ(simRandom(), 13635396u);
    // The seed's bits above 24 drop out of the product's low 24 bits: the same value.
    setSimRandomSeed(0xFFFFFFFFu);
    EXPECT_EQ(simRandom(), 13635396u);
    EXPECT_EQ(simRandom(), 6751541u);
}

TEST(SimRandom, EachFormDrawsOnceFromTheActiveGenerator) {
    using Draw = void (*)();
    const Draw draws[] = {
        [] { randomUnit(); },
        [] { randomFloat(2.0f, -3.0f); },
        [] { randomInt(-5, 9); },
        [] { randomChance(0.5f); },
    };
    for (Draw draw : draws) {
        {
            CSimulating on(1);
            setSimRandomSeed(1234);
            grimSrand(77);
            draw();
            setSimRandomSeed(1234);
            const uint32_t once = simRandom();
            setSimRandomSeed(1234);
            draw();
            EXPECT_EQ(simSeed, once);
            // The C library generator was left alone.
            const int next = grimRand();
            grimSrand(77);
            EXPECT_EQ(grimRand(), next);
        }
        {
            CSimulating off(0);
            setSimRandomSeed(1234);
            grimSrand(77);
            draw();
            EXPECT_EQ(simSeed, 1234u);
            const int afterDraw = grimRand();
            grimSrand(77);
            grimRand();
            EXPECT_EQ(grimRand(), afterDraw);
        }
    }
}

TEST(SimRandom, UnitReachesBothEndsAndIntsAreClamped) {
    CSimulating on(1);
    // simRandom gives 16777215 after the seed 2663588 (x 3141821 + 1 wraps to it), and 0 after
    // the seed whose product ends in 0xFFFFFF; find them by the inverse multiplier.
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 3141821u * inverse; // Newton, mod 2^32
    const uint32_t seedForMax = ((0xFFFFFFu - 1u) * inverse) & 0xFFFFFFu;
    const uint32_t seedForZero = ((0x1000000u - 1u) * inverse) & 0xFFFFFFu;
    setSimRandomSeed(seedForMax);
    EXPECT_EQ(randomUnit(), 1.0f);
    setSimRandomSeed(seedForZero);
    EXPECT_EQ(randomUnit(), 0.0f);

    setSimRandomSeed(seedForMax); // u = 1
    EXPECT_EQ(randomInt(-5, -1), -1);
    setSimRandomSeed(seedForMax);
    EXPECT_EQ(randomInt(0, 9), 9);
    setSimRandomSeed(seedForMax);
    EXPECT_EQ(randomChance(1.0f), 0);
    setSimRandomSeed(seedForZero); // u = 0
    EXPECT_EQ(randomInt(-5, -1), -5);
    setSimRandomSeed(seedForZero);
    EXPECT_EQ(randomChance(0.0f), 0);
    setSimRandomSeed(seedForZero);
    EXPECT_EQ(randomChance(1e-9f), 1);

    setSimRandomSeed(99);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(randomInt(3, 3), 3);
        const int32_t r = randomInt(0, 9);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 9);
        EXPECT_EQ(randomChance(0.0f), 0);
        const float f = randomFloat(5.0f, -2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 5.0f);
    }
}

TEST(ActorUtil, WrapAngle) {
    EXPECT_EQ(wrapAngle(4.0f), float(4.0 - TWO_PI));
    EXPECT_EQ(wrapAngle(-4.0f), float(-4.0 + TWO_PI));
    EXPECT_NEAR(wrapAngle(float(-3.0 * M_PI)), float(M_PI), 1e-6);
    EXPECT_EQ(wrapAngle(float(-M_PI)), float(-M_PI));
    EXPECT_EQ(wrapAngle(float(M_PI)), float(M_PI));
    EXPECT_EQ(wrapAngle(1.0f), 1.0f);
    EXPECT_NEAR(wrapAngle(100.0f), float(100.0 - 16 * TWO_PI), 1e-5);
}

TEST(ActorUtil, ChecksumForms) {
    uint32_t crc = 0xFFFFFFFFu;
    crcAddString(crc, "123456789");
    EXPECT_EQ(crc, 0x0376E6E7u);

    // The int and vector forms are their little-endian bytes.
    uint32_t a = 0x12345678u, b = 0x12345678u;
    crcAddInt(a, 0x04030201);
    const uint8_t intBytes[] = {1, 2, 3, 4};
    crcAddBytes(b, intBytes, 4);
    EXPECT_EQ(a, b);

    const CVector v(1.0f, -2.5f, 3.0f);
    uint32_t c = 7, d = 7;
    crcAddVector(c, v);
    float floats[3] = {v.x, v.y, v.z};
    uint8_t bytes[12];
    std::memcpy(bytes, floats, 12);
    for (uint8_t byte : bytes) d = crcAddByte(d, byte);
    EXPECT_EQ(c, d);
}

TEST(ActorUtil, TrimLeadingBlanks) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{" \t\r\n  CZombie x", "CZombie x"}, {"none", "none"}, {"   ", ""}, {"", ""}};
    for (const auto& c : cases) {
        char text[32];
        std::strcpy(text, c.in);
        trimLeadingBlanks(text);
        EXPECT_STREQ(text, c.out);
    }
}
