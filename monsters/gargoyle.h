// gargoyle.h - CGargoyle, the stone creature that moves only while its victim does not face it
// ("gargoyle.dfm"): observed, or without a victim in reach, it freezes into stone, fades to its
// stone colour and takes no damage; unobserved it wakes, walks or runs at the victim and strikes
// with its right hand, or walks back to its home way point when the victim is out of reach. Hits
// strike sparks off it; at 0 hit points it shatters. Main thread only.
//
// Stored form (after the monster base's keys): "speed", "modelName", "motion state"; from
// version 2 "stoneRed", "stoneGreen", "stoneBlue" and "homeBase" (an actor reference; a reserved
// marker there is a malformed value). Written at version 2.
//
// Fatal: a model without one of the shared bones or the twelve parts stops at set-up (the
// skeleton's and the model's lookups).
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int GARGOYLE_PARTS = 12;
constexpr int GARGOYLE_BONES = 12;
constexpr float GARGOYLE_OBSERVED_ANGLE = 0.314159265f; // pi / 10: within it the victim sees it
constexpr int32_t GARGOYLE_FULL_TINT = 65535;

// The gargoyle's parts and shared bones, in the order set-up looks them up.
extern const char* const GARGOYLE_PART_NAMES[GARGOYLE_PARTS];
extern const char* const GARGOYLE_BONE_NAMES[GARGOYLE_BONES];

class CGargoyle : public CEnemy {
public:
    // Motion states of the gargoyle's motion list.
    enum { eStand = 0, eWalk = 1, eRun = 2, eStrike = 3, eOther = 4, eStone = 5, eShattered = 8 };
    // Indices into parts, in GARGOYLE_PART_NAMES order.
    enum {
        eLeftArm,
        eLeftForeArm,
        eRightArm,
        eRightForeArm,
        eRightThigh,
        eRightShin,
        eLeftThigh,
        eLeftShin,
        eAss,
        eTorso,
        eHead,
        eTail
    };
    // Indices into bones, in GARGOYLE_BONE_NAMES order.
    enum {
        eBoneHead,
        eBoneLeftForeArm,
        eBoneRightForeArm,
        eBoneLeftUpperArm,
        eBoneRightUpperArm,
        eBoneLeftFoot,
        eBoneRightFoot,
        eBoneLeftHand,
        eBoneRightHand,
        eBoneSpine,
        eBoneSpine1,
        eBoneSpine2
    };

    // "gargoyle.dfm", no blood, 30 hit points, able to burn, no random tint.
    CGargoyle();
    // CEnemy::setup, then the model bound, the bones and parts looked up, no sound playing.
    void setup() override;
    void process() override;
    // In the mission editor: drawn flat in the stone colour x 256 (the set's lighting mode
    // restored); otherwise as the character draws.
    int render() override;
    // The head, then each upper arm, "Bip01 Spine" and "Bip01 Spine2" while their parts are whole.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // A deleted home way point is forgotten; then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "Model", "State", "Stone red", "Stone green", "Stone blue", "Home waypoint".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CGargoyle() override;
    void archive() override;
    // 3 sparks always; stone takes nothing; else dismemberment, hit points, the pain cry or the
    // shattering; then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;

    // Whether it may move: the victim beyond guardDistance sends it home (returnHome) when its
    // home is 1 or more away; a victim within reach must face away by more than pi / 10.
    bool isUnobserved();
    // stoneTimer 0 .. 1 s, the stone state, "gargoyle-stone.wav".
    void turnToStone();
    // Whether the gargoyle faces the point within 30 degrees.
    bool facesPoint(const CVector& point);
    // The part cut off (with its lower arm, or for the torso the arms and head as pieces).
    void dismember(SDamageInfo& damage);
    // The light multipliers one step of dt toward the tint target of state s.
    void fadeTint(int32_t state, float dt);

    int32_t parts[GARGOYLE_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t stoneRed = 128, stoneGreen = 128, stoneBlue = 128;
    CMorvexActor* homeBase = nullptr; // a way point of the mission, or null
    uint32_t painSound = 0;
    uint32_t stoneSound = 0;
    int32_t tintTarget[3] = {GARGOYLE_FULL_TINT, GARGOYLE_FULL_TINT, GARGOYLE_FULL_TINT};
    int32_t returnHome = 0;
    float stoneTimer = 0.0f;
    int32_t bones[GARGOYLE_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
