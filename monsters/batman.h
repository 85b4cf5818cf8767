// batman.h - CBatman, the winged man-bat ("batman.dfm"): it hangs asleep until it chooses a
// victim or its fall event holds, drops and lands, walks or flies at the victim and strikes with
// its right hand; like the flying bride it can dissolve into mist and reappear where its victim
// stood. Hits can sever its arms, head or upper body; a crossbow bolt through the torso deals
// twenty times its damage and may burst it. Main thread only.
//
// Also the pieces the bat creature shares with it: the voice, the hurt and death, the severing.
//
// Stored form (after the monster base's keys): "speed", "modelName", "motion state", "fallEvent"
// (from 2; a text longer than 100 characters is a malformed value), "mistState", "vanishTimer",
// "newPos" (from 3). Written at version 3.
//
// Fatal: a model without one of the shared bones or the fourteen parts stops at set-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "monsters/enemyeffects.h"
#include "monsters/ghoul.h"

constexpr int BATMAN_PARTS = 14;
constexpr int BATMAN_EVENT_SIZE = 101; // fallEvent: at most 100 characters
constexpr float BAT_STRIKE_REACH = 3.5f;
constexpr float BAT_FACING_ANGLE = 0.5235988f; // 30 degrees

extern const char* const BATMAN_PART_NAMES[BATMAN_PARTS];

// The voice of the bat man and the bat creature: the last alert call, hurt or death cry and
// attack cry.
struct SBatVoice {
    uint32_t alertSound = 0;
    uint32_t painSound = 0;
    uint32_t attackSound = 0;
    bool anyPlaying() const;
    // "batman-attack?.wav" into attackSound unless the pain or attack cry plays.
    void attackCry(CMorvexActor& body);
};

// The bat kind's part of a hit after its own changes of the amount: Lithium (damage type 7)
// doubles with five sparks; the light beam (kind 108) leaves a hit mark at the root bone (10.0);
// then the severing (cut, with the bat man's part scaling when scaled, the heart shot on
// torsoPart for the bat man); the hit points; death (dyingState unless dying or dead already,
// "batman-die.wav") or a flinch (first .. first + 2, "batman-hurt?.wav" unless the cry plays); then
// CEnemy::takeDamage.
struct SBatHurt {
    SLimbCut cut;
    bool scaled = true;
    int32_t torsoPart = -1; // -1: no heart shot
    int32_t dyingState = 7, deadState = 8, firstFlinch = 4;
};
void hurtBat(CEnemy& body, SBatVoice& voice, const SBatHurt& how, SDamageInfo& damage);
// The bat kind's walk at its victim: toward it through its path map (offset 3.5, 0.5, 10
// degrees); the horizontal distance, or -1 when the walk gave up.
float walkAtVictim(CEnemy& body);
// Within 3.5 with the attack timer run out and facing the victim: the strike (attack timer 1.0,
// the attack cry); beyond guardDistance: the standing state.
void strikeOrStand(CEnemy& body, SBatVoice& voice, float distance, int32_t strikeState,
                   int32_t standState);
// The strike's hit of this frame: at the right hand, radius 0.4, 7 to 15.
void strikeWithRightHand(CEnemy& body, int32_t handBone);
// Whether the body's heading is within pi / 6 of the direction to the point.
bool facesWithin30(const CMorvexActor& body, const CVector& point);
// The severing of the bat kind's parts (upper arms, lower arms, head and torso in that order).
SLimbCut batLimbs(const int32_t* limbs, int32_t lowerTorso);

class CBatman : public CEnemy {
public:
    // Motion states of the bat man's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eFly = 2,
        eStrike = 3,
        eFlinch = 4,
        eDying = 7,
        eDead = 8,
        eHang = 9,
        eFall = 11,
        eLand = 12,
        eMist = 13
    };
    // Indices into parts, in BATMAN_PART_NAMES order.
    enum {
        eHead,
        eTorso,
        eLArm,
        eL4Arm,
        eRArm,
        eR4Arm,
        eAss,
        eTail,
        eLThigh,
        eLShin,
        eRThigh,
        eRShin,
        eLFoot,
        eRFoot
    };

    // "batman.dfm", floor radius 0.6, collision radius 2.0, fall event "none".
    CBatman();
    // CEnemy::setup, the model cached, the bones and parts looked up.
    void setup() override;
    void process() override;
    // See renderMist.
    int render() override;
    // None while in its mist; else the character's.
    int getCollisionType(SCollisionInfo& shape) override;
    // The head; "Bip01 Spine" while "ass01" is on; "Bip01 Spine2" while "torso01" is on.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // CEnemy's sheet, "Model", "State", "Fall event".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBatman() override;
    void archive() override;
    // The attack and alert cries stop; then hurtBat with the bat man's severing and heart.
    void takeDamage(SDamageInfo& damage) override;

    // Walking (1) or flying (2) at the victim, with equal chances.
    void chooseMove();

    char fallEvent[BATMAN_EVENT_SIZE];
    int32_t parts[BATMAN_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t mistState = 0;
    float vanishTimer = 0.0f;
    CVector newPos{0.0f, 0.0f, 0.0f};
    SBatVoice voice;
    int32_t bones[WINGED_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
