// imp.h - CImp, the small quick monster ("imp.dfm") that laughs, leaps at its victim, clings to
// it and bites, claws at close range, laughs over a dying hero and when a fellow imp lands a hit,
// loses arms, torso or head as the ghoul does, and takes Mercury ammunition twice as hard with
// sparks. Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "motion state" (no version test; version 1).
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int IMP_PARTS = 11;
constexpr int IMP_BONES = 12;
// The parts and the bones the imp and the smiley share, in the order set-up looks them up.
extern const char* const IMP_PART_NAMES[IMP_PARTS];
extern const char* const IMP_BONE_NAMES[IMP_BONES];

class CImp : public CEnemy {
public:
    // Motion states of the imp's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eRun = 2,
        eLaugh = 3,
        eClaw = 4,
        eHurt = 5,
        eDying = 6,
        eDead = 7,
        eLeap = 8,
        eCling = 9
    };
    // The parts, in IMP_PART_NAMES order.
    enum {
        eLArm = 0,
        eL4Arm,
        eRArm,
        eR4Arm,
        eRThigh,
        eRShin,
        eLThigh,
        eLShin,
        eAss,
        eTorso,
        eHead
    };
    // The bones, in IMP_BONE_NAMES order.
    enum {
        bHead = 0,
        bLForeArm,
        bRForeArm,
        bLUpperArm,
        bRUpperArm,
        bLFoot,
        bRFoot,
        bLHand,
        bRHand,
        bSpine,
        bSpine1,
        bSpine2
    };

    // "imp.dfm", floor 0.6, collision 0.5, activity 50 and 100; it can burn.
    CImp();
    // CEnemy::setup, the model, the bones and parts (missing ones fatal), no cries, the carry
    // hands ("Bip01 L Hand" with "l4arm01", "Bip01 R Hand" with "r4arm01"), the laugh in 10 to
    // 20 s.
    void setup() override;
    void process() override;
    // In the model's frame, for the whole parts: head, left and right upper arm, spine, spine 2.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CImp() override;
    void archive() override;
    // Mercury doubles and sparks; the ghoul's severing with the imp's parts (the struck part not
    // to be picked up, a lower arm taken along takeable); hit points, hurt or dying and the cry;
    // then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    // Pulls nothing: 1 for any actor, 0 for none.
    int moveToward(CMorvexActor* held, const CVector& localGrabPoint) override;
    // The carry hand's bone transform times the imp's grip of that hand.
    CXform getCarryObjToBodyXForm(int hand) override;

    bool whole(int part) const;

    // Fields, in this order, after CEnemy.
    uint32_t tauntSound = 0;
    uint32_t painSound = 0;
    float laughTimer = 0.0f;
    int32_t parts[IMP_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t bones[IMP_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    void handleEvent(int32_t event);
    void hunt(int32_t state, float dt);
    void countLaugh(float step);
};

// Looks up the imp's bones and parts in the character's bound model (missing ones fatal).
void findImpBones(CCharacter& body, int32_t bones[IMP_BONES], int32_t parts[IMP_PARTS]);
// The heading from the character to the point, less its own heading, folded into -pi..pi.
float headingError(CCharacter& body, const CVector& point);
