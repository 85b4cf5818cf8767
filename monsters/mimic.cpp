// mimic.cpp - CMimic: mirroring the local hero in a plane actor, arming and leaving the mirror,
// the chase and the kick, the one-second morph into its successor, its mirrored drawing, and its
// stored properties.
#include "monsters/mimic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "characters/scripted.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "raster/fixedmath.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/deformable.h"

// Makes a monster act as the local hero's reflection, then chase the hero and turn into another
// monster. Each frame process picks one of three paths: a running morph first, then the attack,
// and otherwise the mirroring with its arming test. attackMode climbs from 0 through 1 to 2, and
// morphProgress stays below 0 until beginMorph sets it to 0. setup has to run before that, since
// it builds the successor and both morph parts. The pose itself is kept unmirrored: the drawing,
// the foot positions and morph part 0 each negate x for themselves.
static_assert(MIMIC_BONES == eScriptedBoneCount, "the mimic looks up the scripted heroes' bones");

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.57079633f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.5235988f;
// Units per second at speed 1 with the walk state at full weight; attack blends this with the run
// rate by the weights of the two states.
constexpr float WALK_RATE = 4.24285698f;
constexpr float RUN_RATE = 12.2222223f;
constexpr float GRAVITY = 32.0f;
const CVector EYE_POINT(0.0f, 0.7f, 0.3f);
const CVector HAT_OFFSET(0.0f, 0.71933335f, 0.185f);

void refuseNetworkGame() {
    if (gNetGame.role != 0) GTFO("CMimic::setup - can't use mimic in multi-player!");
}

// Null when the local hero is not a CCharacter, so each caller tests the result before using it.
CCharacter* localHero() {
    CMorvexActor* hero = actorCast(gLocalHero, gTypeCCharacter.hash);
    return hero ? static_cast<CCharacter*>(hero) : nullptr;
}

CStranger* localStranger() {
    CMorvexActor* hero = actorCast(gLocalHero, gTypeCStranger.hash);
    return hero ? static_cast<CStranger*>(hero) : nullptr;
}

// The hero's motion states in which an armed mimic leaves the mirror, and in which the kick's
// own translation does not move it.
bool isCopyState(int32_t state) {
    // Of the mimic's own states, eStand, eWalk and eRun (0, 1, 2) are in the list, while eDead
    // (12) and eKick (19) fall to the default.
    switch (state) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 16:
    case 17:
    case 20:
    case 21:
        return true;
    default:
        return false;
    }
}

// Exchanges two corners of every triangle of the morph model: its winding reversed.
void reverseWinding(CMorphModel& model) {
    // Negating x turns a triangle inside out, so corners that ran clockwise run counter-clockwise.
    // Swapping corners 1 and 2 restores the facing; the three values of a corner have to move
    // together.
    for (int32_t t = 0; t < model.triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            std::swap(model.triangles[t].corner[1][k], model.triangles[t].corner[2][k]);
}

} // namespace

CMorvexActor* createCMimic() { return new (__FILE__, __LINE__) CMimic(); }

CMimic::CMimic() {
    floorRadius = 0.5f;
    collisionRadius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    // 65536 is 1.0 in 16.16 fixed point; process replaces it with the local hero's light.
    for (int32_t& channel : scale) channel = 65536;
}

CMimic::~CMimic() {
    // Non-null only while the mimic still owns its successor: processMorph clears the pointer when
    // the mission takes the actor over, so a finished morph leaves nothing to destroy here.
    if (morphActor) destroyActor(morphActor);
    morphActor = nullptr;
}

SActorType* CMimic::getActorType() { return &gTypeCMimic; }

// --- Set-up ---------------------------------------------------------------------------------------

void CMimic::negateMorphX(int32_t model) {
    // Changes the morph's points in place, so a second call without fresh points from animateModel
    // would undo the mirroring.
    CMorphModel& m = morph.models[model];
    for (int32_t i = 0; i < m.pointCount; ++i) m.points[i].x = -m.points[i].x;
}

