// flame.cpp - the flame actor: its conditions, animation, light, crackling loop and burning,
// the choice of the crackling torch, its sprites and halo, editor sizing, help and property
// sheet, and its stored properties.
#include "weapons/flame.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "weapons/firedraw.h"
#include "weapons/firesystem.h"

namespace {

// Runs a flame from event test to screen. step() tests the on and off conditions, then advances
// the picture phase, refreshes the light, keeps the crackle going and tries to ignite nearby
// characters; process() is step() with the frame time, while an object that embeds a flame calls
// step() itself. The two passes share state: renderBackground() decides visible and soundOwner,
// which renderTransparent() and the next step() then read. A flame that gets no background pass
// keeps recomputeVisibility at 1 and tests its own box when drawn.
constexpr float PI = 3.14159265358979f;
constexpr float FRAMES_PER_SECOND = 16.0f;
constexpr float SOUND_OWNER_REACH = 5.0f; // another crackling torch this close keeps its loop
constexpr int32_t LIGHT_KIND = 2;
constexpr int32_t HALO_SHADE = 0x4000;
constexpr int32_t TEX_LO = 8, TEX_HI = 248;

// Scan codes of the sizing keys.
constexpr int KEY_CTRL = 0x1D;
constexpr int KEY_Q = 0x10;
constexpr int KEY_A = 0x1E;
constexpr int KEY_LEFT = 0x4B;
constexpr int KEY_RIGHT = 0x4D;

// Four entries for five kinds: FLAME_GHOSTLY is not offered, so it has to come from code or from
// the stored property. buildPropertyList() passes the count 4 by hand, so a new entry needs that
// number changed too.
const SPropertyChoice KIND_CHOICES[] = {
    {"Torch", FLAME_TORCH},
    {"Candle", FLAME_CANDLE},
    {"Blue flame", FLAME_BLUE},
    {"No flame", FLAME_NONE},
};

// The sprite pictures of each kind: "F", "CAN", then "BF" for the blue, no and ghostly flames,
// each with the numbers 0100 .. 1500 in steps of 200.
STextureRef* flamePicture(int32_t kind, int frame) {
    // Filled on the first call and kept for the life of the program, so the returned pointers stay
    // valid. Kind and frame index the table unchecked; callers must keep them in range.
    static STextureRef pictures[FLAME_KIND_COUNT][FLAME_FRAMES];
    static bool named = false;
    if (!named) {
        static const char* const PREFIXES[FLAME_KIND_COUNT] = {"F", "CAN", "BF", "BF", "BF"};
        for (int k = 0; k < FLAME_KIND_COUNT; ++k)
            for (int f = 0; f < FLAME_FRAMES; ++f) {
                char name[16];
                // Frame 0 of a torch becomes F0100.RAW and frame 7 of a blue flame BF1500.RAW. The
                // last three kinds share one prefix and so the same picture names.
                std::snprintf(name, sizeof name, "%s%04d.RAW", PREFIXES[k], 100 + 200 * f);
                pictures[k][f] = fireTextureRef(name);
            }
        named = true;
    }
    return &pictures[kind][frame];
}

STextureRef sHaloTexture = fireTextureRef("GLOW1.RAW");

// The renderer's global fade, 0 .. 0xffff, which flame sprites take off their opacity.
// STAND-IN: the renderer's global fade; until the renderer keeps one nothing is faded.
int32_t rendererGlobalFade() { return 0; }

// The flame's box in world coordinates is in view.
bool boxVisible(CMorvexActor& actor) {
    CBoundingBox3D local, world;
    actor.getBoundingBox(local);
    world.clear();
    // The eight corners are placed one by one because a rotated local box has no simple minimum
    // and maximum in the world; the result is the upright box around them.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, placed;
        local.getCorner(point, corner);
        world.addPoint(actor.localToWorld(placed, point));
    }
    return world.isVisible();
}

// The character set on fire at the flame's point when that point lies in its cylinder (grown
// sideways by reach, from 0.5 below its feet).
void burnIfClose(CMorvexActor* actor, const CVector& at, float reach, int forced) {
    // The cast gives null for actors that are not characters, so callers may pass list entries
    // unfiltered.
    CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash);
    if (!character) return;
    SCollisionInfo shape;
    if (character->getCollisionType(shape) != 2) return;
    const CVector d = vecSub(at, character->position());
    const float height = shape.cylinderTop - shape.cylinderBottom;
    const float side = shape.cylinderRadius + reach;
    // The sideways test is a square, not a circle: with radius 1 and reach 1, a flame 1.9 away
    // along both x and z still counts, though it is about 2.7 away in a straight line.
    if (!(d.y > -0.5f && d.y < height && std::fabs(d.x) < side && std::fabs(d.z) < side)) return;
    CVector local;
    character->worldToLocal(local, at);
    static_cast<CCharacter*>(character)->igniteAt(local, 0, 2.0f, forced);
}

} // namespace

