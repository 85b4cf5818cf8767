// smiley.h - CSmiley, the tall monster ("smiley.dfm", "smiley2.dfm", "smiley3.dfm") that strikes
// with its right hand, lifts its victim by that hand and squeezes it. The first variant is hurt
// only by the elephant gun's slugs and the damage kinds below 12, and by the slugs only from the
// third counted one on (each then severs a limb); the other two cannot be hurt. Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "guardDistance" (chaseDistance), "motion
// state" (no version test; version 1).
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "monsters/imp.h"

class CSmiley : public CEnemy {
public:
    // Motion states of the smiley's motion list.
    enum {
        eStand = 1,
        eWalk = 2,
        eHurt = 3,
        eStrike = 6,
        eDying = 7,
        eDead = 8,
        eLift = 9,
        eHold = 10,
        eRootOnly = 11
    };
    // The parts, in the imp's order of names (the imp's part enumerators apply).

    // "smiley.dfm", floor 0.6, collision 0.9, activity 50 and 100.
    CSmiley();
    // CEnemy::setup, the model, the bones and parts (missing ones fatal); no squeezes nor heavy
    // hits; the variant from the model's name ("smiley3.dfm" can burn).
    void setup() override;
    void process() override;
    // None for variant 3; else the origins of the head, both upper arms, spine and spine 2.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CSmiley() override;
    void archive() override;
    void takeDamage(SDamageInfo& damage) override;
    // Carries the held character 4 below the right hand's origin: 1. 0 for none; a dying or dead
    // smiley lets it go (0).
    int moveToward(CMorvexActor* held, const CVector& localGrabPoint) override;

    // Fields, in this order, after CEnemy.
    float strikeTimer = 0.0f;
    float chaseDistance = 100.0f;
    int32_t parts[IMP_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t squeezeCount = 0;
    int32_t heavyHits = 0;
    float heavyHitTimer = 0.0f;
    int32_t variant = 1;
    int32_t bones[IMP_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    void handleEvent(int32_t event);
    void strike();
};