void CMimic::setup() {
    refuseNetworkGame();
    CCharacter* hero = localHero();
    // A missing hero, a hero without a model and an empty model name all lead to the fallback
    // model.
    const char* heroModel = hero && hero->hasModel() ? hero->modelInstance.getModelName() : "";
    modelInstance.setModelName(heroModel[0] ? heroModel : "stranger.dfm");
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    for (int i = 0; i < MIMIC_BONES; ++i)
        bones[i] = modelInstance.getSkeleton()->findBone(SCRIPTED_BONE_NAMES[i], 1);
    CEnemy::setup();
    coat.load("strcoat.cth");
    coat.reset(position(), orient, &modelInstance);
    coat.collide(position(), orient, 0.05f, floorHeight, &modelInstance);

    // A second set-up (a new size, the randomizer) replaces the successor made before.
    if (morphActor) destroyActor(morphActor);
    // Cleared at once, so that the destructor does not meet the destroyed actor if the new one is
    // refused below.
    morphActor = nullptr;
    CMorvexActor* made = createActor(morphActorType);
    CMorvexActor* enemy = actorCast(made, gTypeCEnemy.hash);
    // Catches both a failed creation and an actor of a class outside CEnemy. The cast below relies
    // on this test, and the unsuitable actor is destroyed first because the mimic has not stored
    // it.
    if (!enemy) {
        if (made) destroyActor(made);
        GTFO("CMimic failed to create morph target actor!");
    }
    morphActor = static_cast<CEnemy*>(enemy);
    morphActor->setup();

    // Both parts are taken from the reset pose, so the two shapes are matched without a motion
    // bending either. Part 0 is mirrored and its winding reversed before getReady, which needs
    // both parts in their final form.
    morph.clear();
    modelInstance.resetPose();
    modelInstance.computeBoneMatrices();
    modelInstance.computePose();
    morph.setupPart(0, &modelInstance);
    negateMorphX(0);
    reverseWinding(morph.models[0]);
    CDeformableModelInstance& other = morphActor->modelInstance;
    other.resetPose();
    other.computeBoneMatrices();
    other.computePose();
    morph.setupPart(1, &other);
    morph.getReady();
    modelInstance.computeBoneMatrices();
}

// --- The frame ------------------------------------------------------------------------------------

CXform CMimic::mirroredPlacement(CMorvexActor& plane, const CVector& heroPosition,
                                 const CVector& heroAngles) {
    // The plane's local z = 0 is the mirror: with the plane unrotated at the origin, a hero at (1,
    // 0, 4) puts the mimic at (1, 0, -4). One reflection alone cannot be written as angles; adding
    // the x reflection makes the product a plain rotation that getAngles can express. The drawing
    // supplies the x reflection again.
    CXform placement, view, hero, mirrorZ, mirrorX;
    placement.set(plane.position(), plane.orient);
    view.setView(plane.position(), plane.orient);
    hero.set(heroPosition, heroAngles);
    mirrorZ.setMirrorZ(0.0f);
    mirrorX.setMirrorX(0.0f);
    // Applied right to left: Mx first, P last.
    CXform t = CXform::multiply(mirrorX, hero);
    t = CXform::multiply(t, view);
    t = CXform::multiply(t, mirrorZ);
    return CXform::multiply(t, placement);
}

void CMimic::mirrorHero() {
    CCharacter* hero = localHero();
    if (!hero || !hero->hasModel() || !hero->modelInstance.modelPtr) return;
    CDeformableModelInstance& from = hero->modelInstance;
    const int32_t count =
        std::min(from.getSkeleton()->boneCount, modelInstance.getSkeleton()->boneCount);
    // Bones are matched by index as far as both skeletons go: with 40 and 35 bones, 0 to 34 are
    // copied. The models can differ, because the mimic's is chosen at set-up.
    for (int32_t b = 0; b < count; ++b) {
        modelInstance.boneRotations[b] = from.boneRotations[b];
        modelInstance.boneTransforms[b] = from.boneTransforms[b];
        modelInstance.boneScales[b] = from.boneScales[b];
    }
    modelInstance.rootOffset = from.rootOffset;
    modelInstance.pointsLOD = -1;

    // The coat: the hero's first cloth, as far as both have vertices.
    CCloth* heroCoat = hero->clothList.count > 0 ? hero->clothList.cloths[0] : nullptr;
    if (heroCoat && coat.positions && heroCoat->positions) {
        // Each position is held twice, in the vertex record and in a flat array of three floats
        // per vertex, and both copies must agree. Vertex 2, for example, fills floats 6, 7 and 8.
        const int32_t n = std::min(heroCoat->vertexCount, coat.vertexCount);
        for (int32_t v = 0; v < n; ++v) {
            coat.vertices[v].position = heroCoat->vertices[v].position;
            for (int k = 0; k < 3; ++k) coat.positions[3 * v + k] = heroCoat->positions[3 * v + k];
        }
    }

    // Without a plane actor the pose and coat still follow the hero, but the mimic keeps its last
    // placement.
    if (mirrorPlaneActor) {
        const CXform t = mirroredPlacement(*mirrorPlaneActor, hero->position(), hero->orient);
        CVector angles;
        t.getAngles(angles);
        setPosition(t.getTranslation(), angles);
    }
}

