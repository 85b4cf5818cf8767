// fireparticles.cpp - the fire system's light particles: smoke puffs, sparks, glass shards,
// popcorn and rain drops (their adders, steps and drawing).
#include <cmath>
#include <cstdio>

#include "actors/simrandom.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "weapons/firedraw.h"
#include "weapons/firepool.h"
#include "weapons/firesystem.h"

namespace {

// Runs small, short-lived effects out of fixed rings in the fire system. An adder takes a slot
// with takeRing and starts it afresh; update then moves and ages it, and render works out its fade
// and hands a polygon to drawFirePolygon. Smoke moves by its own rules and ends by clearing its
// active flag, while the other kinds build on CParticle and end through life. Fog is taken off the
// opacity or alpha here for every kind but the glass shards, which are drawn with their shade
// alone.
constexpr float PI = 3.14159265358979f;
constexpr float SMOKE_FRAME_RATE = 30.0f; // frames per second
constexpr float SPARK_HALF = 0.4f;
constexpr float SPARK_TRAIL_STEP = 0.0175f; // seconds back to the first trailing square
constexpr float SPARK_TRAIL_SHRINK = 0.7f;  // of each step and square to the next
constexpr float POPCORN_HALF = 0.125f;
constexpr float RAIN_HALF = 0.125f;
constexpr float SHARD_SPEED = 10.0f; // per unit of the shard's c0-c2 distance
// Keeps squares 8 texels inside each edge of a 256-texel texture.
constexpr int32_t TEX_LO = 8, TEX_HI = 248;

// The 40 smoke frames, named on first use.
STextureRef* smokeTexture(int index) {
    static STextureRef frames[SMOKE_FRAMES];
    static bool named = false;
    if (!named) {
        for (int i = 0; i < SMOKE_FRAMES; ++i) {
            char name[16];
            // The numbers start at 50, so index 0 is SPFB0050.RAW and index 39 is SPFB0089.RAW;
            // each name takes 13 characters with its terminator.
            std::snprintf(name, sizeof name, "SPFB%04d.RAW", 50 + i);
            frames[i] = fireTextureRef(name);
        }
        named = true;
    }
    return &frames[index];
}

STextureRef sSparkTextures[3] = {fireTextureRef("SPARK.RAW"), fireTextureRef("BLUSPARK.RAW"),
                                 fireTextureRef("GRNSPARK.RAW")};
STextureRef sPopcornTexture = fireTextureRef("POPCORN.RAW");
STextureRef sRainTexture = fireTextureRef("RAINDRP1.RAW");

} // namespace

// --- Smoke --------------------------------------------------------------------------------------

void CSmokeParticle::start(const CVector& at, float puffSize, const CVector* givenVelocity,
                           int32_t puffOpacity) {
    position = at;
    velocity = givenVelocity ? *givenVelocity : CVector(0.0f, 0.0f, 0.0f);
    size = puffSize;
    opacity = puffOpacity;
    frame = 0.0f;
    // Drawn once per puff, so each rises at its own steady pace within 5 per cent of the norm.
    riseFactor = randomFloat(0.95f, 1.05f);
    active = 1;
}

void CSmokeParticle::update() {
    const float dt = gGame->getFrameTime();
    frame += dt * SMOKE_FRAME_RATE;
    // At 30 frames a second the 40 frames last about 1.33 seconds. The puff has to retire here,
    // because render treats an index past the last frame as fatal.
    if (frame >= float(SMOKE_FRAMES)) {
        active = 0;
        return;
    }
    // The rise grows with the puff: one of size 2 climbs about 2 units a second.
    position.y += dt * riseFactor * size;
    // Redrawn on each update, so this is a jitter about the path; the steady drift comes from the
    // velocity and the wind below.
    position.x += dt * randomFloat(-1.0f, 1.0f);
    position.z += dt * randomFloat(-1.0f, 1.0f);
    position = vecAdd(position, vecScale(velocity, dt));
    position = vecAdd(position, vecScale(gSet.windVector, dt));
}

void CSmokeParticle::render() {
    if (!fireInView(position)) return;
    const int index = int(frame);
    if (index < 0 || index >= SMOKE_FRAMES) GTFO("CSmokeParticle::render - Frame out of range");
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    SFireCorner corners[4];
    fireSquare(corners, position, right, up, size, TEX_LO, TEX_LO, TEX_HI, TEX_HI, 0);
    // The shade is the opacity cut by fog: opacity 0x10000 in fog 0x8000 gives 0x7fff. The
    // corners' alpha of 0 has no effect with this blend.
    SFirePolygon polygon{corners,
                         4,
                         smokeTexture(index),
                         eFireLit,
                         position,
                         {0, 0, 0},
                         eFireTranslucent,
                         fixedProduct(opacity, 0xffff - fireFogAt(position))};
    drawFirePolygon(polygon);
}

