// actordestination.h - CActorDestination, a spot where a given actor, or any actor of a given
// class, must be brought (a box pushed onto a plate, a vessel set onto a stand, a reel put into
// a projector). While the actor stands within 0.25 of the spot on every axis the destination is
// reached and raises its event list, every frame or once on arrival. Invisible in the game; the
// mission editor shows it as a ghost of the box actor it waits for, or a red tinted box.
//
// The hero's put-down and use of an item ask acceptsActor. CFilmProjector derives from it.
// Stored properties: version 4 written, 1 to 4 read. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"

constexpr int ACTOR_DESTINATION_CLASS_SIZE = 40; // destClass: at most 39 characters
constexpr int ACTOR_DESTINATION_EVENT_SIZE = 100;
constexpr float DESTINATION_SEARCH_DISTANCE = 0.1f; // the first frame's search radius
constexpr float DESTINATION_TOLERANCE = 0.25f;      // per axis
constexpr int32_t DESTINATION_GHOST_SHADE = 0x8000;
constexpr int32_t DESTINATION_GHOST_MODE = 742; // the translucent ghost's drawing option

class CActorDestination : public CMorvexActor {
public:
    // The base's, then the defaults below ("none", persistent events, first frame).
    CActorDestination();

    // Base setup; drawn late only while editing, never in the first custom pass; not reached;
    // first frame.
    void setup() override;
    // One step: the first frame's search (when no actor is bound), the in-place test, the event.
    void process() override;
    // While editing, outside shadow passes: the ghost of a CBoxActor destActor at the spot, or
    // the box tinted red. 1 when drawn. A destActor that claims CBoxActor but is none is fatal:
    // "CDestActor::renderTransparent - Catch 22".
    int renderTransparent() override;
    // destActor's box, else (-1, -0.1, -1) .. (1, 2.1, 1).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0: no collision.
    int getCollisionType(SCollisionInfo& shape) override;
    SActorType* getActorType() override;
    // The base's handling; a deleted destActor is forgotten.
    void actorDeleted(CMorvexActor* actor) override;
    void buildPropertyList(CActorPropertyList* list) override;
    ~CActorDestination() override;
    void archive() override;

    // 0 while reached; with an empty destClass 1 exactly for destActor; otherwise 1 for an actor
    // of destClass (a class expression), which then becomes destActor.
    int acceptsActor(CMorvexActor* actor);

    // Fields, in this order.
    CMorvexActor* destActor;
    char destClass[ACTOR_DESTINATION_CLASS_SIZE];
    int32_t reached;
    char whatEvent[ACTOR_DESTINATION_EVENT_SIZE];
    int32_t persistantEventFlag; // 1 raise every frame in place; 0 once on arrival
    int32_t firstFrame;
};
