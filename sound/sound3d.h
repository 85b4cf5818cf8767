// sound3d.h - 3D sound: the listener, the distance factor, the ears and the attenuation.
//
// Stereo placement comes only from two ears half a foot either side of the listener along its
// first axis (right); the per-sound computation (SfxSlot::compute, sound/sfx.h) derives pitch
// with doppler, a gain and a delay per output channel from them. The listener and the distance
// factor are module-wide and survive output restarts. The setters store under the sound lock
// and pass the value on to an open device; the computation reads them on the sound thread.
#pragma once

class SoundOutputDevice;

constexpr double SPEED_OF_SOUND = 1116.4; // feet per second

// The listener in world units: position, axes (right, up, front), velocity per second.
void setListenerPos(double x, double y, double z);
void setListenerOrient(double rightX, double rightY, double rightZ, double upX, double upY,
                       double upZ, double frontX, double frontY, double frontZ);
void setListenerVel(double x, double y, double z);
// Feet per world unit (default 1.0). Scales the default distances of samples read from then on,
// the doppler and the ear delays.
void setSoundDistanceFactor(double feetPerUnit);
double getSoundDistanceFactor();
// World units per foot (1 / the distance factor).
double getSoundUnitsPerFoot();
// 1 when the point lies within radius of the listener (distance <= radius).
int isNearListener(double x, double y, double z, double radius);
// Places one ear per output channel: with two channels half a foot left and right of the
// listener, otherwise all at the listener.
void updateEarPositions();
// The ear of an output channel (0 to 7): three doubles.
const double* earPosition(int channel);
// The attenuation gain of a distance: refDist / d with d clamped to minDist .. maxDist, or 20
// when the clamped distance is at most refDist / 20.
float distanceGain(float distance, float refDist, float minDist, float maxDist);
// Hands the listener and the distance factor to a device that starts.
void sendListenerToDevice(SoundOutputDevice& device);
