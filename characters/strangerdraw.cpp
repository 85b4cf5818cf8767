// strangerdraw.cpp - CStranger's visible and audible extras: the flashlight switch, the
// night-vision goggles' sounds and the head under night vision, the coat pulled aside by the
// hands and blown along ladders, and the drawing of the hat, the toss preview, the weapon with
// its laser and second pistol, and the gas mask.
#include <cmath>

#include "actors/actorclasses.h"
#include "characters/stranger.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr int32_t NON_SPATIAL = 1; // the sound option bit of the goggles' sounds
constexpr float GOGGLE_FADE_SECONDS = 1.0f;
constexpr float LASER_POSE = 0.95f;
constexpr int32_t SHOTGUN_RECOIL = 8;
constexpr int32_t HOLD_PISTOLS = 0, HOLD_SHOTGUN = 1;
constexpr int32_t MASK_HELD = 1, MASK_WORN = 2;
constexpr int32_t DEAD = 2;
constexpr float COAT_WIND = 20.0f;

// States.
enum {
    eClimbUp = 42,
    eClimbDown = 43
};

CWeapon* asWeapon(CMorvexActor* actor) {
    return static_cast<CWeapon*>(actor ? actorCast(actor, gTypeCWeapon.hash) : nullptr);
}

// The hat on the head, and the gas mask worn or in the right hand: translation and angles.
const CVector HAT_AT(0.0f, 0.7193333f, 0.185f), HAT_TURN(0.0f, PI, 0.0f);
const CVector MASK_WORN_AT(0.00604827f, 0.283614f, 0.537644f);
const CVector MASK_WORN_TURN(-0.140457f, -3.0786f, 0.0f);
const CVector MASK_HELD_AT(0.512623f, -0.0202601f, 0.130713f);
const CVector MASK_HELD_TURN(1.16195f, 0.368073f, 0.0489636f);

} // namespace

// --- The flashlight switch -------------------------------------------------------------------

void CStranger::lightButton() {
    const CWeapon* current = inventory.getCurrentWeapon();
    const bool shines = current && current->canAttachLight;
    if (controls.light && shines) {
        gGame->flashlightFlag = gGame->flashlightFlag ? 0 : 1;
        if (gGame->flashlightFlag) gunsDrawn = 1;
        playSound("flashlit.wav");
    }
    if (!shines) gGame->flashlightFlag = 0;
}

// --- Night vision ----------------------------------------------------------------------------

void CStranger::nightVisionSounds(float) {
    const bool on = gGame->infraredFlag != 0;
    const bool looping = gogglesLoopSound && isSfxPlaying(SfxHandle(gogglesLoopSound));
    if (looping && !on) {
        killSfx(SfxHandle(gogglesLoopSound));
        killSfx(SfxHandle(gogglesOnSound));
        gogglesLoopSound = gogglesOnSound = 0;
        pushSfxOptions();
        addNextSfxFlags(NON_SPATIAL);
        startSfx("goggle-off.wav");
        popSfxOptions();
    } else if (!looping && on) {
        if (gogglesOnSound) killSfx(SfxHandle(gogglesOnSound));
        pushSfxOptions();
        addNextSfxFlags(NON_SPATIAL);
        gogglesOnSound = uint32_t(startSfx("goggle-on.wav"));
        setNextSfxVol(0.0f);
        gogglesLoopSound = uint32_t(startSfx("goggle-loop.wav"));
        popSfxOptions();
        fadeSfx(SfxHandle(gogglesLoopSound), 1.0f, GOGGLE_FADE_SECONDS, 0);
    }
}

void CStranger::nightVisionHead() {
    const int32_t head = gStrangerShared.bones[eStrangerHead];
    if (!gGame->infraredFlag || head < 0) return;
    const float pitch = gunsDrawn && weapon ? rightAim.pitch : 0.0f;
    CQuat look;
    look.setAngles(CVector(pitch, 0.0f, 0.0f));
    modelInstance.blendBranchToRotation(look, 1.0f, head, defaultBoneWeight);
}

// --- The coat ---------------------------------------------------------------------------------

