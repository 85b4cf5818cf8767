// soundthread.h - the sound thread: one thread that lets the output device take mixed frames or
// update its hardware sounds, and refills the streams, once a period.
//
// The device starts the thread when output starts and stops it when output stops; only one
// exists at a time. Each pass waits at most three periods for the sound lock and is skipped
// without a message when it does not come, so that a main thread holding the lock for long (a
// sample load) only costs skipped passes; within its pass the thread holds the lock itself.
#pragma once

struct SfxSlot;

constexpr double MIN_SOUND_THREAD_PERIOD = 0.002; // seconds

// Stops a running thread, then starts one that polls every `period` seconds (at least 0.002)
// at the highest priority short of time-critical (a refused priority is no failure: the
// platform layer logs it and the thread runs on as it is). 1 when the thread runs within one
// second, else 0.
int startSoundThread(double period);
// Asks the thread to stop and waits up to one second for it (reported "killSoundThread -
// failed!\n" when it does not end); 1 when no thread runs any more. Called on the sound thread
// itself (a fatal report inside a pass), it only asks: the thread ends when its pass returns.
int killSoundThread();
// The period the thread sleeps between passes.
double getSoundThreadPeriod();
// One pass: with a device, the device's poll and a refill of every stream, under the sound lock
// taken within three periods. Also callable from the main thread.
void soundThreadPoll();
// Refills every streamed sample: 1.7 to 1.9 seconds ahead (flag 0) or 1.8 to 2.0 (flag 1).
void refreshStreams(int flag);
// For a device that mixes in hardware (its poll calls this, with the sound lock held): places
// the ears and recomputes every sound by the time since the previous call (at most 0.25 s; no
// time without hardware mixing), then brings each hardware sound's tracked values to the device.
void pollHwSfx();
// Notes the program clock as the start of the next elapsed time of pollHwSfx (output start).
void noteHwSfxClock();
