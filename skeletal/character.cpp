// character.cpp - the least CCharacter the set's queries call.
#include "skeletal/character.h"

// STAND-IN: the character's damage replaces this; until then it does nothing.
void CCharacter::damageAlongSegment(const CVector&, const CVector&, SDamageInfo&, int) {
    CHECK_ACTOR(this);
}

// STAND-IN: the character's death state replaces this.
int CCharacter::getDeathState() {
    CHECK_ACTOR(this);
    return 0;
}

// STAND-IN: the character's locomotion replaces this.
void CCharacter::setFollowTarget(CMorvexActor*) { CHECK_ACTOR(this); }

// STAND-IN: the character's motion controller replaces this.
void CCharacter::setMotion(int, int) { CHECK_ACTOR(this); }
