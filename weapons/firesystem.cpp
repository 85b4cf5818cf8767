// firesystem.cpp - the fire system's least form.
#include "weapons/firesystem.h"

CFireSystem gFireSystem;

// STAND-IN: the fire system replaces this.
int CFireSystem::getBlastAt(const CVector&, float, CVector*, float*) { return 0; }
