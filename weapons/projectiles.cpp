// projectiles.cpp - the fire system's solid pieces: stakes that stick or bounce, fireballs that
// burn, light, hurt and burst, rocks and debris, and ejected shells (their adders, steps and
// drawing).
#include <cmath>

#include "actors/simrandom.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "sound/sound.h"
#include "sound/soundlock.h"
#include "weapons/firedraw.h"
#include "weapons/firepool.h"
#include "weapons/firesystem.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float STAKE_BACK = 0.7f;   // from the hit point along the stake's forward axis
constexpr float STAKE_SPEED = 10.0f; // of a bouncing stake before its reflection
constexpr float STAKE_WEIGHT = 2.0f; // of a bouncing stake's body
constexpr float STAKE_THUD_DELAY = 0.23f;
constexpr int32_t GROUND_WATER = 6;
constexpr int32_t FIREBALL_SMOKE_PERIOD = 0x1000; // 1/16 s, 16.16
constexpr float FIREBALL_LIGHT_RADIUS = 8.0f;
constexpr float FIREBALL_GLOW[3] = {4.0f, 0.5f, 0.666f}; // half-sizes by type
constexpr float FIXED_TURN = 65536.0f;                   // a fixed angle's full turn
constexpr float ROCK_FIXED_SPEED = 32767.7f;             // the speed's fixed-point scale
constexpr float SHELL_LIFE = 3.0f;
constexpr int SHELL_SPIN_STOP = 4; // bounces after which a shell no longer spins
constexpr int32_t TEX_LO = 8, TEX_HI = 248;
constexpr float GLOW_TRAIL_STEP = 0.0175f; // as the sparks' trailing squares
constexpr float GLOW_TRAIL_SHRINK = 0.7f;

// Indexed like FIREBALL_GLOW, by the drawing kind 0..2, so the two tables must stay in the same
// order.
STextureRef sGlowTextures[3] = {fireTextureRef("SPARK.RAW"), fireTextureRef("REDSPARK.RAW"),
                                fireTextureRef("GRNSPARK.RAW")};

// Hard ground: a stake bounces off it.
bool isHardGround(int32_t groundType) {
    return groundType == 0 || groundType == 1 || groundType == 2 || groundType == 5 ||
           groundType == 8;
}

// A fixed angle (65536 a full turn) in radians.
float radiansOf(int32_t fixedAngle) { return float(fixedAngle) * (2.0f * PI / FIXED_TURN); }

// The fixed angle turned on by turns, kept in 0..65535.
int32_t turnFixed(int32_t angle, double turns) {
    // The whole part of the step is added and the low 16 bits are kept, which wraps both ways:
    // 65500 plus a step of 273 gives 65773, stored as 237. A step smaller than 1/65536 of a turn
    // adds nothing.
    const int64_t next = int64_t(angle) + int64_t(turns * double(FIXED_TURN));
    return int32_t(uint32_t(next) & 0xffffu);
}

// One of the spark bursts of the fire system's pieces: count sparks at the point with the
// particle base's random launch, full brightness and time scale.
void sparkBurst(const CVector& at, int count, int32_t fadeRate, int32_t colour) {
    for (int i = 0; i < count; ++i) gFire.addSpark(at, nullptr, fadeRate, 0x10000, colour, 0xffff);
}

// The sound lock held for the scope: the mixer thread reads the positions and velocities that
// fireball and toss sounds follow.
struct SSoundLockScope {
    SSoundLockScope() { lockSound(); }
    ~SSoundLockScope() { unlockSound(); }
    SSoundLockScope(const SSoundLockScope&) = delete;
    SSoundLockScope& operator=(const SSoundLockScope&) = delete;
};

} // namespace

// --- Stakes ------------------------------------------------------------------------------------

