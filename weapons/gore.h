// gore.h - CGore, the program's blood system (one global, gGore): the blood droplets that wounds
// spray, the splats they leave on floors and walls, the pools under the dead, the footprints of
// walkers that stepped in blood, the fly swarms over corpses, their step and drawing, and the
// "--- Gore ---" block of mission files and saved games.
//
// Every pool is a fixed array inside the one object, constructed and reset before the program's
// entry; nothing is allocated but the fly swarm actors. An adder takes the record at its ring
// position, initialises it whatever it held (the oldest gives way), advances the position
// (wrapping to 0 at the capacity) and grows the live count up to the capacity. Blood types: 0
// red, 1 green, 2 none (no droplet, splat or pool is made of type 2). Units: world units and
// seconds; shades are 16.16 opacity with 0xffff full. Random values come from the simulation
// generator (actors/simrandom.h). Nothing is drawn while the game's "bloodFlag" is off, but
// splats and pools are still made, aged and saved. Main thread only: adders and advance run in
// the simulation step, drawing in the set's render.
//
// Block: the line "--- Gore ---"; the pool count ("%d") and per pool "%f,%f,%f" (position),
// "%d,%d" (baked, blood type), "%d,%f,%d,%d,%d" (variant, age, fixed position); the splat count
// and per splat "%f,%f,%f" (position), "%d,%d,%d" (kind, blood type, baked), "%f,%f,%f" (pitch,
// bank, heading), "%d,%d,%d,%d,%d,%d,%d" (variant, fixed position, fixed normal); numbers in the
// "C" locale. Splat ages, droplets and footprints are not saved.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/particle.h"
#include "foundation/vecmath.h"

class CFlies;
class CMorvexActor;

// Ground types of addFootstep: a print made in blood, and a plain print on dirt.
constexpr int32_t FOOTPRINT_BLOODY = 11;
constexpr int32_t FOOTPRINT_PLAIN = 3;

constexpr int BLOOD_PARTICLE_COUNT = 256;
constexpr int MAX_BLOOD_SPLATS = 2000;
constexpr int MAX_BLOOD_POOLS = 32;
constexpr int MAX_FOOTSTEPS = 1000;
constexpr int BLOOD_VARIANTS = 4;
constexpr int WALL_SPLAT_FRAMES = 16;
constexpr int POOL_FRAMES = 29;
constexpr float SPLAT_MAX_AGE = 2.0f;  // seconds; a splat's age is held there
constexpr float POOL_MAX_AGE = 3.625f; // seconds; a pool's age is held there
constexpr float POOL_SIZE = 2.667f;    // side of a pool's square

// One droplet: the particle base's flight (gravity -32, ended by any hit).
class CBloodParticle : public CParticle {
public:
    // picture := a random 0..15, then the base's spawn; the blood type is the caller's.
    void start(const CVector& at, const CVector* givenVelocity, int32_t type);
    // A camera-facing square of its picture in "BGLOB.RAW" and three trailing copies.
    void render() override;
    // A floor splat where the normal's y exceeds 0.9, else a wall splat; 1 (the droplet ends).
    int onHit(const CVector& normal) override;

    int32_t bloodType = 0;
    int32_t picture = 0; // 0..15: column picture % 4, row picture / 4 of the 4 x 4 grid
};

struct SBloodSplat {
    int32_t baked; // drawn into the camera's background
    CVector position;
    int32_t kind; // 0 floor, 1 wall
    int32_t bloodType;
    float angles[3];          // pitch, heading, bank (walls only; bank 0)
    float age;                // seconds, at most SPLAT_MAX_AGE
    int32_t variant;          // 0..3
    int32_t fixedPosition[3]; // position x 256
    int32_t fixedNormal[3];   // normal x 65536; floors (0, 0xffff, 0)
};

struct SBloodPool {
    int32_t baked;
    CVector position; // y: the floor height + 0.1
    int32_t bloodType;
    int32_t variant; // 0..3
    float age;       // seconds, at most POOL_MAX_AGE
    int32_t fixedPosition[3];
};

