// firesystem.cpp - the fire system's least form: no effect is made or drawn.
#include "weapons/firesystem.h"

CFireSystem gFire;

// STAND-IN: the fire system's lightning bolts replace this.
void CFireSystem::addLightningBolt(const CVector&, float, int32_t, float) {}

// STAND-IN: the fire system's rain drops replace this.
void CFireSystem::addRainDrop(const CVector&, const CVector*) {}

// STAND-IN: the fire system replaces this.
int CFireSystem::getBlastAt(const CVector&, float, CVector*, float*) { return 0; }

// STAND-IN: the fire system replaces these.
void CFireSystem::advance() {}
void CFireSystem::renderBulletHoles(int32_t, int32_t) {}

// STAND-IN: the fire system replaces this.
void CFireSystem::explode(const CVector&, float, float, float) {}