void CFireSystem::addStake(const CVector& hitPoint, const CVector& angles, const CVector& normal,
                           int32_t groundType) {
    // Tested before a record is taken, so a shot into water neither adds a stake nor uses up a
    // place in the ring.
    if (groundType == GROUND_WATER) return;
    CMatrix turn;
    turn.setRotation(angles);
    const CVector forward = turn.column(2);
    const CVector at = vecSub(hitPoint, vecScale(forward, STAKE_BACK));
    // Once the ring is full a new stake reuses a record, so the count stops at FIRE_STAKE_COUNT
    // and both branches below must overwrite what an earlier stake left behind.
    CStake& stake = takeRing(stakes, stakeNext);
    if (stakeCount < FIRE_STAKE_COUNT) ++stakeCount;
    stake.baked = 0;
    if (isHardGround(groundType)) {
        // The body is as large as the stake model's own box, so stakeModel must have its model
        // bound before the first stake lands on hard ground.
        const CBoundingBox3D& box = stakeModel.getModelPtr()->bounds;
        stake.body.setupCuboid(at, angles, vecSub(box.maximum, box.minimum), STAKE_WEIGHT);
        const CVector d = vecScale(forward, STAKE_SPEED);
        // Mirrors the flight about the surface as d - 2(d.n)n, which keeps the speed only for a
        // unit normal. With d = (0, -6, 8) and normal (0, 1, 0), dn is -6 and the stake leaves
        // with (0, 6, 8).
        const float dn = d.x * normal.x + d.y * normal.y + d.z * normal.z;
        const CVector velocity = vecSub(d, vecScale(normal, 2.0f * dn));
        const CVector spin(randomFloat(-3.0f * PI, 3.0f * PI), randomFloat(-3.0f * PI, 3.0f * PI),
                           0.0f);
        stake.body.setVelocity(&velocity, &spin);
        return;
    }
    gSound.playAtDelayed(nullptr, "a-wood?.wav", at, STAKE_THUD_DELAY);
    // A stuck stake is placed by hand instead of through setupCuboid. The zeroed velocities and
    // the cleared awake flag wipe the motion of a bouncing stake that may have used the record,
    // and rotation must agree with orientation because render reads only the matrix.
    stake.body.position = at;
    stake.body.orientation = angles;
    stake.body.rotation = turn;
    stake.body.velocity = CVector(0.0f, 0.0f, 0.0f);
    stake.body.angularVelocity = CVector(0.0f, 0.0f, 0.0f);
    stake.body.awake = 0;
}

void CStake::render() {
    CVector angles;
    body.rotation.getAngles(angles);
    drawFireModel(&gFire.stakeModel, body.position, angles);
}

// --- Fireballs ---------------------------------------------------------------------------------

void CFireSystem::addFireball(const CVector& position, const CVector* velocity, int32_t type,
                              SfxHandle sound) {
    CFireball& ball = takeRing(fireballs, fireballNext);
    // Held from before spawn until the sound has its pointers, so the mixer thread cannot read a
    // half-written position or velocity.
    SSoundLockScope lock;
    ball.spawn(position, velocity);
    // With the fade rates below, a type 0 ball burns out after 6 to 8 seconds (0xc000 / 0x2000 =
    // 6) and the other types after 1.5 to 2.
    ball.brightness = randomInt(0xc000, 0xffff);
    ball.fadeRate = type != 0 ? 0x8000 : 0x2000;
    ball.started = 0;
    ball.smokeClock = 0;
    ball.spin[0] = ball.spin[1] = 0;
    ball.type = type;
    ball.sound = sound;
    // The sound follows the record itself through these pointers, so the record must stay where it
    // is while the sound plays. A handle of 0 means a silent ball.
    if (sound) {
        setSfxPosPtr(sound, &ball.position.x);
        setSfxVelPtr(sound, &ball.velocity.x);
    }
}

