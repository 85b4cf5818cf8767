// sampleconvert.h - converting PCM frames between widths, channel counts, rates and sign
// conventions (what a recording device delivers in the format its reader asked for).
#pragma once

#include <cstdint>

// Converts `frames` target frames. With equal widths, channel counts and rates the frames are
// copied (nothing to do when source and target are the same buffer); otherwise target frame i
// takes source frame trunc(i x sourceRate / targetRate): 2 channels to 1 sum left and right
// (shifted right by 1 at equal widths, times 128 from 8 to 16 bits, shifted right by 9 from 16 to
// 8), 1 to more repeat the value, any other change takes source channel (c mod source channels);
// 8 to 16 bits shifts left by 8, 16 to 8 keeps the high byte. Values are read by their sign flag:
// an unsigned value is centred on silence (128 or 32,768 taken off) before it is summed or
// widened, and the result is written in the target's sign convention, so a stereo pair on both
// sides of silence becomes silence. A plain copy whose sign flags differ flips every value between
// the two conventions (toggleSampleSign8 or toggleSampleSign16).
// Widths are 8 or 16, channel counts 1 to 8, rates above 0; the buffers must not overlap unless
// they are the same buffer of a plain copy.
void convertSampleFormat(int32_t sourceBits, int32_t sourceChannels, int32_t sourceRate,
                         int32_t sourceSigned, const void* source, int32_t targetBits,
                         int32_t targetChannels, int32_t targetRate, int32_t targetSigned,
                         void* target, int32_t frames);
// Subtracts 128 from each of `count` 8-bit values, or from the high byte of each of `count`
// 16-bit values (little-endian).
void toggleSampleSign8(void* values, int32_t count);
void toggleSampleSign16(void* values, int32_t count);
