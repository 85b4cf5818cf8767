// character.h - CCharacter, the base of every skinned, animated actor, as far as the set's
// queries, the mission and the actor base's damage reach it: the damage of a segment crossing
// the character, of a point within reach, of a record handed over, its friendliness, death
// state, blood, follow target and motion.
#pragma once

#include <cstdint>

#include "actors/actor.h"

struct SDamageInfo;

class CMotionController;

class CCharacter : public CMorvexActor {
public:
    // Applies the damage when the segment start .. end (world) crosses the character; flags 0.
    // STAND-IN: the character's damage replaces this; until then it does nothing.
    virtual void damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                                    int flags);

    // Damage dealt by actors (contact and beam passes).
    // STAND-IN: the character class replaces these four: until then no character is friendly,
    // none is dying or dead (death state 0), a point within reach applies nothing (the record's
    // amount becomes 0, the amount actually applied) and a handed-over record does nothing.
    virtual int isFriendly();
    // Applies damage when point (world) lies within radius of the character's cylinder; the
    // record's amount becomes the amount actually applied.
    virtual void damageInCylinder(const CVector& point, float radius, SDamageInfo& damage);
    virtual void takeDamage(SDamageInfo& damage);
    // 0 or below alive, 1 dying, above 1 dead.
    virtual int getDeathState();
    // STAND-IN: the character class's own fields replace this one: the blood kind of its blood
    // effects (0 red, 1 green, 2 none).
    int32_t bloodType = 0;
    // The actor the character follows (null: none).
    // STAND-IN: the character's locomotion replaces this; until then it does nothing.
    virtual void setFollowTarget(CMorvexActor* target);
    // Sets the current motion (a motion or state index) at the frame.
    // STAND-IN: the character's motion controller replaces this; until then it does nothing.
    void setMotion(int motion, int frame);

    // Clear while the character is not standing (in a jump, say).
    // STAND-IN: the character's locomotion keeps this; until then every character stands.
    int32_t standing = 1;

    // Damage of the kind (100 generic .. 106 electrocute) and amount.
    // STAND-IN: the character's damage replaces this; until then it does nothing.
    void inflictDamage(int kind, float amount);
    // Kills the character with the death kind, the direction (null: none) and the force (a
    // negative value: none).
    // STAND-IN: the character's death replaces this; until then it does nothing.
    void kill(int kind, const CVector* direction, float force);
    // Released from whoever grabbed it; it releases its own victim.
    // STAND-IN: the character's grabs replace this; until then nothing is grabbed.
    void releaseGrabs();
    // The motion controller of its model (null: none) and its model's name.
    // STAND-IN: the character's model replaces these; until then it has none ("").
    CMotionController* getMotionController();
    const char* getModelName();

    // What the mission script reads and writes of a character.
    // STAND-IN: the character class replaces these; until then the state is only stored and the
    // operations do nothing (the speaking time is not counted down).
    float speakingTime = 0.0f; // seconds; above 0 while talking
    float hitPoints = 0.0f, maxHitPoints = 0.0f;
    int32_t healthBarMode = 0; // 0 off, 1 on, 2 always
    // Walks to the actor (null: stops) with the walk and run distances.
    virtual void walkToActor(CMorvexActor* destination, float walkDistance, float runDistance);
    virtual void turnToFaceActor(CMorvexActor* target);
    virtual void setLookAtActor(CMorvexActor* target);
    // Sets the door to open; 1 while a door is pending.
    virtual void setPendingDoor(CMorvexActor* door);
    virtual int hasPendingDoor();
    // The model's part of that name (case ignored), or -1; its part count.
    // STAND-IN: the character's deformable model replaces these; until then it has no parts.
    virtual int findModelPart(const char* name);
    virtual int getModelPartCount();
    // The part's name ("" outside the parts).
    virtual const char* getModelPartName(int part);
    // Hands the model part over to the severed body part actor.
    virtual void attachSeveredPart(CMorvexActor* bodyPart, int part, int flag);
};
