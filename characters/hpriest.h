// hpriest.h - CHighPriestOfGardath: a character no hit can hurt, who bursts apart while his
// condition holds. His model "priest.dfm" sheds no blood.
//
// Stored form: the non-player character's, then "killEvent" (at most 99 characters; a longer text
// is a malformed value). Main thread only.
#pragma once

#include "characters/npc.h"

constexpr int PRIEST_EVENT_SIZE = 100;
constexpr int32_t PRIEST_HIT_KIND = 100; // what a hit on him becomes: generic, of amount 0

class CHighPriestOfGardath : public CNPC {
public:
    // The model "priest.dfm", the condition "killPriest".
    CHighPriestOfGardath();
    // The non-player character's frame, then a burst while the condition holds.
    void process() override;
    SActorType* getActorType() override;
    // The non-player character's sheet, then "Kill me event".
    void buildPropertyList(CActorPropertyList* list) override;
    ~CHighPriestOfGardath() override;
    void archive() override;
    // Turns the caller's record into a generic hit of amount 0; nothing else.
    void takeDamage(SDamageInfo& damage) override;

    char killEvent[PRIEST_EVENT_SIZE];
};
