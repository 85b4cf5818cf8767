// mp3filters.h - the MPEG audio decoder's filter kernels: the polyphase synthesis (matrixing,
// windowing, rounding to 16-bit PCM) and the IMDCT of one sub-band. Each comes in portable C++
// and, where the compiler targets SSE2, in SSE2 intrinsics (the synthesis also in AVX2, where the
// processor has it); all forms do the same float operations in the same order, so they give the
// same bits (a test holds them to that).
// Only sound/ includes this header.
#pragma once

#include <cstdint>

struct SMp3Tables;

// One set of kernels.
struct SMp3Filters {
    // Synthesises one block of 32 sub-band samples: matrixes them (sub-bands of at most
    // `threshold` are left out) into the 64 history entries at `offset` (a multiple of 64;
    // history holds 1,024 entries and is 16-byte aligned), then windows the history into 32
    // samples, rounded to nearest and clamped to 16 bits (a NaN gives -32768), stored at
    // out[0], out[stride], ...
    void (*synthesise)(const SMp3Tables& t, const float* subbands, float threshold, float* history,
                       int32_t offset, int16_t* out, int32_t stride);
    // The long-block IMDCT of 18 lines x, windowed by blockWindow (36 values) into z (36).
    void (*imdctLong)(const SMp3Tables& t, const float* x, const float* blockWindow, float* z);
    // The three short-block IMDCTs of 6 lines each (window w takes x[3k + w]), windowed and
    // overlapped into z (36 values, zeroed first) at 6 + 6w.
    void (*imdctShort)(const SMp3Tables& t, const float* x, float* z);
};

// The portable kernels, every machine.
const SMp3Filters& mp3PortableFilters();
// The SSE2 kernels; null where the build does not target SSE2.
const SMp3Filters* mp3Sse2Filters();
// The SSE2 kernels with the synthesis in AVX2; null where the build or the processor has no
// AVX2.
const SMp3Filters* mp3Avx2Filters();
// The fastest kernels this build and this processor have.
const SMp3Filters& mp3Filters();
