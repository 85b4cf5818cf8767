// rigidbox.h - CBox, the small rigid-body simulator that loose objects embed (dropped weapons,
// thrown objects, severed parts, pushable boxes): a box of given size and weight with up to eight
// contact points (SScrape), falling under gravity, tumbling, bouncing off the floor below it and
// the set's static geometry (gRaytrace), and coming to rest.
//
// The body is no actor: its owner sets it up when the object is released, calls simulate every
// step with the step's time and copies position and orientation back. Units: world units,
// seconds, radians; orientation angles are pitch, heading, bank (CMatrix::setRotation). A step
// allocates nothing and traces at most nine segments. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/vector.h"

constexpr int BOX_MAX_SCRAPES = 8;
constexpr float BOX_GRAVITY = 32.0f;          // world units per second squared
constexpr float BOX_MAX_STEP = 0.0125f;       // longest sub-step, seconds
constexpr float BOX_MAX_SPIN = 25.132741228f; // 8 pi, radians per second
constexpr float BOX_NO_FLOOR = -9999.0f;
constexpr int32_t BOX_STATE_VERSION = 1;

// A contact point of the body.
struct SScrape {
    CVector localPoint{0.0f, 0.0f, 0.0f};         // in the body's frame
    CVector worldPoint{0.0f, 0.0f, 0.0f};         // this step
    CVector previousWorldPoint{0.0f, 0.0f, 0.0f}; // last step, or moved above the floor
    float hitFraction = 0.0f; // where along previous .. current the contact happened (0..1)
    CVector hitNormal{0.0f, 0.0f, 0.0f}; // unit surface normal of the contact, world frame
};

class CBox {
public:
    // Asleep, at the origin, of no size or weight, at rest; the eight contacts at the origin.
    CBox();

    // size := size; contacts 0 to 3 at the bottom corners (+hx, +hz), (-hx, +hz), (-hx, -hz),
    // (+hx, -hz) and 4 to 7 at the top corners in the same order (h: half sizes); then setup.
    void setupCuboid(const CVector& position, const CVector& orientation, const CVector& size,
                     float weight);
    // count local points (at most 8; more stops with "CBox::setupN - Too many scrape points")
    // become the contacts; size := their extent per axis; then setup.
    void setupN(const CVector& position, const CVector& orientation, int count,
                const CVector* points, float weight);
    // Places and wakes the body: mass := weight / 32, the box's three inertias, every motion and
    // accumulator cleared, the contacts' world points computed.
    void setup(const CVector& position, const CVector& orientation, float weight);
    // A given world velocity is stored (and turned into the local velocity); a given angular
    // velocity (body frame, radians per second) is stored. Either may be null.
    void setVelocity(const CVector* velocity, const CVector* angularVelocity);
    // Advances the body by dt seconds, in sub-steps of at most 0.0125 s (halving).
    void simulate(float dt);
    // One step of dt seconds (nothing while asleep).
    void integrate(float dt);

    // The state block, every line starting with prefix: "boxVersion", 1, "boxStateInfo",
    // position, orientation (pitch, bank, heading), size, weight, local velocity, angular
    // velocity, awake flag. Loading sets the body up as a cuboid from the lines; false (with the
    // reason recorded, foundation/failreason.h) at a line that is missing, longer than 255
    // characters, not the label it must be or not the values it must hold (finite numbers, no
    // size below 0; for an awake body a weight above 0 and sizes that leave it inertia about
    // every axis).
    void saveState(std::FILE* file, const char* prefix) const;
    bool loadState(std::FILE* file, const char* prefix);

    // Fields, in this order.
    CVector position{0.0f, 0.0f, 0.0f};    // centre, world
    CVector orientation{0.0f, 0.0f, 0.0f}; // pitch, heading, bank
    CMatrix rotation;                      // body to world, from the orientation
    CVector velocity{0.0f, 0.0f, 0.0f};    // world frame
    CVector localVelocity{0.0f, 0.0f, 0.0f};
    CVector acceleration{0.0f, 0.0f, 0.0f}; // body frame
    CVector force{0.0f, 0.0f, 0.0f};        // body frame, cleared every step
    CVector angularVelocity{0.0f, 0.0f, 0.0f};
    CVector angularAcceleration{0.0f, 0.0f, 0.0f};
    CVector torque{0.0f, 0.0f, 0.0f}; // body frame, cleared every step
    float mass = 0.0f;                // weight / 32
    float inertia[3] = {0.0f, 0.0f, 0.0f};
    CVector size{0.0f, 0.0f, 0.0f}; // full extents
    int32_t contactCount = 0;
    SScrape contacts[BOX_MAX_SCRAPES];
    int32_t awake = 0;
    float floorHeight = BOX_NO_FLOOR; // below the centre this step

private:
    void respond(const int* hits, int hitCount, float dt);
};
