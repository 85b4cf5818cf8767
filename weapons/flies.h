// flies.h - CFlies, a swarm of up to 200 flies drawn as single black pixels that buzz about in a
// box over the swarm's position: level designers place swarms as scenery, and the blood system
// (CGore::addFlies) sets an empty one over every corpse, which gathers its flies one at a time
// and follows the body. Each fly flies a Catmull-Rom curve through random points of the box, one
// segment every half second. Random values come from the simulation generator. Main thread only.
//
// Stored properties (the actor text format), by stored version: "count", all versions; from 2
// "followActor", "gatherCount", "gatherTime"; from 3 "boxSize". A count outside 0..200 is a
// malformed value (propertyIoError).
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr int MAX_FLIES = 200;
constexpr int FLY_SPLINE_STEPS = 64; // entries of the shared table of curve weights

// One fly: where it is along its current segment, and the last four control points of its
// curve (in the swarm's own frame; the segment runs from points[1] to points[2]).
struct SFly {
    float t;
    CVector points[4];
};

class CFlies : public CMorvexActor {
public:
    // boxSize (5, 5, 5), count 20, nothing followed or gathering, drawn.
    CFlies();

    // The base's set-up, every living fly started, drawn.
    void setup() override;
    // One step of the frame time; nothing unless the swarm was on screen in its last render.
    // Following: the flies' points trail by half the followed actor's move and the swarm takes
    // its position and set. Gathering: one more fly each gatherTime while gatherCount lasts
    // (none past 200: gatherCount becomes 0). Flight: t grows by twice the step; past 1 the
    // curve moves on by one point.
    void process() override;
    // Nothing (0) in the shadow pass. Otherwise the box's visibility (drawn := it); when
    // visible, each living fly is one black pixel: in software only at 32 bits per pixel, where
    // it lies nearer than the depth buffer (which it does not write).
    int render() override;
    // (-width/2, 0, -depth/2) to (width/2, height, depth/2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0: the swarm takes part in no collision.
    int getCollisionType(SCollisionInfo& shape) override;
    SActorType* getActorType() override;
    // The base's handling; the followed actor is forgotten when it goes.
    void actorDeleted(CMorvexActor* actor) override;
    // With Ctrl: sizing at 4 units per second (Left/Right width, A/Q height, Down/Up depth), each
    // side at least 0.5; without: the base move. Then one process step.
    void slew() override;
    // The base's properties, then "flyCount" (0 to 200; editing runs the set-up again).
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's help, then one line on sizing the box.
    int showEditorHelp(int row) override;
    // Versions 1 to 3 read; 3 written.
    void archive() override;

    // The first swarm of the current set (in list order) that follows the actor; null when none.
    static CFlies* findFollowing(CMorvexActor* actor);

    // Starts fly i: four new points, each from the one before, and a random t.
    void startFly(int i);
    // A random point of the box, low more often than high (y = u^2 x height); from a previous
    // point (may be null) pulled in to 4 units when farther, pushed out to 1 when nearer.
    CVector newPoint(const CVector* previous) const;

    // Fields, in this order.
    CVector boxSize;
    int32_t count; // living flies, 0..200
    SFly flies[MAX_FLIES];
    CMorvexActor* followActor;
    int32_t gatherCount; // flies still to arrive
    float gatherTimer;   // seconds to the next arrival
    float gatherTime;    // seconds between arrivals
    int32_t drawn;       // the swarm was on screen in its last render
};

// The class's factory: a new swarm, or null when out of memory.
CMorvexActor* createCFlies();
