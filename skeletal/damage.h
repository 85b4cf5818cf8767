// damage.h - SDamageInfo, the record of one hit: every source of harm (melee, bullets,
// explosions, fire, scripts) fills one on the stack and hands it to the victim's damage
// operation. A plain value; the references are not owned.
#pragma once

#include <cstdint>

#include "actors/vector.h"

class CMorvexActor;

// Damage kinds (damageKind): 100 plain, 101 bullet, 102 fire, 103 melee blow (the actor base's
// attack), 104 crossbow bolt or stake, 105 gas, 106 electrocution, 107 elephant-gun slug, 108
// light beam. The kinds below 100 say how a character comes apart: 3 explodes it, 4 (the set's
// blast damage) and 7 burst it, 5 shatters it into glass, 6 shocks it.
constexpr int32_t DAMAGE_KIND_EXPLODE = 3;
constexpr int32_t DAMAGE_KIND_BLAST = 4;
constexpr int32_t DAMAGE_KIND_SHATTER = 5;
constexpr int32_t DAMAGE_KIND_SHOCK = 6;
constexpr int32_t DAMAGE_KIND_BURST = 7;
constexpr int32_t DAMAGE_KIND_PLAIN = 100;
constexpr int32_t DAMAGE_KIND_MELEE = 103;
constexpr int32_t DAMAGE_KIND_STAKE = 104;
constexpr int32_t DAMAGE_KIND_ELECTRIC = 106;

struct SDamageInfo {
    int32_t hitPart = -1;                // body part struck by a shot, -1 none
    float amount = 0.0f;                 // damage points; 0 or less has no effect
    float bleed = 0.0f;                  // blood particles = trunc(bleed x amount) + 1
    CVector direction{0.0f, 0.0f, 0.0f}; // of the blow, world space; zero for none
    float force = 20.0f;                 // spread speed of the pieces when the body bursts
    CVector hitPoint{0.0f, 0.0f, 0.0f};  // point of impact, victim's local space
    int32_t effect = 0;                  // damage type 0 "Generic" .. 8; 5 sets the victim alight
    float severChance = 0.0f;            // 0..1 that the hit cuts a part off (attack: 0.2)
    int32_t damageKind = DAMAGE_KIND_PLAIN;
    CMorvexActor* source = nullptr;        // the actor that caused it (weapon, projectile)
    CMorvexActor* sourceCarrier = nullptr; // the actor that carries the source
};
