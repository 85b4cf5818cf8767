// characterlater.cpp - the least forms of the character operations that damage effects, burning
// and drawing will give their real bodies: each keeps the program running without pretending the
// work was done.
#include "skeletal/character.h"

// STAND-IN: the character's drawing replaces these four; until then they keep the actor base's
// bodies (nothing drawn, the base's editor move).
int CCharacter::render() { return CMorvexActor::render(); }
int CCharacter::renderTransparent() { return CMorvexActor::renderTransparent(); }
void CCharacter::renderBackground(int rebuilding) { CMorvexActor::renderBackground(rebuilding); }
void CCharacter::slew() { CMorvexActor::slew(); }

// STAND-IN: the character's damage effects replace these three: until then a point or segment
// never reaches the character (amount 0, result 0) and a record only makes a character without
// hit points drop what it carries.
int CCharacter::damageInCylinder(const CVector&, float, SDamageInfo& damage) {
    CHECK_ACTOR(this);
    damage.amount = 0.0f;
    return 0;
}

int CCharacter::damageAlongSegment(const CVector&, const CVector&, SDamageInfo& damage,
                                   CVector*) {
    CHECK_ACTOR(this);
    damage.amount = 0.0f;
    return 0;
}

void CCharacter::takeDamage(SDamageInfo&) {
    CHECK_ACTOR(this);
    if (hitPoints > 0.0f) return;
    dropCarriedItem(0, nullptr);
    dropCarriedItem(1, nullptr);
}

// STAND-IN: burning replaces these two.
void CCharacter::updateFire(float) {}
void CCharacter::igniteBone(int) {}
