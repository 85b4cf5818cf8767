// particle.cpp - the particle base: spawning, the step with its voxel test and bounce, and the
// base answers of drawing and hits.
#include "actors/particle.h"

#include <cmath>

#include "actors/simrandom.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "scene/world/raytrace.h"

namespace {
constexpr float STOP_SHORT = 0.8f; // a hit leaves the particle this part of the way there
constexpr float PI = 3.14159265358979f;
} // namespace

CParticle::CParticle() = default;
CParticle::~CParticle() = default;

void CParticle::spawn(const CVector& at, const CVector* givenVelocity) {
    gravity = PARTICLE_GRAVITY;
    position = at;
    if (givenVelocity) {
        velocity = *givenVelocity;
    } else {
        const float elevation = randomFloat(PI / 4.0f, PI / 2.0f);
        const float heading = randomFloat(0.0f, 2.0f * PI);
        velocity = CVector(std::cos(elevation) * std::cos(heading) * PARTICLE_SPEED,
                           std::sin(elevation) * PARTICLE_SPEED,
                           std::cos(elevation) * std::sin(heading) * PARTICLE_SPEED);
    }
    life = PARTICLE_LIFE;
    wasInside = 0;
}

void CParticle::update() {
    if (life <= 0.0f) return;
    const float dt = gGame->getFrameTime();
    oldPosition = position;
    wasInside = inside;
    velocity.y += gravity * dt;
    position = vecAdd(position, vecScale(velocity, dt));
    // The voxel lookup decides whether the move needs a trace: open space costs one lookup.
    int32_t voxel[3];
    gRaytrace.pointToVoxel(voxel, position);
    inside = gRaytrace.isVoxelSolid(voxel[0], voxel[1], voxel[2]);
    if (inside || wasInside) {
        CVector normal(0.0f, 0.0f, 0.0f);
        const float t = gRaytrace.traceSegment(oldPosition, position, &normal, nullptr);
        if (t >= 0.0f && t < 1.0f) {
            position = vecAdd(oldPosition, vecScale(vecSub(position, oldPosition), t * STOP_SHORT));
            if (onHit(normal))
                life = 0.0f;
            else
                velocity = vecScale(vecReflect(velocity, normal), PARTICLE_BOUNCE);
        }
    }
    life -= dt;
    if (life < 0.0f) life = 0.0f;
}

void CParticle::render() { GTFO("Base class shouldn't render"); }

int CParticle::onHit(const CVector&) { return 1; }
