// vampireboss.h - CVampireBoss, the boss of one level: a cloaked human ("nosfer.dfm" with a cape
// and a skirt) that changes into a giant bat ("batboss.dfm" with its wings) and back. In human
// form it walks between four way points, faces the player, attacks with three melee motions,
// summons falling stalactites, fireballs from emitters and the caged bats that follow its
// orders, and regenerates; above half its hit points it morphs into the bat. The bat flies at
// the player and bites, retreats, and below a quarter flies off over two way points and morphs
// back. Only a "Holy" melee blow hurts the human form: it takes the weapon into its chest, dies
// and bursts at the end of its death motion, and every ordered caged bat dies with it. The
// mission steers it through "morphToBat" and "flyout" and hears "morphCompleted",
// "backToHuman" and "VampireBossBitesIt". Main thread only.
//
// References: wayPoint[] point into the mission (cleared when that actor is deleted).
//
// Stored form, after CEnemy's: from version 2 "human model motion state", "bat model motion
// state"; from 3 "wayPoint0" .. "wayPoint3"; from 4 "form", "morphT". Written at version 4.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "skeletal/cloth.h"
#include "skeletal/morph.h"

constexpr int VAMPIRE_WAY_POINTS = 4;
constexpr float VAMPIRE_MORPH_SECONDS = 5.0f;
constexpr float VAMPIRE_BAT_FLOOR = 24.999f; // the bat form's least hit points

class CVampireBoss : public CEnemy {
public:
    enum { eHuman = 0, eToBat = 1, eBat = 2, eToHuman = 3 };
    // Bat modes.
    enum { eApproach = 0, eRetreat = 1, eEscapeOut = 2, eEscapeBack = 3 };
    // Human motion states: 0 free, 2 waiting, 4 to 6 attacks, 10 death. Bat: 0 flight, 1 and 2
    // swoops, 3 to 5 flinches.
    enum { eFree = 0, eWait = 2, eAttack1 = 4, eDeath = 10 };
    enum { eFlight = 0, eSwoop1 = 1, eFlinch1 = 3 };

    // "nosfer.dfm", "batboss.dfm", the cloths "batwing.cth", "noscape.cth", "nosskirt.cth";
    // floor 2.0, collision 3.0, activity 50 and 100; impacts leave no hit marks.
    CVampireBoss();

    // The monster's set-up, both models, the three cloths stepped once, the morph (the human
    // with cape and skirt, the bat with its wings), the display list, carry hand 0 on
    // "Bip01 Spine2", no hurt cry.
    void setup() override;
    // Fatal without four way points; then by form: the bat's flight, the two morphs or the
    // human's way points, summons and attacks; the health bar.
    void process() override;
    // The form's models and cloths, or the morph blend at morphT, and the carried items.
    int render() override;
    // None for a query of kind 2 or when dead; kinds 1 and 3 in bat form: the bat model; else
    // the character's.
    int getCollisionType(SCollisionInfo& shape) override;
    // One point: the box centre.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    ~CVampireBoss() override;
    void archive() override;
    // Lithium doubles with five sparks; the bat keeps 24.999 at least and flinches; nothing
    // while morphing; the human form only dies of a "Holy" melee blow.
    void takeDamage(SDamageInfo& damage) override;
    // 0: the boss never reports dying; its end is the burst.
    int getDeathState() override;
    // The carried weapon in the chest: (0, 0.128, 4.14) turned by 3.14 in heading, in the bone
    // frame of the hand.
    CXform getCarryObjToBodyXForm(int hand) override;
    // Clears a way point naming the actor, then the monster's handling.
    void actorDeleted(CMorvexActor* actor) override;

    // The way point whose summed squared distances to the boss and the local hero is greatest
    // (the first of equal scores) becomes destWayPoint.
    void chooseDestWayPoint();
    void startMorphToBat();
    void startMorphToHuman();
    // The bat model's motion over dt with its wing sounds.
    void playWingSounds(float dt);
    // The three summons.
    void dropStalactites();
    void fireEmitters();
    void orderBats();

    // Fields, in this order, after CEnemy.
    CDeformableModelInstance batModel;
    CCloth batWingCloth;
    CCloth capeCloth;
    CCloth skirtCloth;
    CMorph morph;
    int32_t form = eHuman;
    float morphT = 0.0f;
    float actionTimer = 0.0f;
    float flightTimer = 10.0f;
    int32_t swoopChosen = 0;
    uint32_t hurtVoice = 0;
    int32_t batMode = eRetreat;
    int32_t destWayPoint = 0;
    CMorvexActor* wayPoint[VAMPIRE_WAY_POINTS] = {};
    int32_t followStatus = 0;

private:
    void flyAsBat(float dt);
    void morphing(float dt);
    void actAsHuman(float dt);
    // Both models' motion, pose and cloths over dt (the morphs).
    void animateBoth(float dt);
    void poseBat();
    void poseHuman();
    // The two forms with their cloths as morph parts (setup) or brought up to date (drawing).
    void buildMorphPart(int32_t n);
    void animateMorphPart(int32_t n);
    // The union of both models' boxes.
    void bothBoxes();
    void turnTowardHero(float dt);
    // The holy blow's end of the fight.
    void takeTheStake(SDamageInfo& damage);
    void burstApart();
};