void CMimic::beginAttack() {
    attackMode = 2;
    coat.collide(position(), orient, gFrameSeconds, floorHeight, &modelInstance);
    if (CStranger* stranger = localStranger()) {
        CCloth* heroCoat = stranger->clothList.count > 0 ? stranger->clothList.cloths[0] : nullptr;
        if (heroCoat) {
            // Whole vertex records are copied here, where mirrorHero copies positions only,
            // because from now on the coat is simulated on its own and needs the rest of its
            // starting state too.
            const int32_t n = std::min(heroCoat->vertexCount, coat.vertexCount);
            for (int32_t v = 0; v < n; ++v) coat.vertices[v] = heroCoat->vertices[v];
        }
    }
    CCharacter* hero = localHero();
    // The hero's motion is taken over by name and at the same frame, so the mimic goes on from the
    // pose it was just mirroring before the walk is requested.
    if (hero && hero->modelInstance.getMotionList() && modelInstance.getMotionList())
        modelInstance.setMotionByName(hero->modelInstance.getCurrentMotion()->name,
                                      hero->modelInstance.curFrameNumber);
    setState(eWalk);
    consolePrintf(gConsole, "%s attacking hero\n", name);
}

void CMimic::attack(float dt) {
    CCharacter* hero = localHero();
    if (!hero) return;
    victim = hero;
    CVector heroPoint = hero->position();
    // Bone 0 gives where the hero's body really is, which a motion can carry away from the actor's
    // position.
    if (hero->hasModel() && hero->modelInstance.modelPtr)
        hero->localToWorld(heroPoint, hero->modelInstance.getBoneOrigin(0));
    CVector target(heroPoint.x, hero->location.y, heroPoint.z);
    // In the mimic's own frame x is sideways and z is ahead, so the angle of target is 0 when the
    // hero is straight in front. Zeroing y makes the distance purely horizontal.
    worldToLocal(target, target);
    target.y = 0.0f;
    const float distance = std::hypot(target.x, target.z);
    const bool heroDown = hero->getDeathState() != 0;
    const int32_t state = currentState();
    float approach = -1.0f;
    switch (state) {
    case eStand: {
        const float h = std::atan2(target.x, target.z);
        // The mimic notices further ahead than behind: 55 units straight in front (h = 0), 30 to
        // the side (h = PI / 2) and 5 directly behind (h = PI).
        const float reach = (1.0f - std::fabs(h) * 2.0f / PI) * 25.0f + 30.0f;
        if (!heroDown && !enemiesFrozen() && std::fabs(hero->location.y - location.y) <= 15.0f &&
            distance < reach) {
            CVector eye = position();
            if (bones[bHead] >= 0) {
                CVector local;
                modelInstance.boneTransforms[bones[bHead]].transformPoint(local, EYE_POINT);
                localToWorld(eye, local);
            }
            // Tested last, after the cheap range and height checks: geometry between the mimic's
            // eye and the hero's root bone keeps it standing.
            if (!gSet.segmentHitsGeometry(eye, heroPoint)) {
                setState(eRun);
                playSound("gh-alrt[1,4].wav");
            }
        }
        break;
    }
    case eWalk:
    case eRun: {
        if (heroDown || enemiesFrozen()) {
            setState(eStand);
            break;
        }
        if (mirrorPlaneActor) {
            CVector local;
            mirrorPlaneActor->worldToLocal(local, position());
            // The horizontal diagonal of the box covers the body at every turn. With a box 3 by 4
            // it is 5, so the morph starts once the mimic is more than 5 units deep on the plane's
            // negative z side.
            const float diagonal = std::hypot(boundingBox.maximum.x - boundingBox.minimum.x,
                                              boundingBox.maximum.z - boundingBox.minimum.z);
            if (diagonal < -local.z) {
                beginMorph();
                // beginMorph has already posed both models, so the rest of the attack frame, with
                // its motion and movement, is left out.
                return;
            }
        }
        const float w1 = modelInstance.getStateWeight(eWalk);
        const float w2 = modelInstance.getStateWeight(eRun);
        // The distance for this frame, not a speed. Halfway through a blend from walk to run (0.5
        // each) it comes to about 8.23 units per second at speed 1.
        walkSpeed = dt * speed * (w1 * WALK_RATE + w2 * RUN_RATE);
        maxTurnRate = dt * speed * HALF_PI;
        const int walk = walkToPoint(hero->position(), hero->getPath(), CVector(0.0f, 0.0f, 2.5f),
                                     1.0f, DEGREES_10);
        // A negative answer ends the chase, a positive one means the hero is reached and starts
        // the morph, and 0 means still on the way.
        if (walk < 0) {
            setState(eStand);
        } else if (walk > 0) {
            beginMorph();
            return;
        } else {
            // The turn is divided back into radians per second: 0.02 in a frame of 1/60 s at speed
            // 1 is 1.2, above PI / 4, so the mimic slows to a walk in the bend. The test on dt *
            // speed avoids a division by zero in a frame without time.
            const float rate = dt * speed > 0.0f ? std::fabs(turn) / (dt * speed) : 0.0f;
            setState(rate > 0.785398f ? eWalk : eRun);
        }
        break;
    }
    case eDead:
        leaveBloodPool();
        break;
    case eKick: {
        if (hero->getGrabbedBy()) {
            setState(eStand);
            break;
        }
        const float frame = modelInstance.curFrameNumber;
        // The mimic still closes in during frames 0 to 2 of the kick, and the foot can hit only
        // from frame 1 to 2. Later frames play out with approach at -1, so it no longer steers.
        if (frame <= 2.0f) {
            approach = 2.5f;
            if (frame >= 1.0f && bones[bRFoot] >= 0) {
                CVector foot = modelInstance.getBoneOrigin(bones[bRFoot]);
                // The pose is unmirrored while the drawn model is mirrored, so x is negated to
                // test the hit where the foot is seen.
                foot.x = -foot.x;
                CVector at;
                localToWorld(at, foot);
                SDamageInfo damage = meleeDamage(7.0f, 15.0f);
                if (hitVictimAt(at, 0.2f, damage)) playSound("gh-hits[1,4].wav");
            }
        }
        break;
    }
    default:
        setState(eRun);
        break;
    }
    // Only the early kick sets approach. If the walk does not report arrival at 2.5 units from the
    // hero, the kick is dropped for a run.
    if (approach >= 0.0f) {
        walkSpeed = dt * speed;
        maxTurnRate = dt * speed * PI;
        if (walkToPoint(hero->position(), hero->getPath(), CVector(0.0f, 0.0f, approach), 3.0f,
                        DEGREES_30) != 1)
            setState(eRun);
    }

    // The motion, with footsteps at the mirrored feet.
    SMotionEvents events;
    playMotion(dt * speed, events);
    for (int32_t i = 0; i < events.count; ++i) {
        const int32_t event = events.codes[i];
        // Motion event 1 belongs to the left foot and 7 to the right; other codes give -1 and make
        // no footstep.
        const int32_t foot = event == 1 ? bones[bLFoot] : event == 7 ? bones[bRFoot] : -1;
        if (foot >= 0 && onGround) {
            CVector at = modelInstance.getBoneOrigin(foot);
            at.x = -at.x;
            footstepAt(at, 1.0f);
        }
    }
    const int32_t now = currentState();
    // A mimic that stands or lies dead without a floor actor is at rest and skips gravity and the
    // move; on a floor actor it is still moved.
    if (!((now == eStand || now == eDead) && !floorActor)) {
        velocity.y -= GRAVITY * dt;
        CVector delta = step;
        delta.y += velocity.y * dt;
        // The kick is carried by the motion's own translation, while walking and running move by
        // step alone and would otherwise count their advance twice.
        if (!isCopyState(now)) {
            delta.x += modelInstance.movement.x;
            delta.z += modelInstance.movement.z;
        }
        move(delta);
    }
    settlePose();
    modelInstance.computeBoneMatrices();
    // Comes after the move and the new bone matrices, so the cloth collides with the body where it
    // now stands.
    coat.collide(position(), orient, dt, floorHeight, &modelInstance);
}

