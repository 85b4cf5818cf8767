// characterlater.cpp - the least forms of the character operations that carrying, grabbing and
// gestures will give their real bodies: each keeps the program running without pretending the
// work was done.
#include "skeletal/character.h"

// STAND-IN: carrying replaces these two; until then they keep the actor base's bodies.
void CCharacter::releaseCarriedActor(CMorvexActor* actor) {
    CMorvexActor::releaseCarriedActor(actor);
}
void CCharacter::actorDeleted(CMorvexActor* actor) { CMorvexActor::actorDeleted(actor); }

// STAND-IN: grabbing replaces this; until then the grabber is simply forgotten.
void CCharacter::releaseFromGrabber() {
    CHECK_ACTOR(this);
    grabbedBy = nullptr;
}

// STAND-IN: grabbing replaces this; until then a victim is never pulled (0).
int CCharacter::moveToward(CMorvexActor*, const CVector&) { return 0; }

// STAND-IN: carrying replaces these; until then dropping empties the hand (the item keeps its
// place), the carry transform is the grip and grips are not taken again.
void CCharacter::dropCarriedItem(int hand, const CVector*) {
    CHECK_ACTOR(this);
    if (hand < 0 || hand >= CHARACTER_CARRY_HANDS) return;
    carryHands[hand].item = nullptr;
}

CXform CCharacter::getCarryObjToBodyXForm(int hand) {
    if (hand < 0 || hand >= CHARACTER_CARRY_HANDS) hand = 0;
    return carryHands[hand].grip;
}

void CCharacter::computePickup(int, float) {}

// STAND-IN: gestures replace these two.
void CCharacter::updateGesture(float) {}
void CCharacter::buildLayerDistanceTable() {
    for (auto& row : layerDistanceTable)
        for (float& cost : row) cost = 1e10f;
}
