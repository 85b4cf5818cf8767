// firesystem.cpp - the fire system, the least the weather needs.
#include "weapons/firesystem.h"

CFireSystem gFire;

// STAND-IN: the fire system's lightning bolts replace this.
void CFireSystem::addLightningBolt(const CVector&, float, int32_t, float) {}

// STAND-IN: the fire system's rain drops replace this.
void CFireSystem::addRainDrop(const CVector&, const CVector*) {}