void CMimic::beginMorph() {
    if (!morphActor)
        GTFO("CMimic::beginMorph() - can't do this unless morphActor has been created!");
    // The successor has been waiting outside the mission since set-up, so light, placement and set
    // are handed over now, in time for its first appearance.
    for (int i = 0; i < 3; ++i) morphActor->scale[i] = scale[i];
    morphActor->isMorphCopy = 1;
    morphActor->setPosition(position(), orient);
    morphActor->location.set = location.set;
    morphProgress = 0.0f;
    setState(eStand);
    // A step of zero time fills both morph parts with current poses, so the blend has valid points
    // even if it is drawn before the next process.
    processMorph(0.0f);
    consolePrintf(gConsole, "%s morphing into type %s\n", name, morphActorType);
}

void CMimic::processMorph(float dt) {
    if (!morphActor) GTFO("CMimic::processMorph - can't process morph unless we've started morph!");
    // With frames of 0.25 s progress reads 0.25, 0.5 and 0.75, and the fourth frame reaches 1.0
    // and hands over without another pose.
    morphProgress += dt / MIMIC_MORPH_SECONDS;
    if (morphProgress < 1.0f) {
        float left = dt;
        if (modelInstance.getMotionList()) modelInstance.advance(left);
        // Reset before the second call, so both models advance by the same time whatever the first
        // call leaves in left.
        left = dt;
        if (morphActor->modelInstance.getMotionList()) morphActor->modelInstance.advance(left);
        modelInstance.computePose();
        modelInstance.computeBoneMatrices();
        morphActor->modelInstance.computePose();
        morphActor->modelInstance.computeBoneMatrices();
        morph.animateModel(0, &modelInstance, 0);
        morph.animateModel(1, &morphActor->modelInstance, 0);
        // Needed after each animateModel, which writes unmirrored points again. The winding is not
        // touched, as the triangles keep the reversal made at set-up.
        negateMorphX(0);
        return;
    }
    gSit->assignDefaultName(morphActor);
    gSit->addActor(morphActor);
    // Ownership passes to the mission here. If the pointer stayed, the destructor would destroy
    // the new monster along with the mimic.
    morphActor = nullptr;
    gSit->markActorToDelete(this, 1);
}

