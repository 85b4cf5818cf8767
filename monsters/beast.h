// beast.h - CBeast, the invulnerable animated creature with no behaviour of its own: it plays the
// motions the script or the editor gives it ("beast.dfm"). Main thread only.
#pragma once

#include "monsters/enemy.h"

class CBeast : public CEnemy {
public:
    CBeast();
    // Binds the model, then CEnemy::setup.
    void setup() override;
    // Its motions, pose and animation; nothing else.
    void process() override;
    // The root bone's origin.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBeast() override;
    // CEnemy's, "speed", "modelName", "motion state".
    void archive() override;
    // The amount becomes 0 before CEnemy::takeDamage: no harm, never provoked.
    void takeDamage(SDamageInfo& damage) override;
    // Only queries of kind 1, against the posed model; none otherwise.
    int getCollisionType(SCollisionInfo& shape) override;
    // Always 0: it never dies.
    int getDeathState() override;
};
