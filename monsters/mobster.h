// mobster.h - CMobster, the gangster with tommy guns and fists ("mobster1.dfm"): he aims by
// turning his upper body, fires in bursts, taunts in voice lines, picks up a loose tommy gun,
// guards a post, rides in a car and gets out to fight, or holds a sniper position. Vehicles make
// him as their passengers (makeCarPassenger).
//
// gunToPickUp, ourPost and vehicle point into the mission's actor list (cleared when that actor
// is deleted). The bone indices and the voice-line counters are shared by every gangster
// (resetMobsterClassState starts them afresh). Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "guardDistance" (below 4), "motion state",
// "clothList" (2 only), "postMode" and "ourPost" (from 5), "vehicle" and "sideOfCar" (from 6),
// "holdPosFlag" and "holdPosCond" (from 7). Written at version 7. A condition longer than 100
// characters is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actorclasses.h"
#include "monsters/enemy.h"

constexpr int MOBSTER_BONES = 12;
constexpr int MOBSTER_PARTS = 11;
constexpr int MOBSTER_CONDITION_SIZE = 101;
constexpr int MOBSTER_MAX_SPEAKERS = 3; // a line starts only while at most this many speak
extern const char* const MOBSTER_BONE_NAMES[MOBSTER_BONES];
extern const char* const MOBSTER_PART_NAMES[MOBSTER_PARTS];

class CMobster : public CEnemy {
public:
    enum {
        eStand = 0,
        eWalk = 1,
        eFire = 2,
        eHurt = 3,
        eDie = 4,
        eDead = 5,
        eFireTwo = 6,
        ePickupGun = 7,
        eRun = 8,
        ePunch = 9,
        eSpeakAiming = 10,
        eSpeakTwo = 11
    };
    enum { bHead = 0, bLForeArm, bRForeArm, bLUpperArm, bRUpperArm, bLFoot, bRFoot, bLHand, bRHand,
           bSpine, bSpine1, bSpine2 };
    enum { pLArm = 0, pLForeArm, pRArm, pRForeArm, pRThigh, pRShin, pLThigh, pLShin, pWaist,
           pTorso, pHead };

    // "mobster1.dfm", floor 0.6, collision 0.9, activity 50 and 100, victim height 40, no hunt
    // by path; a voice "b" to "e" at random.
    CMobster();
    ~CMobster() override;
    SActorType* getActorType() override;

    void setup() override;
    void process() override;
    // The head; the spine while the waist is on; the upper spine while the torso is on.
    int getAimPoints(CVector* points) override;
    void takeDamage(SDamageInfo& damage) override;
    CXform getCarryObjToBodyXForm(int hand) override;
    void archive() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    // Forgets the gun, the post and the car when deleted, then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // Nothing.
    void randomize() override;
    // The gangster's own operation after CEnemy's: 0, called by no one.
    virtual int mobsterReserved();

    bool whole(int part) const;
    // The seat in the car (left or right), or with out set the place beside it where he gets
    // out; nothing without a car.
    void placeInCar(bool out);
    // A burst when the cool-down is over: state 6 with something in hand 0, else 2.
    void startBurst();
    // The voice line of the kind (1 first sight, 2 before a burst, 3 after a burst).
    void sayLine(int kind);
    // The upper body turned toward the victim (aimWeight follows). Fatal "CMobster::aimTommyGun -
    // I'm not carrying one!" for another gun in hand 1.
    void aimTommyGun(float dt);
    // The loose tommy gun search of the walking and running states: true while it takes the frame.
    bool searchGun(float dt);

    // Fields, in this order, after CEnemy.
    float gunPickupTimer = 0.0f;
    CMorvexActor* gunToPickUp = nullptr;
    int32_t saidSightingLine = 0;
    char voiceLetter;
    float lineTimer = 0.0f;
    int32_t postMode = 0;
    CMorvexActor* ourPost = nullptr;
    CMorvexActor* vehicle = nullptr;
    int32_t sideOfCar = 0;
    int32_t holdPosFlag = 0;
    char holdPosCond[MOBSTER_CONDITION_SIZE];
    uint32_t painVoice = 0;
    uint32_t lineVoice = 0;
    int32_t saidDeathCry = 0;
    uint32_t screamVoice = 0;
    int32_t parts[MOBSTER_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    float aimWeight = 0.0f;
    float fireCooldown = 0.0f;
    int32_t hiding = 0; // read by the hero's aim search; a gangster never hides (always 0)

private:
    void handleEvent(int32_t event);
    void stand(float dt);
    void walkOrRun(float dt);
    void fireGuns(float dt);
    void punch();
    CMorvexActor* tommyGunIn(int hand);
};

// The bone indices shared by every gangster (-1 before the first set-up) and the voice counters.
extern int32_t gMobsterBones[MOBSTER_BONES];
extern int32_t gMobsterLineCounters[4];
// Every shared bone index and voice counter back to its start (tests between runs).
void resetMobsterClassState();

// A car's passenger: a gangster on "mobster3.dfm" or "mobster4.dfm", in the car on the side
// (0 right, 1 left), with a tommy gun in hand 1, both added to the mission at the car's place.
CMobster* makeCarPassenger(CMorvexActor* car, int side);
