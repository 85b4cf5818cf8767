// sentinel.h - CSentinel, the winged statue that comes to life ("sentinel.dfm"): it stands or
// patrols, walks up to its victim or crosses a longer way in its long approach, turns to face the
// victim, strikes with hand and head, or seizes the victim between its hands, squeezes it and lets
// it go. Its wings flap with sound; three flinches and a death. Main thread only.
//
// Motion events of its motions: 100 seize the victim, 101 let it go, 102 squeeze (1 to 5 points),
// 103 "wing?.wav", 104 "sentinel-fall.wav"; every other event goes to the footsteps.
//
// Stored form (after the monster base's keys): "modelName", "guardDistance" (only read from data
// below version 2), "motion state". Written at version 2.
//
// Fatal: a model without one of the shared bones stops at set-up (the skeleton's lookup).
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "monsters/enemyeffects.h"

constexpr float SENTINEL_FAR = 12.0f; // beyond it the statue takes its long approach

class CSentinel : public CEnemy {
public:
    // Motion states of the statue's motion list.
    enum {
        eStand = 0,
        eStandStill = 1,
        eWalk = 2,
        eApproach = 3,
        eStrike = 4,
        eFlinch1 = 5,
        eFlinch2 = 6,
        eFlinch3 = 7,
        eDying = 8,
        eDead = 9,
        eSeize = 10,
        eSeized = 11,
        eFace1 = 14,
        eFace2 = 15
    };

    // "sentinel.dfm", floor radius 0.6, collision radius 2.0.
    CSentinel();
    // CEnemy::setup, the model cached, the bones looked up, no cry, stateTimer 0.
    void setup() override;
    void process() override;
    // Five points: the head, both upper arms, "Bip01 Spine" and "Bip01 Spine2". Returns 5.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // CEnemy's sheet, "Model", "State".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CSentinel() override;
    void archive() override;
    // Hit points; the death (state 8 and "sentinel-die.wav", once) or a flinch with
    // "sentinel-hurt?.wav" unless the cry plays; then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    // The held victim is put between the hands: their midpoint 0.5 back along the model's
    // forward axis, 4.0 lower in the world (its angles kept). 0 without a victim, else 1.
    int moveToward(CMorvexActor* victim, const CVector& localGrabPoint) override;

    // Event 100: the victim 4 in front is seized when it is alive, free, willing and within 4
    // in height and 0.8 across of that point; otherwise the statue stands (state 0).
    void seizeVictim();
    // The motion events of the frame (100 to 104).
    void handleEvent(int32_t event);
    // Whether the heading is within pi / 6 of the direction to the point.
    bool facesPoint(const CVector& point);

    uint32_t voiceSound = 0;
    float stateTimer = 0.0f; // seconds left in state 10
    int32_t bones[WINGED_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
