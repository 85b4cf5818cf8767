// sound.h - the global sound object: start and stop of the sound system with the program.
//
// Construction (before the program's entry) sets 3 effect channels for the settings file and
// the sound defaults, whose device selection lists the host's audio devices (the audio backend
// starts then). init opens the output device; shutdown stops output, closes the devices
// and frees every sample, is safe to call any number of times and returns at once when called
// while it runs (the fatal stop calls it too). Main thread only.
#pragma once

#include "sound/sfx.h"

class CSound {
public:
    CSound();
    // Opens the selected output device; a device that mixes in hardware gets 16-bit stereo at
    // 44,100 Hz. Start-up reads no result.
    void init();
    void shutdown();

    // Plays the sound name without position, with the user data; the handle, or 0.
    // STAND-IN: the sound names replace this; until then nothing plays (0).
    SfxHandle playNonSpatial(const void* userData, const char* string);
    // Fades the ambience to the target volume over the seconds.
    // STAND-IN: the ambience replaces this; until then there is no ambience to fade.
    void fadeAmbientVol(float target, float seconds);

private:
    bool mShuttingDown = false;
};

extern CSound gSound;

// Test support: a function run at the start of every shutdown (null for none), so that a test
// can raise a failure from inside the sound shutdown.
void setSoundShutdownTestHook(void (*hook)());