void CFireSystem::addSmoke(const CVector& position, float size, const CVector* velocity,
                           int32_t opacity) {
    takeRing(smoke, smokeNext).start(position, size, velocity, opacity);
}

// --- Sparks ------------------------------------------------------------------------------------

void CFireSystem::addSpark(const CVector& position, const CVector* velocity, int32_t fadeRate,
                           int32_t brightness, int32_t colour, int32_t timeScale) {
    CSpark& spark = takeRing(sparks, sparkNext);
    spark.spawn(position, velocity);
    // Leaves each spark between 75 and 100 per cent of the brightness asked for.
    spark.brightness = fixedProduct(brightness, randomInt(0xc000, 0xffff));
    spark.fadeRate = fadeRate;
    spark.colour = colour;
    spark.timeScale = timeScale;
    spark.started = 0;
}

void CSpark::update() {
    const float dt = gGame->getFrameTime();
    const float scale = float(timeScale) / 65536.0f;
    // The first update moves the spark but does not fade it.
    if (!started) {
        started = 1;
    } else {
        // fadeRate is the brightness lost per second of the spark's own time. With fadeRate
        // 0x8000, a dt of 0.02 and a scale of 0.5, the loss is 327.68, so 65535 drops to 65207.
        const double lost = double(fadeRate) * double(dt) * double(scale);
        const double left = double(brightness) - lost;
        if (left < 0.0) {
            brightness = 0;
            life = 0.0f;
            return;
        }
        brightness = int32_t(left);
    }
    // CParticle::update takes no time step, so the scaled one is put into the game for the length
    // of the call. The real step must go back straight after, or everything updated later in the
    // frame would run on the spark's time.
    gGame->slamDT(dt * scale);
    CParticle::update();
    gGame->slamDT(dt);
}

int CSpark::onHit(const CVector&) { return 0; }

void CSpark::render() {
    if (!fireInView(position)) return;
    const int32_t alpha = fixedProduct(brightness, 0xffff - fireFogAt(position));
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    // A colour outside 0 to 2 uses the first texture instead of reading past the array.
    STextureRef* texture = &sSparkTextures[colour >= 0 && colour < 3 ? colour : 0];
    CVector at = position;
    float verticalVelocity = velocity.y;
    float half = SPARK_HALF;
    float step = SPARK_TRAIL_STEP;
    // Draws the spark and three smaller squares behind it. The half-sizes are 0.4, 0.28, 0.196 and
    // about 0.137, and the steps back are 0.0175, 0.01225 and about 0.0086 seconds.
    for (int i = 0; i < 4; ++i) {
        SFireCorner corners[4];
        fireSquare(corners, at, right, up, half, TEX_LO, TEX_LO, TEX_HI, TEX_HI, alpha);
        SFirePolygon polygon{corners, 4, texture, eFireWhite, at, {0, 0, 0}, eFireAdditiveAlpha,
                             0xffff};
        drawFirePolygon(polygon);
        // The next square a step back in time along the path.
        at = CVector(at.x - step * velocity.x, at.y - step * verticalVelocity,
                     at.z - step * velocity.z);
        // Takes gravity back out of the vertical speed, so the trail bends along the arc already
        // flown; the sideways speed is treated as constant.
        verticalVelocity -= step * gravity;
        step *= SPARK_TRAIL_SHRINK;
        half *= SPARK_TRAIL_SHRINK;
    }
}

// --- Glass shards --------------------------------------------------------------------------------

