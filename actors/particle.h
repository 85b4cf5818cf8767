// particle.h - CParticle, the small base of the point particles that the effect and blood pools
// keep in fixed rings (smoke, glass shards, blood drops): a point moving under gravity that
// bounces off the static world geometry (gRaytrace) with a loss of speed and ages; a derived
// class draws it and decides whether a hit ends it.
//
// Units: world units, seconds. A particle is dead (life 0) from construction until spawn, and
// again when its life runs out or a hit ends it; the pools reuse dead particles. update steps by
// the game's frame time (CGame::getFrameTime). Main thread only.
#pragma once

#include <cstdint>

#include "actors/vector.h"

constexpr float PARTICLE_GRAVITY = -32.0f;
constexpr float PARTICLE_SPEED = 10.0f; // of a particle spawned without a velocity
constexpr float PARTICLE_LIFE = 5.0f;   // seconds
constexpr float PARTICLE_BOUNCE = 0.7f; // of the speed kept by a bounce

class CParticle {
public:
    CParticle();
    virtual ~CParticle();

    // Starts the particle at position with the given velocity (copied) or, when velocity is
    // null, at speed 10 with a random elevation between pi/4 and pi/2 and a random heading (two
    // draws of the simulation random numbers, in that order); life 5 s, gravity -32.
    virtual void spawn(const CVector& position, const CVector* velocity);
    // One simulation step: gravity, the move, and where the new position's voxel is solid (or
    // the old one's was) the trace of the move: a hit stops the particle at 80 % of the way to
    // the surface and either ends it (onHit non-zero) or bounces it with 0.7 of its speed; then
    // it ages. A dead particle does nothing.
    virtual void update();
    // Every derived class draws itself: the base stops with "Base class shouldn't render".
    virtual void render();
    // The particle hit a surface of unit normal (world): non-zero ends it. The base answers 1.
    virtual int onHit(const CVector& normal);

    // Fields, in this order.
    CVector position{0.0f, 0.0f, 0.0f};
    CVector velocity{0.0f, 0.0f, 0.0f}; // world units per second
    float life = 0.0f;                  // seconds left; 0 dead
    float gravity = 0.0f;               // vertical acceleration
    int32_t inside = 0;                 // the position lay in a solid voxel at the last update
    CVector oldPosition{0.0f, 0.0f, 0.0f};
    int32_t wasInside = 0; // inside of the update before
};
