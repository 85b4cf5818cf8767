// firesystem.h - CFireSystem, the program-wide pools of short-lived effects that are not actors
// (smoke, sparks, bullet holes, stakes, muzzle flashes, glass shards, bullet trails, fireballs,
// rocks, laser beams, explosions, tosses, craters, gun flames, lightning bolts, trails, shells,
// popcorn and rain drops): their records, the adders that feed them, their step and drawing, and
// the "Fire state" block of saved games.
//
// One instance, gFire, constructed before the program's entry and never destroyed; every pool is
// a fixed array inside it, so nothing is allocated after start-up and records never move. Every
// adder takes the record at its pool's ring position, initialises it whatever it held (the oldest
// effect gives way) and advances the position, wrapping from capacity - 1 to 0; only the laser
// list refuses (64 beams per step). Units: world units, seconds; brightness, opacity and shade
// are 16.16 fixed point with 0xffff full; texture coordinates are texels of a 256-texel texture.
// Random values come from the simulation generator (actors/simrandom.h). Main thread only:
// adders run inside the simulation step, drawing inside the set's render.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/particle.h"
#include "actors/rigidbox.h"
#include "foundation/vecmath.h"
#include "scene/models/keyframedinstance.h"
#include "scene/pointlight.h"
#include "sound/sfx.h"

struct STextureRef;
struct SLaserInfo; // shot tracing's record of one laser shot
class CMorvexActor;

// Pool capacities, in the order the pools are built.
constexpr int FIRE_SMOKE_COUNT = 2048;
constexpr int FIRE_BULLET_HOLE_COUNT = 256;
constexpr int FIRE_STAKE_COUNT = 256;
constexpr int FIRE_SPARK_COUNT = 256;
constexpr int FIRE_MUZZLE_FLASH_COUNT = 20;
constexpr int FIRE_GLASS_COUNT = 256;
constexpr int FIRE_BULLET_TRAIL_COUNT = 10;
constexpr int FIRE_FIREBALL_COUNT = 64;
constexpr int FIRE_ROCK_COUNT = 64;
constexpr int FIRE_LASER_COUNT = 64;
constexpr int FIRE_EXPLOSION_COUNT = 10;
constexpr int FIRE_TOSS_COUNT = 20;
constexpr int FIRE_CRATER_COUNT = 20;
constexpr int FIRE_GUN_FLAME_COUNT = 500;
constexpr int FIRE_BOLT_COUNT = 10;
constexpr int FIRE_TRAIL_COUNT = 100;
constexpr int FIRE_SHELL_COUNT = 50;
constexpr int FIRE_POPCORN_COUNT = 256;
constexpr int FIRE_RAIN_COUNT = 256;

constexpr int SMOKE_FRAMES = 40;        // "SPFB0050.RAW" .. "SPFB0089.RAW"
constexpr float RAIN_DROP_LIFE = 0.25f; // seconds
constexpr float LASER_WIDTH = 0.02f;    // a beam's radius unless given

// One smoke puff (not a particle): it rises by its rise factor and size, wanders, follows its
// velocity and the set's wind, and runs through its 40 frames in 4/3 s.
class CSmokeParticle {
public:
    int32_t active = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    float riseFactor = 0.0f; // 0.95 .. 1.05
    float size = 0.0f;       // half-size of its square
    float frame = 0.0f;      // 0 .. 40
    CVector velocity{0.0f, 0.0f, 0.0f};
    int32_t opacity = 0; // 16.16

    void start(const CVector& at, float puffSize, const CVector* givenVelocity,
               int32_t puffOpacity);
    void update();
    void render();
};

// A bullet hole decal, free-standing or stuck to an actor.
class CBulletHole {
public:
    CVector position{0.0f, 0.0f, 0.0f}; // 0.1 off the surface
    int32_t isNew = 0;                  // waiting to be baked into the background
    CMorvexActor* actor = nullptr;      // the actor it sticks to, or none
    float angles[3] = {0.0f, 0.0f, 0.0f};
    int32_t variant = 0; // 0..3
    CVector localPosition{0.0f, 0.0f, 0.0f};
    CVector localNormal{0.0f, 0.0f, 0.0f};
};

