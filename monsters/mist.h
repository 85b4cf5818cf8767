// mist.h - the vanishing of the flying bride and the bat man: they dissolve in smoke, stay gone
// while anyone stands near the spot where their victim stood, reappear there facing the victim
// and fade in again; and their drawing while they do. Main thread only.
//
// mistState: 0 present, 1 vanishing, 2 gone, 3 reappearing; vanishTimer the seconds within the
// vanish or the reappearance.
#pragma once

#include <cstdint>

#include "monsters/enemy.h"

constexpr float MIST_CLEAR_DISTANCE = 5.0f; // nobody this near the spot: it may reappear there

// What one frame of the mist state did.
enum EMistStep { eMistPresent = 0, eMistGoing = 1, eMistBack = 2 };

// One frame of the mist state: 0 answers eMistPresent (the caller stands); 1 counts up and after
// 1 s is gone; 2 waits while another character of the set that is neither dying nor dead is
// within 5 of newPos, then stands at newPos turned toward the victim (pitch and bank 0), plays
// the sound and reappears; 3 counts down and below 0 answers eMistBack (mistState 0, the timer
// 0). While vanishing or reappearing smoke puffs rise at every bone.
int stepMist(CEnemy& body, int32_t& mistState, float& vanishTimer, const CVector& newPos,
             const char* sound, float dt);
// At the end of a frame: mistState back to 0 unless the mist's motion state is current or
// requested (a dissolve asked this frame counts already).
void settleMist(CEnemy& body, int32_t& mistState, int32_t mistMotion);
// True when a monster of the set whose class has the hash is in its mist (mistState read through
// the given accessor).
bool anyInMist(uint32_t classHash, int32_t (*mistOf)(CMorvexActor* monster));
// The drawing of a monster that can vanish: nothing when gone, hidden, in a mirror's pass, or in
// the shadow pass while not present; the visibility flag cleared in the main pass and set when the
// box shows; then the character's drawing (present and whole), or the see-through model of the
// vanish (shade 1 - vanishTimer) or the reappearance (0.5 - vanishTimer, not below 0), with the
// draw flags 743 above a shade of 0.5 and 615 below; the motion debug text and aim points when
// the motion debug display is on. The answer is whether the box showed.
int renderMist(CEnemy& body, int32_t mistState, float vanishTimer, bool whole);
