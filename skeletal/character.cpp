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

// STAND-IN: the character's damage, death, grabs and model replace these.
void CCharacter::inflictDamage(int, float) { CHECK_ACTOR(this); }
void CCharacter::kill(int, const CVector*, float) { CHECK_ACTOR(this); }
void CCharacter::releaseGrabs() { CHECK_ACTOR(this); }
CMotionController* CCharacter::getMotionController() { return nullptr; }
const char* CCharacter::getModelName() { return ""; }
