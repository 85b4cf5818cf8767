// sfx.h - the sound effect interface: options for the next sound, starting sounds by file name,
// handles to playing sounds, the 64 effect slots and the 32 effect channels.
//
// A handle is serial x 64 + slot index: the low 6 bits are the slot, bits 6 to 29 its serial (1
// to 16,777,214); 0 is never a handle. A handle stays valid while its slot keeps that serial;
// a kill (serial 0) or a reuse (a new serial) makes every old handle dead, and every handle
// operation then returns its failure value without a message. Callers keep handles, never slots.
//
// Threads: everything here belongs to the main thread. The setters of the next sound, the
// options stack, the iteration functions and countPlayingSfx take no lock; startSfx, the handle
// operations, the channel operations that kill or update sounds and the whole-table kills take
// the sound lock (sound/soundlock.h) and release it before they return. Misuse (a bad index,
// channel or stack depth) is fatal with a message naming the function.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/soundoutput.h"

struct SfxSample;
struct SampleInfo;
struct SMixTarget;

using SfxHandle = uint32_t;

constexpr int MAX_SFX = 64;          // effect slots
constexpr int SFX_OPTIONS_DEPTH = 8; // records of the options stack
constexpr int SFX_CHANNELS = 32;     // effect channels
constexpr int32_t SFX_MAX_SERIAL = 16777214;
constexpr int32_t SFX_NON_SPATIAL = 1; // options flag: no position, attenuation, doppler
                                       // or ear delays

// Units of a start or playback position.
constexpr int32_t SFX_POS_FRAMES = 0;
constexpr int32_t SFX_POS_SECONDS = 1;
constexpr int32_t SFX_POS_FRACTION = 2; // of the sample's length

// How a position or velocity is given: by value, or tracked through a pointer to three floats
// or three doubles that is read at every computation (the memory must outlive the sound).
constexpr int32_t SFX_BY_VALUE = 0;
constexpr int32_t SFX_TRACK_FLOATS = 1;
constexpr int32_t SFX_TRACK_DOUBLES = 2;

// The options of one sound. Positions in world units, velocities in world units per second.
struct SfxOptions {
    int32_t channel = 0; // 0 to 31
    double pos[3] = {0.0, 0.0, 0.0};
    const void* posPtr = nullptr;
    int32_t posMode = SFX_BY_VALUE;
    double vel[3] = {0.0, 0.0, 0.0};
    const void* velPtr = nullptr;
    int32_t velMode = SFX_BY_VALUE;
    float vol = 1.0f;               // volume factor
    float freq = 1.0f;              // pitch factor
    double delay = -1.0;            // start delay in seconds; -1: the travel time
    uintptr_t userData[2] = {0, 0}; // the caller's, never interpreted (pointer-sized)
    int32_t flags = 0;              // SFX_NON_SPATIAL
    // The start position in startPosType units; while the sound plays, its playback position
    // in frames within the sample (startPosType 0).
    double startPos = 0.0;
    int32_t startPosType = SFX_POS_FRAMES;
};

// One effect slot: the sound's own options and what the mixer, the 3D computation and the
// device keep for it. Free while serial is 0; live while serial is non-zero and a sample is
// bound. The serial is read without the lock by the handle checks.
struct SfxSlot {
    SfxOptions options;
    int32_t hwSfx = 0; // the device's sound index under hardware mixing
    std::atomic<int32_t> serial{0};
    SfxSample* sample = nullptr;                          // holds one reference
    float effFreq = 1.0f;                                 // pitch after doppler and clamping
    float earDist[MAX_OUTPUT_CHANNELS] = {};              // world units from the sound to each ear
    float chanVol[MAX_OUTPUT_CHANNELS] = {};              // gain per output channel
    int32_t delay[MAX_OUTPUT_CHANNELS] = {};              // ear delay per output channel in frames
    int32_t prevDelay[MAX_OUTPUT_CHANNELS] = {};          // of the previous mix block; -1 before it
    float refDist = 0.0f, minDist = 0.0f, maxDist = 0.0f; // copied from the sample at start
    float fadeTarget = 1.0f;
    float fadeTime = -1.0f;      // seconds of fade left; -1 when none runs
    float fadeKill = 0.0f;       // non-zero: kill the sound when the fade ends
    int32_t debug = 0;           // 1: trace the computation on the console
    double bufPos = 0.0;         // read position in the sample's buffer in frames
    int32_t region = 0;          // playback region being played
    double delayRemaining = 0.0; // start delay (or travel time) of the last computation,
                                 // shown by the trace; playback never waits for it

