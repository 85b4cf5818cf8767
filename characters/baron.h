// baron.h - CBaron, the summoned phantom: a translucent ally on the hero base ("baron.dfm") who
// appears on a condition or when a hero draws his summoning weapon, floats 2 units behind the
// actor he serves, throws lightning at the nearest target on a fire press and leaves on another
// condition, when the weapon is put away or when the served character is dead. He cannot be hurt,
// takes no part in collisions and cannot be grabbed. CBaronWeapon is the inventory weapon that
// relays drawing, firing and readiness to him and makes him on first use.
//
// Motion states (indices of his list): 0 hover, 1 forward, 2 backward, 3 fast, 4 attack, 5 and 6
// appear, 7 leave. Motion events: 100 the attack (below), 110 the visit ends.
//
// The attack: the nearest live target (the hero's aim search). Within 45 degrees of his front two
// bolts, one from each hand, to one of its aim points, and "baron-attack.wav"; else a bolt of size
// 16.0 from the sky and a crater of 4.0 at it. Either way it takes one record of amount 100.0 and
// damage kind 6 (electrocution) with the phantom as source and the served actor (or he) as
// attacker, and its electrocution timer becomes 3.0 s.
//
// Drawn only in the transparent pass, additive and faded in and out with his visits.
// Stored form: the hero's block, then from version 2 "summonEvent", "goAwayEvent" and "summoned".
// Fatal: a missing bone of the class-wide list; "CBaronWeapon::setWeaponState - I'm drawn, but
// nobody's carrying me??". servedActor and the weapon's baron point into the mission's actor list
// and are forgotten when that actor is deleted. Main thread only.
#pragma once

#include <cstdint>

#include "characters/scripted.h"
#include "game/hero.h"
#include "scene/models/keyframedinstance.h"
#include "weapons/weapon.h"

constexpr int CBARON_EVENT_SIZE = 100;
constexpr int32_t BARON_STATE_HOVER = 0;
constexpr int32_t BARON_STATE_FORWARD = 1;
constexpr int32_t BARON_STATE_BACKWARD = 2;
constexpr int32_t BARON_STATE_FAST = 3;
constexpr int32_t BARON_STATE_ATTACK = 4;
constexpr int32_t BARON_STATE_APPEAR_A = 5;
constexpr int32_t BARON_STATE_APPEAR = 6;
constexpr int32_t BARON_STATE_LEAVE = 7;
constexpr float BARON_BEHIND = 2.0f;
constexpr float BARON_BOLT_DAMAGE = 100.0f;
constexpr float BARON_SHOCK_SECONDS = 3.0f;
constexpr float BARON_HAND_CONE = 0.7853982f;
constexpr int32_t BARON_FULL_FADE = 65000;
constexpr int32_t BARON_SHELL_MODE = 35;
constexpr int32_t BARON_DRAW_FLAGS = 615; // translucent, depth tested

// The class-wide values: the bones (SCRIPTED_BONE_NAMES), the appearing shell
// ("baronshell.kfm") and its spin angle.
struct SBaronShared {
    int32_t bones[eScriptedBoneCount] = {};
    CKeyFramedModelInstance shell;
    float spin = 0.0f;
};
extern SBaronShared gBaronShared;

class CBaron : public CHero {
public:
    // The hero base, "baron.dfm", drawn late, the fields' defaults.
    CBaron();
    ~CBaron() override;
    // The hero's set-up, the bones (fatal when missing), the gesture root "Bip01 Spine1", no
    // served actor.
    void setup() override;
    void process() override;
    // Nothing is drawn in the normal pass.
    int render() override;
    // Unless he is away under companion control: the fade (0 to 65000) by his motion (growing
    // through appearing, shrinking through leaving); while the shell is on, the shell at his
    // position turned by the spin angle at frame 0 (mode 35) with the grey level two thirds of
    // the fade; then, his box visible, his model additive at the fade's shade through the
    // renderer's sorted capture. The drawn result.
    int renderTransparent() override;
    // The fade of his current motion, 0 to BARON_FULL_FADE.
    int32_t fadeLevel() const;
    // 0: no part in collisions.
    int getCollisionType(SCollisionInfo& shape) override;
    int canBeGrabbedBy(CMorvexActor* grabber) override;
    // The amount becomes 0, then the character's handling.
    void takeDamage(SDamageInfo& damage) override;
    void setDrawnWeapon(int drawn) override;
    int getDrawnWeapon() override;
    // The character's, then servedActor forgotten when it is the actor.
    void actorDeleted(CMorvexActor* actor) override;
    SActorType* getActorType() override;
    void archive() override;
    void buildPropertyList(CActorPropertyList* list) override;

    // Starts serving the actor (nothing while he serves someone, for none, or for a dying or dead
    // character): placed 2 behind it with its orientation, the controls cleared, motion 6.
    void serve(CMorvexActor* actor);
    // Motion 7 and no served actor.
    void leave();
    // Motion event 100.
    void attack();
    // The current motion state, -1 without a list.
    int32_t currentState() const;
    void requestState(int32_t state);

    // --- Fields after the hero's ----------------------------------------------------------------
    char summonEvent[CBARON_EVENT_SIZE];
    char goAwayEvent[CBARON_EVENT_SIZE];
    CVector headAngles;
    float headWeight;
    CMorvexActor* servedActor;
    int32_t firstAttackFrame;
    CVector leftHandPrev, rightHandPrev;
    int32_t summoned;
    int32_t shellOn;
};

class CBaronWeapon : public CWeapon {
public:
    // Hold type 8, not piercing, range 200.0, no automatic fire, no flashlight on it.
    CBaronWeapon();
    ~CBaronWeapon() override;
    SActorType* getActorType() override;
    // The weapon's set-up; "baron.dfm" loaded into the model manager.
    void setup() override;
    // The find-or-make, then the weapon's step.
    void process() override;
    // Presses the phantom's fire switch: 1 (no round is used); 0 without a phantom.
    int fire() override;
    // 1 when the phantom exists, its fire switch is off and it is in states 0 to 3.
    int isReady() override;
    // No aiming laser.
    void traceBullet() override;
    // In hand: the phantom serves the carrier (fatal without one); otherwise he leaves the
    // carrier.
    void setWeaponState(int state) override;
    // The weapon's, then baron forgotten when it is the actor.
    void actorDeleted(CMorvexActor* actor) override;

    // The first CBaron of the set's actors, else a new one named by the mission's default naming,
    // set up, added and placed where the weapon is. Null only when creation failed.
    CBaron* findOrMakeBaron();

    CBaron* baron;
};

// The classes' factories (the registry's rows).
CMorvexActor* createCBaron();
CMorvexActor* createCBaronWeapon();
