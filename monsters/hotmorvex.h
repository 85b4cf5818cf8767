// hotmorvex.h - CHotMorvex, the winged fire creature ("hotmorvex.dfm", or "hotmorvexx.dfm" with
// the nudity setting off): it walks or flies after its victim and strikes with its right hand.
// Mercury hurts it twice and strikes sparks off it. It is placed in missions or comes out of a
// succubus's change. Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "motion state". Written at version 1.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "monsters/imp.h"

class CHotMorvex : public CEnemy {
public:
    // Motion states: the ground set 0 .. 5, the air set 6 .. 11, and a further moving state.
    enum {
        eStand = 0,
        eWalk = 1,
        eStrike = 2,
        eHurt = 3,
        eDying = 4,
        eDead = 5,
        eHover = 6,
        eFly = 7,
        eAirStrike = 8,
        eAirHurt = 9,
        eAirDying = 10,
        eAirDead = 11,
        eMoving = 15
    };
    // The bones, in IMP_BONE_NAMES order.
    enum { bHead = 0, bRHand = 8, bSpine = 9, bSpine2 = 11 };

    // "hotmorvex.dfm", floor 0.6, collision 0.9, activity 50 and 100.
    CHotMorvex();
    // The model by the nudity setting, CEnemy::setup, the model bound, the bones, no voices.
    void setup() override;
    void process() override;
    // Three points: the origins of the head, spine and spine-2 bones.
    int getAimPoints(CVector* points) override;
    // 1 in states 4 and 10, 2 in 5 and 11, else 0.
    int getDeathState() override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CHotMorvex() override;
    void archive() override;
    // The attack cry stops; Mercury doubles with five sparks; hurt or dying with its cry;
    // CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;

    // Fields, in this order, after CEnemy.
    uint32_t attackVoice = 0;
    uint32_t painVoice = 0;
    int32_t bones[IMP_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    void strikeCry();
    void keepStill(int32_t state, float dt);
    void hunt(int32_t state, float dt);
};
