// mist.cpp - the mist of the flying bride and the bat man: vanishing, waiting, reappearing and
// their see-through drawing.
#include "monsters/mist.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"
#include "weapons/firesystem.h"

namespace {

// Runs the vanishing trick shared by two kinds of monsters, with mistState and vanishTimer owned
// by the caller and passed in by reference. stepMist advances them by one frame, and settleMist
// then cancels a mist whose motion was abandoned. renderMist only reads them, turning the timer
// into a shade.
constexpr int32_t SEE_THROUGH_OPAQUE = 743;
constexpr int32_t SEE_THROUGH_FAINT = 615;

void puffSmoke(CEnemy& body) {
    if (!body.hasModel() || !body.modelInstance.modelPtr) return;
    const CVector rising(0.0f, 3.0f, 0.0f);
    const int32_t count = body.modelInstance.getSkeleton()->boneCount;
    for (int32_t bone = 0; bone < count; ++bone)
        gFire.addSmoke(body.boneWorld(bone), 0.5f, &rising, 65535);
}

bool someoneNear(CEnemy& body, const CVector& spot) {
    for (int32_t i = 0; i < gSet.characters.count; ++i) {
        CMorvexActor* other = gSet.characters.actors[i];
        // The body itself is skipped, or it would block its own return when it vanished close to
        // the spot. A character at exactly 5 units no longer blocks.
        if (other == &body) continue;
        CMorvexActor* character = actorCast(other, gTypeCCharacter.hash);
        if (!character || static_cast<CCharacter*>(character)->getDeathState() != 0) continue;
        if (distanceBetween(other->position(), spot) < MIST_CLEAR_DISTANCE) return true;
    }
    return false;
}

} // namespace

int stepMist(CEnemy& body, int32_t& mistState, float& vanishTimer, const CVector& newPos,
             const char* sound, float dt) {
    int result = eMistGoing;
    switch (mistState) {
    case 0:
        return eMistPresent;
    case 1:
        vanishTimer += dt;
        // With frames of 0.25 s the fourth brings exactly 1.0, which is not enough, and the fifth
        // makes the monster gone.
        if (vanishTimer > 1.0f) {
            mistState = 2;
            vanishTimer = 1.0f;
        }
        break;
    case 2:
        if (someoneNear(body, newPos)) break;
        mistState = 3;
        vanishTimer = 1.0f;
        {
            CVector angles(0.0f, body.orient.y, 0.0f);
            if (body.victim) {
                const CVector to = body.victim->position();
                // The angle is measured from +z towards +x, so a victim straight along +x of the
                // spot gives PI / 2.
                angles.y = std::atan2(to.x - newPos.x, to.z - newPos.z);
            }
            body.CMorvexActor::setPosition(newPos, angles);
            // The known floor belonged to the old place and must not be used at the new one.
            body.floorHeight = CHARACTER_FLOOR_UNKNOWN;
        }
        body.playSound(sound);
        break;
    default:
        vanishTimer -= dt;
        if (vanishTimer < 0.0f) {
            vanishTimer = 0.0f;
            mistState = 0;
            result = eMistBack;
        }
        break;
    }
    // Tests the state after the step: the frame that ends the vanishing gives no smoke, while the
    // one that starts the return already smokes at the new spot.
    if (mistState == 1 || mistState == 3) puffSmoke(body);
    return result;
}

void settleMist(CEnemy& body, int32_t& mistState, int32_t mistMotion) {
    if (body.currentState() != mistMotion && body.modelInstance.desiredState != mistMotion)
        mistState = 0;
}

bool anyInMist(uint32_t classHash, int32_t (*mistOf)(CMorvexActor* monster)) {
    for (int32_t i = 0; i < gSet.enemies.count; ++i) {
        CMorvexActor* other = actorCast(gSet.enemies.actors[i], classHash);
        if (other && mistOf(other) != 0) return true;
    }
    return false;
}

int renderMist(CEnemy& body, int32_t mistState, float vanishTimer, bool whole) {
    const bool shadow = gRenderer->getShadowMode() != 0;
    if (mistState == 2 || body.editorHidden || gSet.currentMirror || (shadow && mistState != 0))
        return 0;
    body.drawn = 0;
    body.setRenderTransform();
    CBoundingBox3D local, world;
    body.getBoundingBox(local);
    world.clear();
    // All eight corners are needed, because turning the box can make any of them the outermost in
    // world space.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(body.localToWorld(moved, local.getCorner(point, corner)));
    }
    const bool visible = world.isVisible();
    const bool model = body.hasModel() && body.modelInstance.modelPtr;
    if (visible) {
        body.drawn = 1;
        if (mistState == 0) {
            // When whole is false nothing is drawn here, yet the monster still counts as visible.
            if (whole) body.drawCharacter();
        } else if (model) {
            // Vanishing at 0.3 s gives 0.7, drawn with the opaque flags. The return counts down
            // from 1, so a timer of 0.7 clamps to 0 and shows nothing, and 0.2 gives 0.3; it stays
            // faint until mistState is 0.
            float f = mistState == 1 ? 1.0f - vanishTimer : 0.5f - vanishTimer;
            if (f < 0.0f) f = 0.0f;
            if (f > 0.0f) {
                gRenderer->setAdditive(0);
                gRenderer->setShadeFloat(f);
                gRenderer->beginCapture(0);
                body.modelInstance.draw(-1, f > 0.5f ? SEE_THROUGH_OPAQUE : SEE_THROUGH_FAINT, 1,
                                        0);
                gRenderer->flushCapture();
            }
        }
        if (gMotionDebugFlag && !shadow && model && body.modelInstance.getMotionList()) {
            body.modelInstance.drawDebugText(&body);
            body.drawAimPoints();
        }
    }
    body.restoreRenderTransform();
    return visible ? 1 : 0;
}
