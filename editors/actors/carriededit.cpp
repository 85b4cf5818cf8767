// carriededit.cpp - the property sheet's "Items Carried" entry of a character: the designer picks
// a hand that can carry, then the actor it holds (or nothing), until the hand list is left.
#include <cstdio>

#include "actors/actor.h"
#include "actors/mission.h"
#include "foundation/strutil.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/skeleton.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr const char* NOTHING_ROW = "(nothing)";
constexpr int PICKUP_CARRIED = 3; // getPickupType: carried in a character's hand

// The hand bone's name in the character's skeleton ("" without a bound model).
const char* boneName(CCharacter& character, int bone) {
    if (!character.hasModel() || !character.modelInstance.modelPtr) return "";
    const CSkeleton* skeleton = character.modelInstance.getSkeleton();
    if (bone < 0 || bone >= skeleton->boneCount) return "";
    return skeleton->boneList[bone].name;
}

// The actor chosen for the hand into it, at the hand bone's world position with the character's
// orientation; "(nothing)" (row 0) leaves the hand empty.
void carryChosen(CCharacter& character, int hand, const CPickList& actors, int row) {
    character.dropCarriedItem(hand, nullptr);
    if (row <= 0) return;
    CMorvexActor* actor = gSit->findActor(actors.get(row));
    if (!actor) return;
    // The hand bone's origin in the world (pickupObjectNow stops on a bone outside the bones).
    const int bone = character.carryHands[hand].bone;
    CVector at = character.position();
    if (bone >= 0 && bone < MAX_BONES)
        character.localToWorld(at, character.modelInstance.boneTransforms[bone].getTranslation());
    actor->setPosition(at, character.orient);
    character.pickupObjectNow(hand, actor, 0.0f);
}

} // namespace

int CCharacter::editCarriedItems() {
    CHECK_ACTOR(this);
    for (;;) {
        CPickList hands;
        int handOfRow[CHARACTER_CARRY_HANDS];
        for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand) {
            const SCarryHand& h = carryHands[hand];
            if (h.bone < 0) continue;
            char row[200];
            std::snprintf(row, sizeof row, "Hand %d\t%s\t%s\n", hand, boneName(*this, h.bone),
                          h.item ? h.item->name : NOTHING_ROW);
            handOfRow[hands.getCount()] = hand;
            hands.add(row);
        }
        if (hands.getCount() == 0) {
            gEdTools->error("No hands an carry items!");
            return 0;
        }
        const int handRow = hands.run("Select hand to carry/drop item.", 0, 0);
        if (handRow < 0) {
            updateCarriedItems(0.0f);
            return 1;
        }
        const int hand = handOfRow[handRow];

        CPickList actors;
        actors.add(NOTHING_ROW);
        int present = 0;
        for (int32_t i = 0; i < gSet.actors.count; ++i) {
            CMorvexActor* actor = gSet.actors.actors[i];
            if (!actor || actor == this || actor->getPickupType(this) != PICKUP_CARRIED) continue;
            if (actor == carryHands[hand].item) present = actors.getCount();
            actors.add(actor->name);
        }
        const int chosen = actors.run("Select actor to carry.", present, 0);
        if (chosen >= 0) carryChosen(*this, hand, actors, chosen);
    }
}
