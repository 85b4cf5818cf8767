// nulldevice.h - shared by the sound tests and the mixer benchmark: an output device that mixes
// in software and does nothing else. Every operation succeeds where it may and has no device
// samples or sounds; subclasses override what they watch.
#pragma once

#include <cstdint>

#include "sound/sounddevice.h"

class CNullSoundDevice : public CSoftwareOutputDevice {
public:
    int32_t blockFrames = 128; // what setFormat answers

    bool close() override { return true; }
    bool start() override { return true; }
    bool stop() override { return true; }
    bool setFormat(int32_t, int32_t, int32_t, int32_t& frames) override {
        frames = blockFrames;
        return true;
    }
    bool poll() override { return true; }
};
