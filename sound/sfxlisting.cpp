// sfxlisting.cpp - the live sounds and an options record as text.
#include "sound/sfxlisting.h"

#include "foundation/strutil.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/soundlock.h"

namespace {

// " <name>=x,y,z" by value, or " <name>PtrFloat=%p" / " <name>PtrDouble=%p" when tracked.
void appendVector(char* buffer, size_t capacity, const char* name, const double* value,
                  const void* pointer, int32_t mode) {
    // The mode alone picks the form; for a tracked vector the array in value is not read, only the
    // address is shown.
    if (mode == SFX_TRACK_FLOATS)
        appendFormat(buffer, capacity, " %sPtrFloat=%p", name, pointer);
    else if (mode == SFX_TRACK_DOUBLES)
        appendFormat(buffer, capacity, " %sPtrDouble=%p", name, pointer);
    else
        appendFormat(buffer, capacity, " %s=%lg,%lg,%lg", name, value[0], value[1], value[2]);
}

} // namespace

void listSfxSlots(char* buffer, size_t capacity) {
    // With no capacity, even the terminator written next would land outside the buffer.
    if (capacity == 0) return;
    buffer[0] = 0;
    // Held over the whole loop, so that the sample tested in a slot is still the one whose name
    // and length are printed.
    lockSound();
    for (SfxSlot& slot : gSfxSlots) {
        if (!slot.sample || slot.serial.load() == 0) continue;
        // Has to come before the formatting, which prints options.startPos as the playback
        // position.
        if (slot.isHardwareSound()) slot.refreshHwPlaybackPos();
        appendFormat(buffer, capacity, "sfx slot %d: %s, pos %7.1f/%7.1f\n", slot.index(),
                     slot.sample->name, slot.options.startPos, double(slot.sample->length));
    }
    unlockSound();
}

void formatSfxOptions(char* buffer, size_t capacity, const char* prefix, const SfxOptions& options,
                      int32_t mask) {
    if (capacity == 0) return;
    copyString(buffer, capacity, prefix);
    // Bits combine freely while the output order stays fixed: mask 9 (1 + 8) with channel 0 and
    // vol 0.5 appends " channel=0 vol=0.5".
    if (mask & SFX_FORMAT_CHANNEL) appendFormat(buffer, capacity, " channel=%d", options.channel);
    if (mask & SFX_FORMAT_POS)
        appendVector(buffer, capacity, "pos", options.pos, options.posPtr, options.posMode);
    if (mask & SFX_FORMAT_VEL)
        appendVector(buffer, capacity, "vel", options.vel, options.velPtr, options.velMode);
    if (mask & SFX_FORMAT_VOL) appendFormat(buffer, capacity, " vol=%g", double(options.vol));
    if (mask & SFX_FORMAT_FREQ) appendFormat(buffer, capacity, " freq=%g", double(options.freq));
    // A delay of -1 is printed as it stands; SfxSlot::compute is what turns it into a travel time.
    if (mask & SFX_FORMAT_DELAY) appendFormat(buffer, capacity, " delay=%lg", options.delay);
}
