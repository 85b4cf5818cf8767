// sound3d.cpp - the listener, the ears, attenuation and the per-sound computation.
#include "sound/sound3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sounddevice.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

namespace {

// The listener and the distance factor: saved and handed to a device together.
struct SListener {
    double pos[3];
    // Three vectors in a row: 0..2 right, 3..5 up, 6..8 front. Only the right one is used here, to
    // place the two ears.
    double axes[9]; // right, up, front
    double vel[3];
    double distanceFactor; // feet per world unit
    // The reciprocal of distanceFactor; setSoundDistanceFactor writes both under one lock so that
    // they stay in step.
    double unitsPerFoot;
};

// constinit makes the listener usable before the constructor of any global object runs: at the
// origin, at rest, with one foot per unit.
constinit SListener sListener = {
    {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, 1.0, 1.0};
// World positions derived from sListener by updateEarPositions. The listener setters do not touch
// them, so after a move they are out of date until that function runs again.
constinit double sEars[MAX_OUTPUT_CHANNELS][3] = {};

constexpr float MAX_GAIN = 20.0f;
constexpr float MIN_DOPPLER = 0.25f, MAX_DOPPLER = 4.0f;
// Bounds of the final pitch, applied after the doppler factor has had its own: a freq of 10 with
// doppler 4 gives 40, which is cut to 20.
constexpr float MIN_FREQ = 1.0f / 20.0f, MAX_FREQ = 20.0f;

double distance(const double* a, const double* b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Reads a tracked position or velocity into value.
void follow(double* value, const void* pointer, int32_t mode) {
    // A null pointer or an unknown mode leaves the last value in place, so the sound stays where
    // it was.
    if (!pointer) return;
    if (mode == SFX_TRACK_FLOATS) {
        const float* f = static_cast<const float*>(pointer);
        for (int i = 0; i < 3; ++i) value[i] = f[i];
    } else if (mode == SFX_TRACK_DOUBLES) {
        const double* d = static_cast<const double*>(pointer);
        for (int i = 0; i < 3; ++i) value[i] = d[i];
    }
}

// A frame count for a time, kept within what the mix can hold (a float distance can be huge).
int32_t framesOf(double frames) {
    // Written as a negated comparison so that NaN also gives 0. The upper test is needed because
    // converting a double beyond the int32_t range is undefined.
    if (!(frames > 0.0)) return 0;
    return frames >= double(INT32_MAX) ? INT32_MAX : int32_t(frames);
}

// Stores a listener vector under the lock and passes it on to an open device.
void setListenerVector(double* field, double x, double y, double z,
                       void (SoundOutputDevice::*pass)(double, double, double)) {
    lockSound();
    field[0] = x;
    field[1] = y;
    field[2] = z;
    // Without an open device the vector is only stored; sendListenerToDevice can hand it over
    // later.
    if (SoundOutputDevice* device = soundDevice()) (device->*pass)(x, y, z);
    unlockSound();
}

} // namespace

void setListenerPos(double x, double y, double z) {
    setListenerVector(sListener.pos, x, y, z, &SoundOutputDevice::setListenerPos);
}

void setListenerOrient(double rightX, double rightY, double rightZ, double upX, double upY,
                       double upZ, double frontX, double frontY, double frontZ) {
    lockSound();
    const double axes[9] = {rightX, rightY, rightZ, upX, upY, upZ, frontX, frontY, frontZ};
    std::copy(axes, axes + 9, sListener.axes);
    if (SoundOutputDevice* device = soundDevice())
        device->setListenerOrient(rightX, rightY, rightZ, upX, upY, upZ, frontX, frontY, frontZ);
    unlockSound();
}

void setListenerVel(double x, double y, double z) {
    setListenerVector(sListener.vel, x, y, z, &SoundOutputDevice::setListenerVel);
}

void setSoundDistanceFactor(double feetPerUnit) {
    lockSound();
    sListener.distanceFactor = feetPerUnit;
    // feetPerUnit must not be 0. With 4 feet per unit this stores 0.25 units per foot.
    sListener.unitsPerFoot = 1.0 / feetPerUnit;
    if (SoundOutputDevice* device = soundDevice()) device->setDistanceFactor(feetPerUnit);
    unlockSound();
}

double getSoundDistanceFactor() { return sListener.distanceFactor; }

double getSoundUnitsPerFoot() { return sListener.unitsPerFoot; }

int isNearListener(double x, double y, double z, double radius) {
    const double point[3] = {x, y, z};
    return distance(point, sListener.pos) <= radius ? 1 : 0;
}

void updateEarPositions() {
    const int channels = std::clamp(int(getSoundOutputChannels()), 1, MAX_OUTPUT_CHANNELS);
    // Half a foot in world units, so the ears end up one foot apart: at 4 feet per unit, h is
    // 0.125. This relies on the right axis having length 1.
    const double h = 0.5 * sListener.unitsPerFoot;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 3; ++i) sEars[c][i] = sListener.pos[i];
    // Only stereo has a left and a right ear; with any other channel count each ear stays at the
    // listener's position.
    if (channels != 2) return;
    for (int i = 0; i < 3; ++i) {
        sEars[0][i] = sListener.pos[i] - h * sListener.axes[i];
        sEars[1][i] = sListener.pos[i] + h * sListener.axes[i];
    }
}

const double* earPosition(int channel) { return sEars[channel]; }

// Gain falls as refDist / d: with refDist 10, a distance of 40 gives 0.25. Past maxDist it stops
// falling instead of reaching silence, and below minDist it stops rising.
float distanceGain(float d, float refDist, float minDist, float maxDist) {
    if (d < minDist) d = minDist;
    if (d > maxDist) d = maxDist;
    // At refDist / 20 the quotient reaches MAX_GAIN, so the two results meet there without a jump.
    // The test also keeps a d of 0 out of the division.
    if (d > refDist * 0.05f) return refDist / d;
    return MAX_GAIN;
}

void sendListenerToDevice(SoundOutputDevice& device) {
    const double* a = sListener.axes;
    device.setListenerPos(sListener.pos[0], sListener.pos[1], sListener.pos[2]);
    device.setListenerOrient(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    device.setListenerVel(sListener.vel[0], sListener.vel[1], sListener.vel[2]);
    device.setDistanceFactor(sListener.distanceFactor);
}

// ---------------------------------------------------------------------------------------------
// The per-sound computation
// ---------------------------------------------------------------------------------------------

double SfxSlot::autoCalcDelayRemaining() const {
    if (options.flags & SFX_NON_SPATIAL) return 0.0;
    // World units times feet per unit, divided by the speed of sound, gives seconds.
    return distance(options.pos, sListener.pos) * sListener.distanceFactor / SPEED_OF_SOUND;
}

// Turns the distances in earDist into a start offset in output frames per channel. earDist must be
// filled first, and the caller must hold the sound lock.
void SfxSlot::computeEarDelays() {
    if (!isSoundLocked()) GTFO("SfxSlot::computeEarDelays - must be locked!");
    const int channels = std::clamp(int(getSoundOutputChannels()), 1, MAX_OUTPUT_CHANNELS);
    if (channels < 2) {
        delay[0] = 0;
        return;
    }
    if (options.flags & SFX_NON_SPATIAL) {
        for (int c = 0; c < channels; ++c) delay[c] = 0;
        return;
    }
    const double rate = getSoundOutputRate();
    int32_t nearest = INT32_MAX;
    for (int c = 0; c < channels; ++c) {
        delay[c] = framesOf(
            std::trunc(double(earDist[c]) * sListener.distanceFactor / SPEED_OF_SOUND * rate));
        nearest = std::min(nearest, delay[c]);
    }
    // Only the difference between the ears is kept: 1200 and 1230 frames become 0 and 30. The
    // common travel time belongs to delayRemaining.
    for (int c = 0; c < channels; ++c) delay[c] -= nearest;
}

void SfxSlot::computeChannelVols() {
    if (!isSoundLocked()) GTFO("SfxSlot::computeChannelVols - must be locked!");
    const int channels = std::clamp(int(getSoundOutputChannels()), 1, MAX_OUTPUT_CHANNELS);
    // Dividing by this scales raw sample values to about -1..1: 16 bits give 32768, 8 bits give
    // 128. The trace multiplies it back in to show a readable volume.
    const float fullScale = std::ldexp(1.0f, sample->bits - 1);
    const float base = getSfxChannelVol(options.channel) * options.vol / fullScale;
    const bool trace = debug == 1;
    if (trace) consolePrintf(gConsole, "  vol = %5.2f\n", double(options.vol));
    for (int c = 0; c < channels; ++c) {
        chanVol[c] = (options.flags & SFX_NON_SPATIAL)
                         ? base
                         : base * distanceGain(earDist[c], refDist, minDist, maxDist);
        if (trace)
            consolePrintf(gConsole, "  channelVol[%d] = %5.2f\n", c,
                          double(chanVol[c] * fullScale));
    }
}

// Brings one slot up to date for the mix; step is the time in seconds since the last call, and 0
// leaves a fade where it is. Returns 1 when the values were computed, 0 when the slot has no
// sample or was killed here.
int SfxSlot::compute(double step) {
    if (!isSoundLocked()) GTFO("SfxSlot::compute - must be locked!");
    // 1. A slot without a sample has nothing to compute.
    if (!sample) return 0;
    const bool trace = debug == 1;
    if (trace) consolePrintf(gConsole, "SFXDBG: sample = %s\n", sample->name);
    // 2. A slot without a serial or a position is dead.
    if (serial.load() == 0 || options.startPos < 0.0) {
        consolePrintf(gConsole, "Killing %s in compute()\n", sample->name);
        kill();
        return 0;
    }
    // 3. The fade.
    bool volChanged = false;
    if (step > 0.0 && fadeTime >= 0.0f) {
        if (fadeTime > step) {
            // Moves by the share of the remaining time that has passed, which makes the fade
            // linear: from 1 to 0 over 2 s in steps of 0.5, vol goes 0.75, 0.5, 0.25.
            options.vol = float(options.vol + (fadeTarget - options.vol) * step / fadeTime);
            fadeTime = float(fadeTime - step);
        } else {
            // A fade that was meant to end the sound kills it at this point, and nothing further
            // is computed for the slot.
            if (fadeKill != 0.0f) {
                kill();
                return 0;
            }
            options.vol = fadeTarget;
        }
        volChanged = true;
    }
    // 4. Tracked position and velocity.
    if (options.posMode != SFX_BY_VALUE) follow(options.pos, options.posPtr, options.posMode);
    // Both reads come before the delay, doppler and ear distances, which would otherwise work with
    // the previous position and velocity.
    if (options.velMode != SFX_BY_VALUE) follow(options.vel, options.velPtr, options.velMode);
    // 5. The start delay, or the travel time for -1.
    if (options.delay == -1.0) {
        // Worked out anew on each call, so the travel time follows a moving sound or listener.
        delayRemaining = autoCalcDelayRemaining();
        if (trace) {
            consolePrintf(gConsole, "  auto computing delay...\n");
            consolePrintf(gConsole, "  delayRemaining = %7.2fs\n", delayRemaining);
        }
    } else {
        delayRemaining = options.delay;
    }
    // 6. and 7. Pitch, with doppler for a spatialised sound.
    effFreq = options.freq;
    if (trace) consolePrintf(gConsole, "  freq = %5.2f\n", double(effFreq));
    if (!(options.flags & SFX_NON_SPATIAL)) {
        double toSound[3], v[3];
        for (int i = 0; i < 3; ++i) {
            toSound[i] = options.pos[i] - sListener.pos[i];
            // Listener velocity minus sound velocity: its part along toSound is positive when the
            // two approach each other, which raises the pitch.
            v[i] = sListener.vel[i] - options.vel[i];
        }
        const double dist = distance(options.pos, sListener.pos);
        if (trace) consolePrintf(gConsole, "  distToEar = %7.2fs\n", dist);
        // At distance 0 there is no direction to project on and the division would fail, so the
        // full relative speed counts as approach.
        const double rel = dist != 0.0
                               ? (v[0] * toSound[0] + v[1] * toSound[1] + v[2] * toSound[2]) / dist
                               : std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Approaching at the speed of sound gives 2.0 and separating at that speed gives 0, which
        // the clamp lifts to 0.25.
        double doppler = (sListener.distanceFactor * rel + SPEED_OF_SOUND) / SPEED_OF_SOUND;
        if (trace) consolePrintf(gConsole, "  doppler = %5.2f\n", doppler);
        doppler = std::clamp(doppler, double(MIN_DOPPLER), double(MAX_DOPPLER));
        if (trace) consolePrintf(gConsole, "  doppler (clamped) = %5.2f\n", doppler);
        effFreq = float(effFreq * doppler);
    } else if (trace) {
        consolePrintf(gConsole, "  non spatialized\n");
    }
    // 8. to 10. Ears, delays and gains.
    const int channels = std::clamp(int(getSoundOutputChannels()), 1, MAX_OUTPUT_CHANNELS);
    // Both calls below read earDist, so it is filled first, from the ears as updateEarPositions
    // last left them.
    for (int c = 0; c < channels; ++c) earDist[c] = float(distance(options.pos, sEars[c]));
    computeEarDelays();
    computeChannelVols();
    // 11. The pitch's bounds.
    effFreq = std::clamp(effFreq, MIN_FREQ, MAX_FREQ);
    if (trace) consolePrintf(gConsole, "  effFreq = %5.2f\n", double(effFreq));
    // 12. A fade moves a hardware sound's volume on the device.
    if (volChanged && isHardwareSound()) soundDevice()->setSfxOpt(*this, SFX_OPT_VOL);
    return 1;
}
