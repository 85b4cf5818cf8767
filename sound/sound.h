// sound.h - the global sound object: start and stop of the sound system with the program.
//
// Construction (before the program's entry) sets 3 effect channels for the settings file and
// the sound defaults, whose device selection lists the host's audio devices (the audio backend
// starts then). init opens the output device; shutdown stops output, closes the devices
// and frees every sample, is safe to call any number of times and returns at once when called
// while it runs (the fatal stop calls it too). Main thread only.
#pragma once

#include "foundation/vecmath.h"
#include "sound/sfx.h"

class CSound {
public:
    CSound();
    // Opens the selected output device; a device that mixes in hardware gets 16-bit stereo at
    // 44,100 Hz. Start-up reads no result.
    void init();
    void shutdown();

    // The play operations of sound strings ("rain.wav @ .1", "light?.wav"): the handle of the
    // started sound, or 0 when nothing was started. userData travels with the sound.
    // STAND-IN: the sound names (the string's variants, volume and pitch) replace these; until
    // then no sound is started and the answer is 0.
    SfxHandle playNonSpatial(const void* userData, const char* string);
    SfxHandle playAt(const void* userData, const char* string, const CVector& position);
    // 1 while the handle names a live sound (isSfxPlaying).
    int isPlaying(SfxHandle handle);
    // Stops the sound (killSfx).
    void kill(SfxHandle handle);

private:
    bool mShuttingDown = false;
};

extern CSound gSound;

// Test support: a function run at the start of every shutdown (null for none), so that a test
// can raise a failure from inside the sound shutdown.
void setSoundShutdownTestHook(void (*hook)());
// Test support: a function that playAt hands its arguments to, whose answer playAt returns (null
// for none).
// STAND-IN: goes with the least playAt.
void setSoundPlayAtTestHook(SfxHandle (*hook)(const void* userData, const char* sound,
                                              const CVector& position));
