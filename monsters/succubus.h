// succubus.h - CSuccubus, the seductive monster ("succubus.dfm", or "succubusx.dfm" with the
// nudity setting off): it walks up to its victim and, once within 15, changes within four seconds
// into a winged fire creature (CHotMorvex) that takes its place. It carries the creature's model
// and wings all the time, posed like itself, and shows them in a mirror's reflection. It cannot
// be hurt; it murmurs at random until "succubusShutUp" holds. Main thread only.
//
// Stored form, after CEnemy's: "speed", "modelName", "motion state". Written at version 1. The
// change (its flag and time) is not stored.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "monsters/imp.h"
#include "skeletal/cloth.h"
#include "skeletal/morph.h"

class CHotMorvex;

constexpr float SUCCUBUS_MORPH_SECONDS = 4.0f;
constexpr float SUCCUBUS_MORPH_REACH = 15.0f;

class CSuccubus : public CEnemy {
public:
    // Motion states of the succubus's motion list.
    enum { eStand = 0, eWalk = 1, eRun = 2 };
    // The bones, in IMP_BONE_NAMES order.
    enum { bHead = 0, bSpine = 9, bSpine2 = 11 };

    // "succubus.dfm" and the true form "hotmorvex.dfm" with the wings "hdwing.cth"; floor 0.6,
    // collision 0.9, activity 50 and 100.
    CSuccubus();
    // Both models by the nudity setting and bound, the wings loaded and stepped on the true form,
    // the bones, both poses, the morph (part 0 the succubus, part 1 the true form and both sides
    // of the wings); no change under way, no murmur, the next in 5 s.
    void setup() override;
    // The scripted walk or the walk to the victim (starting the change within 15), the move and
    // pose, the true form posed alike, the change (done after 4 s), the wings, the murmur.
    void process() override;
    // In a mirror pass the true form and its wings; while changing the blend at time / 4; else
    // the character's drawing. 1 when drawn.
    int render() override;
    // None: the succubus offers no aim points.
    int getAimPoints(CVector* points) override;
    SActorType* getActorType() override;
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CSuccubus() override;
    void archive() override;
    // The amount becomes 0, then CEnemy::takeDamage (the attacker is still noticed).
    void takeDamage(SDamageInfo& damage) override;

    // Fields, in this order, after CEnemy.
    CDeformableModelInstance trueForm;
    CClothList wings;
    uint32_t voice = 0;
    float voiceTimer = 5.0f;
    int32_t morphing = 0;
    float morphTime = 0.0f;
    CMorph morph;
    int32_t bones[IMP_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    void walkToVictim(int32_t state, float dt);
    void startMorph();
    // The creature that takes the succubus's place, in the mission; the succubus is gone.
    CHotMorvex* completeMorph();
    void murmur(float dt);
};
