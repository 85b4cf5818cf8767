// moloch.h - CMoloch, the shape-shifter: a scripted story hero with two bodies, the human form
// ("moloch_h.dfm") and the monster form ("moloch_d.dfm"). He changes from one to the other over
// 2.0 s through a morph blend when a mission condition holds or when whoever steers him presses
// the draw control. He walks, backs off and follows the local hero; he has no attack, no head
// turn and never loses hit points (the character's damage handling). The step's frame is the
// scripted heroes' (characters/scripted.h) with his own controls and companion AI.
//
// Motion states (indices of his list): 0 standing (also his struggle), 1 walking (also for a
// script walk's running), 2 walking backward. Sounds: "moloch-morph-tomorvex.wav" when a change
// to the monster form begins, "moloch-morph-tohuman.wav" back. Stored form: the hero's block,
// then "humanToMorvexCond", "morvexToHumanCond", "inHumanForm", "morphing" and "morphTimer"; a
// change saved half-way resumes. The weapon-drawn pair is empty (he never has a weapon drawn).
// Main thread only.
#pragma once

#include <cstdint>

#include "characters/scripted.h"
#include "skeletal/morph.h"

constexpr int MOLOCH_CONDITION_SIZE = 100;
constexpr int32_t MOLOCH_STATE_STAND = 0;
constexpr int32_t MOLOCH_STATE_WALK = 1;
constexpr int32_t MOLOCH_STATE_BACK = 2;
constexpr float MOLOCH_MORPH_SECONDS = 2.0f;
constexpr float MOLOCH_FOLLOW_DISTANCE = 6.0f; // he walks while farther than this
extern const char* const MOLOCH_HUMAN_MODEL;
extern const char* const MOLOCH_MONSTER_MODEL;

class CMoloch : public CScriptedHero {
public:
    // The frame's construction, "moloch_h.dfm", human form, no change, the two conditions.
    CMoloch();
    // Each instance takes its form's model and is bound; the morph pairs the two bodies where
    // they stand (no bounds fitting); then the hero's set-up. No bones are looked up.
    void setup() override;
    // Ends at once while suspended; then the frame's step and the change of form.
    void process() override;
    // Main pass: the drawn flag cleared; with his box visible set, and the blend at
    // morphTimer / 2.0 while a change runs, else the character. Then the motion debug text.
    int render() override;
    // The character's handling: no hit points are lost.
    void takeDamage(SDamageInfo& damage) override;
    void setDrawnWeapon(int drawn) override;
    int getDrawnWeapon() override;
    SActorType* getActorType() override;
    void archive() override;
    void buildPropertyList(CActorPropertyList* list) override;
    ~CMoloch() override;

    // --- The frame's hooks ----------------------------------------------------------------------
    // Back 2, else forward 1, else 0 (run has no effect); draw begins a change when none runs;
    // the turn; fire does nothing.
    void applyControls() override;
    // Follow only: beyond 6 from the local hero he walks along the hero's path; nearer he steps
    // out of an unarmed hero's way. Any task but "follow" leaves him standing.
    void companionAI(float dt) override;
    bool isControlState(int32_t state) const override;
    int32_t scriptWalkStateFor(int32_t outcome) const override {
        return outcome == 1 || outcome == 2 ? MOLOCH_STATE_WALK : MOLOCH_STATE_STAND;
    }
    int32_t struggleState() const override { return MOLOCH_STATE_STAND; }
    int32_t idleState() const override { return MOLOCH_STATE_STAND; }
    void attack(int32_t&) override {}
    float postHitSeconds() const override { return 0.0f; }
    // The change of form: begun by a condition, or carried on.
    void afterAnimation(float dt) override;

    // --- The change of form ---------------------------------------------------------------------
    // morphTimer 0, morphing 1 and the sound of the change.
    void beginMorph();
    // The form he changes into takes his own instance, the other the form he leaves; the
    // morph's correspondences built again.
    void completeMorph();
    // Both instances take their form's model and are bound; the morph is built on them.
    void bindForms();

    // --- Fields after the frame's ---------------------------------------------------------------
    CDeformableModelInstance otherForm;
    int32_t inHumanForm;
    int32_t morphing;
    float morphTimer;
    char humanToMorvexCond[MOLOCH_CONDITION_SIZE];
    char morvexToHumanCond[MOLOCH_CONDITION_SIZE];
    CMorph morph;
};

// The class's factory (the registry's row).
CMorvexActor* createCMoloch();
