// bride.h - CBride, the slow monster that walks after its victim, howls now and then while
// walking, and claws it twice (right, left) or four times ("bride.dfm"). Its arms and head can be
// severed: without lower arms it still swings but lands nothing, and without its head it dies.
// Lithium hurts it twice and strikes sparks off it; the light beam sets it alight at its root bone.
// Main thread only.
//
// Stored form (after the monster base's keys), by the version read: "speed" (below 2),
// "modelName", "guardDistance" (2 and 3), "state" (the motion state, from 3). Written at version 4.
//
// Fatal: a model without one of the shared bones or the nine parts stops at set-up (the
// skeleton's and the model's lookups).
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int BRIDE_PARTS = 9;
constexpr int BRIDE_BONES = 11;
constexpr int32_t BRIDE_IGNORED_EVENT = 17; // a motion event the bride does not pass on

// The bride's parts and shared bones, in the order set-up looks them up.
extern const char* const BRIDE_PART_NAMES[BRIDE_PARTS];
extern const char* const BRIDE_BONE_NAMES[BRIDE_BONES];
// The points the hands strike from, in the frames of "Bip01 L Hand" and "Bip01 R Hand".
extern const CVector BRIDE_LEFT_HAND_OFFSET;
extern const CVector BRIDE_RIGHT_HAND_OFFSET;

class CBride : public CEnemy {
public:
    // Motion states of the bride's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eHowl = 3,
        eClawTwice = 5,
        eClawFour = 6,
        eHurt = 7,
        eHurt2 = 8,
        eDying = 11,
        eDying2 = 12,
        eDead = 13,
        eDeadPool = 14
    };
    // Indices into parts, in BRIDE_PART_NAMES order.
    enum {
        eLeftShoulder,
        eLeftForeArm,
        eRightShoulder,
        eRightForeArm,
        eLeftShin,
        eRightShin,
        eTorso,
        eLowerBody,
        eHeadPiece
    };
    // Indices into bones, in BRIDE_BONE_NAMES order.
    enum {
        eBoneHead,
        eBoneLeftForeArm,
        eBoneRightForeArm,
        eBoneLeftFoot,
        eBoneRightFoot,
        eBoneLeftHand,
        eBoneRightHand,
        eBoneLeftUpperArm,
        eBoneRightUpperArm,
        eBoneSpine,
        eBoneSpine2
    };

    CBride();
    // The model bound, the bones and parts looked up, CEnemy::setup, the next howl in 2 to 20 s,
    // no cry playing.
    void setup() override;
    void process() override;
    // The point (0, 0.7, 0.3) in the frame of the head bone.
    CVector& getTargetPoint(CVector& out) override;
    // One point: the head bone's origin while the head is on, else "Bip01 Spine"'s.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // CEnemy's sheet and "Model" (no "State").
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBride() override;
    void archive() override;
    // The cry stops; Lithium doubles with 5 sparks; the light beam sets it alight; severing and
    // the part's share; hit points, the dying or hurt state and cry; then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;

    // The strikes of clawing state `state` at frame position p (each hand while its lower arm
    // is whole).
    void strikeAt(int32_t state, float p);
    // The part cut off (a shoulder takes its lower arm), then the amount scaled by the part.
    void dismember(SDamageInfo& damage);
    // Plays the cry into crySound unless the voice or the cry still plays.
    void cry(const char* sound);

    int32_t parts[BRIDE_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    float howlTimer = 0.0f;
    uint32_t voiceSound = 0;
    uint32_t crySound = 0;
    int32_t bones[BRIDE_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
