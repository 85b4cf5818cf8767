// emitter.h - CEmitter, an invisible set actor that produces one kind of effect over and over
// through the fire system (weapons/firesystem.h): sparks, smoke, rocks, flames, popcorn,
// lightning, a bolt to another actor, a laser beam traced every frame, or a positional sound.
// An editor-sized box bounds where the effect shows; event conditions switch it on and off, and
// a maximum emit time, an emit period and an optional on/off cycle shape when it emits. It emits
// only while its box was in view at the last background rebuild (a Sound emitter: while the
// listener is within 50 units). Fireball emitters throw only when asked (launchFireball).
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"
#include "scene/pointlight.h"
#include "sound/sfx.h"

constexpr int EMITTER_EVENT_SIZE = 100; // the conditions and the sound name (99 characters)
constexpr int EMITTER_TYPE_COUNT = 11;
constexpr float EMITTER_SIZE_RATE = 4.0f; // editor sizing, units per second of frame time
constexpr float EMITTER_MIN_SIZE = 0.5f;
constexpr float EMITTER_HEARING = 50.0f; // a Sound emitter is heard this close to the listener

// emitterType values, with the editor's names.
constexpr int32_t EMITTER_SPARK = 0;           // "Spark"
constexpr int32_t EMITTER_SMOKE = 1;           // "Smoke"
constexpr int32_t EMITTER_FIREBALL = 2;        // "Fireball"
constexpr int32_t EMITTER_LASER = 3;           // "Laser"
constexpr int32_t EMITTER_ROCK = 4;            // "Rock"
constexpr int32_t EMITTER_FLAME = 5;           // "Flame"
constexpr int32_t EMITTER_POPCORN = 6;         // "Popcorn"
constexpr int32_t EMITTER_LIGHTNING = 7;       // "Lightning"
constexpr int32_t EMITTER_BLUE_SPARK = 8;      // "Blue Spark"
constexpr int32_t EMITTER_POINT_LIGHTNING = 9; // "Point to point lightning"
constexpr int32_t EMITTER_SOUND = 10;          // "Sound"

// sfxType values.
constexpr int32_t EMITTER_SFX_NORMAL = 0;   // "Normal": restarts at any emission after it ended
constexpr int32_t EMITTER_SFX_ONE_SHOT = 1; // "One Shot": once per switching on

// What all emitters share for the editor's laser aiming: the target-mode switch, the target
// (position and angles) and the laser emitter being aimed (none while target mode is off).
struct SEmitterAiming {
    int32_t targetMode = 0;
    CVector targetPosition{0.0f, 0.0f, 0.0f};
    CVector targetAngles{0.0f, 0.0f, 0.0f};
    class CEmitter* aimed = nullptr;
};
extern SEmitterAiming gEmitterAiming;

class CEmitter : public CMorvexActor {
public:
    // The defaults below.
    CEmitter();
    // Its sound stops; destActor and the aimed laser forget it.
    ~CEmitter() override;

    SActorType* getActorType() override;
    // The base's set-up; timeLeft = maxEmitTime; a Rock binds its model; without destActor the
    // local hero (if any) becomes the target; no sound, not visible, prevState = emitterState.
    void setup() override;
    // step(the frame time).
    void process() override;
    // One step of dt seconds: the on and off events (off wins), a Sound emitter's audibility,
    // at most one emission per emitPeriod (the rest carried over) while on and visible with its
    // sound, and the emit-time limit or the periodic cycle.
    void step(float dt);
    // A Laser that is on: the beam traced 100 units along the forward axis, 1. In the mission
    // editor: the box in colour 251 and the aimed laser's target cross, 0. Nothing, 0, in the
    // shadow pass.
    int render() override;
    // While the background is rebuilt (not in the shadow pass): visible = the box is in view.
    void renderBackground(int rebuilding) override;
    // (-width/2, -0.1, -depth/2) .. (width/2, height + 0.1, depth/2).
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0: nothing collides with an emitter.
    int getCollisionType(SCollisionInfo& shape) override;
    // With Ctrl the box is sized (Left/Right width, A/Q height, Down/Up depth, 4 units per
    // second, at least 0.5); in target mode a Laser moves its target and turns toward it;
    // otherwise the base's move. An emitter that is not a Laser ends target mode.
    void slew() override;
    void buildPropertyList(CActorPropertyList* list) override;
    int showEditorHelp(int row) override;
    // A Rock's model.
    void addFilesToExtractList(std::FILE* list) override;
    // Versions 1 to 7 read, 7 written.
    void archive() override;
    // destActor forgets the actor.
    void actorDeleted(CMorvexActor* actor) override;

    // One emission of the type (nothing for Fireball, Laser, Sound or an unknown type).
    void emit();
    // One fireball from the emitter at the hero nearest to it, thrown at 75 degrees under
    // gravity 32 with a scatter of 8 units and 5 above; nothing when the hero lies above the
    // launch line. Needs a hero in the hero table (fatal "closestHeroToPoint - no heros!").
    static void launchFireball(CEmitter* emitter);

    // --- Fields, in this order ------------------------------------------------------------------
    int32_t emitterType = EMITTER_SPARK;
    CVector emitterSize{1.0f, 1.0f, 1.0f}; // width, height, depth
    int32_t emitterState = 1;              // 1 on, 0 off
    char eventOn[EMITTER_EVENT_SIZE] = "none";
    char eventOff[EMITTER_EVENT_SIZE] = "none";
    float maxEmitTime = 0.0f; // seconds on once switched on; 0 without end
    int32_t laserType = 1;
    int32_t laserR = 255, laserG = 0, laserB = 0;
    CKeyFramedModelInstance rockModel; // "stalrock.kfm"
    float rockSpeed = 20.0f;
    int32_t periodicFlag = 0;
    float maxWaitTime = 0.0f; // off time of the cycle
    CMorvexActor* destActor = nullptr;
    char wavName[EMITTER_EVENT_SIZE] = "";
    SfxHandle soundHandle = 0;
    int32_t sfxType = EMITTER_SFX_ONE_SHOT;
    float periodTimer = 0.0f;
    float emitPeriod = 0.1f;
    float timeLeft = 0.0f;
    SPointLight light;
    int32_t visible = 0;
    int32_t prevState = 1;

private:
    void stopSound();
    // The flash light of sparks and lightning at a point for this frame.
    void flash(const CVector& at, float radius);
};

// The class's factory: a new emitter, or null when out of memory.
CMorvexActor* createCEmitter();