CMorvexActor* createCFlame() { return new (__FILE__, __LINE__) CFlame(); }

CFlame::CFlame() {
    // A random starting phase keeps neighbouring flames from showing the same picture at the same
    // moment.
    animPhase = randomFloat(0.0f, float(FLAME_FRAMES));
    drawLate = 1;
}

CFlame::~CFlame() {
    if (torchSound) killSfx(torchSound);
}

SActorType* CFlame::getActorType() { return &gTypeCFlame; }

void CFlame::setup() {
    CMorvexActor::setup();
    // Loading the pictures here spares the first draw the wait. Without a texture cache the step
    // is skipped and the rest of the set-up still runs.
    if (gTextureCache)
        for (int k = 0; k < FLAME_KIND_COUNT; ++k)
            for (int f = 0; f < FLAME_FRAMES; ++f) gTextureCache->load(flamePicture(k, f)->name);
    mirrored = randomInt(0, 1);
}

void CFlame::process() { step(gFrameSeconds); }

void CFlame::reset() { visible = 0; }

void CFlame::step(float dt) {
    CHECK_ACTOR(this);
    const CVector at = position();
    // An empty condition is not tested, and the state check lets the sparks fly only on the change
    // from out to burning. The off test comes second, so when both conditions hold the flame ends
    // the step out.
    if (onEvent[0] && flameState == 0 && gEventList.testCondition(onEvent)) {
        if (whichFlame != FLAME_CANDLE && whichFlame != FLAME_NONE)
            for (int i = 0; i < 10; ++i) gFire.addSpark(at, nullptr, 0x4000, 0x10000, 1, 0xffff);
        visible = 1;
        flameState = 1;
    }
    if (offEvent[0] && flameState == 1 && gEventList.testCondition(offEvent)) {
        flameState = 0;
        if (whichFlame != FLAME_NONE) gFire.addSmoke(at, flameSize.y * 0.5f, nullptr, 0xffff);
    }
    if (flameState == 0) return;
    animPhase += FRAMES_PER_SECOND * dt;
    // One subtraction is enough for steps up to half a second (16 * 0.5 = 8 pictures). After a
    // longer step the phase can stay at 8 or above, which the modulo in renderTransparent()
    // absorbs.
    if (animPhase >= float(FLAME_FRAMES)) animPhase -= float(FLAME_FRAMES);
    orient = CVector(0.0f, 0.0f, 0.0f);
    updateLight();
    if (soundOwner) {
        // Starts the loop for a new owner and again whenever the earlier sound has ended. The
        // random factor and starting point keep several torches from sounding identical.
        if (!torchSound || !isSfxPlaying(torchSound)) {
            char sound[40];
            std::snprintf(sound, sizeof sound, "torch.wav * %f", double(randomFloat(0.95f, 1.05f)));
            // The start position is a setting for the next sound, so it is enclosed between push
            // and pop to keep it from reaching later sounds.
            pushSfxOptions();
            setNextSfxStartPos(randomFloat(0.0f, 1.0f), SFX_POS_FRACTION);
            torchSound = gSound.playAt(this, sound, at);
            popSfxOptions();
        }
    } else if (torchSound) {
        // Ownership went to another torch or lapsed. The handle is zeroed so that neither a later
        // step nor the destructor kills it again.
        killSfx(torchSound);
        torchSound = 0;
    }
    // The cast drops the fraction: a flame 1 wide and 1 deep gets reach 0 (from 0.5), one 3 by 3
    // gets 1 (from 1.5).
    const float reach = float(int((flameSize.x + flameSize.z) * 0.25f));
    if (burnHero && gLocalHero) burnIfClose(gLocalHero, at, reach, 1);
    if (burnEnemy) {
        const SActorList& enemies = gSet.enemies;
        // The enemy list can shrink between steps, so the cursor is checked before use; the second
        // test covers an empty list. One enemy is tried per step, so with 12 enemies each gets its
        // turn about every twelfth step.
        if (enemyCursor < 0 || enemyCursor >= enemies.count) enemyCursor = 0;
        if (enemyCursor < enemies.count) burnIfClose(enemies.actors[enemyCursor++], at, reach, 0);
    }
}

