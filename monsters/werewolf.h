// werewolf.h - CWerewolf, the fast pack hunter of the train and the forest ("wolfbrn.dfm"): it
// growls, chases its victim, leaps when it has a clear run, bites and claws, feeds on a kill and
// reacts to the light gun's beam. Its type ("Train", "Forest", "Train Alpha") sets its turning,
// leap range and size; the alpha alternates chasing with running around to one of two way points.
// It may be chained to an anchor (a hook above it or a trap on the ground); its eyes glow and
// blink. Main thread only.
//
// Motion events: 10 sprays blood from the jaw; 666 queues the werewolf for deletion at the end of
// the step (whatever follows it, a fly swarm too, forgets it then).
//
// References: chainAnchor, alpha1 and alpha2 point into the mission's actor list and are cleared
// when that actor is deleted.
//
// Stored form (after the monster base's keys): "speed", "modelName", "guardDistance" (only read
// below version 3), "motion state"; "lightUpEyes" (from 2); "chainAnchor", "chainLength" (from 4);
// "type" (from 5); "phase", "phaseTimer", "alpha1", "alpha2" (from 6; way points or none). A
// type outside 0..2, a phase outside 0..3, a way point reference to another class or a reserved
// marker in a reference is a malformed value. Written at version 6.
//
// Fatal: a model without one of its five bones stops at set-up; a "Train Alpha" without both way
// points stops with "Alpha werewolf requires 2 waypoints" when it first runs after a victim.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int WEREWOLF_BONES = 5;
extern const char* const WEREWOLF_BONE_NAMES[WEREWOLF_BONES];
// The eyes in the head bone's frame.
extern const CVector WEREWOLF_LEFT_EYE;
extern const CVector WEREWOLF_RIGHT_EYE;

class CWerewolf : public CEnemy {
public:
    // Motion states of the werewolf's motion list.
    enum {
        eStand = 0,
        eRun = 1,
        eBite = 2,
        eLeftClaw = 3,
        eRightClaw = 4,
        eAfterKill = 7,
        eLeap = 8,
        eFlinchRun = 9,
        eDying = 12,
        eDead = 13,
        eStand2 = 14,
        eRun2 = 15,
        eFlinch = 16,
        eFeed = 19,
        eStill = 20,
        eBeam = 22
    };
    enum { eTrain = 0, eForest = 1, eTrainAlpha = 2 };
    // Indices into bones, in WEREWOLF_BONE_NAMES order.
    enum { eSpine, eLeftClawBone, eRightClawBone, eJaw, eHeadBone };

    // "wolfbrn.dfm", floor radius 1.0, collision radius 2.0.
    CWerewolf();
    // The model cached and the bones looked up, CEnemy::setup, the eyes listed for drawing when
    // they light up, a random blink phase, the "Train" type's radius 1.5, no sound, the next growl
    // in 10 to 30 s.
    void setup() override;
    void process() override;
    // Nothing unless it was drawn and is no dead body; the blink phase (dark above 0.8) and the
    // glowing eyes, then the character's pass; the answer is the visibility flag.
    int renderTransparent() override;
    // One point: the spine bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // Forgets a deleted anchor or way point; then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "Model", "State", "Type", "Light up eyes", "chainAnchor", "chainLength"
    // (with an anchor), "Way Point 1" and "Way Point 2" (the alpha).
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CWerewolf() override;
    void archive() override;
    // The growl stops; the beam (kind 108) costs nothing and sends it into state 22; Silver
    // (type 3) doubles with five sparks; the hit points; death or a flinch; CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    // 2 when marked dead; 1 while dying (12), 2 when dead (13), else 0.
    int getDeathState() override;
    // Ignored while feeding (19).
    void setFollowTarget(CMorvexActor* actor, float minimum, float maximum) override;

    // growlTimer 10; unless a growl plays, "were?.wav" and growlTimer 20.
    void growl();
    // The chain's pull toward its anchor (with an anchor and a victim).
    void applyChain();
    // The alpha's target while hunting in phases 1 and 3: the way point behind the victim, else
    // the one farther from it.
    CMorvexActor* flankingWayPoint();
    // The two glowing eyes: squares of half size 0.2 x the size scale around the eye offsets in
    // the head bone's frame, additive "REDSPARK.RAW" at full brightness and alpha 0x4000.
    void drawEyes();
    // The contact, bite and claw hits of the frame's state.
    void strike(int32_t state);

    int32_t type = eTrain;
    int32_t bones[WEREWOLF_BONES] = {-1, -1, -1, -1, -1};
    int32_t lightUpEyes = 1;
    uint32_t growlSound = 0;
    float growlTimer = 0.0f;
    uint32_t painSound = 0;
    uint32_t eatSound = 0;
    CMorvexActor* chainAnchor = nullptr;
    float chainLength = 5.0f;
    CMorvexActor* alpha1 = nullptr;
    CMorvexActor* alpha2 = nullptr;
    int32_t phase = 0;
    float phaseTimer = 10.0f;
    float eyePhase = 0.0f;
};
