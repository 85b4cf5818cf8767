// armour.h - CArmour, the suit of armour that bursts into its pieces when hit or when its
// condition holds ("armour.dfm"); no victim of its own. Main thread only.
#pragma once

#include "monsters/enemy.h"

constexpr int ARMOUR_EVENT_SIZE = 101; // fallApartEvent: at most 100 characters

class CArmour : public CEnemy {
public:
    // No blood; the fall event "none".
    CArmour();
    // CEnemy::setup, then the model bound.
    void setup() override;
    // Its motions, a scripted walk, pose and animation; then while fallApartEvent holds it
    // bursts ("armour.wav").
    void process() override;
    // None (0).
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    // CEnemy's sheet, "Model", "State", "Fall event".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CArmour() override;
    // CEnemy's, "speed", "modelName", "motion state", "fallApartEvent".
    void archive() override;
    // Any hit bursts it ("armour.wav"), then CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;
    int getCollisionType(SCollisionInfo& shape) override;

    char fallApartEvent[ARMOUR_EVENT_SIZE];
};
