// character.cpp - the least CCharacter the set's queries call.
#include "skeletal/character.h"

// STAND-IN: the character's damage replaces this; until then it does nothing.
void CCharacter::damageAlongSegment(const CVector&, const CVector&, SDamageInfo&, int) {
    CHECK_ACTOR(this);
}
