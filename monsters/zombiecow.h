// zombiecow.h - CZombieCow, the dead cow that charges and butts its victim and can lose its head,
// legs, udder, back and tail ("cow.dfm"). Main thread only.
#pragma once

#include <cstdint>

#include "monsters/enemy.h"

constexpr int COW_PARTS = 10;
// The cow's parts, in the order set-up looks them up.
extern const char* const COW_PART_NAMES[COW_PARTS];

class CZombieCow : public CEnemy {
public:
    // Motion states of the cow's motion list.
    enum { eStand = 0, eWalk = 1, eButt = 2, eHurt = 3, eDying = 4, eDead = 5 };

    CZombieCow();
    // Binds the model, looks up "Bip01 Spine2" and "Bip01 Head", CEnemy::setup, the parts.
    void setup() override;
    void process() override;
    // The spine bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CZombieCow() override;
    void archive() override;
    // Dismemberment (a severed head or udder kills), the head's 2.5 and the rest's 0.5, hit
    // points, the hurt or dying state, "cow?.wav", then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;

    uint32_t voice = 0;
    int32_t spineBone = -1, headBone = -1;
    int32_t parts[COW_PARTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