void CFlame::updateLight() {
    setLightPosition(light, CVector(location.x, location.y + flameSize.y * 0.5f, location.z));
    // With the defaults 0.5 and 0.05 the level wanders between about 29490 and 36044, which gives
    // brightness rows 28 to 35.
    float level = (intensity + randomFloat(-randomness, randomness)) * 65535.0f;
    // The brightness picks a row of the light table: kept to its range.
    if (!(level > 0.0f)) level = 0.0f;
    // The upper limit keeps the row at 63 or below (65535 / 1024), however high intensity and
    // randomness are set in the editor.
    if (level > 65535.0f) level = 65535.0f;
    light.intensity = int32_t(level);
    light.brightness = uint8_t(light.intensity / 1024);
    // A flame 2 high with globe factor 1 lights a radius of 4.
    setLightRadius(light, flameSize.y * globeScalar * 2.0f);
    light.shadowMode = LIGHT_KIND;
}

void CFlame::renderBackground(int rebuilding) {
    soundOwner = 0;
    recomputeVisibility = 0;
    if (gRenderer->getShadowMode() || !rebuilding) return;
    visible = boxVisible(*this) ? 1 : 0;
    // Small flames and flames without a light globe do not compete for the crackle, and neither do
    // kinds other than the torch.
    if (!visible || whichFlame != FLAME_TORCH || !(flameSize.length() > 1.0f) ||
        !(globeScalar > 0.0f))
        return;
    const CVector here = position();
    const SActorList& actors = gSet.actors;
    for (int32_t i = 0; i < actors.count; ++i) {
        CMorvexActor* other = actorCast(actors.actors[i], gTypeCFlame.hash);
        // The first torch to claim the loop wins: a later one that finds an owner within reach
        // returns with its own flag still 0. Clearing the flag at the top is what lets ownership
        // move between rebuilds.
        if (!other || other == this || !static_cast<CFlame*>(other)->soundOwner) continue;
        if (vecSub(other->position(), here).length() < SOUND_OWNER_REACH) return;
    }
    soundOwner = 1;
}

int CFlame::renderTransparent() {
    CHECK_ACTOR(this);
    // In the editor a flame that is out is still drawn, so it can be seen and selected.
    if ((flameState == 0 && !gSit->editing) || gRenderer->getShadowMode()) return 0;
    if (gSit->editing && gSit->selectedActor == this) drawGlowBall(light);
    if (recomputeVisibility) visible = boxVisible(*this) ? 1 : 0;
    if (visible && flameSize.length() * globeScalar > 1.0f) gSet.queueDeferredPointLight(light);
    const CVector base = position();
    if (whichFlame != FLAME_NONE) {
        // An unknown kind falls back to the torch, since flamePicture() does not check its index.
        const int32_t kind = whichFlame >= 0 && whichFlame < FLAME_KIND_COUNT ? whichFlame : 0;
        STextureRef* picture = flamePicture(kind, int(animPhase) % FLAME_FRAMES);
        CVector camera;
        gRenderer->getCameraAngles(camera);
        // Up to 45 degrees of camera pitch one upright sprite turned to the camera is enough.
        // Steeper views would show it edge-on, so three sprites crossed at 60 degrees are drawn
        // instead.
        const bool level = std::fabs(camera.x) <= PI / 4.0f;
        const int quads = level ? 1 : 3;
        int32_t alpha = 0xffff - rendererGlobalFade();
        // The crossed sprites add up on screen, hence half opacity for each. The divisions
        // combine: a ghostly flame starts at 65535, drops to 32767 in a steep view and ends at
        // 8191.
        if (!level) alpha /= 2;
        if (kind == FLAME_CANDLE) alpha /= 2;
        if (kind == FLAME_GHOSTLY) alpha /= 4;
        // Swapping the left and right texture edges mirrors the picture without touching the
        // geometry. The coordinates go to the corners as 16.16 fixed point, hence the shifts by
        // 16.
        const int32_t uLeft = mirrored ? TEX_HI : TEX_LO, uRight = mirrored ? TEX_LO : TEX_HI;
        const float halfWidth = flameSize.x * 0.5f, height = flameSize.y;
        for (int q = 0; q < quads; ++q) {
            const float heading = camera.y + float(q) * PI / 3.0f;
            const CVector across(std::cos(heading) * halfWidth, 0.0f,
                                 -std::sin(heading) * halfWidth);
            const CVector top(base.x, base.y + height, base.z);
            const SFireCorner corners[4] = {
                {vecSub(base, across), uLeft << 16, TEX_HI << 16, alpha},
                {vecAdd(base, across), uRight << 16, TEX_HI << 16, alpha},
                {vecAdd(top, across), uRight << 16, TEX_LO << 16, alpha},
                {vecSub(top, across), uLeft << 16, TEX_LO << 16, alpha}};
            SFirePolygon polygon{
                corners, 4, picture, eFireWhite, base, {0, 0, 0}, eFireAdditiveAlpha, 0xffff};
            drawFirePolygon(polygon);
        }
    }
    if (whichFlame == FLAME_CANDLE) {
        CVector right, up, toward;
        fireFacingAxes(right, up, toward);
        CVector centre(base.x, base.y + flameSize.y * 0.5f, base.z);
        CVector eye;
        gRenderer->getCameraPosition(eye);
        const CVector toEye = vecSub(eye, centre);
        const float distance = toEye.length();
        // Moves the halo one unit toward the camera, in front of the flame. Closer than 2 units it
        // stays put, which also keeps the division away from a zero distance.
        if (distance > 2.0f) centre = vecAdd(centre, vecScale(toEye, 1.0f / distance));
        SFireCorner corners[4];
        fireSquare(corners, centre, right, up, flameSize.y * randomFloat(0.98f, 1.02f), TEX_LO,
                   TEX_LO, TEX_HI, TEX_HI, 0);
        SFirePolygon polygon{corners, 4,         &sHaloTexture,      eFireWhite,
                             centre,  {0, 0, 0}, eFireAdditiveShade, HALO_SHADE};
        drawFirePolygon(polygon);
    }
    return visible;
}

