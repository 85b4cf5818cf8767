// npc.h - CNPC, the non-player character: a skinned, animated person of a mission that no player
// steers and no monster hunts unless asked. It adds its own path map, the choice whether hostile
// fire may aim at it, one blood pool laid under its dead body (after which the body is baked into
// the set's background), hit motions chosen among numbered variants, and the walk, run and stand
// motions of the script's path following. The story characters derive from it.
//
// Stored form (the actor text format): below version 2 the actor base's keys and "hitPoints";
// from 2 the character's keys; from 3 "modelName" and "motion state"; from 4 "shootMe"; from 5
// "poolMe". Written at version 4, so "poolMe" is neither written nor read today.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "sets/pathmap.h"
#include "skeletal/character.h"

class CNPC : public CCharacter {
public:
    // The character's construction; the collision settings 0.6, 0.9, 1.6 and -999 (the model's
    // own height), the model "priest.dfm", no burning from flame particles, shootMe and poolMe 0.
    CNPC();

    // The character's set-up; the model "priest.dfm" (case ignored) sheds no blood.
    void setup() override;
    // One frame (see npc.cpp for its nine steps).
    void process() override;
    // Nothing until the pool is laid; then (rebuilding: first marked as drawn into the background,
    // so the ordinary drawing skips it) the character's.
    void renderBackground(int rebuilding) override;
    // The character's own path map.
    CPathMap* getPath() override;
    SActorType* getActorType() override;
    // The character's sheet, then "Model", "State", "Shoot me", "Hit points".
    void buildPropertyList(CActorPropertyList* list) override;
    ~CNPC() override;
    void archive() override;
    // 1 while shootMe is 0.
    int isFriendly() override;
    // For a CNPC itself (not a derived class): the points lowered, at 0 the fly swarm, the hands
    // emptied and a "DIE" variant; a positive hit while not held plays a "HURT", else "DAMAGE",
    // else "SHOT" variant. Then always the character's damage.
    void takeDamage(SDamageInfo& damage) override;

    // --- Fields, in this order, after the character --------------------------------------------
    CPathMap pathMap;
    int32_t shootMe; // 0: friendly, hostile fire ignores it
    int32_t poolMe;  // 1 once the pool under the dead body is laid
};

// Requests (at once) a numbered variant "<base>_<k>" of the state, k drawn from 1 to the number of
// consecutive variants from 1, or the base state itself when it has none: 1 when a state was
// requested, 0 when neither exists (or the instance has no motion list).
int setRandomStateVariant(CDeformableModelInstance* instance, const char* baseState);
