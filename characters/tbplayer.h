// tbplayer.h - the band's musicians, CBassPlayer and CDrummer: characters who hold their
// instruments in fixed grips on their hand bones and fall (motion state 3) when their hit points
// run out; a hit sheds no blood, shows no bar and does nothing more.
//
// Set-up needs the bones "Bip01 L Hand" and "Bip01 R Hand" (a missing one is fatal). Stored form:
// the non-player character's. Main thread only.
#pragma once

#include "characters/npc.h"

constexpr int32_t MUSICIAN_STATE_FALL = 3;

// What the two musicians share: the hand bones, the hit rule and the grips of their table.
class CMusician : public CNPC {
public:
    // The non-player character's set-up; the hand bones found, hand 0 (and, for the drummer,
    // hand 1) carrying on its bone with no holding part to test.
    void setup() override;
    // Points lowered; at 0 they stay 0 and the fall is requested at once.
    void takeDamage(SDamageInfo& damage) override;
    // The hand's grip of the class's table on the hand's bone matrix. A hand without a grip is
    // fatal (the program asks for none).
    CXform getCarryObjToBodyXForm(int hand) override;

    int32_t leftHandBone = -1;
    int32_t rightHandBone = -1;

protected:
    // The grip of the hand (translation, then pitch, heading, bank); false when it has none.
    virtual bool grip(int hand, CVector& translation, CVector& angles) const = 0;
    // How many hands carry (1: the left; 2: both).
    virtual int carryingHands() const = 0;
};

class CBassPlayer : public CMusician {
public:
    // The model "bassplayer.dfm".
    CBassPlayer();
    SActorType* getActorType() override;
    ~CBassPlayer() override;

protected:
    bool grip(int hand, CVector& translation, CVector& angles) const override;
    int carryingHands() const override { return 1; }
};

class CDrummer : public CMusician {
public:
    // The model "drummer.dfm".
    CDrummer();
    SActorType* getActorType() override;
    ~CDrummer() override;

protected:
    bool grip(int hand, CVector& translation, CVector& angles) const override;
    int carryingHands() const override { return 2; }
};
