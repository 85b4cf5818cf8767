// firesystem.h - CFireSystem, the program-wide pools of short-lived effects (sparks, smoke,
// explosions, lightning bolts, rain drops, ...), as far as the weather, the trigger actor and the
// event commands reach them: bolts, rain drops, explosions and asking for blasts.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

struct STextureRef;

class CFireSystem {
public:
    // STAND-IN: the fire system's lightning bolts replace this: the next of 10 bolts at the
    // position, size world units high. Until effects exist no bolt is drawn.
    void addLightningBolt(const CVector& position, float size, int32_t shake, float width);
    // STAND-IN: the fire system's rain drops replace this: the next of 256 rain-drop particles at
    // the position, with the velocity or none. Until particles exist no drop is drawn.
    void addRainDrop(const CVector& position, const CVector* velocity);
    // Starts an explosion at the position with the size, the second value and the blast value.
    // STAND-IN: the fire system replaces this; until then nothing explodes.
    void explode(const CVector& position, float size, float value, float blast);
    // 1 when a live explosion's blast reaches the point within radius (world units), with its
    // direction and strength (either may be null); deals no damage itself.
    // STAND-IN: the fire system replaces this; until then no explosion exists (0).
    int getBlastAt(const CVector& point, float radius, CVector* direction, float* strength);
    // Takes the next of the 256 glass-shard slots (the oldest reused) and launches a textured
    // triangle shard with the three world corners, their u and v and the texture (may be null);
    // shade 0..65535.
    // STAND-IN: the fire system replaces this; until then no shard is made.
    void addGlassParticle(const CVector& c0, const CVector& c1, const CVector& c2, const float* u,
                          const float* v, STextureRef* texture, int32_t shade);
    // Starts one smoke particle of the 2048 ring at the point, of the size (world units), moving
    // along direction (world units per second; null: none), of the colour value.
    // STAND-IN: the fire system replaces this; until then no smoke is made.
    void addSmoke(const CVector& point, float size, const CVector* direction, int32_t colour);
    // Advances the fire and effect pools by the frame time and draws them in the open scene.
    // STAND-IN: the fire system replaces this; until then no effect exists to move or draw.
    void advance();
    // Draws the bullet holes into the open (background) scene.
    // STAND-IN: the fire system replaces this; until then no bullet hole exists.
    void renderBulletHoles(int32_t flagA, int32_t flagB);
};

// The program's fire system.
extern CFireSystem gFire;

// Test support: functions that the least form hands each call to (null for none).
struct SFireTestHooks {
    void (*addGlassParticle)(const CVector& c0, const CVector& c1, const CVector& c2,
                             const float* u, const float* v, STextureRef* texture, int32_t shade);
    void (*addSmoke)(const CVector& point, float size, const CVector* direction, int32_t colour);
    void (*explode)(const CVector& position, float size, float value, float blast);
};
// STAND-IN: goes with the least form above.
void setFireTestHooks(const SFireTestHooks* hooks);