struct SFootstep {
    int32_t baked;
    int32_t bloodType;
    CVector corners[4]; // world
    int32_t shade;      // 16.16 opacity
    int32_t bloody;     // 1 when made in blood
};

class CGore {
public:
    // Reset.
    CGore();
    CGore(const CGore&) = delete;
    CGore& operator=(const CGore&) = delete;

    // Every count and ring position 0, every droplet dead.
    void reset();
    // One simulation step (the game's frame time): the live droplets fly; every live splat and
    // pool ages, held at SPLAT_MAX_AGE and POOL_MAX_AGE.
    void advance();
    // The live droplets (the set's translucent pass); nothing in the renderer's shadow pass.
    void renderParticles();
    // The decal pass into the open background scene, in the order splats, pools, footprints:
    // all = 1 draws every live decal and marks none; all = 0 only those not yet baked, marking
    // them baked when markBaked is set (a wall splat once its drip has run, a pool once it has
    // spread).
    void renderDecals(int32_t all, int32_t markBaked);
    // Preloads every gore texture into the texture cache.
    void loadTextures();

    // One droplet at position with the velocity (null: the particle base's random launch).
    void addBloodParticle(const CVector& position, const CVector* velocity, int bloodType);
    // count droplets from position: in random directions without a direction, else at its
    // length as speed with pitch and heading each turned by a random angle within pi/4.
    void bleed(const CVector& position, const CVector* direction, int count, int bloodType);
    // A pool at (x, the set's floor height under position + 0.1, z).
    void addBloodPool(const CVector& position, int bloodType);
    // A floor splat (kind 0) at position, or a wall splat (kind 1) facing the unit normal.
    void addSplat(const CVector& position, const CVector* wallNormal, int bloodType);
    // A 1 x 1 footprint centred on position, turned by the walker's heading (angles: pitch,
    // heading, bank), its corners laid on the world geometry (a corner more than 0.5 off corner
    // 0's height takes corner 0's); bloody when groundType is FOOTPRINT_BLOODY.
    void addFootstep(const CVector& position, const CVector& angles, int groundType, int32_t shade,
                     int bloodType);
    // 1 with the blood type (when bloodTypeOut is given) when position stands in a live pool
    // (|dy| <= 0.5, |dx| and |dz| <= 1.333) or, failing that, on a live floor splat (each axis
    // within 0.5); else 0.
    int isInBloodPool(const CVector& position, int32_t* bloodTypeOut);
    // A new fly swarm at the actor's place and set, empty, gathering count flies one per
    // 60 / pace seconds (boxSize: its box, null for the default), set up, named, added to the
    // mission and following the actor. Allocation failure is fatal: "Can't create flies!".
    CFlies* addFlies(CMorvexActor* actor, int count, float pace, const CVector* boxSize);

    // Writes the block.
    void saveState(std::FILE* file);
    // Resets, then reads the block: 1, or 0 with the reason recorded (foundation/failreason.h)
    // for a missing or malformed line, a count outside 0..32 (pools) or 0..2000 (splats), or a
    // value that is not a finite number; on 0 the pools stay empty. The ring positions become
    // the loaded counts (0 at the capacity); loaded splats start at age 0.
    int loadState(std::FILE* file);

    CBloodParticle particles[BLOOD_PARTICLE_COUNT];
    int32_t particleNext = 0;
    SBloodSplat splats[MAX_BLOOD_SPLATS] = {};
    int32_t splatNext = 0;
    int32_t splatCount = 0;
    SBloodPool pools[MAX_BLOOD_POOLS] = {};
    int32_t poolNext = 0;
    int32_t poolCount = 0;
    SFootstep footsteps[MAX_FOOTSTEPS] = {};
    int32_t footstepNext = 0;
    int32_t footstepCount = 0;
};

extern CGore* const gGore;
