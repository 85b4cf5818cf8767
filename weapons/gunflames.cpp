// gunflames.cpp - the fire system's bright sprites: flame-thrower flames with their burn lists,
// muzzle flashes with their light, lightning bolts, fading trails and bullet trails (their
// adders, steps and drawing).
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/simrandom.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "weapons/firedraw.h"
#include "weapons/firepool.h"
#include "weapons/firesystem.h"
#include "weapons/flamecan.h"

namespace {

// Turns weapon events into short-lived glowing sprites. An adder takes the next record of its
// effect's ring and fills it; for flames, flashes, bolts and trails a step then runs the life or
// state down to zero, and render draws what is left as additive polygons or models. Gun flames
// also set things alight: advanceGunFlames first gathers characters and cans into the file-wide
// lists, and the flames' updates ignite from them, so the lists must be built before the updates
// and serve that one pass. Flashes and bolts also act on the set, through a light or a camera
// shake.
constexpr float PI = 3.14159265358979f;
constexpr float GUN_FLAME_LIFE = 2.0f;
constexpr float GUN_FLAME_SPREAD = 0.0524f; // rad, about 3 degrees
constexpr float GUN_FLAME_FRAMES = 20.0f;
constexpr int GUN_FLAME_FIRST_PICTURE = 190; // "fr46190.raw"
constexpr float BURN_REACH = 50.0f;          // of a hero, for a character to be listed
constexpr float BURN_DISTANCE_SQUARED = 25.0f;
constexpr int MAX_BURN_CHARACTERS = 50;
constexpr int MAX_BURN_CANS = 150;
constexpr float FLASH_LIGHT_RADIUS = 8.0f;
constexpr int32_t FLASH_LIGHT = 0x8000;
constexpr float BOLT_LIFE = 0.25f;
constexpr int MAX_BULLET_TRAIL_MODELS = 100;
constexpr double MAX_TRAIL_LINE = 1e15; // sprites of a line beyond any real one: none added

// The characters and cans the gun flames of this advance may set alight.
CCharacter* sBurnCharacters[MAX_BURN_CHARACTERS];
int sBurnCharacterCount = 0;
CFlameCan* sBurnCans[MAX_BURN_CANS];
int sBurnCanCount = 0;

// Makes the names fr46190.raw to fr46209.raw on the first call. The index must be 0 to 19, which
// CGunFlame::render ensures.
STextureRef* flamePicture(int index) {
    static STextureRef pictures[int(GUN_FLAME_FRAMES)];
    static bool named = false;
    if (!named) {
        for (int i = 0; i < int(GUN_FLAME_FRAMES); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "fr46%03d.raw", GUN_FLAME_FIRST_PICTURE + i);
            pictures[i] = fireTextureRef(name);
        }
        named = true;
    }
    return &pictures[index];
}

STextureRef* boltPicture(int index) {
    static STextureRef pictures[6] = {fireTextureRef("BOLT1.RAW"), fireTextureRef("BOLT2.RAW"),
                                      fireTextureRef("BOLT3.RAW"), fireTextureRef("BOLT4.RAW"),
                                      fireTextureRef("BOLT5.RAW"), fireTextureRef("BOLT6.RAW")};
    return &pictures[index];
}