void CFireball::update() {
    const float dt = gGame->getFrameTime();
    // The first update skips the fade, so a ball starts at its full random brightness however long
    // that frame was. It still moves, lights and hurts.
    if (!started) {
        started = 1;
        smokeClock = 0;
    } else {
        // A ball that fades below zero ends here, before it moves, lights or hurts once more.
        const double left = double(brightness) - double(fadeRate) * double(dt);
        if (left < 0.0) {
            brightness = 0;
            life = 0.0f;
            return;
        }
        brightness = int32_t(left);
    }
    {
        SSoundLockScope lock;
        CParticle::update();
    }
    // The base step can end the ball too, and then it must leave no light, smoke or damage behind.
    if (life <= 0.0f) return;
    spin[0] = turnFixed(spin[0], 0.25 * double(dt));
    spin[1] = turnFixed(spin[1], 0.5 * double(dt));
    if (type == 0) {
        setLightPosition(light, position);
        light.intensity = brightness;
        // Scales 0..0xffff down to 0..63, so a new ball starts between 48 and 63.
        light.brightness = uint8_t(brightness >> 10);
        setLightRadius(light, FIREBALL_LIGHT_RADIUS);
        gSet.addPointLight(light);
        // Counts seconds in 16.16 and carries the remainder over. At 60 frames a second each step
        // adds 1092, the fourth reaches 4368, and 272 stays for the next puff. A long frame still
        // gives one puff, and the following updates work off the rest.
        smokeClock += int32_t(double(dt) * 65536.0);
        if (smokeClock > FIREBALL_SMOKE_PERIOD) {
            smokeClock -= FIREBALL_SMOKE_PERIOD;
            gFire.addSmoke(position, 2.0f, nullptr, 0xffff);
            sparkBurst(position, 4, 0x20000, 0);
        }
    }
    const float radius = type == 0 ? 4.0f : 1.0f;
    const float amount = type == 0 ? 20.0f : 5.0f;
    const SActorList& characters = gSet.characters;
    for (int32_t i = 0; i < characters.count; ++i) {
        // Built anew for each character, so nothing written into it for one reaches the next. The
        // cast below relies on the set's list holding only CCharacter objects.
        SDamageInfo damage;
        damage.amount = amount;
        static_cast<CCharacter*>(characters.actors[i])->damageInCylinder(position, radius, damage);
    }
}

int CFireball::onHit(const CVector&) {
    // The handle is cleared after the kill so that a later hit cannot stop a sound that is no
    // longer this ball's.
    if (sound) killSfx(sound);
    sound = 0;
    if (type == 0) {
        // The eight pieces are type 1, which falls through to the return of 0 below, so a burst
        // never sets off further bursts.
        for (int i = 0; i < 8; ++i) gFire.addFireball(position, nullptr, 1, 0);
        sparkBurst(position, 8, 0x10000, 0);
        gSet.shakeCamera(100.0f, 0.0f, 0.0f, 1.0f);
        gSound.playAt(nullptr, "rock-x.wav", position);
        return 1;
    }
    if (type == 2) {
        sparkBurst(position, 8, 0x10000, 2);
        // The push and pop confine the lower volume to this one sound.
        pushSfxOptions();
        setNextSfxVol(0.8f);
        gSound.playAt(nullptr, "rock-x.wav", position);
        popSfxOptions();
        return 1;
    }
    return 0;
}

void CFireball::render() {
    // Any other type is drawn as kind 0, which keeps the table lookups in range.
    const int32_t kind = type >= 0 && type < 3 ? type : 0;
    drawFireModel(&gFire.fireballModels[kind], position,
                  CVector(radiansOf(spin[0]), radiansOf(spin[1]), 0.0f));
    // The model is already drawn, so a shadow pass gets the solid ball without its glow.
    if (gRenderer->getShadowMode() || !fireInView(position)) return;
    // Fog thins the glow, down to nothing at a fog of 0xffff.
    const int32_t alpha = fixedProduct(brightness, 0xffff - fireFogAt(position));
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    CVector at = position;
    float verticalVelocity = velocity.y;
    float half = FIREBALL_GLOW[kind];
    float step = GLOW_TRAIL_STEP;
    const int squares = kind == 0 ? 4 : 1;
    for (int i = 0; i < squares; ++i) {
        SFireCorner corners[4];
        fireSquare(corners, at, right, up, half, TEX_LO, TEX_LO, TEX_HI, TEX_HI, alpha);
        SFirePolygon polygon{corners, 4,         &sGlowTextures[kind], eFireWhite,
                             at,      {0, 0, 0}, eFireAdditiveAlpha,   0xffff};
        drawFirePolygon(polygon);
        // Steps back along the path just flown, taking gravity out of the vertical velocity on the
        // way. At a horizontal speed of 10 the trailing squares lie 0.175, 0.2975 and about 0.383
        // behind the ball, with half-sizes 2.8, 1.96 and 1.372.
        at = CVector(at.x - step * velocity.x, at.y - step * verticalVelocity,
                     at.z - step * velocity.z);
        verticalVelocity -= step * gravity;
        step *= GLOW_TRAIL_SHRINK;
        half *= GLOW_TRAIL_SHRINK;
    }
}