// A stake, stuck or falling; its body's awake flag says whether it still moves.
class CStake {
public:
    int32_t baked = 0; // drawn into the camera's background
    CBox body;
};

// A spark: an additive sprite with three trailing squares, fading by its fade rate on a clock
// that runs at its time scale.
class CSpark : public CParticle {
public:
    int32_t brightness = 0; // 16.16
    int32_t fadeRate = 0;   // 16.16 brightness lost per second
    int32_t started = 0;
    int32_t colour = 0;    // 0 white, 1 blue, 2 green
    int32_t timeScale = 0; // 16.16 fraction of game time

    void update() override;
    void render() override;
    int onHit(const CVector& normal) override;
};

class CMuzzleFlash {
public:
    int32_t state = 0; // 2 just fired, 1 fading, 0 off
    CVector position{0.0f, 0.0f, 0.0f};
    float angles[3] = {0.0f, 0.0f, 0.0f};
    SPointLight light;
};

// A tumbling textured triangle of a broken surface.
class CGlassParticle : public CParticle {
public:
    int32_t shade = 0; // 16.16
    STextureRef* texture = nullptr;
    float spin[3] = {0.0f, 0.0f, 0.0f}; // pitch, heading, bank
    int32_t u[3] = {0, 0, 0};           // 16.16 texels
    int32_t v[3] = {0, 0, 0};
    CVector corners[3] = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}; // from centre

    void update() override;
    void render() override;
    int onHit(const CVector& normal) override;
};

class CBulletTrail {
public:
    CVector start{0.0f, 0.0f, 0.0f};
    CVector end{0.0f, 0.0f, 0.0f};
    CKeyFramedModelInstance* model = nullptr;
    float spacing = 0.0f;
    int32_t counter = 0; // live while above 0
};

// STAND-IN: stakes, fireballs, rocks and shells replace the base behaviour of this record.
class CFireball : public CParticle {
public:
    int32_t brightness = 0;
    int32_t fadeRate = 0;
    int32_t started = 0;
    int32_t type = 0; // 0 big, 1 small, 2 green
    int32_t smokeClock = 0;
    int32_t spin[2] = {0, 0}; // 65536 a full turn
    SPointLight light;
    SfxHandle sound = 0;
};

// STAND-IN: stakes, fireballs, rocks and shells replace the base behaviour of this record.
class CRock : public CParticle {
public:
    int32_t spin[2] = {0, 0};
    CKeyFramedModelInstance* model = nullptr;
};