void CStranger::updateCoatCloth() {
    if (clothList.count == 0 || !clothList.cloths[0]) return;
    CCloth& coat = *clothList.cloths[0];
    const bool alive = getDeathState() != DEAD;
    const int32_t a = layerActionIndex;
    const float t = layerBlend;
    // A coat without these vertices or without the fore arms' cylinders (a stand-in's) is left
    // as it hangs: the cloth would stop the program on either.
    bool cylinders = true;
    for (const char* bone : {"Bip01 L Forearm", "Bip01 R Forearm"}) {
        bool found = false;
        for (int32_t c = 0; c < coat.collideBoneCount && !found; ++c)
            found = equalFolded(coat.bones[c].name, bone);
        cylinders = cylinders && found;
    }
    const auto hold = [&](bool grabbed, const char* bone, int32_t first, int32_t last) {
        for (int32_t v = first; v <= last && v < coat.vertexCount && v < CLOTH_MAX_VERTICES; ++v) {
            if (grabbed && cylinders)
                coat.grabCloth(bone, v);
            else
                coat.unlockVertex(v);
        }
    };
    // The hands pull the coat aside toward the holsters.
    const bool holsters = alive && ((a == 0 && t > 0.7f) || (a == 1 && t < 0.3f));
    hold(holsters, "Bip01 L Forearm", 50, 55);
    hold(holsters, "Bip01 R Forearm", 32, 37);
    // The left hand at the coat pocket.
    const bool pocket = alive && ((a == 2 && t > 0.5f) || (a == 3 && t < 0.5f) ||
                                  (a == 4 && t < 0.4f) || (a == 5 && t > 0.6f) ||
                                  (a == 9 && t < 0.4f) || (a == 15 && t > 0.3f && t < 0.8f));
    hold(pocket, "Bip01 L Forearm", 47, 47);
    hold(pocket, "Bip01 L Forearm", 50, 50);
    // Blown along a ladder.
    const int32_t state = currentState();
    if (state == eClimbUp) coat.gust = CVector(0.0f, 0.0f, -COAT_WIND);
    if (state == eClimbDown) coat.gust = CVector(0.0f, 0.0f, COAT_WIND);
}

// --- Drawing ----------------------------------------------------------------------------------

void CStranger::drawAtBone(CKeyFramedModelInstance& model, int32_t bone, const CVector& at,
                           const CVector& turn) {
    if (!model.model || bone < 0) return;
    CXform offset;
    offset.set(at, turn);
    const CXform placed = CXform::multiply(offset, modelInstance.boneTransforms[bone]);
    CVector angles;
    placed.getAngles(angles);
    const CVector where = placed.getTranslation();
    setRenderTransform();
    gRenderer->pushTransform(angles, &where);
    model.draw(0.0f, -1);
    gRenderer->popTransform();
    restoreRenderTransform();
}

void CStranger::drawWeaponWithLaser(CWeapon& w) {
    w.render();
    if (getGestureWeight(strangerAimPose(&w)) > LASER_POSE ||
        (w.holdType == HOLD_SHOTGUN && layerActionIndex == SHOTGUN_RECOIL))
        w.traceBullet();
}

int CStranger::render() {
    // 1.
    if (!CHero::render()) return 0;
    const bool head = partPresent(gStrangerShared.headPart);
    const bool posed = modelInstance.modelPtr != nullptr;
    // 2. The hat.
    if (head && posed) drawAtBone(hatModel, gStrangerShared.bones[eStrangerHead], HAT_AT, HAT_TURN);
    // 3.
    drawTossPreview();
    // 4. The weapon, and the second pistol in the left hand.
    CWeapon* w = asWeapon(weapon);
    if (w && head && weapon != carryHands[0].item && weapon != carryHands[1].item) {
        drawWeaponWithLaser(*w);
        if (w->holdType == HOLD_PISTOLS) {
            attachWeaponToHand(1);
            drawWeaponWithLaser(*w);
            attachWeaponToHand(0);
        }
    }
    // 5. The gas mask.
    CGasMask* mask = static_cast<CGasMask*>(
        inventory.wornGasMask ? actorCast(inventory.wornGasMask, gTypeCGasMask.hash) : nullptr);
    if (mask && head && posed) {
        if (isWearingGasMask == MASK_WORN)
            drawAtBone(mask->model, gStrangerShared.bones[eStrangerHead], MASK_WORN_AT,
                       MASK_WORN_TURN);
        else if (isWearingGasMask == MASK_HELD)
            drawAtBone(mask->model, gStrangerShared.bones[eStrangerRHand], MASK_HELD_AT,
                       MASK_HELD_TURN);
    }
    // 6. Without a head the coat goes too.
    if (!head && !gRenderer->getShadowMode() && clothList.count > 0) clothList.clear();
    return 1;
}

int CStranger::renderTransparent() {
    CHero::renderTransparent();
    if (weapon) weapon->renderTransparent();
    return 1;
}
