// character.cpp - the least CCharacter the set's queries, the mission and the actor base's damage call.
#include "skeletal/character.h"

#include "skeletal/damage.h"

// STAND-IN: the character's damage replaces this; until then it does nothing.
void CCharacter::damageAlongSegment(const CVector&, const CVector&, SDamageInfo&, int) {
    CHECK_ACTOR(this);
}

// STAND-IN: the character class's damage, friendliness and death replace these.
int CCharacter::isFriendly() {
    CHECK_ACTOR(this);
    return 0;
}

void CCharacter::damageInCylinder(const CVector&, float, SDamageInfo& damage) {
    CHECK_ACTOR(this);
    damage.amount = 0.0f;
}

void CCharacter::takeDamage(SDamageInfo&) { CHECK_ACTOR(this); }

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

// STAND-IN: the character's locomotion, looks, doors and model replace these.
void CCharacter::walkToActor(CMorvexActor*, float, float) { CHECK_ACTOR(this); }
void CCharacter::turnToFaceActor(CMorvexActor*) { CHECK_ACTOR(this); }
void CCharacter::setLookAtActor(CMorvexActor*) { CHECK_ACTOR(this); }
void CCharacter::setPendingDoor(CMorvexActor*) { CHECK_ACTOR(this); }
int CCharacter::hasPendingDoor() { return 0; }
int CCharacter::findModelPart(const char*) { return -1; }
int CCharacter::getModelPartCount() { return 0; }
const char* CCharacter::getModelPartName(int) { return ""; }
void CCharacter::attachSeveredPart(CMorvexActor*, int, int) { CHECK_ACTOR(this); }
