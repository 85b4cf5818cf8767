// simrandom.h - the random numbers every actor draws: a small deterministic 24-bit generator
// while the simulation step runs (so that both machines of a network game draw the same numbers
// in the same order), the program's C-library-style generator (foundation/crandom.h) otherwise.
//
// The game's simulating flag (gGame->simulatingFlag, game/game.h) selects the generator. Each of
// the random forms draws exactly one number from the active generator per call; the network
// game's lock step relies on that count. Main thread only: a draw from another thread while the
// flag is set would break the lock step.
#pragma once

#include <cstdint>

// The state of the simulation generator; only its low 24 bits are non-zero after a draw.
extern uint32_t simSeed;

// simSeed = seed. The simulation step calls it at its start.
void setSimRandomSeed(uint32_t seed);
// simSeed = (simSeed x 3141821 + 1) & 0xFFFFFF (unsigned 32-bit); returns the new value,
// 0..16777215.
uint32_t simRandom();

// A float in [0, 1], both ends reachable: while simulating simRandom() / 16777215, otherwise
// grimRand() / 32767 (each scale factor rounded to single precision).
float randomUnit();
// lo + u x (hi - lo) in single precision, u from randomUnit; either order of the bounds works.
float randomFloat(float lo, float hi);
// u x ((hi - lo) + 0.99999) + lo rounded toward zero, then clamped to [lo, hi].
int32_t randomInt(int32_t lo, int32_t hi);
// 1 when u < p, else 0: p = 0 never holds, p >= 1 holds unless u is exactly 1.
int32_t randomChance(float p);
