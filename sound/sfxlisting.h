// sfxlisting.h - the debug displays' texts of the sound effects: one line per live sound, and the
// fields of an options record.
#pragma once

#include <cstddef>
#include <cstdint>

struct SfxOptions;

// Mask bits of formatSfxOptions.
constexpr int32_t SFX_FORMAT_CHANNEL = 1;
constexpr int32_t SFX_FORMAT_POS = 2;
constexpr int32_t SFX_FORMAT_VEL = 4;
constexpr int32_t SFX_FORMAT_VOL = 8;
constexpr int32_t SFX_FORMAT_FREQ = 16;
constexpr int32_t SFX_FORMAT_DELAY = 32;

// Writes into buffer (capacity bytes, cut there and always NUL-terminated when capacity is above
// 0) one line per live sound in slot order, "sfx slot %d: %s, pos %7.1f/%7.1f\n": the slot's
// index, the sample's name, the playback position and the sample's length in frames. A sound the
// device mixes has its position read from the device first (a device that cannot tell is
// reported and the last position shown). Takes the sound lock. Main thread.
void listSfxSlots(char* buffer, size_t capacity);

// Writes into buffer (capacity bytes, cut there, always NUL-terminated when capacity is above 0)
// the prefix (null: nothing), then the fields the mask selects, each led by a blank: the channel
// ("channel=%d"), the position ("pos=%lg,%lg,%lg" by value, "posPtrFloat=%p" or
// "posPtrDouble=%p" when tracked), the velocity ("vel=...", "velPtrFloat=%p",
// "velPtrDouble=%p"), "vol=%g", "freq=%g" and "delay=%lg".
void formatSfxOptions(char* buffer, size_t capacity, const char* prefix, const SfxOptions& options,
                      int32_t mask);
