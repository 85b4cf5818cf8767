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

    // Plays the sound string (a file-name pattern with its "@" volume and "*" frequency) at a
    // fixed position (copied), the caller's userData carried with the sound; the effect handle,
    // or 0 when nothing was started.
    // STAND-IN: the sound names and effects replace this: until then no sound plays (handle 0).
    SfxHandle playAt(const void* userData, const char* sound, const CVector& position);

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
