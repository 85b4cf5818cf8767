// sound.h - the global sound object: start and stop of the sound system.
//
// Nothing can be played yet: init opens no device and shutdown only marks the system stopped.
// shutdown is safe to call any number of times (the fatal stop calls it too).
#pragma once

class CSound {
public:
    // Builds the effect list and opens the output device; start-up reads no result.
    void init();
    // Stops output, closes the devices and frees every sample. A call while one is already
    // running, or after the system is stopped, returns at once.
    void shutdown();

    bool isRunning() const { return mRunning; }

private:
    bool mRunning = false;
    bool mShuttingDown = false;
};

extern CSound gSound;

// Test support: a function run at the start of every shutdown (null for none), so that a test
// can raise a failure from inside the sound shutdown.
void setSoundShutdownTestHook(void (*hook)());
