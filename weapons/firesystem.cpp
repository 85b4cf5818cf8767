// firesystem.cpp - the fire system's least form.
#include "weapons/firesystem.h"

CFireSystem gFireSystem;

// STAND-IN: the fire system replaces this.
int CFireSystem::getBlastAt(const CVector&, float, CVector*, float*) { return 0; }

// STAND-IN: the fire system replaces this.
void CFireSystem::explode(const CVector&, float, float, float) {}
