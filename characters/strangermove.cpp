// strangermove.cpp - CStranger's locomotion: movement by mode (ladders, scripted walks, the
// player's controls), the slide onto a ladder, the turn-on-the-spot layer and its pose, the
// integration of the move with jumping, falling and landing, and the footsteps.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "game/game.h"
#include "props/ladder.h"
#include "skeletal/deformable.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float GRAVITY = 32.0f;
constexpr float TURN_RATE = 12.56637f; // yaw per second at full turn axis
constexpr float STRAFE_DEAD_ZONE = 0.01f;
constexpr float LADDER_TOP_MARGIN = 4.0f;
constexpr float LADDER_BOTTOM_MARGIN = 1.0f;
constexpr float RUN_JUMP_SPEED = 18.0f;
constexpr float STAND_JUMP_SPEED = 10.0f;
constexpr float GROUND_TOLERANCE = 0.1f;
constexpr float SAFE_FALL_SPEED = 20.0f;
constexpr float FALL_DAMAGE_SCALE = 0.05f * 100.0f;
constexpr float MAX_FALL_DAMAGE = 100.0f;
constexpr float FATAL_FALL_DAMAGE = 9999.0f;
constexpr float LANDING_VOLUME_PER_SPEED = 0.025f;
constexpr float AIR_TIME_WALKING = 0.5f;
constexpr float AIR_TIME_RUNNING = 1.0f;
constexpr float FALLING_SPEED = -20.0f;
constexpr float FALLING_AIR_TIME = 9999.9f;
constexpr float TURN_RETURN_RATE = 10.0f;
constexpr float TURN_DELAY_SECONDS = 1.6f;
constexpr float TURN_POSE_FRAMES = 40.0f;
constexpr float TURN_POSE_FADE = 0.15f;
constexpr float FOOT_WEIGHT = 0.4f;
constexpr float RUN_FOOTSTEP_VOLUME = 1.7f;

// Motion states of locomotion.
enum {
    // The order of these values matters: controlMovement takes 0 to 5 as the states the controls
    // may steer and 7 to 14 as the jumps, both by range comparison.
    eStand = 0,
    eWalk = 1,
    eBack = 2,
    eRun = 3,
    eStrafeLeft = 4,
    eStrafeRight = 5,
    eRunJump = 7,
    eRunJumpRise = 8,
    eRunJumpFly = 9,
    eRunJumpLand = 10,
    eStandJump = 11,
    eStandJumpRise = 12,
    eStandJumpFly = 13,
    eStandJumpLand = 14,
    eFall = 15,
    eFallLand = 16,
    eHardLanding = 17,
    eFatalLanding = 18,
    eClimbUp = 42,
    eClimbDown = 43
};

} // namespace

// --- Movement by mode -------------------------------------------------------------------------