void CFireSystem::addGlassParticle(const CVector& c0, const CVector& c1, const CVector& c2,
                                   const float* u, const float* v, STextureRef* texture,
                                   int32_t shade) {
    CGlassParticle& shard = takeRing(glass, glassNext);
    const CVector centre((c0.x + c1.x + c2.x) / 3.0f, (c0.y + c1.y + c2.y) / 3.0f,
                         (c0.z + c1.z + c2.z) / 3.0f);
    // Corners are kept relative to the centre, so the spin turns the shard about itself and
    // position alone carries it along.
    shard.corners[0] = vecSub(c0, centre);
    shard.corners[1] = vecSub(c1, centre);
    shard.corners[2] = vecSub(c2, centre);
    for (int i = 0; i < 3; ++i) {
        // The values arrive already scaled to 16.16, since render passes them on without a shift;
        // only a fraction below that is dropped.
        shard.u[i] = int32_t(u[i]);
        shard.v[i] = int32_t(v[i]);
    }
    shard.texture = texture;
    shard.shade = shade;
    shard.spin[0] = randomFloat(0.0f, PI);
    shard.spin[1] = randomFloat(0.0f, 2.0f * PI);
    shard.spin[2] = 0.0f;
    // Larger shards fly faster: a c0-c2 distance of 0.5 gives 5 units a second. The elevation of
    // 45 to 90 degrees throws them upward.
    const float speed = SHARD_SPEED * vecSub(c2, c0).length();
    const float elevation = randomFloat(PI / 4.0f, PI / 2.0f);
    const float heading = randomFloat(0.0f, 2.0f * PI);
    const CVector velocity(std::cos(elevation) * std::cos(heading) * speed,
                           std::sin(elevation) * speed,
                           std::cos(elevation) * std::sin(heading) * speed);
    shard.spawn(centre, &velocity);
}

void CGlassParticle::update() {
    const float dt = gGame->getFrameTime();
    spin[0] += dt;
    spin[1] += dt;
    CParticle::update();
    // A full shade of 0x10000 fades out in about six seconds; a dt of 0.03 takes off 327.
    shade -= int32_t(dt / 6.0f * 65536.0f);
    if (shade <= 0) {
        // Stops at 0 so that a negative shade is never drawn, and ends the shard together with its
        // fade.
        shade = 0;
        life = 0.0f;
    }
}

int CGlassParticle::onHit(const CVector&) { return 0; }

// There is no test of the centre's visibility, so a shard can still show when only its middle is
// hidden. It is lit without a normal, so its tumbling does not alter its brightness.
void CGlassParticle::render() {
    CMatrix turn;
    turn.setRotation(CVector(spin[0], spin[1], spin[2]));
    SFireCorner corners[3];
    for (int i = 0; i < 3; ++i) {
        CVector turned;
        // this-> is needed because the local array of world corners hides the member holding the
        // relative ones.
        turn.transformVector(turned, this->corners[i]);
        corners[i] = {vecAdd(position, turned), u[i], v[i], 0};
    }
    SFirePolygon polygon{corners,  3,         texture,          eFireLitFlat,
                         position, {0, 0, 0}, eFireTranslucent, shade};
    drawFirePolygon(polygon);
}

// --- Popcorn and rain drops -------------------------------------------------------------------

void CFireSystem::addPopcorn(const CVector& position, const CVector* velocity) {
    takeRing(popcorn, popcornNext).spawn(position, velocity);
}

int CPopcorn::onHit(const CVector&) { return 0; }

void CPopcorn::render() {
    if (!fireInView(position)) return;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    SFireCorner corners[4];
    // Popcorn does not fade with age; only fog lowers its alpha.
    fireSquare(corners, position, right, up, POPCORN_HALF, TEX_LO, TEX_LO, TEX_HI, TEX_HI,
               0xffff - fireFogAt(position));
    SFirePolygon polygon{corners,  4,         &sPopcornTexture,   eFireLit,
                         position, {0, 0, 0}, eFireAdditiveAlpha, 0xffff};
    drawFirePolygon(polygon);
}

void CFireSystem::addRainDrop(const CVector& position, const CVector* velocity) {
    takeRing(rainDrops, rainDropNext).spawn(position, velocity);
}

void CRainDrop::spawn(const CVector& at, const CVector* givenVelocity) {
    CParticle::spawn(at, givenVelocity);
    // Set after the base's spawn so that the base cannot overwrite it.
    life = RAIN_DROP_LIFE;
}

int CRainDrop::onHit(const CVector&) { return 0; }

void CRainDrop::render() {
    if (!fireInView(position)) return;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    // Alpha follows the remaining life and reaches the full fogged value at 0.25 seconds. With 0.1
    // left and no fog it is 0.4 x 65535 = 26214.
    const int32_t alpha = int32_t(double(life) * 4.0 * double(0xffff - fireFogAt(position)));
    SFireCorner corners[4];
    // Uses an 80 by 76 texel part of the texture, stretched slightly to fill the square.
    fireSquare(corners, position, right, up, RAIN_HALF, 128, 144, 208, 220, alpha);
    SFirePolygon polygon{corners,  4,         &sRainTexture,      eFireLit,
                         position, {0, 0, 0}, eFireAdditiveAlpha, 0xffff};
    drawFirePolygon(polygon);
}