void CMimic::process() {
    const float dt = gFrameSeconds;
    refuseNetworkGame();
    if (CMorvexActor* hero = gLocalHero)
        for (int i = 0; i < 3; ++i) scale[i] = hero->scale[i];
    // Goes before the timers and the attack: once the morph runs, nothing else may move or pose
    // the mimic.
    if (morphProgress >= 0.0f) {
        processMorph(dt);
        return;
    }
    if (!updateTimers(dt)) return;
    if (attackMode >= 2) {
        attack(dt);
        updateBoundingBox();
        return;
    }
    // Arming is kept: when the condition stops holding later, attackMode stays at 1. The condition
    // is no longer tested after that.
    if (attackMode <= 0 && gEventList.testCondition(attackCondition)) attackMode = 1;
    if (gEventList.testCondition(mirrorCondition)) {
        mirrorHero();
        CCharacter* hero = localHero();
        // Runs after mirrorHero in the same frame, so the attack starts from a fresh copy of pose
        // and place. While the mirror condition fails, an armed mimic cannot start it.
        if (attackMode == 1 && hero && hero->modelInstance.getMotionList() &&
            isCopyState(hero->modelInstance.getCurrentMotion()->state))
            beginAttack();
    }
    updateBoundingBox();
}

// --- Drawing --------------------------------------------------------------------------------------