CBoundingBox3D& CFlame::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-flameSize.x * 0.5f, -0.1f, -flameSize.z * 0.5f);
    box.maximum = CVector(flameSize.x * 0.5f, flameSize.y + 0.1f, flameSize.z * 0.5f);
    return box;
}

int CFlame::getCollisionType(SCollisionInfo&) { return 0; }

void CFlame::slew() {
    if (gKeyboard->isDown(KEY_CTRL)) {
        const float step = FLAME_SIZE_RATE * gFrameSeconds;
        if (gKeyboard->isDown(KEY_LEFT)) flameSize.x -= step;
        if (gKeyboard->isDown(KEY_RIGHT)) flameSize.x += step;
        if (gKeyboard->isDown(KEY_A)) flameSize.y -= step;
        if (gKeyboard->isDown(KEY_Q)) flameSize.y += step;
        // The limits come before the copy to z, so the depth obeys the minimum as well.
        if (flameSize.x < FLAME_MIN_SIZE) flameSize.x = FLAME_MIN_SIZE;
        if (flameSize.y < FLAME_MIN_SIZE) flameSize.y = FLAME_MIN_SIZE;
        flameSize.z = flameSize.x;
    } else {
        CMorvexActor::slew();
    }
    // The size or place may have changed, so the light is refreshed here without waiting for a
    // step.
    updateLight();
}

void CFlame::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addEnum("Flame type", 4, KIND_CHOICES, &whichFlame);
    list->addFloat("Globe scalar", &globeScalar, nullptr);
    list->addCondition("On event", onEvent);
    list->addCondition("Off event", offEvent);
    list->addBool("Flame state", &flameState);
    list->addFloat("Intensity", &intensity, nullptr);
    list->addFloat("Randomness", &randomness, nullptr);
    list->addBool("Catch hero on fire", &burnHero);
    list->addBool("Catch enemies on fire", &burnEnemy);
}

int CFlame::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpText(row + 11, "With CTRL held down, use slew keys to size flame.");
}

void CFlame::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCFlame;
    ioVector(&flameSize, "flameSize");
    // Fields are added in version order, so an older file simply stops earlier: version 3 ends
    // after onEvent, and the later fields keep the values they already had. Reordering the calls
    // would break stored sets.
    if (version >= 2) {
        ioInt(&whichFlame, "whichFlame");
        // The kind picks the flame's pictures.
        if (gActorIo.mode == ACTOR_IO_READ && (whichFlame < 0 || whichFlame >= FLAME_KIND_COUNT))
            propertyIoError("Integer value", "whichFlame");
        ioFloat(&globeScalar, "globeScalar");
    }
    if (version >= 3) ioString(onEvent, "onEvent");
    if (version >= 4) ioString(offEvent, "onEvent");
    if (version >= 5) ioInt(&flameState, "flameState");
    if (version >= 6) {
        ioFloat(&intensity, "intensity");
        ioFloat(&randomness, "randomness");
    }
    if (version >= 7) {
        ioInt(&burnHero, "burnHero");
        ioInt(&burnEnemy, "burnEnemy");
    }
}
