// bodypart.h - the severed body part actor, as far as the script's dismember reaches it:
// creating one at a character and launching it.
#pragma once

class CMorvexActor;
class CVector;

// A new body part at the position and orientation (angles) with the velocity (null: none),
// for the character; null when none is made.
// STAND-IN: the body part class replaces this; until then nothing is created (null).
CMorvexActor* createBodyPart(const CVector& position, const CVector& orientation,
                             const CVector* velocity, CMorvexActor* character, int a, int b,
                             int value);
// Sends the body part flying.
// STAND-IN: the body part class replaces this; until then it does nothing.
void launchBodyPart(CMorvexActor* bodyPart);
