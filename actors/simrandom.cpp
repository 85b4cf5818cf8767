// simrandom.cpp - the simulation generator and the random forms that pick the active generator.
#include "actors/simrandom.h"

#include <cmath>

#include "foundation/crandom.h"
#include "game/game.h"

uint32_t simSeed = 0;

void setSimRandomSeed(uint32_t seed) { simSeed = seed; }

uint32_t simRandom() {
    simSeed = (simSeed * 3141821u + 1u) & 0xFFFFFFu;
    return simSeed;
}

float randomUnit() {
    if (gGame->simulatingFlag) {
        return float(simRandom()) * (1.0f / 16777215.0f);
    }
    return float(grimRand()) * (1.0f / 32767.0f);
}

float randomFloat(float lo, float hi) {
    const float u = randomUnit();
    return lo + u * (hi - lo);
}

int32_t randomInt(int32_t lo, int32_t hi) {
    const float u = randomUnit();
    // The span is taken in double so that bounds far apart cannot overflow; the product is the
    // single-precision value of the formula.
    const float r = u * (float(double(hi) - double(lo)) + 0.99999f) + float(lo);
    const double truncated = std::trunc(double(r));
    if (!(truncated > double(lo))) {
        return lo;
    }
    if (truncated > double(hi)) {
        return hi;
    }
    return int32_t(truncated);
}

int32_t randomChance(float p) { return randomUnit() < p ? 1 : 0; }