float squaredDistance(const CVector& a, const CVector& b) {
    const CVector d = vecSub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Characters count when their death state is 0 and a hero is near; cans count at any distance.
// Both counts restart at 0, so pointers left from an earlier pass are not read.
void buildBurnLists() {
    sBurnCharacterCount = 0;
    const SActorList& characters = gSet.characters;
    for (int32_t i = 0; i < characters.count; ++i) {
        CCharacter* c = static_cast<CCharacter*>(characters.actors[i]);
        if (c->getDeathState() != 0 || !isHeroNear(c->position(), BURN_REACH)) continue;
        // More than the list holds are left out, as the cans beyond theirs.
        if (sBurnCharacterCount < MAX_BURN_CHARACTERS) sBurnCharacters[sBurnCharacterCount++] = c;
    }
    sBurnCanCount = 0;
    const SActorList& actors = gSet.actors;
    for (int32_t i = 0; i < actors.count && sBurnCanCount < MAX_BURN_CANS; ++i)
        if (CMorvexActor* can = actorCast(actors.actors[i], gTypeCFlameCan.hash))
            sBurnCans[sBurnCanCount++] = static_cast<CFlameCan*>(can);
}

// Characters and cans within 5 of the point catch fire.
void burnAround(const CVector& at, int32_t burnMode) {
    for (int i = 0; i < sBurnCharacterCount; ++i) {
        CCharacter* c = sBurnCharacters[i];
        // Mode 2 ignites even characters whose canBurn is off and passes 1 on to igniteAt. The
        // cans below ignite whatever the mode.
        if (burnMode != 2 && !c->canBurn) continue;
        if (squaredDistance(c->position(), at) > BURN_DISTANCE_SQUARED) continue;
        CVector local;
        c->worldToLocal(local, at);
        c->igniteAt(local, 0, 1.0f, burnMode == 2 ? 1 : 0);
    }
    for (int i = 0; i < sBurnCanCount; ++i)
        if (squaredDistance(sBurnCans[i]->position(), at) <= BURN_DISTANCE_SQUARED)
            sBurnCans[i]->ignite();
}

// A light record of the fire system: at the point, of the radius, with the 16.16 brightness
// (its colour row the brightness / 1024).
void placeLight(SPointLight& light, const CVector& at, float radius, int32_t brightness) {
    setLightPosition(light, at);
    light.intensity = brightness;
    // Brightness up to 0xffff gives 0 to 63, which fits the byte; the muzzle flash's 0x8000 gives
    // 32.
    light.brightness = uint8_t(brightness >> 10);
    setLightRadius(light, radius);
}

} // namespace

// --- Gun flames --------------------------------------------------------------------------------

void CFireSystem::addGunFlames(const CVector& position, const CVector& angles, int32_t count,
                               int32_t burnMode) {
    for (int32_t n = 0; n < count; ++n) {
        CGunFlame& f = takeRing(gunFlames, gunFlameNext);
        // Between 1.8 and 2 seconds, so a burst does not end all at once. CGunFlame::render
        // measures age against 2, so a flame may start up to a tenth of the way through its
        // growth.
        f.life = GUN_FLAME_LIFE * randomFloat(0.9f, 1.0f);
        f.frame = randomFloat(0.0f, GUN_FLAME_FRAMES - 1.0f);
        const CVector aim(angles.x + randomFloat(-GUN_FLAME_SPREAD, GUN_FLAME_SPREAD),
                          angles.y + randomFloat(-GUN_FLAME_SPREAD, GUN_FLAME_SPREAD), angles.z);
        CMatrix turn;
        turn.setRotation(aim);
        // Velocity must be set before position, which is moved up to 0.1 seconds along it, at most
        // 0.64 units, so that a burst does not start from a single point.
        f.velocity = vecScale(turn.column(2), randomFloat(5.1f, 6.4f));
        f.position = vecAdd(position, vecScale(f.velocity, randomFloat(0.0f, 0.1f)));
        f.burnMode = burnMode;
    }
}

void CFireSystem::advanceGunFlames(float dt) {
    bool any = false;
    // With no live flame the walk over the set's characters and actors is skipped.
    for (const CGunFlame& f : gunFlames)
        if (f.life > 0.0f) {
            any = true;
            break;
        }
    if (!any) return;
    buildBurnLists();
    for (CGunFlame& f : gunFlames)
        if (f.life > 0.0f) f.update(dt);
}

void CGunFlame::update(float dt) {
    life -= dt;
    if (life <= 0.0f) {
        life = 0.0f;
        return;
    }
    position = vecAdd(position, vecScale(velocity, dt));
    velocity = vecScale(velocity, 0.97f);
    velocity.y += dt * 0.2f;
    if (randomChance(dt * 0.5f)) gFire.addSmoke(position, 0.5f, nullptr, 0xffff);
    // burnMode is tested first, so a flame without one draws no random number here. The others try
    // the burn lists about once a second on average.
    if (burnMode != 0 && randomChance(dt)) burnAround(position, burnMode);
    // Fifteen pictures a second. The wrap is a loop because one long step can pass the end more
    // than once; 19.5 plus 1.5 becomes 1.
    frame += dt * 15.0f;
    while (frame >= GUN_FLAME_FRAMES) frame -= GUN_FLAME_FRAMES;
}

void CGunFlame::render() {
    // Runs from 0 to 1 over the life: the side grows from 0.4 to 4.4 while the alpha falls from
    // 32768 to 0.
    const float t = (GUN_FLAME_LIFE - life) / GUN_FLAME_LIFE;
    const float s = 0.4f + 4.0f * t;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    float stretch = 1.0f;
    if (t < 0.4f) {
        CVector camera;
        gRenderer->getCameraPosition(camera);
        const CVector sight = vecSub(position, camera);
        const float lengths = sight.length() * velocity.length();
        // A camera at the flame or a flame at rest gives a zero length; it counts as seen end on,
        // which avoids the division and leaves no stretch.
        const float cosine =
            lengths > 0.0f
                ? (sight.x * velocity.x + sight.y * velocity.y + sight.z * velocity.z) / lengths
                : 1.0f;
        // A young flame seen from the side is widened, up to 3 times at t = 0, and the effect is
        // gone by t = 0.4. At t = 0.2 and cosine 0 it is 1 + 2 x 0.5 = 2.
        stretch = 1.0f + 2.0f * (1.0f - 2.5f * t) * (1.0f - std::fabs(cosine));
    }
    // Eased so that the colour changes fastest early on: t = 0.5 already gives 0.75. All channels
    // start at 255 x 128 = 32640, white, and end at 200, 150 and 50 times 128, orange.
    const float e = t * (2.0f - t);
    const auto channel = [e](float towards) {
        return int32_t((255.0f * (1.0f - e) + towards * e) * 128.0f);
    };
    int picture = int(frame);
    if (picture < 0 || picture >= int(GUN_FLAME_FRAMES)) picture = 0;
    SFireCorner corners[4];
    fireQuad(corners, position, right, up, 0.5f * s * stretch, 0.5f * s, 2, 2, 254, 254,
             int32_t((1.0f - t) * 32768.0f));
    SFirePolygon polygon{corners,
                         4,
                         flamePicture(picture),
                         eFireColour,
                         position,
                         {channel(200.0f), channel(150.0f), channel(50.0f)},
                         eFireAdditiveAlpha,
                         0xffff};
    drawFirePolygon(polygon);
}

// --- Muzzle flashes ----------------------------------------------------------------------------

void CFireSystem::addMuzzleFlash(const CVector& position, const CMatrix& rotation) {
    CMuzzleFlash& m = takeRing(muzzleFlashes, muzzleFlashNext);
    placeLight(m.light, position, FLASH_LIGHT_RADIUS, FLASH_LIGHT);
    gSet.addPointLight(m.light);
    m.position = position;
    CVector angles;
    rotation.getAngles(angles);
    m.angles[0] = angles.x;
    m.angles[1] = angles.y;
    m.angles[2] = angles.z;
    m.state = 2;
}

// Counts 2, 1, 0. The first step ends the visible flash and leaves its smoke; from 0 the state
// dips to -1 and is set back, so an idle record makes no more smoke.
void CMuzzleFlash::step() {
    --state;
    if (state == 1) gFire.addSmoke(position, 0.6f, nullptr, 0xffff);
    if (state < 0) state = 0;
}

void CMuzzleFlash::render() {
    if (state != 2) return;
    CKeyFramedModelInstance& model = gFire.gunFlashModel;
    model.getModelPtr();
    const float roll = randomFloat(0.0f, 2.0f * PI);
    // Saved here and put back at the end, like additive mode and shade, so that later drawing does
    // not inherit the flash's settings.
    const int32_t override = gSet.lightingOverride;
    gSet.lightingOverride = 1;
    CMorvexRenderer& renderer = *gRenderer;
    renderer.setAdditive(1);
    // From 0x1800 to at most 0x57ff, about 9 to 34 percent of full, picked at each draw so that
    // the flash flickers.
    renderer.setShade(0x1800 + randomInt(0, 0x3fff));
    // The outer transform places and aims the flash; inside it three copies are rolled about its
    // own z axis, 45 degrees apart. Each push needs its pop.
    renderer.pushTransform(CVector(angles[0], angles[1], angles[2]), &position);
    for (const float turn : {roll, roll + PI / 2.0f, roll + PI / 4.0f}) {
        renderer.pushTransform(CVector(0.0f, 0.0f, turn), nullptr);
        model.draw(0.0f, -1);
        renderer.popTransform();
    }
    renderer.popTransform();
    renderer.setAdditive(0);
    renderer.setShade(0xffff);
    gSet.lightingOverride = override;
}

// --- Lightning bolts ---------------------------------------------------------------------------

void CFireSystem::addLightningBolt(const CVector& position, float size, int32_t shake,
                                   float width) {
    CLightningBolt& b = takeRing(bolts, boltNext);
    // Kind 0 stands upright, with position as its foot and size as its height. render does not
    // read end or endWidth for it, so they are not set.
    b.kind = 0;
    b.position = position;
    b.size = size;
    b.width = width;
    b.life = BOLT_LIFE;
    if (shake) gSet.shakeCamera(100.0f, 0.0f, 0.0f, 1.0f);
}

void CFireSystem::addLightningBoltBetween(const CVector& from, const CVector& to, int32_t shake,
                                          float width, float endWidth) {
    CLightningBolt& b = takeRing(bolts, boltNext);
    // Kind 1 spans two points. width applies at from and endWidth at to, each measured from the
    // centre line to one side.
    b.kind = 1;
    b.position = from;
    b.end = to;
    b.width = width;
    b.endWidth = endWidth;
    b.life = BOLT_LIFE;
    if (shake) gSet.shakeCamera(100.0f, 0.0f, 0.0f, 1.0f);
}

void CLightningBolt::step(float dt) {
    life -= dt;
    if (life < 0.0f) life = 0.0f;
}

void CLightningBolt::render() {
    // Picture and mirroring are chosen anew at each draw, so the bolt flickers during its quarter
    // second.
    STextureRef* texture = boltPicture(randomInt(0, 5));
    const bool mirrored = randomInt(0, 1) != 0;
    const int32_t uLeft = mirrored ? 248 : 8, uRight = mirrored ? 8 : 248;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    const auto draw = [&](const CVector(&at)[4]) {
        const SFireCorner corners[4] = {{at[0], uLeft << 16, 248 << 16, 0},
                                        {at[1], uRight << 16, 248 << 16, 0},
                                        {at[2], uRight << 16, 8 << 16, 0},
                                        {at[3], uLeft << 16, 8 << 16, 0}};
        SFirePolygon polygon{
            corners, 4, texture, eFireWhite, position, {0, 0, 0}, eFireAdditiveShade, 0xffff};
        drawFirePolygon(polygon);
    };
    if (kind == 0) {
        // Upright, turned about the vertical axis toward the camera.
        CVector across(right.x, 0.0f, right.z);
        const float length = across.length();
        // When the camera's right axis has no horizontal part there is nothing to scale, so the x
        // axis stands in.
        across = length > 0.0f ? vecScale(across, 1.0f / length) : CVector(1.0f, 0.0f, 0.0f);
        // Half the full width. Without a width it is a quarter of the height, so a bolt of size 8
        // is 4 wide.
        const CVector half = vecScale(across, width > 0.0f ? width : size * 0.25f);
        const CVector top(position.x, position.y + size, position.z);
        const CVector at[4] = {vecSub(position, half), vecAdd(position, half), vecAdd(top, half),
                               vecSub(top, half)};
        draw(at);
        return;
    }
    // Between two points: once widened along the screen's horizontal, once its vertical.
    for (const CVector& axis : {right, up}) {
        // A bolt running along one of these screen axes makes the quad widened along that axis
        // collapse to a sliver; the other quad still shows it.
        const CVector a = vecScale(axis, width), b = vecScale(axis, endWidth);
        const CVector at[4] = {vecSub(position, a), vecAdd(position, a), vecAdd(end, b),
                               vecSub(end, b)};
        draw(at);
    }
}

// --- Trails ------------------------------------------------------------------------------------

void CFireSystem::addTrail(const CVector& position, float size, float opacity, float life,
                           STextureRef* texture) {
    CTrail& t = takeRing(trails, trailNext);
    t.position = position;
    t.size = size;
    t.opacity = t.initialOpacity = opacity;
    t.life = t.initialLife = life;
    t.texture = texture;
}

void CFireSystem::addTrailLine(const CVector& from, const CVector& to, float size, float opacity,
                               float life, STextureRef* texture) {
    // A size of 0 or less would ask for endless sprites: none.
    if (!(size > 0.0f)) return;
    const CVector d = vecSub(to, from);
    // Eight sprites per size of length, plus one. A line of length 2 with size 1 gives 17, at 0/17
    // to 16/17 of the way, so none sits on the end point; a zero length gives one at from.
    const double count = double(d.length()) * 8.0 / double(size) + 1.0;
    // The negated test also rejects a count that is not a number, and it keeps the conversion to
    // int64_t in range.
    if (!(count < MAX_TRAIL_LINE)) return;
    const int64_t n = int64_t(count);
    // Of more sprites than the ring holds only the last ones would stay: the earlier ones only
    // move the ring on.
    const int64_t first = n > FIRE_TRAIL_COUNT ? n - FIRE_TRAIL_COUNT : 0;
    trailNext = int32_t((trailNext + first) % FIRE_TRAIL_COUNT);
    for (int64_t i = first; i < n; ++i)
        addTrail(vecAdd(from, vecScale(d, float(double(i) / double(n)))), size, opacity, life,
                 texture);
}

void CTrail::step(float dt) {
    life -= dt;
    if (life <= 0.0f) {
        life = 0.0f;
        return;
    }
    // Computed from the initial values, not reduced step by step: with an initial life of 2 and
    // 0.5 left, a quarter of the initial opacity remains.
    opacity = initialLife > 0.0f ? initialOpacity * life / initialLife : 0.0f;
}

void CTrail::render() {
    if (!texture) return;
    CVector right, up, toward;
    fireFacingAxes(right, up, toward);
    SFireCorner corners[4];
    // Opacity scales the square as well as the shade, so a trail shrinks while it fades.
    fireSquare(corners, position, right, up, size * opacity, 8, 8, 248, 248, 0);
    float shade = opacity * 65535.0f;
    if (shade < 0.0f) shade = 0.0f;
    if (shade > 65535.0f) shade = 65535.0f;
    SFirePolygon polygon{
        corners, 4, texture, eFireWhite, position, {0, 0, 0}, eFireAdditiveShade, int32_t(shade)};
    drawFirePolygon(polygon);
}

// --- Bullet trails -----------------------------------------------------------------------------

void CFireSystem::addBulletTrail(const CVector& start, const CVector& end,
                                 CKeyFramedModelInstance* model, float spacing) {
    CBulletTrail& t = takeRing(bulletTrails, bulletTrailNext);
    t.start = start;
    t.end = end;
    // Kept as a pointer and read at each render, so the model must outlive the trail. Null draws
    // nothing.
    t.model = model;
    t.spacing = spacing;
    t.counter = 2;
}

void CBulletTrail::render() {
    if (!model) return;
    const CBoundingBox3D& box = model->getModelPtr()->bounds;
    const CVector d = vecSub(end, start);
    // The model's own length along z is taken off, so a trail no longer than its model draws
    // nothing.
    const float length = d.length() - (box.maximum.z - box.minimum.z);
    if (!(length > 0.0f)) return;
    int n = 2;
    if (spacing > 0.0f) {
        const float count = length / spacing;
        // The cap is tested before the conversion, so a tiny spacing cannot exceed the range of
        // int.
        n = count >= float(MAX_BULLET_TRAIL_MODELS) ? MAX_BULLET_TRAIL_MODELS : int(count);
        if (n < 2) n = 2;
    }
    // Turns the model's z axis onto the trail; a climbing trail gets a negative pitch, a vertical
    // one a heading of 0.
    const CVector angles(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z),
                         0.0f);
    // Models stand at the inner points, n - 1 of them. A trail 10 long with a model 1 long and
    // spacing 2 gives n = 4 and models at 2.5, 5 and 7.5; n = 2 puts one in the middle.
    for (int i = 1; i < n; ++i)
        drawFireModel(model, vecAdd(start, vecScale(d, float(i) / float(n))), angles);
}
