// larva.h - CLarva, the slow, weak worm ("worm.dfm") that keeps its distance and spits slime
// blobs at its victim in a ballistic arc, leaves a slimy sound while it crawls, bleeds green and
// cries in one of three voices by its size ("sml", "med", "big"). Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "guardDistance" (only below version 2),
// "motion state". Written at version 2.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"

// The launch speed of a blob thrown 30 degrees up under gravity 32 to a target d away
// horizontally and h above: sqrt(32 d^2 / (2 cos^2 30 (d tan 30 - h))); -1 when the bracket is
// 0 or less (no throw reaches it).
float larvaLaunchSpeed(float d, float h);
// The voice by size scale: "sml" below 0.3, "med" below 0.7, else "big".
const char* larvaSizeClass(float sizeScale);

class CLarva : public CEnemy {
public:
    // Motion states of the larva's motion list.
    enum { eRest = 0, eCrawl = 1, eSpit = 2, eHurt = 3, eDying = 4, eDead = 5 };

    // "worm.dfm", floor 0.25, collision 0.5, activity 20 and 100; green blood, 15 hit points.
    CLarva();
    // The model, CEnemy::setup, then the attack timer a random 0 to 30 s.
    void setup() override;
    void process() override;
    // One point: the origin of bone 0.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CLarva() override;
    void archive() override;
    // Hit points, dying or hurt with the size's cry, 10 drops of its blood, CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;

    // The spit of motion event 100 at the victim (nothing without one or out of reach).
    void spit();

    // Fields, in this order, after CEnemy.
    uint32_t voiceSound = 0;
    uint32_t slimeSound = 0;
};
