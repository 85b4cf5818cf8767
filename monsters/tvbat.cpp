// tvbat.cpp - CTVBat: finding its boss, the chase inside its cage, the boss's order and the bite,
// its flight and flapping, falling when killed, its cage in the mission editor, and its stored
// properties.
#include "monsters/tvbat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/vecmath.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "props/slewkeys.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/world/raytrace.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "weapons/gore.h"

namespace {

constexpr float HOVER_HEIGHT = 4.0f; // above the boss, and above the hero when chasing
constexpr float BITE_REACH = 2.0f;   // horizontal
constexpr float BITE_AMOUNT = 1.0f;
constexpr float FALL_GRAVITY = 32.0f;
// A falling bat stops short of the surface it hits, so its next trace starts on the near side.
// With a hit at 0.6 of the frame's move, it goes 0.6 x 0.8 = 0.48 of that move.
constexpr float LANDING_SHARE = 0.8f; // of the way to the hit
constexpr float RESTING_MOVE = 0.1f;
constexpr float CAGE_SLEW_RATE = 4.0f; // units a second
constexpr float CAGE_MINIMUM = 0.5f;
constexpr int CAGE_STEP_DEGREES = 12;
constexpr int32_t CAGE_COLOUR = 255;

float randomFactor() { return enemyRandomFloat(0.9f, 1.1f); }

float horizontalDistance(const CVector& d) { return std::sqrt(d.x * d.x + d.z * d.z); }

CVector minus(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

// a + (b - a) x t
CVector along(const CVector& a, const CVector& b, float t) {
    return CVector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

} // namespace

CMorvexActor* createCTVBat() { return new (__FILE__, __LINE__) CTVBat(); }

// The random factors make each bat turn at 1.8 to 2.2 and fly at 9 to 11, so a group does not move
// in step. Stored data from version 2 on replaces the speeds; heightJitter has no key in archive
// and keeps its fresh value.
CTVBat::CTVBat()
    : flapSpeed(randomFactor()), rotSpeed(2.0f * randomFactor()), moveSpeed(10.0f * randomFactor()),
      heightJitter(enemyRandomFloat(0.0f, 1.0f)) {
    model.setModelName("bat.kfm");
    canBurn = 0;
}

CTVBat::~CTVBat() = default;

SActorType* CTVBat::getActorType() { return &gTypeCTVBat; }

void CTVBat::setup() {
    model.preCache();
    CEnemy::setup();
    // Set after CEnemy::setup so that the bat's own 10 points stand whatever the base has put
    // there.
    hitPoints = TVBAT_HIT_POINTS;
    boss = nullptr;
    periodicSoundHandle = 0;
    periodicSoundTimer = enemyRandomFloat(periodicSoundTimerMin, periodicSoundTimerMax);
}

// The timer is set, not added to, so a second order during an attack restarts the 3 s instead of
// lengthening them. fly counts it down.
void CTVBat::orderAttack() { orderTimer = TVBAT_ORDER_SECONDS; }

// With boss null again, process resumes its search of the enemy list on the next frame.
void CTVBat::actorDeleted(CMorvexActor* actor) {
    if (boss == actor) boss = nullptr;
    CEnemy::actorDeleted(actor);
}

// The boss search and the new home come before the movement, because fly steers by homePos. A bat
// that is down or dormant matches neither branch and stays put.
void CTVBat::process() {
    const float dt = gFrameSeconds;
    if (followOrders && !boss) {
        for (int32_t i = 0; i < gSet.enemies.count && !boss; ++i)
            if (actorCast(gSet.enemies.actors[i], gTypeCVampireBoss.hash))
                boss = gSet.enemies.actors[i];
    }
    // The home is taken afresh each frame, so the cage travels with the boss. If the boss goes,
    // homePos keeps its last value and the bat stays around that place.
    if (followOrders && boss) {
        homePos = boss->position();
        homePos.y += HOVER_HEIGHT;
    }
    if (state == eFlying)
        fly(dt);
    else if (state == eFalling)
        fall(dt);
}

// The target is settled by rising priority: home, then the hero for a free bat, then home again
// when outside the cage, and last an order. The order is tested after the cage, so an ordered bat
// may leave it.
void CTVBat::fly(float dt) {
    const CVector prev = position();
    CVector target = homePos;
    victim = nullptr;
    if (!followOrders && gLocalHero) {
        victim = gLocalHero;
        target = gLocalHero->position();
        // The list index spreads free bats over eight heights, -2.0 to +1.5 in steps of 0.5. Index
        // 11 gives 11 % 8 - 4 = -1, so that bat aims 0.5 lower than the jittered hover height.
        target.y += heightJitter + HOVER_HEIGHT + float(setListIndex % 8 - 4) * 0.5f;
    }
    const CVector fromHome = minus(prev, homePos);
    const bool inside = fromHome.length() < maxDistance && std::fabs(fromHome.y) < maxHeight;
    if (!inside) target = homePos;
    // An order overrides whatever target was chosen above. Setting victim here is also what lets a
    // bat that follows orders reach bite.
    if (orderTimer > 0.0f) {
        orderTimer = std::max(0.0f, orderTimer - dt);
        if (gNetGame.role) GTFO("CTVBat::process - can't follow orders in network game!");
        if (gLocalHero) {
            target = gLocalHero->position();
            target.y += heightJitter + HOVER_HEIGHT;
            victim = gLocalHero;
        }
    }

    const CVector d = minus(target, prev);
    const float h = horizontalDistance(d);
    const float yaw = std::atan2(d.x, d.z);
    // The sign is turned because a positive orient.x points the nose down. A target 4 up and 4
    // away gives -0.785, and forward.y = -sin(-0.785) = +0.707, a climb.
    const float pitch = -std::atan2(d.y, h);
    // A free bat has a victim too, but followOrders is 0 for it, so it chases without biting.
    if (victim && followOrders) bite(h);

    // Taken from the angles before this frame's turn, so the flight path follows the turn one
    // frame later.
    const CVector forward(std::sin(orient.y) * std::cos(orient.x), -std::sin(orient.x),
                          std::cos(orient.y) * std::cos(orient.x));
    // The difference is wrapped so that the bat turns the short way: from -3.0 to 3.0 is 6.0 raw,
    // but only -0.28 after wrapping.
    const float dYaw = wrapAngle(yaw - orient.y);
    const float dPitch = wrapAngle(pitch - orient.x);
    // The turn closes a share of the gap, not a fixed angle: with rotSpeed 2 and a frame of 0.02 s
    // it is 4 percent, so the turn slows as the bat lines up.
    orient.y += dYaw * dt * rotSpeed;
    orient.x += dPitch * dt * rotSpeed;
    orient.z = -dYaw / 3.0f;
    velocity = CVector(forward.x * moveSpeed, forward.y * moveSpeed, forward.z * moveSpeed);
    location.x += velocity.x * dt;
    location.y += velocity.y * dt;
    location.z += velocity.z * dt;
    updateOrientation();

    // Needs the height before and after the move, so it has to follow the change of location.
    batFlap(flapRate, animTime, flapSpeed, model, prev.y, location.y, dt);
    batPeriodicSound(*this, periodicSound, periodicSoundHandle, periodicSoundTimer,
                     periodicSoundTimerMin, periodicSoundTimerMax, dt);
}

// Only a victim with collision type 2 can be bitten, since the height test uses the cylinder
// limits that getCollisionType fills in. The bat must be between bottom and top, measured from the
// victim's location, and less than 2.0 away horizontally.
void CTVBat::bite(float horizontal) {
    CCharacter* prey = asCharacter(victim);
    if (!prey) return;
    SCollisionInfo shape;
    if (victim->getCollisionType(shape) != 2) return;
    const float above = location.y - victim->location.y;
    if (above < shape.cylinderBottom || above > shape.cylinderTop || horizontal >= BITE_REACH)
        return;
    SDamageInfo damage;
    damage.amount = BITE_AMOUNT;
    damage.source = this;
    damage.sourceCarrier = this;
    prey->takeDamage(damage);
    // takeDamage gets the record by reference and may lower the amount to 0; blood is drawn only
    // if some damage was left.
    if (damage.amount > 0.0f) gGore->bleed(position(), nullptr, 3, prey->bloodType);
}

// The velocity left by fly is kept, so a killed bat travels on along its path while gravity bends
// it down.
void CTVBat::fall(float dt) {
    const CVector prev = position();
    velocity.y -= FALL_GRAVITY * dt;
    CVector at(prev.x + velocity.x * dt, prev.y + velocity.y * dt, prev.z + velocity.z * dt);
    orient.z += dt * rotSpeed * 2.0f;
    const float f = gRaytrace.traceSegment(prev, at, nullptr, nullptr);
    // A result outside 0 up to 1 counts as no hit, and the full move is made.
    if (f >= 0.0f && f < 1.0f) {
        at = along(prev, at, f * LANDING_SHARE);
        velocity = CVector(0.0f, 0.0f, 0.0f);
    }
    location.x = at.x;
    location.y = at.y;
    location.z = at.z;
    updateOrientation();
    // After a landing the velocity is 0, so at 1/60 s the next move is about 32 / 3600 = 0.009,
    // well below 0.1, and the bat comes to rest.
    if (distanceBetween(at, prev) < RESTING_MOVE) state = eDown;
}

void CTVBat::takeDamage(SDamageInfo& damage) {
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        gGore->bleed(position(), nullptr, 10, bloodType);
        state = eFalling;
    }
    CEnemy::takeDamage(damage);
}

// Goes by state and not by hit points, so it depends on takeDamage setting eFalling when the
// points run out.
int CTVBat::getDeathState() {
    if (wasCreated == 2) return 2;
    if (state == eFlying) return 0;
    return state == eFalling ? 1 : 2;
}

int CTVBat::getCollisionType(SCollisionInfo&) {
    return hitPoints <= 0.0f || state == eDormant ? 0 : 1;
}

int CTVBat::getAimPoints(CVector*) { return 0; }

CBoundingBox3D& CTVBat::getBoundingBox(CBoundingBox3D& box) {
    return batModelBox(model, animTime, box);
}

int CTVBat::render() {
    CHECK_ACTOR(this);
    if (state == eDormant) return 0;
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    const int visible = model.model && box.isVisible() ? 1 : 0;
    if (visible) model.draw(animTime, -1);
    restoreRenderTransform();
    // Drawn after the bat's own transform is restored, so the cage stands upright at homePos and
    // does not turn with the bat. It appears even when the bat itself is off screen.
    if (gSit->editing && !gRenderer->getShadowMode() && gSit->selectedActor == this) {
        gRenderer->translate(homePos);
        gRenderer->setLineColor(CAGE_COLOUR);
        // Slots 0 and 1: the bottom and top points of one angle; 2 and 3 those of the next.
        auto ring = [&](int slot, int degrees) {
            const float a = float(degrees) * 3.14159265f / 180.0f;
            const float x = maxDistance * std::sin(a);
            const float z = maxDistance * std::cos(a);
            const int32_t bottom[3] = {fixedUnitsOf(x), fixedUnitsOf(-maxHeight), fixedUnitsOf(z)};
            const int32_t top[3] = {fixedUnitsOf(x), fixedUnitsOf(maxHeight), fixedUnitsOf(z)};
            transformByMatrix(slot, bottom);
            transformByMatrix(slot + 1, top);
        };
        // Thirty slices of 12 degrees; the last runs from 348 to 360 and closes the rings. Only
        // the upright at the first angle is drawn, as the next slice draws the other.
        for (int degrees = 0; degrees < 360; degrees += CAGE_STEP_DEGREES) {
            ring(0, degrees);
            ring(2, degrees + CAGE_STEP_DEGREES);
            gRenderer->drawLine3D(gVertexPool[0], gVertexPool[2]);
            gRenderer->drawLine3D(gVertexPool[1], gVertexPool[3]);
            gRenderer->drawLine3D(gVertexPool[0], gVertexPool[1]);
        }
        gRenderer->popTransform();
    }
    return visible;
}

void CTVBat::slew() {
    if (!gKeyboard->isDown(SLEW_KEY_CTRL)) {
        CEnemy::slew();
    } else {
        const float step = CAGE_SLEW_RATE * gFrameSeconds;
        if (gKeyboard->isDown(SLEW_KEY_LEFT) || gKeyboard->isDown(SLEW_KEY_DOWN))
            maxDistance -= step;
        if (gKeyboard->isDown(SLEW_KEY_RIGHT) || gKeyboard->isDown(SLEW_KEY_UP))
            maxDistance += step;
        if (gKeyboard->isDown(SLEW_KEY_A)) maxHeight -= step;
        if (gKeyboard->isDown(SLEW_KEY_Q)) maxHeight += step;
        // A cage of zero or negative size would contain no position, and fly would find the bat
        // outside at all times.
        maxDistance = std::max(maxDistance, CAGE_MINIMUM);
        maxHeight = std::max(maxHeight, CAGE_MINIMUM);
    }
    // A bat that follows orders is left out because process sets its home from the boss.
    if (!followOrders) homePos = position();
    hitPoints = TVBAT_HIT_POINTS;
}

int CTVBat::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpText(row, "With CTRL held down, use slew keys to size cage.");
}

