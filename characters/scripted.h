// scripted.h - CScriptedHero, the common frame of the story characters built on the hero base
// (the boxer, the gangster and the ones that follow them): the step with its ten stages, the
// controls table that turns the controls record into motion-state requests, being held by a
// grabber, movement with gravity, the head turn, the companion AI that fills the controls record
// under control type 2, and the damage rule. Each class states what differs through the hooks
// below (its states, the suspend test, where its companion AI runs, the cinematic slow-down, its
// attack, its motion events, the post-hit time, its hurt and dying reactions and sounds).
//
// The frame registers no class of its own: each derived class registers itself with the hero
// base as its parent. Motion states are indices of the class's motion list; requests outside the
// list are ignored. The weapon-drawn word is weaponDrawn (the raised guard, the drawn weapon).
// References point into the mission's actor list. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "game/hero.h"

// The states every scripted hero's list shares by default (a class may answer others).
enum {
    SCRIPTED_STATE_STAND = 0,
    SCRIPTED_STATE_WALK = 1,
    SCRIPTED_STATE_RUN = 2,
    SCRIPTED_STATE_BACK = 3,
    SCRIPTED_STATE_HURT = 4,
    SCRIPTED_STATE_DYING = 8,
    SCRIPTED_STATE_DEAD = 9,
    SCRIPTED_STATE_GUARD = 10,
    SCRIPTED_STATE_GUARD_HURT = 11,
    SCRIPTED_STATE_STRUGGLE = 17
};

// The bones every scripted hero but the shape-shifter looks up at set-up, in this order.
enum {
    eScriptedHead = 0,
    eScriptedRUpperArm = 4,
    eScriptedRForeArm = 6,
    eScriptedLHand = 13,
    eScriptedRHand = 14,
    eScriptedBoneCount = 17
};
extern const char* const SCRIPTED_BONE_NAMES[eScriptedBoneCount];

constexpr float SCRIPTED_GRAVITY = 32.0f;
constexpr float SCRIPTED_FIGHT_RANGE = 20.0f;
constexpr float SCRIPTED_ARMED_FIGHT_RANGE = 30.0f; // see armedCompanion
constexpr float SCRIPTED_FOLLOW_DISTANCE = 6.0f; // walk toward the target from here on
constexpr float SCRIPTED_RUN_DISTANCE = 10.0f;   // and run from here on
constexpr float SCRIPTED_AIM_START = 9999.9f;
constexpr int32_t SCRIPTED_FLIES = 50;
constexpr float SCRIPTED_FLIES_PACE = 50.0f;

// Pieces of the step the phantom shares with the scripted heroes.
// Clears the root motion and advances the motion by dt, handing each motion event to handle; the
// events it answers false to go to the character's footsteps.
void playMotionEvents(CCharacter& c, float dt, const std::function<bool(int32_t)>& handle);
// The script walk of this step: -1 when none is under way; else the state its outcome asks for
// (walk for 1, run for 2, stand otherwise, with "%s confused while walking to scriptDest!\n" on
// the console for 3).
int32_t scriptWalkState(CCharacter& c, float dt, int32_t walk, int32_t run, int32_t stand);
// Turns the bone's branch by the angles (pitch, heading, bank) with the weight.
void turnHeadBone(CCharacter& c, int32_t bone, const CVector& angles, float weight);
// True when the local hero is a hero with a weapon drawn.
bool localHeroHasWeaponDrawn();

class CScriptedHero : public CHero {
public:
    // The hero base (control type 2, task 2, inventory); weaponDrawn 0, head look 0 with weight 1.
    CScriptedHero();

    // --- Overrides ------------------------------------------------------------------------------
    // One step with the game's frame time.
    void process() override;
    // The rule of the frame: the amount 0 while the post-hit timer runs, under the game's
    // invulnerability switch or while damage is not allowed; the post-hit time set on every call;
    // hit points lowered; hurt (hurtReaction) or dying (dieReaction: grabbedBy cleared, the dying
    // state, 50 flies at pace 50.0); then the hero base's handling.
    void takeDamage(SDamageInfo& damage) override;
    // The weapon-drawn pair stores and answers weaponDrawn.
    void setDrawnWeapon(int drawn) override;
    int getDrawnWeapon() override;

