// drone.h - CDrone, the slimy creature that claws with two limbs ("drone.dfm"); it falls and lands
// and drags a slime loop while it walks near the listener. Main thread only.
#pragma once

#include <cstdint>

#include "monsters/enemy.h"

class CDrone : public CEnemy {
public:
    // Motion states of the drone's motion list.
    enum {
        eStand = 0,
        eWalk = 1,
        eClaw = 2,
        eHurt = 3,
        eHurt2 = 4,
        eHurt3 = 5,
        eDying = 7,
        eDead = 8,
        eFall = 9,
        eLand = 10
    };

    // 75 hit points, green blood.
    CDrone();
    // Binds the model, looks up "Bipn04" and "Bipn09", CEnemy::setup, the sound handles cleared.
    void setup() override;
    void process() override;
    // The root bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CDrone() override;
    void archive() override;
    // The attack voice and the slime loop stop; hit points, a hurt form or dying
    // ("drone-hurt?.wav", "drone-die?.wav"), then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    void randomize() override;

    // Starts the slime loop when walking within 50 of the listener, else stops it.
    void updateSlime(bool walking);
    void stopSounds();

    int32_t clawBones[2] = {-1, -1};
    uint32_t slimeLoop = 0;
    uint32_t attackVoice = 0;
    uint32_t hurtVoice = 0;
};
