// enemy.h - CEnemy, the base of every monster: the speed factor and tint, the choice of a victim
// (range, height, line of sight, path), the victim a script imposes, the pursuit of an attacker,
// patrolling, the melee hit, the blood pool of a dead body, the stored and edited properties, and
// the frame steps the monster classes share; and what the other subsystems read of a monster.
//
// References: victim and scriptVictim point into the mission's actor list (cleared when that actor
// is deleted); scriptVictim may hold ENEMY_VICTIM_DISABLED, never dereferenced. Every random draw
// is the simulation generator's. Main thread only.
//
// Stored form (the actor text format): versions 1 to 3 the actor base's keys, "speed" (from 2),
// "hitPoints" and "poolMe" (from 3); versions 4 and later the character's keys, "speed",
// "poolMe", "randomizeMe" (5), "scriptVictim" (6), "patrolNamePattern" (7), "guardDistance" (8),
// "victimHeight" (9), "victim" (10). Written at version 10. A text longer than its field, or a
// reserved marker other than the disabled one in a reference, is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "skeletal/character.h"

constexpr int ENEMY_PATTERN_SIZE = 101; // patrolNamePattern: at most 100 characters
constexpr int ENEMY_MAX_CANDIDATES = 2000;
constexpr float ENEMY_PROVOKED_SECONDS = 15.0f;
// The stored form of ENEMY_VICTIM_DISABLED in "scriptVictim": the reserved marker ffffffff.
constexpr uintptr_t ENEMY_DISABLED_MARKER = 0xFFFFFFFFu;

// The motion events one frame's advance reached (at most 8 kept).
struct SMotionEvents {
    int32_t count = 0;
    int32_t codes[8] = {};
    bool has(int32_t code) const;
};

// The monster base class. Every actor whose class record derives from the registry's "CEnemy"
// is one of these (the registry's class test makes the down-cast safe). The registry makes none
// by name (abstract); the classes of monsters/ derive from it.
class CEnemy : public CCharacter {
public:
    // The character's construction; speed 0.9 .. 1.1 at random, each light multiplier 65536 plus
    // -8191 .. 8191 at random, the type tag "ene", the fields' defaults.
    CEnemy();

    // --- Overrides ----------------------------------------------------------------------------
    // The character's set-up and nothing else.
    void setup() override;
    // Nothing while poolMe is 0; else (rebuilding: marked drawn first) the character's.
    void renderBackground(int rebuilding) override;
    // One point: the box centre in x and z, raised by 0.3 of the box's height. Returns 1.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // Clears victim and scriptVictim naming the actor, then the character's.
    void actorDeleted(CMorvexActor* actor) override;
    // The character's sheet, then "Speed", "Randomize me", "Size scale" (set-up again),
    // "hitPoints", "patrolNamePattern", "Guard distance", "Victim height".
    void buildPropertyList(CActorPropertyList* list) override;
    ~CEnemy() override;
    void archive() override;
    // A victim this monster holds is let go (and the monster settles with a tiny move while alive
    // with a model); victim becomes none then. A victim not held stays.
    void releaseVictim() override;
    // When the actor is the victim: releaseVictim.
    void victimQuery(CMorvexActor* victim) override;
    // releaseVictim, the character's takeDamage, then for an amount above 0 the attacker (or
    // else the source) that is a character becomes the victim for 15 s (provoked).
    void takeDamage(SDamageInfo& damage) override;

    // --- Operations the monster adds, in slot order -------------------------------------------
    // The eyes in the local frame: box centre in x and z, top less a sixth of the height in y.
    virtual CVector& getTargetPoint(CVector& out);
    // The victim search of the frame (see enemy.cpp for its six steps).
    virtual void chooseVictim(float dt);
    // The enemy randomizer's change of this monster: nothing in the base.
    virtual void randomize();

    // --- Non-virtual operations -----------------------------------------------------------------
    // True when no set geometry lies between the eyes and the nearest point of the other's box.
    bool canSeeActor(CMorvexActor* other);
    // The scripted victim: a character, null (free choice again) or ENEMY_VICTIM_DISABLED;
    // victimTimer becomes 0.
    void setScriptVictim(CMorvexActor* actor);
    // The melee hit on the victim's cylinder (radius added) / along the segment: with an amount
    // above 0 afterwards, trunc(amount x 1.2 x 0.25) blood droplets at the point and 1; else 0
    // (also without a victim).
    int hitVictimAt(const CVector& point, float radius, SDamageInfo& damage);
    int hitVictimAlong(const CVector& from, const CVector& to, SDamageInfo& damage);
    // Walks between the actors matching patrolNamePattern (none while enemies are frozen or
    // "Capture" holds): non-zero while walking to one.
    int patrol(float dt);
    // Monsters of this class or derived, neither dying nor dead, hunting the local hero.
    int countHuntersOfLocalHero();
    // The dead body's pool: once (poolMe 0, standing on no actor) at the root bone's world place.
    void leaveBloodPool();