// One beam of the current step.
class CLaserBeam {
public:
    CVector start{0.0f, 0.0f, 0.0f};
    CVector end{0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;     // body, 0..1
    float spotIntensity = 0.0f; // end spot, 0 none
    CVector spotNormal{0.0f, 0.0f, 0.0f};
    int32_t red = 0, green = 0, blue = 0; // 0..255 x 128
    float width = 0.0f;                   // minimum radius
    float coneAngle = 0.0f;               // <= 0 constant radius, else half-angle of a cone

    // The glare seen from the camera position: 0 from behind the start, up to 1 looking down
    // the axis (a constant-radius beam) or the cone's middle; above 0.5 hides the body.
    float glareAt(const CVector& camera) const;
    // Glare sprites (with "haloMode" on), body tube and end spot.
    void render();
};

class CExplosion {
public:
    CVector position{0.0f, 0.0f, 0.0f};
    float life = 0.0f;
    float size = 0.0f;
    float damage = 0.0f;
    int32_t mirrored = 0;
};

class CToss {
public:
    int32_t type = 0;
    CKeyFramedModelInstance model;
    CBox body;
    float fuse = 0.0f; // live while above 0
    SfxHandle sound = 0;
};

class CCrater {
public:
    int32_t active = 0;
    int32_t waiting = 0; // to be baked by the decal pass
    float bakeDelay = 0.0f;
    CVector centre{0.0f, 0.0f, 0.0f};
    float smokeTimer = 0.0f;
    CVector smokePoints[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CVector corners[4] = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

class CGunFlame {
public:
    float life = 0.0f;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector velocity{0.0f, 0.0f, 0.0f};
    float frame = 0.0f;   // 0 .. 20
    int32_t burnMode = 0; // 0 harmless, 1 marked characters, 2 every character
};

class CLightningBolt {
public:
    int32_t kind = 0; // 0 at a point, 1 between two points
    CVector position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float life = 0.0f;
    float width = 0.0f;
    CVector end{0.0f, 0.0f, 0.0f};
    float endWidth = 0.0f;
};

class CTrail {
public:
    CVector position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float life = 0.0f;
    float opacity = 0.0f;
    float initialLife = 0.0f;
    float initialOpacity = 0.0f;
    STextureRef* texture = nullptr;
};

// STAND-IN: stakes, fireballs, rocks and shells replace the base behaviour of this record.
class CShell : public CParticle {
public:
    float angles[3] = {0.0f, 0.0f, 0.0f};
    float spin[2] = {0.0f, 0.0f}; // rad/s of the first two angles
    int32_t bounceCount = 0;
    CKeyFramedModelInstance* model = nullptr;
};

// A popcorn spark: the base particle, drawn as a small additive sprite.
class CPopcorn : public CParticle {
public:
    void render() override;
    int onHit(const CVector& normal) override;
};

// A rain drop: the base particle living 0.25 s, drawn as a fading additive streak.
class CRainDrop : public CParticle {
public:
    void spawn(const CVector& position, const CVector* velocity) override;
    void render() override;
    int onHit(const CVector& normal) override;
};

class CFireSystem {
public:
    // Empty pools (reset).
    CFireSystem();
    CFireSystem(const CFireSystem&) = delete;
    CFireSystem& operator=(const CFireSystem&) = delete;

    // Every ring position and the bullet-hole and stake counts become 0 and every record dead;
    // the laser count is left to the next advance; sounds of tosses and fireballs play on.
    void reset();
    // One simulation step of every pool by the game's step time, in the fixed order of its 13
    // steps (the laser list is emptied first).
    void advance();
    // Draws the live effects of the frame: the model effects always, the rest only while the
    // renderer is not drawing shadows.
    void renderParticles();
    // The decal pass into the open background scene: all = 1 draws every decal (marking resting
    // stakes baked); all = 0 only the decals waiting to be baked, whose flag markBaked clears.
    void renderBulletHoles(int32_t all, int32_t markBaked);
    // Binds the effect models and preloads the effect textures (a mission's resources load).
    void loadTextures();
    // 1 when any muzzle flash is in its fading step (state 1), else 0.
    int isIdle() const;
    // Draws the step's beams ("LASER.RAW" selected first) and leaves the renderer's additive
    // mode off and its shade full; part of renderParticles.
    void renderLaserBeams();

    // Writes the "Fire state" block (the craters) in the "C" locale.
    void saveState(std::FILE* file) const;
    // Resets, then reads the block back: 1, or 0 with the reason recorded
    // (foundation/failreason.h) for a missing, short or unparsable line or a value that is not a
    // finite number; on 0 no crater is active.
    int loadState(std::FILE* file);

    // Smoke, sparks, glass shards, popcorn and rain drops.
    void addSmoke(const CVector& position, float size, const CVector* velocity, int32_t opacity);
    // velocity null: the particle base's random launch. colour 0 white, 1 blue, 2 green.
    void addSpark(const CVector& position, const CVector* velocity, int32_t fadeRate,
                  int32_t brightness, int32_t colour, int32_t timeScale);
    // Three world corners, their u and v (16.16 texels, whole parts kept), the texture (may be
    // null), shade.
    void addGlassParticle(const CVector& c0, const CVector& c1, const CVector& c2, const float* u,
                          const float* v, STextureRef* texture, int32_t shade);
    void addPopcorn(const CVector& position, const CVector* velocity);
    void addRainDrop(const CVector& position, const CVector* velocity);

    // Laser beams of this step (drawn by the next frame, cleared by the next advance). Colours
    // 0..255. Each answers the new beam count, or 0 when 64 beams are held.
    int addLaserBeam(const CVector& start, const CVector& end, float intensity, int red, int green,
                     int blue, float coneAngle);
    int addLaserSegment(const CVector& start, const CVector& end, float intensity,
                        float spotIntensity, const CVector* spotNormal, int red, int green,
                        int blue, float width);
    // The arc of a body thrown from start with velocity under gravity for duration seconds, in
    // pieces of duration x 0.05 (at least 0.05 s); the last piece carries the spot.
    void traceBallistic(const CVector& start, const CVector& velocity, float intensity,
                        float spotIntensity, const CVector* spotNormal, float duration, int red,
                        int green, int blue);

    // STAND-IN: stakes, fireballs, rocks and shells replace these; until then nothing is added.
    void addStake(const CVector& hitPoint, const CVector& angles, const CVector& normal,
                  int32_t groundType);
    void addFireball(const CVector& position, const CVector* velocity, int32_t type,
                     SfxHandle sound);
    void addRock(const CVector& position, const CVector* velocity, CKeyFramedModelInstance* model);
    void ejectShell(const CVector& position, const CVector& angles, const CVector* velocity,
                    CKeyFramedModelInstance* model);
    // STAND-IN: gun flames, muzzle flashes, lightning bolts and trails replace these; until then
    // nothing is added.
    void addMuzzleFlash(const CVector& position, const CMatrix& rotation);
    void addGunFlames(const CVector& position, const CVector& angles, int32_t count,
                      int32_t burnMode);
    // The next of 10 bolts at the position, size world units high.
    void addLightningBolt(const CVector& position, float size, int32_t shake, float width);
    void addLightningBoltBetween(const CVector& from, const CVector& to, int32_t shake, float width,
                                 float endWidth);
    void addTrail(const CVector& position, float size, float opacity, float life,
                  STextureRef* texture);
    void addTrailLine(const CVector& from, const CVector& to, float size, float opacity, float life,
                      STextureRef* texture);
    void addBulletTrail(const CVector& start, const CVector& end, CKeyFramedModelInstance* model,
                        float spacing);
    // Traces a laser shot (weapons/shot.h) from start along the full beam vector (direction times
    // range; callers pass depth 0): the actor hit may mirror it or let it through, each child one
    // level deeper (nothing beyond depth 2); every piece becomes a beam segment. The caller's
    // info keeps the hit fields and, on a friendly character hit first, the yellow colour.
    void traceShot(const CVector& start, const CVector& beam, SLaserInfo& info, int32_t depth);
    // A bullet's hit: a hole on a wall (no second one within about 0.24), smoke and sparks when
    // the point is in the camera's range, and now and then a ricochet sound 0.17 s later.
    void ricochet(const CVector& hitPoint, const CVector& normal, int32_t groundType,
                  CMorvexActor* actorHit);
    // A new hole 0.1 off the surface at the hit point (stuck to the actor when one is given).
    void addBulletHole(const CVector& hitPoint, const CVector& normal, CMorvexActor* actor);
    // The holes stuck to an actor take their world position from its transform (step 9).
    void moveAttachedBulletHoles();
    // Draws one hole: a free one full bright, a stuck one lit by the set with its normal.
    void renderBulletHole(const CBulletHole& hole);
    // The actor is being deleted: the holes stuck to it go (the others keep their order).
    void actorDeleted(CMorvexActor* actor);
    // Starts an explosion at the position with the size, the damage and the crater size.
    // STAND-IN: explosions, blast and craters replace this; until then nothing explodes.
    void explode(const CVector& position, float size, float damage, float craterSize);
    // The blast (also known as applyBlast): 1 when the point lies inside a live explosion
    // within radius, with the push direction and damage (either may be null); deals no damage
    // itself.
    // STAND-IN: explosions, blast and craters replace this; until then no explosion exists (0).
    int getBlastAt(const CVector& point, float radius, CVector* direction, float* strength);
    // STAND-IN: explosions, blast and craters replace these; until then nothing is added.
    void addToss(const CVector& position, const CVector& angles, const CVector& velocity,
                 float fuse, SfxHandle sound);
    void addCrater(const CVector& position, float size);

    // The pools and their ring positions, in build order.
    CSmokeParticle smoke[FIRE_SMOKE_COUNT];
    int32_t smokeNext = 0;
    CBulletHole bulletHoles[FIRE_BULLET_HOLE_COUNT];
    int32_t bulletHoleNext = 0;
    int32_t bulletHoleCount = 0; // grows to 256
    CStake stakes[FIRE_STAKE_COUNT];
    int32_t stakeNext = 0;
    int32_t stakeCount = 0; // grows to 256
    CSpark sparks[FIRE_SPARK_COUNT];
    int32_t sparkNext = 0;
    CMuzzleFlash muzzleFlashes[FIRE_MUZZLE_FLASH_COUNT];
    int32_t muzzleFlashNext = 0;
    CGlassParticle glass[FIRE_GLASS_COUNT];
    int32_t glassNext = 0;
    CBulletTrail bulletTrails[FIRE_BULLET_TRAIL_COUNT];
    int32_t bulletTrailNext = 0;
    CFireball fireballs[FIRE_FIREBALL_COUNT];
    int32_t fireballNext = 0;
    CRock rocks[FIRE_ROCK_COUNT];
    int32_t rockNext = 0;
    CLaserBeam lasers[FIRE_LASER_COUNT];
    int32_t laserCount = 0;
    CExplosion explosions[FIRE_EXPLOSION_COUNT];
    int32_t explosionNext = 0;
    CToss tosses[FIRE_TOSS_COUNT];
    int32_t tossNext = 0;
    CCrater craters[FIRE_CRATER_COUNT];
    int32_t craterNext = 0;
    CGunFlame gunFlames[FIRE_GUN_FLAME_COUNT];
    int32_t gunFlameNext = 0;
    CLightningBolt bolts[FIRE_BOLT_COUNT];
    int32_t boltNext = 0;
    CTrail trails[FIRE_TRAIL_COUNT];
    int32_t trailNext = 0;
    CShell shells[FIRE_SHELL_COUNT];
    int32_t shellNext = 0;
    CPopcorn popcorn[FIRE_POPCORN_COUNT];
    int32_t popcornNext = 0;
    CRainDrop rainDrops[FIRE_RAIN_COUNT];
    int32_t rainDropNext = 0;

    // The beam texture scroll counters: the first 0..256 at 256 per second, the second 0..128 at
    // 512 per second.
    float beamScroll[2] = {0.0f, 0.0f};

    // The effect models: "stake.kfm", the fireballs of types 0..2, "gunflash.kfm", the debris.
    CKeyFramedModelInstance stakeModel;
    CKeyFramedModelInstance fireballModels[3];
    CKeyFramedModelInstance gunFlashModel;
    CKeyFramedModelInstance debrisModels[5];
};

// The program's fire system.
extern CFireSystem gFire;

// Test support: a function that advance calls with each step number (1..13) as the step begins
// (null for none).
void setFireAdvanceTestHook(void (*hook)(int step));
// Test support: functions that the least forms hand each call to (null for none).
struct SFireTestHooks {
    void (*explode)(const CVector& position, float size, float damage, float craterSize);
};
// STAND-IN: goes with explode's least form.
void setFireTestHooks(const SFireTestHooks* hooks);
