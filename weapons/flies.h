// flies.h - the fly swarms that the blood system sets over corpses, as far as the actors reach
// them: the swarm that follows an actor, and a new swarm over an actor.
#pragma once

class CMorvexActor;

// STAND-IN: the fly swarm actor of the blood system completes this class (a CMorvexActor).
class CFlies {
public:
    // The swarm of the current set that follows the actor; null when none. Until swarms exist
    // none follows any actor.
    static CFlies* findFollowing(CMorvexActor* actor);
};

// STAND-IN: the blood system (CGore::addFlies) replaces this: a new swarm over the actor, with
// the two values passed on. Until swarms exist none can be made and the answer is null.
CFlies* addFlies(CMorvexActor* actor, float a, float b);
