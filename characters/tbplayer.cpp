// tbplayer.cpp - the band's musicians: their hand bones, grips and falling.
#include "characters/tbplayer.h"

#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "skeletal/skeleton.h"

// The two musicians supply a model, an actor type, a hand count and fixed grips, and their shared
// base does the rest. Setup records the hand bones in the carry hands, and the carry transform
// later reads them from there, so setup must run first.
CMorvexActor* createCBassPlayer() { return new (__FILE__, __LINE__) CBassPlayer(); }
CMorvexActor* createCDrummer() { return new (__FILE__, __LINE__) CDrummer(); }

void CMusician::setup() {
    CNPC::setup();
    leftHandBone = modelInstance.getSkeleton()->findBone("Bip01 L Hand", 1);
    rightHandBone = modelInstance.getSkeleton()->findBone("Bip01 R Hand", 1);
    carryHands[0].bone = leftHandBone;
    carryHands[0].part = -1;
    if (carryingHands() > 1) {
        carryHands[1].bone = rightHandBone;
        carryHands[1].part = -1;
    }
}

// Doesn't call the base class's damage handling. With 10 points left, a hit of 15 gives -5, which
// is stored as 0; a later hit requests the fall again.
void CMusician::takeDamage(SDamageInfo& damage) {
    hitPoints -= damage.amount;
    if (hitPoints > 0.0f) return;
    hitPoints = 0.0f;
    CMotionList* list = modelInstance.getMotionList();
    // State 3 needs a list of at least four states; with fewer, or no list, the points still reach
    // 0 but no motion is requested.
    if (list && MUSICIAN_STATE_FALL < list->stateCount)
        modelInstance.setDesiredState(MUSICIAN_STATE_FALL, 1);
}

CXform CMusician::getCarryObjToBodyXForm(int hand) {
    CVector translation, angles;
    // The range test comes first because hand indexes carryHands below.
    if (hand < 0 || hand >= CHARACTER_CARRY_HANDS || !grip(hand, translation, angles))
        GTFO("%s has no grip for hand %d", getActorType()->name, hand);
    const int32_t bone = carryHands[hand].bone;
    if (bone < 0 || bone >= MAX_BONES) GTFO("%s has no bone for hand %d", getActorType()->name, hand);
    CXform gripForm;
    gripForm.set(translation, angles);
    // The grip is relative to the hand bone, so the operand order matters.
    return CXform::multiply(gripForm, modelInstance.boneTransforms[bone]);
}

CBassPlayer::CBassPlayer() { modelInstance.setModelName("bassplayer.dfm"); }
CBassPlayer::~CBassPlayer() = default;
SActorType* CBassPlayer::getActorType() { return &gTypeCBassPlayer; }

bool CBassPlayer::grip(int hand, CVector& translation, CVector& angles) const {
    if (hand != 0) return false;
    translation = CVector(2.104f, -1.866f, -4.108f);
    angles = CVector(1.371f, -0.486f, 0.101f);
    return true;
}

CDrummer::CDrummer() { modelInstance.setModelName("drummer.dfm"); }
CDrummer::~CDrummer() = default;
SActorType* CDrummer::getActorType() { return &gTypeCDrummer; }

bool CDrummer::grip(int hand, CVector& translation, CVector& angles) const {
    // Mirrors x between the hands; the outputs are written even when the hand is refused.
    translation = CVector(hand == 0 ? 0.635f : -0.635f, -0.111f, -0.174f);
    angles = CVector(0.0f, 0.0f, 0.0f);
    return hand == 0 || hand == 1;
}
