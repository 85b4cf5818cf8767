// batcreature.h - CBatCreature, a smaller winged creature of the bat man's kind ("batcreat.dfm"),
// with the bat man's voice and severing but without hanging, falling or mist: it stands, closes
// in on its victim walking or in a low swoop, and strikes with its right hand. It gives its alert
// call once per set-up. Main thread only.
//
// Stored form (after the monster base's keys): "speed", "modelName", "motion state". Written at
// version 1.
//
// Fatal: a model without one of the shared bones or the fourteen parts stops at set-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/batman.h"

constexpr int BATCREATURE_PARTS = 14;
constexpr float BATCREATURE_SWOOP_DISTANCE = 10.0f;
constexpr float BATCREATURE_SWOOP_HEIGHT = 2.0f;

extern const char* const BATCREATURE_PART_NAMES[BATCREATURE_PARTS];

class CBatCreature : public CEnemy {
public:
    // Motion states of the creature's motion list.
    enum { eStand = 0, eWalk = 1, eSwoop = 2, eStrike = 3, eFlinch = 4, eDying = 7, eDead = 8 };
    // Indices into parts, in BATCREATURE_PART_NAMES order.
    enum {
        eHead,
        eTorso,
        eAss,
        eTail,
        eLThigh,
        eLShin,
        eRThigh,
        eRShin,
        eLArm,
        eL4Arm,
        eRArm,
        eR4Arm,
        eLWing,
        eRWing
    };

    // "batcreat.dfm", floor radius 0.6, collision radius 1.5.
    CBatCreature();
    // CEnemy::setup, the model cached, the bones and parts looked up, no cry, not alerted.
    void setup() override;
    void process() override;
    // One point: the head bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // CEnemy's sheet, "Model", "State".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBatCreature() override;
    void archive() override;
    // hurtBat with the creature's severing, no scaling by part and no heart shot.
    void takeDamage(SDamageInfo& damage) override;

    // The swoop (2) when the victim is level (height difference below 2.0) and faced (byChance:
    // and then only with the chance 0.1); else walking (1).
    int32_t closeIn(bool byChance);

    int32_t parts[BATCREATURE_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    SBatVoice voice;
    int32_t alerted = 0;
    int32_t bones[WINGED_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
