// mimic.h - CMimic, the mirror double: it stands in a mirror as the local hero's reflection,
// wearing the hero's model and a coat ("strcoat.cth") and copying the hero's pose and coat each
// frame at the hero's placement reflected in a mirror plane actor (its local z = 0 plane). Once
// armed (its attack condition has held) and the hero moves in one of a few states, it leaves the
// mirror and chases the hero, kicking; clear of the mirror (or at the hero) it morphs within one
// second into an actor of another monster class (by default CGhoul), made at set-up, which takes
// its place in the mission marked as a morph copy. Single-player only. Main thread only.
//
// References: mirrorPlaneActor points into the mission (cleared when that actor is deleted); the
// morph actor is owned by the mimic until it joins the mission.
//
// Stored form, after CEnemy's: "speed", "modelName", "attackCondition", "attackMode",
// "mirrorPlaneActor"; from version 2 "motion state", "morphActorType"; from 3
// "mirrorCondition". Written at version 3. A text longer than its field is a malformed value.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "scene/floatmath.h"
#include "skeletal/cloth.h"
#include "skeletal/morph.h"

constexpr int MIMIC_CONDITION_SIZE = 101; // at most 100 characters
constexpr int MIMIC_TYPE_SIZE = 41;       // morphActorType: at most 40 characters
constexpr float MIMIC_MORPH_SECONDS = 1.0f;
constexpr int MIMIC_BONES = 17; // the scripted heroes' bones (SCRIPTED_BONE_NAMES), in order

class CMimic : public CEnemy {
public:
    // Motion states of the hero's motion list that the mimic uses.
    enum { eStand = 0, eWalk = 1, eRun = 2, eDead = 12, eKick = 19 };
    // The bones, in SCRIPTED_BONE_NAMES order.
    enum { bHead = 0, bLFoot = 7, bRFoot = 8 };

    // Floor 0.5, collision 1.0, activity 50 and 100, light multipliers exactly 1.0, the morph
    // class "CGhoul", not morphing.
    CMimic();

    // Fatal in a network game; the hero's model (or "stranger.dfm"), the bones, CEnemy::setup,
    // the coat, the morph actor (an actor of morphActorType that must be a CEnemy; a morph actor
    // held from an earlier set-up is deleted first) and the morph between the mirrored mimic
    // (part 0) and it (part 1).
    void setup() override;
    // The hero's light; the morph while morphing; else mirroring (arming, the attack's start)
    // or the attack.
    void process() override;
    // Before the morph: the mirrored model, coat and the hero's hat. 1 when drawn.
    int render() override;
    // While morphing: the blend at the morph progress. 1 when drawn.
    int renderTransparent() override;
    // The model and coat into the static background once poolMe is set.
    void renderBackground(int rebuilding) override;
    // A cylinder (kind 2) of the query's sizes; none while lying dead.
    int getCollisionType(SCollisionInfo& shape) override;
    // 0: a mimic never reports dying.
    int getDeathState() override;
    // Clears mirrorPlaneActor naming the actor, then the monster's handling.
    void actorDeleted(CMorvexActor* actor) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    // Deletes the morph actor it still holds.
    ~CMimic() override;
    void archive() override;

    // The mimic's placement for the hero's (both position and angles): P . Mz . V . H . Mx with
    // P the plane actor's placement, V its inverse, Mz the reflection z' = -z and Mx x' = -x.
    static CXform mirroredPlacement(CMorvexActor& plane, const CVector& heroPosition,
                                    const CVector& heroAngles);

    // Fields, in this order, after CEnemy.
    char mirrorCondition[MIMIC_CONDITION_SIZE] = "";
    char attackCondition[MIMIC_CONDITION_SIZE] = "";
    CCloth coat;
    int32_t attackMode = 0; // 0 mirroring, 1 armed, 2 attacking
    CMorvexActor* mirrorPlaneActor = nullptr;
    char morphActorType[MIMIC_TYPE_SIZE] = "CGhoul";
    CMorph morph;
    float morphProgress = -1.0f; // below 0: not morphing
    CEnemy* morphActor = nullptr;
    int32_t bones[MIMIC_BONES] = {};

private:
    void mirrorHero();
    void beginAttack();
    void attack(float dt);
    void beginMorph();
    void processMorph(float dt);
    // The morph part of the instance's pose: its points with x negated.
    void negateMorphX(int32_t model);
    // The model, coat and hat mirrored along x.
    void drawMirrored();
};