void CMimic::drawMirrored() {
    // Toggled instead of set, so that inside a pass that is already mirrored the two reflections
    // cancel out.
    gRenderer->setMirrored(!gRenderer->mirrored);
    pushMatrixOnly();
    // The model frame's x axis reversed: the view rotation's x row, the eye and the light.
    gView.matrix[0] = -gView.matrix[0];
    gView.matrix[1] = -gView.matrix[1];
    gView.matrix[2] = -gView.matrix[2];
    gView.eye[0] = -gView.eye[0];
    gView.lightDir[0] = -gView.lightDir[0];
    invertViewMatrix();
    modelInstance.draw(-1, -1, 1, 0, characterDrawRoute());
    coat.drawJoined(&modelInstance);
    // Drawn within the mirrored view, so the hat is reflected with the head. Its frame faces the
    // other way from the head bone's, hence the half turn.
    CStranger* stranger = localStranger();
    if (stranger && bones[bHead] >= 0 && stranger->hatModel.model) {
        const CXform& head = modelInstance.boneTransforms[bones[bHead]];
        CVector at, angles;
        head.transformPoint(at, HAT_OFFSET);
        head.getAngles(angles);
        angles.y += PI;
        gRenderer->pushTransform(angles, &at);
        stranger->hatModel.draw(0.0f, -1);
        gRenderer->popTransform();
    }
    drawStakes();
    if (gMotionDebugFlag && !gRenderer->getShadowMode() && modelInstance.getMotionList())
        modelInstance.drawDebugText(this);
    popMatrix();
    // The inverse is derived from the view matrix, so it has to be rebuilt after the change above
    // and again once popMatrix has brought the old matrix back.
    invertViewMatrix();
    gRenderer->setMirrored(!gRenderer->mirrored);
}

int CMimic::render() {
    CHECK_ACTOR(this);
    // While morphing, renderTransparent draws the blend in place of the model, and drawing here
    // too would show both.
    if (morphProgress >= 0.0f) return 0;
    if (inBackground) return 0;
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        drawn = 1;
        drawMirrored();
    }
    restoreRenderTransform();
    return visible ? 1 : 0;
}

int CMimic::renderTransparent() {
    CHECK_ACTOR(this);
    if (morphProgress < 0.0f) return CEnemy::renderTransparent();
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) morph.blend(morphProgress);
    restoreRenderTransform();
    return visible ? 1 : 0;
}

void CMimic::renderBackground(int rebuilding) {
    CHECK_ACTOR(this);
    if (!poolMe) return;
    // From now on render leaves the mimic out, since the background holds its picture.
    if (rebuilding) inBackground = 1;
    setRenderTransform();
    if (isBoxOnScreen()) {
        modelInstance.draw(-1, -1, 1, 0, characterDrawRoute());
        coat.drawJoined(&modelInstance);
    }
    restoreRenderTransform();
}

int CMimic::getCollisionType(SCollisionInfo& shape) {
    CHECK_ACTOR(this);
    if (currentState() == eDead) return 0;
    const float height = boundingBox.maximum.y;
    shape.cylinderTop = height;
    shape.cylinderRadius = 1.0f;
    // With a box 5 high, a ray of type 1 meets a cylinder from -0.1 to 5.5 of radius 1.3, and
    // other queries one from 2 to 5 of radius 1.
    if (shape.rayType == 1) {
        shape.cylinderBottom = -0.1f;
        shape.cylinderTop = height + 0.5f;
        shape.cylinderRadius = 1.3f;
    } else {
        shape.cylinderBottom = 2.0f;
    }
    return 2;
}

int CMimic::getDeathState() { return 0; }

void CMimic::actorDeleted(CMorvexActor* actor) {
    // With the plane gone mirrorHero stops placing the mimic, and an attacking mimic can morph
    // only by reaching the hero.
    if (mirrorPlaneActor == actor) mirrorPlaneActor = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Stored properties ----------------------------------------------------------------------------

void CMimic::archive() {
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    ioString(attackCondition, "attackCondition");
    ioInt(&attackMode, "attackMode");
    ioActorPointer(&mirrorPlaneActor, "mirrorPlaneActor");
    // The order and the version tests are the file format. Data older than a field leaves it at
    // its present value, so a version 1 mimic still becomes a CGhoul.
    if (gVersionCMimic >= 2) {
        ioMotionState(&modelInstance, "motion state");
        ioString(morphActorType, "morphActorType");
    }
    if (gVersionCMimic >= 3) ioString(mirrorCondition, "mirrorCondition");
}

void CMimic::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addCondition("mirrorCondition", mirrorCondition);
    list->addCondition("attackCondition", attackCondition);
    list->addInt("attackMode", &attackMode, nullptr);
    list->addActor("mirrorPlaneActor", &mirrorPlaneActor, 0, nullptr, nullptr);
    // One less than the array, which leaves room for the terminating zero: 40 characters in 41
    // bytes.
    list->addString("morphActorType", morphActorType, MIMIC_TYPE_SIZE - 1, nullptr);
}

void CMimic::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }
