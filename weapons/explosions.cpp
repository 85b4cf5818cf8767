// explosions.cpp - the fire system's explosions (sprite, debris, shake, blast zone), craters
// (floor decals that smoke) and thrown dynamite (their adders, steps and drawing).
#include <cmath>
#include <cstdio>

#include "actors/simrandom.h"
#include "foundation/gtfo.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "sound/soundlock.h"
#include "weapons/firedraw.h"
#include "weapons/firepool.h"
#include "weapons/firesystem.h"

namespace {

// Carries dynamite from the throw to its aftermath: addToss fills a toss, whose step moves the
// stick until the fuse runs out and then calls explode, which starts an explosion and lays a
// crater. Explosions, craters and tosses live in ring pools whose slots are used again, so
// starting one must set all the state it relies on. Rocks, smoke and sparks go back through gFire.
// An explosion hurts nothing itself; its blast zone is queried through getBlastAt while it is
// young enough.
constexpr float PI = 3.14159265358979f;
constexpr float EXPLOSION_FRAMES = 27.0f;
constexpr int EXPLOSION_PICTURES = 54; // "ZG01100".."ZG01135", then "ZG01140".."ZG01157"
constexpr float BLAST_TIME = 0.5f;     // the zone lives while life is above this
constexpr float BLAST_PUSH = 40.0f;
constexpr int DEBRIS_COUNT = 10;
constexpr float DEBRIS_SPEED = 30.0f;
constexpr float CRATER_BAKE_DELAY = 0.1f;
constexpr float CRATER_SMOKE_PERIOD = 0.2f;
constexpr float CRATER_LIFT = 0.15f;     // of a corner above its floor
constexpr float CRATER_FLATTEN = 1.0f;   // a corner further from the centre's height is flattened
constexpr float TOSS_MIN_FUSE = 0.0001f; // of addToss
constexpr float TOSS_DEFAULT_FUSE = 5.0f;
constexpr float TOSS_WEIGHT = 1.0f;

STextureRef sBlastTexture = fireTextureRef("BLAST1.RAW");

// Entry index of the explosion picture list.
STextureRef* explosionPicture(int index) {
    static STextureRef pictures[EXPLOSION_PICTURES];
    static bool named = false;
    // The names are built on the first call only. The numbering jumps after entry 35: entry 35 is
    // 135, entry 36 is 140 and entry 53 is 157.
    if (!named) {
        for (int i = 0; i < EXPLOSION_PICTURES; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "ZG01%03d.RAW", i < 36 ? 100 + i : 104 + i);
            pictures[i] = fireTextureRef(name);
        }
        named = true;
    }
    return &pictures[index];
}

// A velocity of the speed in a random direction with an elevation of pi/4 .. pi/2.
CVector upwardVelocity(float speed) {
    // At 45 degrees or steeper, at least 0.71 of the speed points up: 30 gives a climb of 21 or
    // more.
    const float elevation = randomFloat(PI / 4.0f, PI / 2.0f);
    const float heading = randomFloat(0.0f, 2.0f * PI);
    return CVector(std::cos(elevation) * std::cos(heading) * speed, std::sin(elevation) * speed,
                   std::cos(elevation) * std::sin(heading) * speed);
}

} // namespace

// --- Explosions --------------------------------------------------------------------------------

void CFireSystem::explode(const CVector& position, float size, float damage, float craterSize) {
    takeRing(explosions, explosionNext).start(position, size, damage);
    gSound.playAt(nullptr, "xplode?.wav @ 6.0", position);
    addCrater(position, craterSize);
}

void CExplosion::start(const CVector& at, float explosionSize, float explosionDamage) {
    position = at;
    // Life falls by one per second, so an explosion lasts one second and its blast zone the first
    // half of it.
    life = 1.0f;
    size = explosionSize;
    damage = explosionDamage;
    gSet.shakeCamera(200.0f, 0.0f, 0.0f, 2.0f);
    mirrored = randomInt(0, 1);
    // Debris starts one unit above the centre. The index modulo 5 below uses each of the five
    // models twice.
    const CVector from(at.x, at.y + 1.0f, at.z);
    for (int i = 0; i < DEBRIS_COUNT; ++i) {
        const CVector velocity = upwardVelocity(DEBRIS_SPEED);
        gFire.addRock(from, &velocity, &gFire.debrisModels[i % 5]);
    }
}

void CExplosion::step(float dt) {
    life -= dt;
    if (life < 0.0f) life = 0.0f;
}

void CExplosion::render() {
    // Life 1 to 0 maps to frames 0 to 26, and each frame steps two entries through the picture
    // list: life 0.5 gives frame 13 and entry 26. At life 0 the product is 27, which the clamp
    // turns into 26, or entry 52.
    int frame = int((1.0f - life) * EXPLOSION_FRAMES);
    if (frame < 0) frame = 0;
    if (frame > int(EXPLOSION_FRAMES) - 1) frame = int(EXPLOSION_FRAMES) - 1;
    // The picture's centre is off the middle of its 256 units, so the sides differ: size 16 gives
    // -6 and 9 after truncation. Mirroring turns these into 6 and -9 while the texture coordinates
    // stay with their corners, which flips the image.
    float left = std::trunc(-size * 108.0f / 256.0f);
    float right = std::trunc(size * 148.0f / 256.0f);
    if (mirrored) {
        left = -left;
        right = -right;
    }
    const float bottom = -size * 113.0f / 256.0f, top = size * 143.0f / 256.0f;
    CVector axisX, axisY, toward;
    fireFacingAxes(axisX, axisY, toward);
    const auto corner = [&](float x, float y, int32_t u, int32_t v) {
        return SFireCorner{vecAdd(position, vecAdd(vecScale(axisX, x), vecScale(axisY, y))),
                           u << 16, v << 16, 0};
    };
    const SFireCorner corners[4] = {corner(left, bottom, 2, 254), corner(right, bottom, 254, 254),
                                    corner(right, top, 254, 2), corner(left, top, 2, 2)};
    SFirePolygon polygon{corners,  4,         explosionPicture(2 * frame), eFireWhite,
                         position, {0, 0, 0}, eFireAdditiveShade,          0x8000};
    drawFirePolygon(polygon);
}

// Answers with the first live explosion in pool order that reaches the point, not the nearest one.
// The reach is half the size plus the radius, so size 16 and radius 1 hit anything closer than 9.
// Push and strength do not fall off with distance. On 0 the outputs are left untouched.
int CFireSystem::getBlastAt(const CVector& point, float radius, CVector* direction,
                            float* strength) {
    for (const CExplosion& e : explosions) {
        if (e.life <= BLAST_TIME) continue;
        const CVector away = vecSub(point, e.position);
        const float d = away.length();
        if (!(d < e.size * 0.5f + radius)) continue;
        if (direction)
            *direction =
                d > 0.0f ? vecScale(away, BLAST_PUSH / d) : CVector(0.0f, BLAST_PUSH, 0.0f);
        if (strength) *strength = e.damage;
        return 1;
    }
    return 0;
}

// --- Craters -----------------------------------------------------------------------------------

void CFireSystem::addCrater(const CVector& position, float size) {
    const int32_t index = craterNext;
    // The slot about to be reused is copied first, under the same index, because the lines below
    // overwrite the crater it holds.
    if (craters[index].active) replacedCraters[index] = craters[index];
    CCrater& c = takeRing(craters, craterNext);
    c.active = 1;
    c.waiting = 0;
    c.bakeDelay = CRATER_BAKE_DELAY;
    c.smokeTimer = 0.0f;
    const float floor = gSet.getFloorHeight(position, 0.0f);
    c.centre = CVector(position.x, floor, position.z);
    for (CVector& p : c.smokePoints) {
        const float r1 = randomFloat(-size, size);
        // Halved below, so the smoke rises from the inner part of the decal: with size 4 the
        // points lie within 2 units of the centre and the corners 4 units out.
        const float r2 = randomFloat(-size, size);
        p = CVector(c.centre.x + r1 * 0.5f, floor, c.centre.z + r2 * 0.5f);
    }
    static const float SIGNS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = c.centre.x + SIGNS[i][0] * size, z = c.centre.z + SIGNS[i][1] * size;
        // Each corner follows its own floor height, so the decal fits a slope. One that differs
        // too much, as at a ledge, takes the centre's height: over a centre floor of 0, a corner
        // floor of 2 gives 2.15 and falls back to 0.
        float height = gSet.getFloorHeight(CVector(x, position.y, z), 0.0f) + CRATER_LIFT;
        if (std::fabs(height - floor) > CRATER_FLATTEN) height = floor;
        c.corners[i] = CVector(x, height, z);
    }
}

void CCrater::step(float dt) {
    if (bakeDelay > 0.0f) {
        // The delay stops at 0, so waiting is raised by this countdown only once per crater.
        bakeDelay -= dt;
        if (bakeDelay < 0.0f) {
            bakeDelay = 0.0f;
            waiting = 1;
        }
    }
    smokeTimer += dt;
    if (smokeTimer > CRATER_SMOKE_PERIOD) {
        smokeTimer -= CRATER_SMOKE_PERIOD;
        const CVector rise(0.0f, 1.0f, 0.0f);
        for (const CVector& p : smokePoints) gFire.addSmoke(p, 1.0f, &rise, 0xffff);
    }
}

void CCrater::render() const {
    if (!active) return;
    static const int32_t UV[4][2] = {{8, 248}, {248, 248}, {248, 8}, {8, 8}};
    // Two triangles sharing the diagonal from corner 0 to corner 2: the four corners can have
    // different heights and need not lie in one plane, but three always do.
    static const int TRIANGLES[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& triangle : TRIANGLES) {
        SFireCorner corners[3];
        for (int k = 0; k < 3; ++k) {
            const int i = triangle[k];
            // The local array hides the member of the same name, hence the explicit this.
            corners[k] = {this->corners[i], UV[i][0] << 16, UV[i][1] << 16, 0};
        }
        SFirePolygon polygon{corners, 3,         &sBlastTexture,   eFireWhite,
                             centre,  {0, 0, 0}, eFireTranslucent, 0xffff};
        drawFirePolygon(polygon);
    }
}

// --- Thrown dynamite ---------------------------------------------------------------------------

void CFireSystem::addToss(const CVector& position, const CVector& angles, const CVector& velocity,
                          float fuse, SfxHandle sound) {
    CToss& toss = takeRing(tosses, tossNext);
    lockSound();
    // create reads a fuse of 0 or less as a request for the default 5 seconds, so a stick thrown
    // with its fuse burnt down is given a tiny fuse instead and goes off almost at once. The sound
    // is stored afterwards because create clears it.
    toss.create(0, position, angles, velocity, fuse < TOSS_MIN_FUSE ? TOSS_MIN_FUSE : fuse);
    toss.sound = sound;
    // The sound is given the address of the body's position, not a copy, so it follows the stick.
    // That is why writes to the body are made under the sound lock, here and in step.
    if (sound) setSfxPosPtr(sound, &toss.body.position.x);
    unlockSound();
}

void CToss::create(int32_t tossType, const CVector& position, const CVector& angles,
                   const CVector& velocity, float tossFuse) {
    if (tossType != 0) GTFO("CToss::create - invalid toss type.");
    type = tossType;
    model.setModelName("dynamitestick.kfm");
    // Has to come before getModelPtr, whose bounds give the body its size.
    model.preCache();
    fuse = tossFuse <= 0.0f ? TOSS_DEFAULT_FUSE : tossFuse;
    const CBoundingBox3D& box = model.getModelPtr()->bounds;
    body.setupCuboid(position, angles, vecSub(box.maximum, box.minimum), TOSS_WEIGHT);
    const CVector spin(3.0f * PI, 0.0f, 0.0f);
    body.setVelocity(&velocity, &spin);
    sound = 0;
}

void CToss::step(float dt) {
    fuse -= dt;
    if (fuse <= 0.0f) {
        // Goes off where the stick is now, before any further movement. Size 16 gives a blast
        // reach of 8 units plus the radius of whatever is asking.
        gFire.explode(body.position, 16.0f, 100.0f, 4.0f);
        if (sound) killSfx(sound);
        sound = 0;
        return;
    }
    lockSound();
    body.simulate(dt);
    unlockSound();
    CVector lit;
    // The fuse end is the far z end of the model; it is rotated with the body first and then
    // offset by its position, so the spark stays on the tip as the stick tumbles.
    body.rotation.transformVector(lit, CVector(0.0f, 0.0f, model.getModelPtr()->bounds.maximum.z));
    gFire.addSpark(vecAdd(body.position, lit), nullptr, 0x20000, 0x10000, 0, 0xffff);
}

void CToss::render() {
    CVector angles;
    body.rotation.getAngles(angles);
    drawFireModel(&model, body.position, angles);
}
