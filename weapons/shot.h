// shot.h - the records a shot exchanges with the actors it meets: SLaserInfo, one laser shot
// traced by CFireSystem::traceShot (weapons/firesystem.h), whose continuation an actor's laser-hit
// operation decides; and the reflector record an actor that turns a beam reports.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CMorvexActor;

// One laser shot, built by the caller on its stack and passed by reference. The constructor sets
// the fields with defaults; the rest stay unset until traceShot fills them for the actor hit.
struct SLaserInfo {
    SLaserInfo()
        : intensity(1.0f), width(0.02f), kind(0), red(255), green(0), blue(0), checkFriend(0),
          showSpot(0) {}

    float intensity;          // brightness of the beam segment; children get a fraction of it
    float width;              // beam width handed to the beam record
    int32_t kind;             // laser kind, handed with the colour to the set's laser ray type
    int32_t red, green, blue; // 0..255
    int32_t checkFriend;      // turn the beam yellow when its first surface is a friendly character
    int32_t showSpot;         // draw an impact spot where the segment ends
    CVector localStart;       // beam start in the frame of the actor hit
    CVector localHit;         // hit point in the frame of the actor hit
    CVector localNormal;      // surface normal in the frame of the actor hit
    float incidence;          // the value traceShot hands to the actor hit
    // Set by the actor hit (the actor base stops the beam: both fractions 0, the token the
    // incidence): the share that goes on straight; equal to incidence when the beam passes
    // unchanged; the share that is mirrored.
    float passFraction;
    float passToken;
    float reflectFraction;
};

// An actor that turns a beam: whether it is held and by whom, the span of the handle and the
// angle bounds the holder may turn it through.
struct SReflectorInfo {
    int32_t held;
    CMorvexActor* holder;
    float spanMin, spanMax;
    float bounds[4];
};