    // --- The frame ------------------------------------------------------------------------------
    // The ten stages with dt seconds.
    void runStep(float dt);
    // The companion AI: fills the controls record for this step.
    virtual void companionAI(float dt);
    // Stage 6: the controls choose the desired state (only in a control state, on the floor).
    virtual void applyControls();
    // Stage 7: held by a grabber.
    void heldByGrabber(float dt);
    // The action-button uses in order (actor, door or its keys, talk, lever): 1 when one applied.
    int useSomethingInFront();
    // Hands a copy of the record to every other character of the set through its
    // damageInCylinder at the bone's world position: the number hit.
    int hitAround(int32_t bone, float radius, const SDamageInfo& damage);
    // The same through damageAlongSegment for the world segment from .. to (no hit point out).
    int hitAlong(const CVector& from, const CVector& to, const SDamageInfo& damage);
    // The bone's world position (the position without a model or bone).
    CVector boneWorld(int32_t bone) const;
    // The companion's head turns toward the point: the heading difference within +-pi/4 is the
    // goal, approached by at most dt x pi.
    void aiTurnHeadToward(const CVector& at, float dt);
    // The companion walks toward the target d away: along the local hero's path map, or (when
    // fighting or when he has none) a path map for the target's position (steerAlong), running
    // from 10 on or when fighting.
    void aiWalkToward(const CVector& at, float d, bool fighting);
    // The companion walks along the path map: the turn axis the wrapped heading difference to
    // its direction x 4/pi within +-0.25, forward pressed. False (nothing pressed) without a map
    // or a direction.
    bool steerAlong(CPathMap* map);
    // The companion's step out of the local hero's way (getOutOfTheWay: 1 presses forward, 2
    // forward and run); the yaw change that leaves sets the turn axis to +-0.25 and is cleared.
    void stepAsideFromHero(float dt);
    // A cry on the handle: played unless the handle's sound still plays; or the handle's sound
    // stopped and this one played instead.
    void cryUnlessCrying(uint32_t& handle, const char* sound);
    void cryInstead(uint32_t& handle, const char* sound);
    // Looks each name up (fatal when missing); -1 each without a model.
    void findBones(const char* const* names, int count, int32_t* out);

    // The current motion state (-1 without a motion list) and a request for another.
    int32_t currentState() const;
    void requestState(int32_t state);
    bool isDyingOrDead() const;

    // --- The class's hooks ------------------------------------------------------------------------
    // The step's very beginning, before the timers.
    virtual void stepBegins(float) {}
    // After the suspend test and the early companion AI, before the turn limit.
    virtual void beforeTurnLimit(float) {}
    // During a script walk the motion's own travel of the step is dropped in this state.
    virtual bool dropsRootMotionInScriptWalk(int32_t) const { return false; }
    // Gravity pulls in this state.
    virtual bool fallsIn(int32_t) const { return true; }
    // The state is not moved at all (no gravity, no movement).
    virtual bool staysPut(int32_t) const { return false; }
    // The step ends while the task is "suspend".
    virtual bool suspendEndsStep() const { return false; }
    // The companion AI runs at stage 2 (else only when no script walk is under way).
    virtual bool aiBeforeScriptWalk() const { return true; }
    // The turn limit is a third while a cinematic runs.
    virtual bool slowsInCinematic() const { return true; }
    // States in which the controls are read.
    virtual bool isControlState(int32_t state) const;
    // States that move without root motion.
    virtual bool movesWithoutRootMotion(int32_t) const { return false; }
    // States in which the head is not turned (besides dying and dead).
    virtual bool keepsHeadStill(int32_t) const { return false; }
    // The state requested while the fire/action control is held in a grabber's hold.
    virtual int32_t struggleState() const { return SCRIPTED_STATE_STRUGGLE; }
    // The states a script walk asks for: walking, running, and standing (arrived or lost).
    virtual int32_t scriptWalkStateFor(int32_t outcome) const {
        return outcome == 1 ? SCRIPTED_STATE_WALK
                            : outcome == 2 ? SCRIPTED_STATE_RUN : SCRIPTED_STATE_STAND;
    }
    // The dying and the dead state (the dead one ends the step after the script-walk test).
    virtual int32_t dyingState() const { return SCRIPTED_STATE_DYING; }
    virtual int32_t deadState() const { return SCRIPTED_STATE_DEAD; }
    // The state with nothing pressed.
    virtual int32_t idleState() const {
        return weaponDrawn ? SCRIPTED_STATE_GUARD : SCRIPTED_STATE_STAND;
    }
    // Without the guard and AI, when no action-button use applies: attack anyway.
    virtual bool attacksWhenNothingToUse() const { return true; }
    // The fire/action control attacks; desired may be changed.
    virtual void attack(int32_t& desired) = 0;
    // After the controls chose desired (the class's additions).
    virtual void afterControls(int32_t) {}
    // A motion event: true when the class handled it.
    virtual bool handleMotionEvent(int32_t) { return false; }
    // The companion of the gangster's kind (the gangster, the blade fighter): a fight range of
    // 30 while the local hero has a weapon drawn, the distance 0 under task "guard", the
    // step-aside timer cleared while walking, and, following an unarmed local hero without a
    // fight target, the yaw change cleared and a step out of his way.
    virtual bool armedCompanion() const { return false; }
    // The fight range of the companion AI (20; see armedCompanion).
    virtual float fightRange() const;
    // With task "guard" the distance to the target counts as 0.
    virtual bool guardsInPlace() const { return armedCompanion(); }
    // The AI walks toward a distant target (the class's additions).
    virtual void aiWalking();
    // The AI's last word on the controls: fighting tells whether a fight target was found.
    virtual void aiFinish(float dt, bool fighting);
    // After the movement, after the pose was computed (before the head turn) and after the
    // animation (the class's additions).
    virtual void afterMovement(float) {}
    virtual void afterPose() {}
    virtual void afterAnimation(float) {}
    // The post-hit time in seconds.
    virtual float postHitSeconds() const = 0;
    // The hurt reaction (state and sound) and the dying one (state, sound, dropping).
    virtual void hurtReaction();
    virtual void dieReaction();

    // --- Fields after the hero's ----------------------------------------------------------------
    int32_t weaponDrawn;
    CVector headLook; // pitch, heading, bank of the head turn
    float headWeight; // its weight
    int32_t headBone; // "Bip01 head", looked up by the class's set-up
};