    // The frame's shared steps. beginFrame: the timers (0: dormant, the frame ends), then the
    // motion advanced by dt x speed (events into `events`, footsteps played); the walking rate
    // becomes stepFactor x the motion's travel of the frame and the turning rate turnRate
    // (radians a second) x dt x speed. scriptWalk: a scripted walk takes the frame (true) requesting the
    // walking or standing state. chase: toward the victim through its path map; 1 arrived,
    // 0 walking, -1 gave up (standing requested). endFrame: the attack timer, the move (unless
    // at rest), the turn, the pose and the animation.
    int beginFrame(float dt, float turnRate, float stepFactor, SMotionEvents& events);
    // beginFrame's second half: the motion advanced and the rates set (no timers).
    void advanceMotion(float dt, float turnRate, float stepFactor, SMotionEvents& events);
    // The motion played for `seconds` of its time from a zero root offset and travel, the events
    // it reached into `events` (at most 8 kept); no footsteps.
    void playMotion(float seconds, SMotionEvents& events);
    bool scriptWalk(float dt, int32_t standState, int32_t walkState);
    int chase(const CVector& offset, float distTol, float angTol, int32_t standState);
    void endFrame(float dt);
    // endFrame in its pieces, for a class that moves or poses on its own: endMove is the attack
    // timer and the move; settlePose clears the step and the root motion, turns, and computes the
    // pose (the animation, CCharacter::animate, follows).
    void endMove(float dt);
    void settlePose();
    // The class skeleton's shared pieces. archiveModel: "speed" again, "modelName" (reading sets
    // the model), "guardDistance" when guardInVersion1 and the class's stored version is 1, and
    // "motion state". addModelProperties: "Model" (.dfm) and "State". writeModelFiles:
    // "MODELS\<model>" and the model's own files.
    void archiveModel(bool guardInVersion1, int32_t classVersion);
    void addModelProperties(CActorPropertyList* list);
    void writeModelFiles(std::FILE* list);
    // The bone of that name (-1 when missing or without a model).
    int32_t boneNamed(const char* boneName);
    // One aim point at the bone's origin (local frame); 0 points for bone -1.
    int aimAtBone(CVector* points, int32_t bone);
    // The bone's origin in world space (the position for bone -1 or without a bound model).
    CVector boneWorld(int32_t bone);
    // The index of the current motion state (-1 without a motion list).
    int32_t currentState();
    // Requests the state by index (nothing without a motion list or for an index outside it).
    void setState(int32_t state, int32_t now = 0);
    // Plays the sound on the handle unless the handle's sound still plays.
    void sayOnce(uint32_t& handle, const char* sound);
    // A looping sound following the monster: started (at a random point of the sample) when on
    // and within radius of the listener and not playing yet; stopped otherwise.
    void loopNearListener(uint32_t& handle, const char* sound, bool on, float radius);
    // A melee record: an amount from lo to hi, this monster both source and attacker.
    SDamageInfo meleeDamage(float lo, float hi);
    // The hit of the damage type a monster fears: its amount doubled and five white sparks at its
    // hit point (taken to world space), without velocity, fade and brightness 0x4000.
    void doubleHitWithSparks(SDamageInfo& damage);

    // The motion list's state of that name (case ignored), or -1 (also without a motion list).
    int32_t stateIndex(const char* stateName);
    // The current motion state's name ("" without a motion list).
    const char* currentStateName();
    // Requests the state by name (nothing when the list lacks it).
    void requestState(const char* stateName, int32_t now = 0);

    // --- Fields, in this order, after the character --------------------------------------------
    float speed;
    int32_t poolMe;
    int32_t randomizeMe;
    int32_t provoked;
    float guardDistance;
    float attackTimer;
    CMorvexActor* victim; // the character the monster is after; null: none
    float victimTimer;
    float sightRange;
    char patrolNamePattern[ENEMY_PATTERN_SIZE];
    int32_t isMorphCopy;
    float victimHeight;
    CMorvexActor* scriptVictim; // null, a character, or ENEMY_VICTIM_DISABLED
    int32_t huntByPath;
};

// The instance's motion played for `seconds` of its time from a zero root offset and travel, the
// events it reached into `events` (at most 8 kept); nothing without a bound model and motions.
void playInstanceMotion(CDeformableModelInstance& instance, float seconds, SMotionEvents& events);

// The fast distance estimate: the float whose bits are half those of the squared distance plus
// half those of 1.0.
float fastDistance(float squaredDistance);
// A float in [lo, hi] and an int in [lo, hi] from the simulation generator.
float enemyRandomFloat(float lo, float hi);
int32_t enemyRandomInt(int32_t lo, int32_t hi);
// The enemies-frozen switch of the game (no victim, no patrol).
bool enemiesFrozen();

// The monster's victim (null for an actor that is no monster).
CMorvexActor* enemyVictim(CMorvexActor* enemy);
// The monster's untargetable answer (isUntargetable); false for an actor that is no monster.
bool enemyUntargetable(CMorvexActor* enemy);

// The "disabled" marker of a monster's scripted victim (only compared, never dereferenced).
extern CMorvexActor* const ENEMY_VICTIM_DISABLED;
// Sets the monster's scripted victim (setScriptVictim): a character, null for none, or
// ENEMY_VICTIM_DISABLED. Nothing for an actor that is no monster.
void enemySetScriptVictim(CMorvexActor* enemy, CMorvexActor* victim);
