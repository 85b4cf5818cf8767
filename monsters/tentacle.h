// tentacle.h - CTentacle, the grave tentacle ("tentacle.dfm"): it waits hidden (its motion "wait"
// cannot be aimed at and is not drawn in the game), rises when a person comes near (a tentacle in
// a grave opens the grave on its first rise), turns toward its victim, strikes, seizes the victim
// with a spray of blood (motion event 100), holds it on its tip and takes it away (event 101: the
// victim's creation state becomes 2, so it leaves the game). Main thread only.
//
// Victims: with a grave, heroes and non-player characters ("CHero CNPC"); without one also
// monsters ("CEnemy CHero CNPC"): the first active actor of the set whose distance, height counted
// three times, is below guardDistance.
//
// References: graveActor and the victim point into the mission's actor list, cleared when that
// actor is deleted.
//
// Stored form (after the monster base's keys): "modelName", "guardDistance" (only read from data
// of version 1), "motion state", "partStatus", "graveActor" (a grave or none; another class or
// a reserved marker is a malformed value). Written at version 2.
//
// Fatal: a model without one of the bones "bipp02", "bipp05", "bipp06", "bipp09" stops at set-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "monsters/enemy.h"
#include "scene/floatmath.h"

constexpr int TENTACLE_BONES = 4;
constexpr float TENTACLE_REST_SECONDS = 25.0f;
constexpr float TENTACLE_REACH_SECONDS = 25.0f;

extern const char* const TENTACLE_BONE_NAMES[TENTACLE_BONES];

class CTentacle : public CEnemy {
public:
    // Motion states of the tentacle's motion list.
    enum { eWait = 0, eReach = 2, eStrike = 6 };

    // "tentacle.dfm", the character's radii.
    CTentacle();
    // CEnemy::setup, then the four bones.
    void setup() override;
    void process() override;
    // While untargetable nothing in the game; in the mission editor the box in colour 3 and the
    // character; otherwise the character's drawing.
    int render() override;
    // True while the current motion is "wait", else the actor base's answer.
    int isUntargetable() override;
    SActorType* getActorType() override;
    // A deleted grave is forgotten; then CEnemy's.
    void actorDeleted(CMorvexActor* actor) override;
    // CEnemy's sheet, "Model", "State", "Grave actor" (a CGrave, no "(none)").
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    ~CTentacle() override;
    void archive() override;
    // For the victim: placed at placement x grip frame x (the grip offset blended toward the grip
    // rotation by gripBlend); answers 1. Any other actor: 0.
    int moveToward(CMorvexActor* victim, const CVector& localGrabPoint) override;

    // The grip frame in model space: the halfway blend of the halfway blends of "bipp02" with
    // "bipp05" and of "bipp06" with "bipp09".
    CXform gripFrame();
    // The first active actor of the class expression nearer than guardDistance (height counted
    // three times), skipping the tentacle; null for none.
    CMorvexActor* seekVictim(const char* classExpression);
    // Motion event 100: a free victim within 6 in height and 4 across of the grip point that
    // accepts the grab (kind 1) is seized.
    void grabVictim();
    // Motion event 101: the victim this tentacle holds leaves the game (creation state 2).
    void takeVictim();

    float restTimer = 0.0f;
    float reachTime = 0.0f;
    CMorvexActor* graveActor = nullptr; // a CGrave of the mission, or null
    float gripBlend = 0.0f;
    CXform gripOffset{};
    CXform gripRotation{};
    int32_t bones[TENTACLE_BONES] = {-1, -1, -1, -1};
};
