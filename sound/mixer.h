// mixer.h - the software mixer: every live sound resampled, scaled per output channel, delayed
// per ear and added into a float mix history one block at a time, then clipped and converted
// to the device's 8- or 16-bit output.
//
// The history holds `blocks` blocks of blockLen frames per output channel (blockLen the
// smallest power of two at least the device's block): block 0 is the one being sent, the later
// ones hold what delayed channels and delay changes spill past it. A device asks for frames in
// its own rhythm through pollSfx; the mixer mixes a new block whenever the current one is sent.
// Sums are single-precision floats, clipped only by the final conversion. Everything here runs
// with the sound lock held (fatal "<function> - must be locked!" otherwise), on the sound thread
// inside the device's poll, or on the main thread at output start and stop.
#pragma once

#include <cstdint>

#include "sound/soundoutput.h"

struct SfxSample;

// Where SfxSlot::mix adds a sound: one float pointer per output channel, the frames to mix, the
// channel count and the output rate; maxDelay bounds the ear delays to the history that lies
// beyond the frames.
struct SMixTarget {
    float* out[MAX_OUTPUT_CHANNELS];
    int32_t frames;
    int32_t channels;
    int32_t rate;
    int32_t maxDelay;
};

// Sizes the history, scratch and spectrum buffers for the current output channel count: blocks
// of the smallest power of two at least `deviceBlockFrames` (at least 1) frames, `blocks` of
// them (at least 2). Nothing is pending afterwards. Fatal "allocMixBuffers - out of memory".
void allocMixBuffers(int32_t deviceBlockFrames, int32_t blocks);
// Frees the buffers; nothing is mixed until they are allocated again.
void freeMixBuffers();
// Zeroes every channel's history, with nothing pending (output start).
void clearMixHistory();

// Called by a software-mixing device: writes `frames` frames of the given format into each of
// the first `channels` outputs, `stride` bytes apart (interleaved output passes one buffer
// offset by one sample per channel and a stride of one frame). A format other than the current
// output format, or missing buffers, write nothing.
void pollSfx(void* const* outputs, int32_t bits, int32_t channels, int32_t rate, int32_t frames,
             int32_t stride);
// pollSfx into one block of interleaved frames (the devices' ring blocks): channel c's output
// starts c samples into the block, and the stride is one frame.
void pollSfxInterleaved(void* block, int32_t bits, int32_t channels, int32_t rate, int32_t frames);
// Mixes the next block into history block 0 (nothing may be pending).
void nextMixingBuffer();
// Blocks mixed since the program started.
uint32_t getMixCount();

// One output channel's buffers as the diagnostics read them (sound/soundlevels.h): the current
// block (block 0 of the history, blockLen floats, which the sound thread rewrites with each new
// block) and the channel's spectrum buffers (a real and an imaginary half of blockLen floats each,
// the diagnostics' own). False without buffers or for a channel they were not made for. No lock.
struct SMixChannelBuffers {
    const float* block;
    float* real;
    float* imag;
    int32_t blockLen;
};
bool getMixChannelBuffers(int channel, SMixChannelBuffers* out);

// The fast paths of SfxSlot::mix for 16-bit samples into exactly two output channels: n frames
// from buffer position p in steps of `step` frames, through a 32-bit frame index and a 32-bit
// binary fraction (both truncated), each frame x vol0 into out0 and x vol1 into out1 (a stereo
// sample's left into out0, right into out1). Return p + n x step.
double mixMono16ToStereo(const SfxSample& sample, float* out0, float* out1, float vol0, float vol1,
                         double p, double step, int32_t n);
double mixStereo16ToStereo(const SfxSample& sample, float* out0, float* out1, float vol0,
                           float vol1, double p, double step, int32_t n);

// Mix floats to output samples, `stride` bytes apart: 16 bits v x 32,766 to nearest (-1.0 and
// below give -32,767, 1.0 and above 32,767), 8 bits v x 127 + 128 to nearest (0 to 255); a value
// that is not a number gives silence. Other widths are fatal.
void convertMixBufToOutput(const float* in, void* out, int32_t bits, int32_t count, int32_t stride);
// count frames of one channel's silence: bytes of 128 (8 bits) or zero words (16 bits).
void generateSilence(void* buffer, int32_t bits, int32_t count);
