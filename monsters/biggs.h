// biggs.h - CBiggs, the big alien ("biggs.dfm"): a scripted creature without attacks of its own.
// It stands, walks to script destinations and flinches when hit; while its morph condition
// holds it (re)starts a four-second melt into a keyframed shape ("question.kfm") and then stays
// in that shape, still walking and still hurt. Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "motion state", "morphing", "morphTimer",
// "morphEvent". Written at version 1. A condition longer than its field is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "scene/models/keyframedinstance.h"
#include "skeletal/morph.h"

constexpr float BIGGS_MORPH_SECONDS = 4.0f;
constexpr int BIGGS_CONDITION_SIZE = 101; // at most 100 characters

class CBiggs : public CEnemy {
public:
    // Motion states of the creature's motion list.
    enum { eStand = 0, eWalk = 1, eHit1 = 4, eHit2 = 5, eHit3 = 6, eDeath = 7 };

    // "biggs.dfm" and the shape "question.kfm", floor 0.6, collision 0.9, activity 50 and 100,
    // the condition "bigAlien".
    CBiggs();
    // CEnemy::setup, both models bound, the morph built from the creature (part 0) and frame 0
    // of the shape (part 1). A stored change is kept, so that it resumes.
    void setup() override;
    // The scripted walk, the move and pose; the condition (re)starts the change, which runs to
    // four seconds.
    void process() override;
    // While changing: the blend at morphTimer / 4 when the box is on screen; else the
    // character's drawing.
    int render() override;
    // One point: the origin of bone 0.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CBiggs() override;
    void archive() override;
    // Hit points; at 0 the death state, else one of the three flinches; CEnemy::takeDamage.
    void takeDamage(SDamageInfo& damage) override;

    // Fields, in this order, after CEnemy.
    CKeyFramedModelInstance targetShape;
    int32_t morphing = 0;
    float morphTimer = 0.0f;
    CMorph morph;
    char morphEvent[BIGGS_CONDITION_SIZE] = "bigAlien";
};
