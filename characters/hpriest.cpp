// hpriest.cpp - CHighPriestOfGardath: unhurt by every hit, burst apart on his condition.
#include "characters/hpriest.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/strutil.h"

CMorvexActor* createCHighPriestOfGardath() {
    return new (__FILE__, __LINE__) CHighPriestOfGardath();
}

CHighPriestOfGardath::CHighPriestOfGardath() : killEvent{} {
    modelInstance.setModelName("priest.dfm");
    copyString(killEvent, sizeof killEvent, "killPriest");
}

CHighPriestOfGardath::~CHighPriestOfGardath() = default;

SActorType* CHighPriestOfGardath::getActorType() { return &gTypeCHighPriestOfGardath; }

void CHighPriestOfGardath::process() {
    CNPC::process();
    // The condition is asked after the base step in each call, and no flag here records that the
    // burst has happened.
    if (gEventList.testCondition(killEvent)) burst(nullptr, -1.0f, 1);
}

void CHighPriestOfGardath::takeDamage(SDamageInfo& damage) {
    // The record is the caller's own, so these values are visible to it after the call. The base
    // takeDamage() is deliberately not reached, and his hit points are not touched here.
    damage.damageKind = PRIEST_HIT_KIND;
    damage.amount = 0.0f;
}

void CHighPriestOfGardath::archive() {
    // The base part comes first and killEvent follows; the stored form depends on this order.
    CNPC::archive();
    ioString(killEvent, "killEvent");
}

void CHighPriestOfGardath::buildPropertyList(CActorPropertyList* list) {
    CNPC::buildPropertyList(list);
    list->addCondition("Kill me event", killEvent);
}