void CTVBat::addFilesToExtractList(std::FILE* list) { CMorvexActor::addFilesToExtractList(list); }

// The cage size is not offered here; it is changed through slew with Ctrl held.
void CTVBat::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addFloat("Rotation speed", &rotSpeed, nullptr);
    list->addFloat("Movement speed", &moveSpeed, nullptr);
    list->addBool("Follow orders", &followOrders);
    list->addSound("Periodic sound", periodicSound);
    list->addFloat("Sound period min", &periodicSoundTimerMin, nullptr);
    list->addFloat("Sound period max", &periodicSoundTimerMax, nullptr);
}

// The order of the calls is the order of the stored keys, and each version test must match what
// that version wrote. Older data leaves the later fields at their constructor values, for example
// the 15.0 by 5.0 cage for version 1.
void CTVBat::archive() {
    const int32_t version = gVersionCTVBat;
    if (version < 3)
        CMorvexActor::archive();
    else
        CEnemy::archive();
    ioVector(&homePos, "homePos");
    ioModelInstanceName(&model, "modelName");
    if (version >= 2) {
        ioFloat(&flapSpeed, "speed");
        ioFloat(&maxDistance, "maxDistance");
        ioFloat(&maxHeight, "maxHeight");
        ioFloat(&rotSpeed, "rotSpeed");
        ioFloat(&moveSpeed, "moveSpeed");
        ioInt(&followOrders, "followOrders");
    }
    if (version >= 4)
        ioInt(&state, "state");
    else
        state = eFlying;
    if (version >= 5) {
        ioString(periodicSound, nullptr);
        ioFloat(&periodicSoundTimerMin, "periodicSoundTimerMin");
        ioFloat(&periodicSoundTimerMax, "periodicSoundTimerMax");
    }
}
