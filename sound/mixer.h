// mixer.h - the software mixer: the mix buffers and the playback position of a mixed sound.
// Called with the sound lock held.
#pragma once

#include <cstdint>

// Sizes the mix history for the current output format: blocks of the smallest power of two at
// least `deviceBlockFrames` frames, `blocks` of them per output channel.
void allocMixBuffers(int32_t deviceBlockFrames, int32_t blocks);
// Frees the mix buffers.
void freeMixBuffers();
// Zeroes every channel's mix history, with nothing pending.
void clearMixHistory();