    // Index of this slot in gSfxSlots.
    int index() const;
    // True for a sound mixed by the device: hwSfx set and a device open.
    bool isHardwareSound() const;

    // Frees the slot: the device's sound, the serial, the sample reference (a streamed sample
    // is freed with it) and trims the sample cache. Needs the sound lock
    // ("SfxSlot::kill - must be locked!").
    void kill();
    // Turns startPos (of startPosType) into the playback position in frames, wrapped or clamped
    // to the sample; a cached sample reads from there, a stream seeks its file there.
    void seek();
    // Fades, follows tracked values, and derives pitch, ear distances, delays and gains for the
    // current listener and output format (sound/sound3d.cpp). 1 while the sound lives on, 0 when
    // it has no sample or was killed. Needs the sound lock.
    int compute(double step);
    // Adds the sound into the target (sound/mixer.cpp): resampled by its frequency, scaled per
    // output channel and delayed per ear; a sound at most 1/128 loud adds nothing but advances.
    // Ends a sound that played to its end. Needs the sound lock.
    void mix(SMixTarget target);
    // Moves the read position to buffer frame b and the playback position by the frames
    // stepped, stopping a one-shot sample at its length and wrapping a looping one
    // (sound/mixer.cpp).
    void updatePlaybackPos(double b);
    // Reads a hardware sound's buffer position from the device into the playback position;
    // 0 (reported) when the device cannot tell.
    int refreshHwPlaybackPos();
    // Under hardware mixing (sound/soundthread.cpp): sends a tracked position or velocity to the
    // device, or kills the sound when the device lost it (or there is no device).
    void pollHwHandle();
    double autoCalcDelayRemaining() const;
    void computeEarDelays();
    void computeChannelVols();
};

extern SfxSlot gSfxSlots[MAX_SFX];

// ---------------------------------------------------------------------------------------------
// Options of the next sound (the current record of the options stack; no lock)
// ---------------------------------------------------------------------------------------------

void setNextSfxPos(double x, double y, double z);
void setNextSfxPosPtr(const float* pos); // pos keeps its value
void setNextSfxPosPtrDouble(const double* pos);
void setNextSfxVel(double x, double y, double z);
void setNextSfxVelPtr(const float* vel);
void setNextSfxVelPtrDouble(const double* vel);
void setNextSfxVol(float vol);
void setNextSfxFreq(float freq);
void setNextSfxDelay(double seconds);
// index 0 or 1, else fatal "setNextSfxUserData - invalid user data index: %d".
void setNextSfxUserData(int index, uintptr_t value);
// 0 to 31, else fatal "setNextSfxChannel - invalid channel index: %d".
void setNextSfxChannel(int channel);
void setNextSfxFlags(int32_t flags);
void addNextSfxFlags(int32_t bits);
void clearNextSfxFlags(int32_t bits);
void setNextSfxStartPos(double pos, int32_t type);
// Every field back to its default except flags.
void resetNextSfxOptions();
// Saves the current record (the new current one starts as its copy); the eighth push without a
// pop is fatal ("pushSfxOptions - stack full"), a pop without a push too
// ("popSfxOptions - stack empty").
void pushSfxOptions();
void popSfxOptions();

// ---------------------------------------------------------------------------------------------
// Starting sounds
// ---------------------------------------------------------------------------------------------