void CStranger::moveByMode(float dt) {
    // This runs ahead of the early returns, so the blend advances in whichever mode is active.
    // Below, the first mode that applies takes the whole call, and the player's controls come
    // last.
    updateReflectorBlend(dt);
    if (ladderToClimb) {
        // The ladder stays set until the climbing state has lost all its weight, so leaving it is
        // a two-step affair: the stand request starts the blend, and a later call clears the
        // pointer. Controls resume on the call after that.
        if (stateWeight(eClimbUp) <= 0.0f) {
            ladderToClimb = nullptr;
        } else {
            // With the ladder's top at height 10, standing is requested once the hero is above 6.
            if (ladderTop(*ladderToClimb) - LADDER_TOP_MARGIN < location.y) requestState(eStand);
            slideOntoLadder(dt);
        }
        return;
    }
    if (ladderToDescend) {
        if (stateWeight(eClimbDown) <= 0.0f) {
            ladderToDescend = nullptr;
        } else {
            if (ladderToDescend->position().y + LADDER_BOTTOM_MARGIN > location.y)
                requestState(eStand);
            slideOntoLadder(dt);
            floorHeight = findFloor(floorRadius, nullptr);
        }
        return;
    }
    if (grabbedBy) {
        struggle(dt);
        return;
    }
    // Holding a reflector or an operable actor.
    if (holdTarget) {
        holdReflector(dt);
        return;
    }
    if (pushedObject) {
        holdOperable(dt);
        return;
    }
    if (followPath(dt)) {
        // Standing is the fallback for each status other than 1 and 2, including the confused one,
        // so a failed walk stops the hero instead of leaving the last gait running.
        int32_t state = eStand;
        if (followStatus == 1) {
            state = eWalk;
        } else if (followStatus == 2) {
            state = eRun;
        } else if (followStatus == 3) {
            consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
        }
        requestState(state);
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    if (canControl) controlMovement(dt);
}

// The top is the local point at the ladder's full height taken through its transform, so a tilted
// ladder gives its true world height. An actor that isn't a ladder gives its own position's
// height.
float CStranger::ladderTop(CMorvexActor& ladder) {
    CLadder* rungs = static_cast<CLadder*>(actorCast(&ladder, gTypeCLadder.hash));
    if (!rungs) return ladder.position().y;
    CVector top;
    ladder.localToWorld(top, CVector(0.0f, rungs->ladderSize.y, 0.0f));
    return top.y;
}

void CStranger::controlMovement(float dt) {
    const int32_t state = currentState();
    // The ground test in integrateMovement can set onGround again while a jump is still close to
    // the floor, so it is cleared here for as long as a jump state lasts.
    if (state >= eRunJump && state <= eStandJumpLand) {
        onGround = 0;
        return;
    }
    if (state < eStand || state > eStrafeRight || !onGround) return;
    // 1. The desired state.
    int32_t wanted = eStand;
    // Forward beats back, and back beats strafing. A strafe pressed together with either is
    // handled by the side-step below instead of a strafe state.
    if (controls.forward)
        wanted = controls.run ? eRun : eWalk;
    else if (controls.back)
        wanted = eBack;
    else if (controls.strafe < -STRAFE_DEAD_ZONE)
        wanted = eStrafeLeft;
    else if (controls.strafe > STRAFE_DEAD_ZONE)
        wanted = eStrafeRight;
    // 2. The body turns; the arms keep their aim in the world.
    const float yaw = controls.turn * dt * TURN_RATE;
    // The turn layer collects the opposite of the body's yaw in turnAngle, which is the angle the
    // standing pose lags behind. Taking the same yaw from both aims cancels the body's turn for
    // the arms.
    turn += yaw;
    turnAngle -= yaw;
    for (SAimState* aim : {&leftAim, &rightAim}) {
        aim->yawInput -= yaw;
        aim->yaw -= yaw;
    }
    // 3. Side-stepping while moving.
    CCharacter::step.x += (2.5f * stateWeight(eWalk) + 3.5f * stateWeight(eRun) + 1.5f * stateWeight(eBack)) *
              dt * controls.strafe;
    // 4. The jump; refused while a crate is held.
    if (controls.jump && layerActionIndex != STRANGER_CRATE_ACTION) {
        // The choice depends on the state already playing, not on the one just wanted, so pressing
        // run and jump together from a stand gives the standing jump.
        wanted = state == eRun ? eRunJump : eStandJump;
        onGround = 0;
    }
    // 5. - 6.
    if (wanted != state) requestState(wanted);
    if (controls.useItem) useSelectedItem();
}

// Each call covers the fraction dt / slideTime of what is left, which gives an even slide: with
// 0.3 seconds left and steps of 0.1 the fractions are 1/3, 1/2 and 1, a third of the original
// offset each time. The last step takes the whole remainder, so no error is left over.
void CStranger::slideOntoLadder(float dt) {
    if (slideTime <= 0.0f) return;
    float f = 1.0f;
    if (dt >= slideTime) {
        slideTime = 0.0f;
    } else {
        f = dt / slideTime;
        slideTime -= dt;
    }
    location.x += slideOffset.x * f;
    location.y += slideOffset.y * f;
    location.z += slideOffset.z * f;
    const float keep = 1.0f - f;
    slideOffset = CVector(slideOffset.x * keep, slideOffset.y * keep, slideOffset.z * keep);
    // The turn is assigned, not added, and is measured afresh from the current heading; wrapping
    // makes it go the short way round.
    turn = f * wrapAngle(slideHeading - orient.y);
}

// --- Root motion and the turn layer --------------------------------------------------------------

void CStranger::rootMotionAndTurn(float dt) {
    const int32_t state = currentState();
    if (state == eStrafeLeft || state == eStrafeRight) modelInstance.movement.x *= 2.0f;
    updateTurnLayer(dt);
    applyTurn();
}

void CStranger::endTurnLayer() {
    turnAngle = 0.0f;
    // A motion of -1 makes blendTurnPose do nothing, and makes the next update count as a change
    // of motion.
    turnMotion = -1;
    turnBlend = turnDelay = turnTime = 0.0f;
}

// The layer has two phases, told apart by turnDelay. At zero, turnBlend merely follows the size of
// turnAngle; once the delay is set, the turn plays forward to 1 and the layer resets.
void CStranger::updateTurnLayer(float dt) {
    const float w = stateWeight(eStand);
    if (w <= 0.0f || turnBlend >= 1.0f) {
        endTurnLayer();
        return;
    }
    if (w < 1.0f) {
        const float back = (1.0f - w) * dt * TURN_RETURN_RATE;
        // The comparison stops the angle at zero instead of letting it swing past and select the
        // opposite motion.
        turnAngle = std::fabs(turnAngle) <= back ? 0.0f : turnAngle - std::copysign(back, turnAngle);
    }
    const int32_t motion =
        turnAngle < 0.0f ? gStrangerShared.turnRightStart : gStrangerShared.turnLeftStart;
    const bool changed = motion != turnMotion;
    turnMotion = motion;
    // The clock runs only above a blend of 0.2, about 36 degrees, so small shuffles never time out
    // into a full turn.
    turnTime = turnBlend > 0.2f ? turnTime + dt : 0.0f;
    // A quarter turn gives a blend of 0.5 and starts at once with a delay of 0.8 seconds. A
    // smaller angle held for over a second also starts: a blend of 0.25 gives 1.2 seconds.
    if (turnDelay == 0.0f && (turnBlend >= 0.5f || turnTime > 1.0f))
        turnDelay = (1.0f - turnBlend) * TURN_DELAY_SECONDS;
    if (turnDelay == 0.0f) {
        turnBlend = changed ? 0.0f : std::fmin(1.0f, std::fabs(turnAngle) / PI);
        return;
    }
    // The turn plays out over the delay; the angle left shrinks with what is left of the blend.
    const float left = 1.0f - turnBlend;
    float grow = dt / turnDelay;
    if (dt >= turnDelay) {
        grow = left;
        turnDelay = 0.0f;
    } else {
        turnDelay -= dt;
    }
    grow = std::fmin(grow, left);
    // Angle and remaining blend shrink in the same proportion: with 0.5 left and a growth of 0.1,
    // a fifth of the angle goes. When growth equals what is left, the angle reaches zero exactly.
    if (left > 0.0f) turnAngle -= turnAngle * (grow / left);
    turnBlend += grow;
    if (turnBlend >= 1.0f) endTurnLayer();
}

void CStranger::blendTurnPose() {
    if (turnMotion < 0 || !modelInstance.modelPtr || !modelInstance.getMotionList()) return;
    float w = stateWeight(eStand);
    // The pose fades in and out at both ends, so a blend of 0.075 has half weight. At zero it has
    // none, which hides the switch between the left and right motions.
    if (turnBlend < TURN_POSE_FADE) w *= turnBlend / TURN_POSE_FADE;
    if (turnBlend > 1.0f - TURN_POSE_FADE) w *= (1.0f - turnBlend) / TURN_POSE_FADE;
    if (w <= 0.0f) return;
    static SSavedPose sPose; // large; main thread only
    modelInstance.poseAtTime(turnMotion, turnBlend * TURN_POSE_FRAMES, sPose);
    // The head keeps its direction: the pose turns back by the head's heading.
    const int32_t head = gStrangerShared.bones[eStrangerHead];
    float heading = 0.0f;
    if (head >= 0) {
        CXform frame;
        sPose.boneRotations[head].toXform(frame);
        CVector forward;
        frame.rotateVector(forward, CVector(0.0f, 0.0f, 1.0f));
        heading = std::atan2(forward.x, forward.z);
    }
    CQuat back;
    back.setRotationY(-heading);
    const int32_t bones = modelInstance.getSkeleton()->boneCount;
    for (int32_t b = 0; b < bones; ++b)
        sPose.boneRotations[b] = CQuat::multiply(sPose.boneRotations[b], back);
    // Only the height of the root is kept, so the pose cannot slide the body sideways or forward
    // from where it stands.
    sPose.rootOffset.x = 0.0f;
    sPose.rootOffset.z = 0.0f;
    modelInstance.blendToSavedPose(sPose, w, -1, defaultBoneWeight);
}

// --- Integration, jumping, falling and landing -------------------------------------------------

void CStranger::integrateMovement(float dt) {
    // A ladder moves the hero whatever the gating says; everything else needs canMove.
    if (onLadder()) {
        // Climbing applies the animation's motion straight to the location, bypassing gravity and
        // the ground test. Clearing airTime keeps time on the ladder from counting as a fall.
        CVector world;
        rotateToWorld(world, modelInstance.movement);
        location.x += world.x;
        location.y += world.y;
        location.z += world.z;
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        airTime = 0.0f;
        updateOrientation();
        return;
    }
    if (!canMove) return;
    const int32_t state = currentState();
    CVector& extra = CCharacter::step;
    CVector move(modelInstance.movement.x + extra.x, modelInstance.movement.y + extra.y,
                 modelInstance.movement.z + extra.z);
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    extra = CVector(0.0f, 0.0f, 0.0f);
    const float gravity = GRAVITY * dt;
    bool falls = true;
    switch (state) {
    case eRunJump:
    case eRunJumpRise:
        move = CVector(0.0f, 0.0f, RUN_JUMP_SPEED * dt);
        jumpSpeed = RUN_JUMP_SPEED;
        airTime = 0.0f;
        falls = state == eRunJumpRise;
        break;
    case eRunJumpFly:
    case eStandJumpFly:
        move = CVector(0.0f, 0.0f, jumpSpeed * dt);
        airTime = 0.0f;
        // The speed falls by half its take-off value per second, so either jump runs out after two
        // seconds in flight: 18 loses 9 a second, 10 loses 5.
        jumpSpeed -= 0.5f * (state == eRunJumpFly ? RUN_JUMP_SPEED : STAND_JUMP_SPEED) * dt;
        if (jumpSpeed < 0.0f) {
            jumpSpeed = 0.0f;
            requestState(eFall);
        }
        break;
    case eRunJumpLand:
        move = CVector(0.0f, 0.0f, RUN_JUMP_SPEED * dt);
        break;
    case eStandJump:
        jumpSpeed = STAND_JUMP_SPEED;
        airTime = 0.0f;
        falls = false;
        break;
    case eStandJumpRise:
        move = CVector(0.0f, 0.0f, STAND_JUMP_SPEED * dt);
        jumpSpeed = STAND_JUMP_SPEED;
        airTime = 0.0f;
        break;
    case eStandJumpLand:
        move.y = 0.0f;
        falls = false;
        break;
    case eFall:
        move = CVector(0.0f, 0.0f, 0.0f);
        // This value exceeds both air time limits, so onGround stays cleared until the floor is
        // reached.
        airTime = FALLING_AIR_TIME;
        break;
    case eFallLand:
        move = CVector(0.0f, 0.0f, 0.0f);
        break;
    default:
        break;
    }
    if (falls) velocity.y -= gravity;
    move.x += velocity.x * dt;
    move.y += velocity.y * dt;
    move.z += velocity.z * dt;
    // The speed is taken before the move, and land works out the impact from it.
    lastFallSpeed = velocity.y;
    CCharacter::move(move);
    // The ground test, then a landing or the time in the air.
    if (floorHeight + GROUND_TOLERANCE > location.y) {
        onGround = 1;
        // Only a fall or a jump's flight gets a landing; stepping off a low edge while walking
        // just resets airTime. This request comes after the one flight may have made for eFall.
        if (state == eFall || state == eRunJumpFly || state == eStandJumpFly) land(state);
        airTime = 0.0f;
        return;
    }
    airTime += dt;
    const float limit = state == eRun ? AIR_TIME_RUNNING : AIR_TIME_WALKING;
    // Running allows longer gaps before a fall begins, but speed can end the grace sooner: from
    // rest, gravity passes 20 after 0.625 seconds.
    if (airTime > limit || lastFallSpeed < FALLING_SPEED) {
        if (state != eFall) requestState(eFall);
        onGround = 0;
    }
}

void CStranger::land(int32_t fromState) {
    consolePrintf(gConsole, "Splat at %3.2f fps\n", double(lastFallSpeed));
    const float speed = -lastFallSpeed;
    if (speed >= SAFE_FALL_SPEED) {
        SDamageInfo damage;
        // A landing at 25 costs 25 points and one at 40 costs 100; anything faster becomes the
        // fatal amount. At exactly 20 the damage is zero, yet the hard landing still plays.
        damage.amount = (speed - SAFE_FALL_SPEED) * FALL_DAMAGE_SCALE;
        if (damage.amount > MAX_FALL_DAMAGE) damage.amount = FATAL_FALL_DAMAGE;
        const bool fatalAmount = damage.amount == FATAL_FALL_DAMAGE;
        // The fall hurts even inside the post-hit time.
        invulnerabilityTime = 0.0f;
        takeDamage(damage);
        if (hitPoints <= 0.0f || fatalAmount) {
            requestState(eFatalLanding);
            playSound("fall-?.wav");
            return;
        }
        requestState(eHardLanding);
    } else {
        requestState(fromState == eStandJumpFly  ? eStandJumpLand
                     : fromState == eRunJumpFly ? eRunJumpLand
                                                : eFallLand);
    }
    footstep(1.0f + LANDING_VOLUME_PER_SPEED * speed);
}

// --- Footsteps ------------------------------------------------------------------------------

void CStranger::footstepSignal(int32_t foot) {
    const int32_t bone = gStrangerShared.bones[foot == 1 ? eStrangerLFoot : eStrangerRFoot];
    const CVector at =
        modelInstance.modelPtr && bone >= 0 ? modelInstance.getBoneOrigin(bone) : CVector(0, 0, 0);
    // On a ladder the sound uses the ladder's ground type and skips the onGround test, since the
    // feet are on rungs.
    if (CMorvexActor* ladder = ladderToClimb ? ladderToClimb : ladderToDescend) {
        CVector world;
        localToWorld(world, at);
        playFootstep(world, ladder->getGroundType(), 1.0f);
        return;
    }
    if (!onGround) return;
    // Running is tested first, so a blend of 0.45 run and 0.55 walk gives one loud step, not two.
    if (stateWeight(eRun) > FOOT_WEIGHT)
        footstepAt(at, RUN_FOOTSTEP_VOLUME);
    else if (stateWeight(eWalk) > FOOT_WEIGHT || stateWeight(eBack) > FOOT_WEIGHT)
        footstepAt(at, 1.0f);
}
