// shot.h - the records the gun traces and the beam reflectors exchange with the actors they
// meet: the shot record whose continuation an actor's laser-hit operation decides, and the
// reflector record an actor that turns a beam reports.
//
// STAND-IN: the gun traces and the reflectors of the weapons subsystem complete these records
// (their other fields and the meaning of the continuation values belong to them).
#pragma once

#include <cstdint>

class CMorvexActor;

struct SShotInfo {
    float incomingAngle; // the angle at which the shot meets the actor
    // Whether and how the shot goes on past the actor; the actor base's laserHit stops it:
    // the first and third become 0, the second takes incomingAngle.
    float continuation[3];
};

// An actor that turns a beam: whether it is held and by whom, the span of the handle and the
// angle bounds the holder may turn it through.
struct SReflectorInfo {
    int32_t held;
    CMorvexActor* holder;
    float spanMin, spanMax;
    float bounds[4];
};
