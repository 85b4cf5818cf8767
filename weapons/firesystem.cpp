// firesystem.cpp - the fire system's least form: no effect is made or drawn.
#include "weapons/firesystem.h"

CFireSystem gFire;

namespace {
SFireTestHooks sHooks{nullptr, nullptr, nullptr};
} // namespace

void setFireTestHooks(const SFireTestHooks* hooks) {
    sHooks = hooks ? *hooks : SFireTestHooks{nullptr, nullptr, nullptr};
}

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
void CFireSystem::explode(const CVector& position, float size, float value, float blast) {
    if (sHooks.explode) sHooks.explode(position, size, value, blast);
}

// STAND-IN: the fire system replaces these two; until then no shard or smoke is made.
void CFireSystem::addGlassParticle(const CVector& c0, const CVector& c1, const CVector& c2,
                                   const float* u, const float* v, STextureRef* texture,
                                   int32_t shade) {
    if (sHooks.addGlassParticle) sHooks.addGlassParticle(c0, c1, c2, u, v, texture, shade);
}
void CFireSystem::addSmoke(const CVector& point, float size, const CVector* direction,
                           int32_t colour) {
    if (sHooks.addSmoke) sHooks.addSmoke(point, size, direction, colour);
}
