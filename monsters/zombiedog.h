// zombiedog.h - CZombieDog, the dead dog that walks or runs at its victim and bites ("dog.dfm").
// Main thread only.
#pragma once

#include <cstdint>

#include "monsters/enemy.h"

// The victim distance (fast estimate) from which the dog runs.
constexpr float DOG_RUN_DISTANCE = 8.0f;

class CZombieDog : public CEnemy {
public:
    // Motion states of the dog's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eRun = 2,
        eBite = 3,
        eBite2 = 4,
        eHurt = 5,
        eDying = 6,
        eDead = 7
    };

    CZombieDog();
    // Binds the model, looks up "Bip01 Spine1" and "Bip01 Head", CEnemy::setup.
    void setup() override;
    void process() override;
    // The spine bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CZombieDog() override;
    void archive() override;
    // Hit points, the hurt or dying state, "dog2.wav", then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;

    // Whether the victim is DOG_RUN_DISTANCE or more away by the fast estimate.
    bool victimFar();

    uint32_t voice = 0;
    int32_t spineBone = -1, headBone = -1;
};
