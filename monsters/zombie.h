// zombie.h - CZombie, the walking corpse ("zombie1.dfm" and the other bodies): it lies in a grave
// until its condition holds and a victim comes near, shambles after its victim, grabs and bites
// it, feeds on a dead hero, picks up loose objects and body parts to swing as clubs or throw,
// bangs on doors, loses arms, torso and head to hits (bleeding out without forearms or head) and
// may wear a miner's head lamp. The model decides the voice and the hand used for objects.
//
// pickupTarget, graveActor and doorToBang point into the mission's actor list (cleared when that
// actor is deleted). Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "guardDistance" (2 to 10), "motion state"
// (from 2), "partStatus" (from 3), "carriedActor" (3 to 6), "riseFromGraveCondition" (from 4),
// "graveActor" (from 5), "clothList" (6 to 8), "isMinerZombie" (from 8), "alwaysChaseFast" (from
// 10). Written at version 11. A condition longer than 100 characters is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

constexpr int ZOMBIE_BONES = 11;
constexpr int ZOMBIE_PARTS = 7;
constexpr int ZOMBIE_NO_PART = 29; // the always-absent part of a model without "r4arm01"
constexpr int ZOMBIE_CONDITION_SIZE = 101;
constexpr int ZOMBIE_MAX_CANDIDATES = 10;
extern const char* const ZOMBIE_BONE_NAMES[ZOMBIE_BONES];
extern const char* const ZOMBIE_PART_NAMES[ZOMBIE_PARTS];

// The object shape of a box of that size: 1 a long club, 3 a short throwable, 0 none.
int zombieObjectShape(const CVector& size);

class CZombie : public CEnemy {
public:
    enum {
        eStand = 0,
        eWalk = 1,
        eSwing = 2,
        eGrab = 3,
        eHurt = 4,
        eDie = 6,
        eDie2 = 7,
        eDead = 8,
        eLookForHead = 9,
        ePickup = 10,
        eThrow = 11,
        ePickupLoad = 12,
        eHeave = 13,
        eGrave = 14,
        eRise = 15,
        eScratch = 16,
        eBang1 = 18,
        eBang2 = 19,
        eWait = 20,
        eChase1 = 21,
        eChase2 = 22,
        eChase3 = 23,
        eFeed1 = 24,
        eFeed2 = 25,
        eCrowded = 28
    };
    enum { bHead = 0, bLForeArm, bRForeArm, bLUpperArm, bRUpperArm, bLFoot, bRFoot, bLHand, bRHand,
           bSpine, bSpine2 };
    enum { pLArm = 0, pLForeArm, pRArm, pRForeArm, pWaist, pTorso, pHead };

    // "zombie1.dfm", floor 0.5, collision 1.0, activity 50 and 100, no hunt by path; the reach
    // 0.3 .. 1.0 and the interest 0 .. 255 at random; a miner in a set on "mine.geo".
    CZombie();
    ~CZombie() override;
    SActorType* getActorType() override;

    void setup() override;
    void process() override;
    // In the grave only while the mission is edited (box first); else as a character.
    int render() override;
    // A miner's head-lamp glow (size 56, colour 6) when drawn, then the character's pass.
    int renderTransparent() override;
    // The spine, then up to four of arms, head and torso from (actor number) modulo 4.
    int getAimPoints(CVector* points) override;
    // While grabbing shows: the midpoint of the forearm bones (world); 1. Else 0.
    int getAttackPoint(CVector& worldPoint) override;
    // True in the grave.
    int isUntargetable() override;
    // Only a grave tentacle; only kind 1; setGrabbed lets go of its own victim first.
    int canBeGrabbedBy(CMorvexActor* grabber) override;
    int canBeGrabbedNow(CMorvexActor* grabber, int grabType) override;
    int setGrabbed(CMorvexActor* grabber, int grabType) override;
    CXform getCarryObjToBodyXForm(int hand) override;
    void takeDamage(SDamageInfo& damage) override;
    void archive() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    // Forgets the pick-up target, the grave and the door when deleted, then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // Unless "vosk.dfm": one of the five bodies at even chances.
    void randomize() override;

    // The hand for an object shape (-1: none), and that hand while its forearm is attached.
    int handFor(int shape) const;
    int usableHand(int shape) const;
    bool whole(int part) const;
    bool hasFastChase();
    // The chase state of the rules (22, 21 .. 23 at random, or 1).
    int32_t chaseState();
    // The object search of the walking state: true while it takes the frame.
    bool searchObjects(float dt);

    // Fields, in this order, after CEnemy.
    float pickupReach;
    int32_t interestCounter;
    float interestTimer = 0.0f;
    float pickupTimer = 0.0f;
    CMorvexActor* pickupTarget = nullptr;
    int32_t pickupShape = 0;
    CMorvexActor* graveActor = nullptr;
    CMorvexActor* doorToBang = nullptr;
    char riseFromGraveCondition[ZOMBIE_CONDITION_SIZE];
    int32_t isMinerZombie;
    int32_t alwaysChaseFast = 0;
    int32_t isFemale = 0;
    int32_t bones[ZOMBIE_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t parts[ZOMBIE_PARTS] = {-1, -1, -1, -1, -1, -1, -1};
    float hitSoundTimer = 0.0f;
    float bleedOutTimer = 0.0f;
    uint32_t painVoice = 0;
    uint32_t alertVoice = 0;
    float riseTimer = 0.0f;
    float crowdTimer = 0.0f;

private:
    void handleEvent(int32_t event);
    void alert();
    void walkAfter(float dt);
    void riseCheck(float dt);
    void crowdCheck(float dt);
    void bleedStumps();
    void takeVictimIfHeroDown();
    CMorvexActor* itemInHand(int shape);
};
