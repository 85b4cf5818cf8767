// trigger.h - CTrigger, the level designer's sensor: an invisible box or cylinder that, every
// simulation step, decides whether it is active (by one of ten kinds of "who triggers me") and,
// by its trigger type, raises either its on event or its off event. In the mission editor it
// shows as a tinted translucent box or cylinder, sized with the slew keys while Ctrl is held.
// Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// whoTriggers values (the editor's choice texts in the comments).
constexpr int32_t TRIGGER_BY_HERO = 0;      // "Hero triggers me"
constexpr int32_t TRIGGER_BY_ACTOR = 1;     // "An actor triggers me"
constexpr int32_t TRIGGER_BY_LIGHT = 2;     // "Light triggers me"
constexpr int32_t TRIGGER_BY_ACTION = 3;    // "The action button triggers me"
constexpr int32_t TRIGGER_BY_BULLET = 4;    // "Bullet triggers me"
constexpr int32_t TRIGGER_BY_LASER = 5;     // "Laser triggers me"
constexpr int32_t TRIGGER_BY_EXPLOSION = 6; // "Explosion triggers me"
constexpr int32_t TRIGGER_BY_DAMAGE = 7;    // "Damage triggers me"
constexpr int32_t TRIGGER_BY_MOTION = 8;    // "Motion triggers me"
constexpr int32_t TRIGGER_BY_MATCHED = 9;   // "Matched actors trigger me"
constexpr int TRIGGER_KIND_COUNT = 10;

// Trigger types: how activity maps to the on event.
constexpr int32_t TRIGGER_MOMENTARY = 0;
constexpr int32_t TRIGGER_ONE_SHOT = 1;
constexpr int32_t TRIGGER_RISING_EDGE = 2;
constexpr int32_t TRIGGER_FALLING_EDGE = 3;

constexpr int32_t TRIGGER_SHAPE_BOX = 0;
constexpr int32_t TRIGGER_SHAPE_CYLINDER = 1;

constexpr int TRIGGER_ACTOR_NAME_SIZE = 80; // actor trigger name and types (79 characters)
constexpr int TRIGGER_EVENT_SIZE = 100;     // on and off events (99 characters)
constexpr int TRIGGER_WILDCARD_SIZE = 100;  // the damage actor name wildcard (99 characters)
constexpr float TRIGGER_DEFAULT_TEST_RADIUS = 99999.9f;
constexpr float TRIGGER_SIZE_RATE = 4.0f; // editor sizing, units per second of frame time

class CTrigger : public CMorvexActor {
public:
    // The defaults of every field; process priority 150.
    CTrigger();

    // Base setup; drawn late only while editing; left out of the collision list except for the
    // bullet, laser and damage kinds; "none" events become empty, and with both empty the
    // trigger is not processed.
    void setup() override;
    // One step of gFrameSeconds: activity by kind, state by type, then the on or off event.
    void process() override;
    // Editor view: the tinted box or cylinder; 1 when drawn.
    int renderTransparent() override;
    // x -width/2..width/2, y -0.1..height + 0.1, z -depth/2..depth/2.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1 (box) for shot queries of bullet and damage triggers and for laser queries of the
    // trigger's laser type (laserParams[0]) when it is a laser trigger; else 0.
    int getCollisionType(SCollisionInfo& shape) override;
    // Bullet triggers: the world centre of the local box; others none.
    int getAimPoints(CVector* points) override;
    // Action-button triggers: 0.0 for a world point inside the local box; else -1.0.
    float getUseDistance(CMorvexActor* user, const CVector& point) override;
    // Action-button triggers set the pending hit; 1 (the press is used up).
    int processActionButton(CHero* hero) override;
    // The beam passes the trigger untouched (passFraction 1.0, passToken the incidence,
    // reflectFraction 0); a laser trigger of the set's current laser type (laserParams[0]) sets
    // the pending hit.
    void laserHit(SLaserInfo& info) override;
    SActorType* getActorType() override;
    // The base's handling; the named and the triggering actor are forgotten when they go (the
    // named actor is looked up again by its name).
    void actorDeleted(CMorvexActor* actor) override;
    // With Ctrl: sizing at 4.0 units per second (Left/Right width, A/Q height, Down/Up depth);
    // without: the base move. The state is reset and the test radius recomputed.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    // Versions 2 to 11 read; 11 written.
    void archive() override;

    // A bullet trigger sets the pending hit.
    void hitByBullet();
    // False for a null actor or a trigger not of the damage kind; with a damage actor name
    // wildcard, whether the actor's name matches it ("?", "*", case ignored); without one, true.
    bool acceptsDamageFrom(CMorvexActor* actor);
    // Damage kind only, and only while the damage pause is over: the hit points drop by amount
    // (not below 0), the console gets "%s received %g damage, hitpoints %g\n" and the next
    // damage counts one second later.
    void takeDamage(float amount);
    // The actor's local box centre (at its feet for a pressure plate, where only a standing
    // character counts) within the test radius and inside the shape. Fatal
    // "CTrigger::containsActor - invalid trigger shape %d for %s" for another shape value.
    bool containsActor(CMorvexActor* actor);
    // The explosion kind's reach: the size vector's length by the float bit approximation.
    float explosionRadius() const;
    // For the hero and actor kinds: ceil(local box diagonal + 10.0); others keep their radius.
    void updateTestRadius();

    // Fields, in this order.
    float testRadius = TRIGGER_DEFAULT_TEST_RADIUS;
    int32_t triggerType = TRIGGER_MOMENTARY;
    CVector triggerSize{5.0f, 9.0f, 5.0f}; // width (x), height (y), depth (z)
    int32_t triggerState = 0;              // 1 while the on event is raised
    int32_t shape = TRIGGER_SHAPE_BOX;
    int32_t whoTriggers = TRIGGER_BY_HERO;
    char actorTriggerName[TRIGGER_ACTOR_NAME_SIZE] = "nobody";        // also kind 9's name pattern
    char actorTriggerTypes[TRIGGER_ACTOR_NAME_SIZE] = "CMorvexActor"; // kind 9's class expression
    int32_t pressurePlate = 0;
    float lightMin = 0.25f, lightMax = 1.0f; // 0..1
    char onName[TRIGGER_EVENT_SIZE] = {};
    char offName[TRIGGER_EVENT_SIZE] = {};
    int32_t previousActivity = 0;
    int32_t pendingHit = 0; // action button, bullet or laser; consumed by the next step
    int32_t laserType = 1;
    float hitPoints = 100.0f;
    CMorvexActor* triggeringActor = nullptr; // null while off
    int32_t autoAimAtMe = 1;
    char damageActorWildcard[TRIGGER_WILDCARD_SIZE] = {};
    CMorvexActor* namedActor = nullptr; // kind 1's actor, looked up once
    float damagePause = 0.0f;           // seconds before the next damage counts
};

// The class's factory: a new trigger, or null when out of memory.
CMorvexActor* createCTrigger();
