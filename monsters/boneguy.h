// boneguy.h - CBoneGuy, the walking skeleton that swipes, swings a club it picks up, and cannot be
// killed by damage: it falls apart into its bones (at most 20, one box each), which fly back
// after a while, each time sooner; only its death condition ends it ("boneguy.dfm"). It draws
// itself: only the shadow in the normal passes. Main thread only.
//
// Fatal: "CBoneGuy::explode - Not enough containers" for a model of more than 20 parts (set-up
// or falling apart).
#pragma once

#include <cstdint>

#include "monsters/enemy.h"

constexpr int BONEGUY_MAX_BOXES = 20;
constexpr int BONEGUY_EVENT_SIZE = 101; // deathEvent: at most 100 characters
constexpr int32_t BONEGUY_PICKUP_EVENT = 100;

class CBodyPart;

// One loose bone: where it was on the body (pos, orient as angles and startOrient as their
// quaternion), where it lay when the return began (sourcePos, destOrient), and the body part.
struct SBoneGuyBox {
    CVector pos{0.0f, 0.0f, 0.0f};
    CVector orient{0.0f, 0.0f, 0.0f};
    CQuat destOrient{0.0f, 0.0f, 0.0f, 0.0f};
    CQuat startOrient{0.0f, 0.0f, 0.0f, 0.0f};
    CVector sourcePos{0.0f, 0.0f, 0.0f};
    CMorvexActor* part = nullptr;
};

class CBoneGuy : public CEnemy {
public:
    // Motion states of the skeleton's motion list.
    enum { eStand = 0, eWalk = 1, eSwipe = 2, eHurt = 3, eDead = 5, eSwing = 6, ePickUp = 7 };
    // The bones set-up looks up, in this order (hand 0 is the left hand, hand 1 the right).
    enum {
        eHead,
        eLeftForeArm,
        eRightForeArm,
        eLeftUpperArm,
        eRightUpperArm,
        eLeftFoot,
        eRightFoot,
        eLeftHand,
        eRightHand,
        eSpine,
        eSpine2,
        eBoneCount
    };

    // No blood, self-drawn, a pale tint at random (HSV: hue 0..255, saturation 0..40, value
    // 106..256, each channel x 256 the light multiplier).
    CBoneGuy();
    // Binds the model, the bones, boxCount from the model's parts (fatal above 20), the hands,
    // CEnemy::setup, no walk loop.
    void setup() override;
    void process() override;
    // Only in the renderer's shadow pass.
    int render() override;
    int renderTransparent() override;
    // None while in pieces or coming together; else the character's.
    int getCollisionType(SCollisionInfo& shape) override;
    // None while blownUp; else the head, both upper arms, "Bip01 Spine" and "Bip01 Spine2".
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "Model", "State", "Recombine time", "Death condition".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBoneGuy() override;
    void archive() override;
    // The walk loop stops; hit points lowered; at 0 or less 1 and it falls apart, else hurt;
    // then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;
    // The object held 0.4 above the bottom of its box (lengthwise) at its centre across, turned
    // by (-0.771, -2.536, 2.536) and placed at (0.032, 0.209, -0.082) on the hand bone.
    CXform getCarryObjToBodyXForm(int hand) override;

    // Falls apart: every model part a launched, untakeable body part recorded in its box.
    void explode();
    // The return starts from where the bones lie.
    void recombine();
    // The club search of the walking state: true while it takes the frame.
    bool searchClub(float dt);

    float pickupTimer = 0.0f;
    CMorvexActor* pickupTarget = nullptr;
    uint32_t walkLoopVoice = 0;
    char deathEvent[BONEGUY_EVENT_SIZE];
    float recombineTime = 10.0f;
    int32_t boxCount = 0;
    SBoneGuyBox boxes[BONEGUY_MAX_BOXES];
    int32_t blownUp = 0; // 0 whole, 1 in pieces, 2 coming together
    float param = 0.0f;
    int32_t bones[eBoneCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