// Starts the file `name` of the sound folder (".wav" or ".mp3") with the current options: a
// handle, or 0 when the name is empty or longer than 255 characters, output is not active, the
// channel is disabled, all 64 slots play, or the sample cannot be had (reported
// "startSfx - can't get sample %s\n"). Files of at most 2,097,152 bytes load whole into the
// cache; larger ones and every MP3 stream through a buffer of their own.
SfxHandle startSfx(const char* name);
// The same with SFX_NON_SPATIAL added, or spatialised at a position or a tracked position; the
// current options are the same afterwards.
SfxHandle startSfxNonSpatial(const char* name);
SfxHandle startSfxAt(const char* name, double x, double y, double z);
SfxHandle startSfxAtPtr(const char* name, const float* pos);
SfxHandle startSfxAtPtrDouble(const char* name, const double* pos);

// The slot of a live handle or null. With lock, the sound lock is taken and stays held when a
// slot is returned (the caller releases it); a hardware sound the device reports dead is killed
// and null returned.
SfxSlot* lookupSfx(SfxHandle handle, bool lock);

// ---------------------------------------------------------------------------------------------
// Operations on a playing sound (0, or -1.0 for the position, on a dead handle)
// ---------------------------------------------------------------------------------------------

int isSfxPlaying(SfxHandle handle);
int killSfx(SfxHandle handle);
// The setters recompute the sound at once and send the change to the device for a hardware
// sound; setSfxPos, setSfxVel, setSfxVelPtr(Double) and setSfxVol return the device's answer
// there (1 otherwise).
int setSfxPos(SfxHandle handle, double x, double y, double z);
int setSfxPosPtr(SfxHandle handle, const float* pos);
int setSfxPosPtrDouble(SfxHandle handle, const double* pos);
int setSfxVel(SfxHandle handle, double x, double y, double z);
int setSfxVelPtr(SfxHandle handle, const float* vel);
int setSfxVelPtrDouble(SfxHandle handle, const double* vel);
int setSfxVol(SfxHandle handle, float vol);
int setSfxFreq(SfxHandle handle, float freq);
// The index is checked first, also for a dead handle: fatal
// "setSfxUserData - invalid user data index: %d" unless 0 or 1.
int setSfxUserData(SfxHandle handle, int index, uintptr_t value);
int setSfxDebug(SfxHandle handle, int32_t level);
// Fades the volume to target over seconds (advanced by each computation); killAtEnd kills the
// sound when the fade ends.
int fadeSfx(SfxHandle handle, float target, float seconds, int killAtEnd);
// The playback position in SFX_POS_* units, -1.0 for a dead handle or a device that cannot
// tell.
double getSfxPlaybackPos(SfxHandle handle, int32_t type);
int getSfxSampleInfo(SfxHandle handle, SampleInfo* out);
// Recomputes, then copies the sound's options.
int getSfxOptions(SfxHandle handle, SfxOptions* out);

// ---------------------------------------------------------------------------------------------
// The whole table
// ---------------------------------------------------------------------------------------------

void killAllSfx();
// Kills every sound whose sample name equals name, ignoring case.
void killSfxByName(const char* name);
// Live sounds in slot order (no lock): the first, the next after the handle's slot; 0 at the end.
SfxHandle firstSfxHandle();
SfxHandle nextSfxHandle(SfxHandle handle);
int countPlayingSfx();

// ---------------------------------------------------------------------------------------------
// Channels and mute
// ---------------------------------------------------------------------------------------------

// An index outside 0 to 31 is fatal ("<function> - invalid channel index: %d"). A volume change
// reaches software-mixed sounds at their next computation and hardware sounds at once; a
// disabled channel kills its sounds and makes startSfx return 0.
void setSfxChannelVol(int index, float vol);
float getSfxChannelVol(int index);
void enableSfxChannel(int index, int on);
int isSfxChannelEnabled(int index);
// The number of channels the settings file reads and writes; more than 32 is fatal
// ("setNumberOfSfxChannels - too many!").
void setNumberOfSfxChannels(int count);
int getNumberOfSfxChannels();

int soundMuted();
// Muting stops output at once (soundStop, which kills every sound); unmuting only clears the
// flag.
void setSoundMuted(int on);

// Test support: the serial counter that the next start advances (1 to 16,777,214).
void setSfxSerialCounterForTest(int32_t value);
