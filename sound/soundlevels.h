// soundlevels.h - the level and the spectrum of the mixed output, and the radix-2 Fourier
// transforms they are made with.
//
// Both read the current block of an output channel's mix history (sound/mixer.h): the block the
// software mixer made last, blockLen frames of float values where 1.0 is full scale. Under
// hardware mixing, or before output started, there is no history and every level is 0.
#pragma once

#include <cstdint>

// The level of the current block of output channel `channel` in the band low .. high Hz. The
// block is transformed once per mixed block (the first call after a new block transforms it into
// the channel's spectrum buffers; later calls reuse them). With bins = blockLen / 2 + 1, the band
// covers the bins floor(low x bins / rate) .. floor(high x bins / rate) - 1 (the output rate),
// cut to the bins there are; a band narrower than one bin takes the one bin at its low end (the
// last bin when the band starts at or past it). The level is 2 x sqrt(s / count / bins), s the
// sum of the magnitudes of those count bins: a sine of amplitude A on the bin alone gives
// 2 x sqrt(A x blockLen / 2 / bins). 0 without history, for a band that starts at or past the
// last bin or ends at or below 0 Hz, and for a channel outside the history. Reads the history
// without the sound lock (a block may change under it; the level is only shown). Main thread
// only.
float getSpectrumLevel(int channel, float lowHz, float highHz);

// The largest |value| and the mean |value| of the current block of output channel `channel`,
// each capped at 1; both 0 without history. Either pointer may be null. Takes the sound lock.
void getMixLevels(int channel, float* peak, float* mean);

// The discrete Fourier transform X[k] = sum over j of x[j] e^(-2 pi i j k / n) of n points, n a
// power of two (fatal "fftComplex - invalid size %d" / "fftReal - invalid size %d" otherwise),
// by bit-reversed reordering and radix-2 butterflies whose twiddle factors follow a recurrence.
// imagIn may be null for a real input. The outputs hold n floats each and must not overlap the
// inputs.
void fftComplex(const float* realIn, const float* imagIn, float* realOut, float* imagOut, int n);
void fftReal(const float* realIn, int n, float* realOut, float* imagOut);

// Test support: how many blocks getSpectrumLevel has transformed since the program started.
uint32_t getSpectrumTransformCount();