// --- Rocks -------------------------------------------------------------------------------------

void CFireSystem::addRock(const CVector& position, const CVector* velocity,
                          CKeyFramedModelInstance* model) {
    CRock& rock = takeRing(rocks, rockNext);
    rock.spawn(position, velocity);
    rock.spin[0] = rock.spin[1] = 0;
    // Only the pointer is kept, so the model must outlive the rock.
    rock.model = model;
}

void CRock::update() {
    const float dt = gGame->getFrameTime();
    CParticle::update();
    // Tumbling follows the speed after this step, so a rock at rest stops turning. At speed 8 it
    // makes about half a turn a second in pitch and a full turn in heading.
    const double speed = double(velocity.length()) * double(ROCK_FIXED_SPEED);
    spin[0] = int32_t(uint32_t(int64_t(spin[0]) + int64_t(speed / 8.0 * double(dt))) & 0xffffu);
    spin[1] = int32_t(uint32_t(int64_t(spin[1]) + int64_t(speed / 4.0 * double(dt))) & 0xffffu);
}

int CRock::onHit(const CVector&) { return 0; }

void CRock::render() {
    drawFireModel(model, position, CVector(radiansOf(spin[0]), radiansOf(spin[1]), 0.0f));
}

// --- Shells ------------------------------------------------------------------------------------

void CFireSystem::ejectShell(const CVector& position, const CVector& angles,
                             const CVector* velocity, CKeyFramedModelInstance* model) {
    CShell& shell = takeRing(shells, shellNext);
    shell.spawn(position, velocity);
    shell.angles[0] = angles.x;
    shell.angles[1] = angles.y;
    shell.angles[2] = angles.z;
    shell.model = model;
    // In radians a second: up to one turn in pitch and half a turn in heading, either way. The
    // bank keeps its ejection angle.
    shell.spin[0] = randomFloat(-2.0f * PI, 2.0f * PI);
    shell.spin[1] = randomFloat(-PI, PI);
    shell.bounceCount = 0;
    shell.life = SHELL_LIFE;
}

void CShell::update() {
    const float dt = gGame->getFrameTime();
    CParticle::update();
    angles[0] += spin[0] * dt;
    angles[1] += spin[1] * dt;
}

int CShell::onHit(const CVector&) {
    ++bounceCount;
    // Each bounce draws a new random spin from a narrower range: 0.75, 0.5 and 0.25 of the full
    // one, then none from the fourth bounce on.
    const float scale =
        bounceCount >= SHELL_SPIN_STOP ? 0.0f : float(SHELL_SPIN_STOP - bounceCount) * 0.25f;
    spin[0] = randomFloat(-2.0f * PI, 2.0f * PI) * scale;
    spin[1] = randomFloat(-PI, PI) * scale;
    // Only the first bounce clinks. The sound takes the first channel that is unused or has
    // finished, and when all are still playing the shell lands silently, which limits the noise of
    // rapid fire. A shell without a model gets the second sound.
    if (bounceCount == 1) {
        for (SfxHandle& channel : gFire.shellClinks) {
            if (channel && isSfxPlaying(channel)) continue;
            const bool plain = model && equalFolded(model->modelName, "shell.kfm");
            channel = gSound.playAt(nullptr, plain ? "sh-sh?c @ .15" : "44-sh?c @ .2", position);
            break;
        }
    }
    return 0;
}

void CShell::render() { drawFireModel(model, position, CVector(angles[0], angles[1], angles[2])); }
