// nulldevice.h - shared by the sound tests and the mixer benchmark: an output device that mixes
// in software and does nothing else. Every operation succeeds where it may and has no device
// samples or sounds; subclasses override what they watch.
#pragma once

#include <cstdint>

#include "sound/sounddevice.h"

class CNullSoundDevice : public SoundOutputDevice {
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
    bool hasListener() override { return false; }
    void setListenerPos(double, double, double) override {}
    void setListenerOrient(double, double, double, double, double, double, double, double,
                           double) override {}
    void setListenerVel(double, double, double) override {}
    void setDistanceFactor(double) override {}
    void setReverb(float, float, float) override {}
    int32_t allocateSample(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    void freeSample(int32_t) override {}
    void* lockSample(int32_t, int32_t, int32_t) override { return nullptr; }
    void unlockSample(int32_t) override {}
    int32_t allocateSfx(int32_t) override { return 0; }
    bool setSfxOpt(SfxSlot&, int32_t) override { return false; }
    double getSfxPlaybackPos(SfxSlot&) override { return -1.0; }
    bool startSfx(SfxSlot&) override { return false; }
    void killSfx(SfxSlot&) override {}
    bool isSfxAlive(SfxSlot&) override { return false; }
};
