// larva.cpp - CLarva: its frame (resting, crawling to keep its distance, spitting slime blobs),
// its crawling sound, being hurt, and its stored properties.
#include "monsters/larva.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "monsters/imp.h"
#include "sound/sfx.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

constexpr float PI = 3.14159265f;
// This is 22.5 degrees. headingError has no sign, so a test against it accepts a cone 45 degrees
// wide.
constexpr float EIGHTH_TURN = 0.392699f; // pi / 8
constexpr float DEGREES_10 = 0.17453292f;
constexpr float SPIT_ANGLE = PI / 6.0f; // 30 degrees above the horizontal
constexpr int32_t SLIME_BLOB = 2;       // the fireball type of the slime blob

float fastDistanceTo(CMorvexActor* a, CMorvexActor* b) {
    const float dx = a->location.x - b->location.x;
    const float dy = a->location.y - b->location.y;
    const float dz = a->location.z - b->location.z;
    // fastDistance is given the sum of squares, not its root.
    return fastDistance(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Solves the throw at a fixed 30 degree angle for the speed that passes through a point d away and
// h up, with a downward acceleration of 32. For d 20 and h 2 the bracket is about 9.55 and the
// speed about 29.9.
float larvaLaunchSpeed(float d, float h) {
    const float c = std::cos(SPIT_ANGLE);
    const float bracket = d * std::tan(SPIT_ANGLE) - h;
    // A target on or above the 30 degree line cannot be reached at any speed. With d 3 and h 2 the
    // bracket is 1.73 - 2, so -1 is returned and spit gives up.
    if (bracket <= 0.0f) return -1.0f;
    return std::sqrt(32.0f * d * d / (2.0f * c * c * bracket));
}

// The limits belong to the larger class: 0.3 is "med" and 0.7 is "big". The result is set into the
// cry names, so a scale of 0.5 gives "lmed-die?.wav".
const char* larvaSizeClass(float sizeScale) {
    if (sizeScale < 0.3f) return "sml";
    if (sizeScale < 0.7f) return "med";
    return "big";
}

CMorvexActor* createCLarva() { return new (__FILE__, __LINE__) CLarva(); }

CLarva::CLarva() {
    modelInstance.setModelName("worm.dfm");
    floorRadius = 0.25f;
    collisionRadius = 0.5f;
    activityHeight = 20.0f;
    activityRadius = 100.0f;
    bloodType = 1;
    hitPoints = 15.0f;
}

CLarva::~CLarva() = default;

SActorType* CLarva::getActorType() { return &gTypeCLarva; }

void CLarva::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    CEnemy::setup();
    // The random start spreads the first spits of larvae that are set up together.
    attackTimer = enemyRandomFloat(0.0f, 30.0f);
}

void CLarva::archive() {
    CEnemy::archive();
    archiveModel(true, gVersionCLarva);
}

void CLarva::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CLarva::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

int CLarva::getAimPoints(CVector* points) { return aimAtBone(points, 0); }

void CLarva::spit() {
    // The motion's event may arrive after the victim has gone.
    if (!victim) return;
    // Up to 2 of scatter in x and z makes the blobs land round the victim, while the aim height
    // stays 2 above its location.
    const CVector target(victim->location.x + enemyRandomFloat(-2.0f, 2.0f),
                         victim->location.y + 2.0f,
                         victim->location.z + enemyRandomFloat(-2.0f, 2.0f));
    const float dx = target.x - location.x;
    const float dz = target.z - location.z;
    const float d = std::hypot(dx, dz);
    const float v = larvaLaunchSpeed(d, target.y - location.y);
    if (v < 0.0f) return;
    // Dividing by d turns dx and dz into a direction. A speed of 29.9 at d 20 gives about 25.9
    // over the ground and 14.9 upward. The test avoids a division by zero when the target is
    // straight below.
    const float across = d > 0.0f ? v * std::cos(SPIT_ANGLE) / d : 0.0f;
    const CVector velocity(dx * across, v * std::sin(SPIT_ANGLE), dz * across);
    CVector start;
    localToWorld(start, CVector(0.0f, 0.5f, 1.0f));
    gFire.addFireball(start, &velocity, SLIME_BLOB, 0);
    playSound("larva-blow1.wav");
}

void CLarva::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, 3.0f * EIGHTH_TURN, 1.0f, events)) return;
    // The blob leaves on motion event 100, not when eSpit is entered, and does so even on frames
    // driven by a script.
    if (events.has(100)) spit();
    if (!scriptWalk(dt, eRest, eCrawl)) {
        switch (currentState()) {
        case eRest:
            chooseVictim(dt);
            if (!victim) {
                // The larva spits from rest only when the victim is within 22.5 degrees of its
                // heading and no more than 12 away; otherwise it crawls first.
                if (patrol(dt)) setState(eCrawl);
            } else if (headingError(*this, victim->position()) >= EIGHTH_TURN ||
                       fastDistanceTo(this, victim) > 12.0f) {
                setState(eCrawl);
            } else if (attackTimer <= 0.0f) {
                setState(eSpit);
                attackTimer = enemyRandomFloat(15.0f, 30.0f);
            }
            break;
        case eCrawl:
            chooseVictim(dt);
            if (!victim) {
                if (!patrol(dt)) setState(eRest);
                break;
            }
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            {
                // The point 20 ahead of the victim, in the victim's frame.
                CVector ahead;
                victim->localToWorld(ahead, CVector(0.0f, 0.0f, 20.0f));
                // The goal turns with the victim, so the larva keeps making for a spot in front of
                // it. Failure asks for rest, though the spit test below still runs.
                if (walkToPoint(ahead, nullptr, CVector(0.0f, 0.0f, 0.0f), 0.5f, DEGREES_10) < 0) {
                    consolePrintf(gConsole, "%s gave up chase - I'm confused\n", name);
                    setState(eRest);
                }
            }
            if (attackTimer <= 0.0f && fastDistanceTo(this, victim) < guardDistance &&
                headingError(*this, victim->position()) < EIGHTH_TURN) {
                setState(eSpit);
                // This delay is shorter than the 15 to 30 drawn when spitting from rest.
                attackTimer = 6.0f;
            }
            break;
        case eDead:
            leaveBloodPool();
            break;
        default:
            break;
        }
    }
    // The state is read again because the switch may have changed it. The sound is started afresh
    // whenever it has run out and is stopped in any state but crawling.
    if (currentState() == eCrawl) {
        if (!slimeSound || !isSfxPlaying(SfxHandle(slimeSound))) {
            char sound[64];
            // The second number grows as the larva shrinks: a scale of 0.5 gives about 1.15,
            // varied by up to 1 percent each time.
            std::snprintf(sound, sizeof sound, "slime.wav @%f *%f", double(sizeScale),
                          std::pow(double(sizeScale), -0.2) *
                              double(enemyRandomFloat(0.99f, 1.01f)));
            slimeSound = uint32_t(playSoundTracked(sound));
        }
    } else if (slimeSound) {
        killSfx(SfxHandle(slimeSound));
        slimeSound = 0;
    }
    endFrame(dt);
}

void CLarva::takeDamage(SDamageInfo& damage) {
    char sound[32];
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Only the first fatal hit starts the dying motion and cry; later ones still bleed and
        // reach CEnemy::takeDamage.
        if (state != eDying && state != eDead) {
            setState(eDying, 1);
            if (voiceSound) killSfx(SfxHandle(voiceSound));
            if (slimeSound) killSfx(SfxHandle(slimeSound));
            slimeSound = 0;
            std::snprintf(sound, sizeof sound, "l%s-die?.wav", larvaSizeClass(sizeScale));
            voiceSound = uint32_t(playSound(sound));
        }
    } else {
        if (slimeSound) killSfx(SfxHandle(slimeSound));
        slimeSound = 0;
        std::snprintf(sound, sizeof sound, "l%s-shot?.wav", larvaSizeClass(sizeScale));
        sayOnce(voiceSound, sound);
        setState(eHurt, 1);
    }
    CVector at;
    // The hit point arrives in the larva's own frame, and bleed is given a world position. The
    // amount of 10 does not depend on the damage.
    localToWorld(at, damage.hitPoint);
    gGore->bleed(at, nullptr, 10, bloodType);
    CEnemy::takeDamage(damage);
}
