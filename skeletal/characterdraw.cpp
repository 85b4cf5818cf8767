// characterdraw.cpp - how a character is drawn in the set's passes (its model and cloths, the burn
// and shock overlays, the stuck stakes), and the small per-frame effects derived classes call:
// visible breath, footsteps on motion events and spaced voice lines; the editor move.
#include <cmath>
#include <cstdio>

#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/models/keyframedinstance.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/deformable.h"
#include "weapons/firesystem.h"

namespace {

constexpr int32_t BURNT_FLAGS = 201;
constexpr int32_t GLOW_FLAGS = 355;
constexpr int32_t SHOCK_FLAGS = 615;
constexpr int32_t SHOCK_SHADE = 0xC000;
constexpr int32_t SHOCK_COLOURED_VERTICES = 2000;
// The shock overlay is drawn with the pose enlarged by a tenth, which keeps it outside the normal
// surface.
constexpr float SHOCK_SCALE = 1.1f;
constexpr float BREATH_FREEZING = 32.0f; // degrees
constexpr float BREATH_PUFF_TIME = 0.2f;
constexpr float BREATH_PHASE_TIME = 1.5f;
constexpr float VOICE_SPACING = 0.1f;

CModelDrawRoute* sRoute = nullptr;
// The shock texture's offset: advances only while the local hero is shocked.
uint32_t sShockOffset = 0;

// Returns a lasting reference for each name, compared without regard to case, so repeated draws
// share one entry. When all 8 entries are taken, an unknown name gets the first one.
STextureRef* namedTexture(const char* textureName) {
    static STextureRef table[8] = {};
    static int used = 0;
    for (int i = 0; i < used; ++i)
        if (equalFolded(table[i].name, textureName)) return &table[i];
    if (used == 8) return &table[0]; // the table holds the few names of this file
    copyString(table[used].name, sizeof table[used].name, textureName);
    return &table[used++];
}

} // namespace

// The route is one shared pointer for all characters. It is not owned here and must stay valid
// while characters are drawn.
void setCharacterDrawRoute(CModelDrawRoute* route) { sRoute = route; }
CModelDrawRoute* characterDrawRoute() { return sRoute; }

// Turns the eight corners of the local box into world space and tests the box around them. That
// box can be larger than the rotated one, so a character near the edge may pass although it is
// just out of view.
bool CCharacter::isBoxOnScreen() {
    CBoundingBox3D local, world;
    getBoundingBox(local);
    world.clear();
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, moved;
        world.addPoint(localToWorld(moved, local.getCorner(point, corner)));
    }
    return world.isVisible();
}

// --- Passes ---------------------------------------------------------------------------------

int CCharacter::render() {
    CHECK_ACTOR(this);
    // drawn is cleared only in a pass whose colour has a zero top byte. Otherwise an earlier 1
    // survives, and renderTransparent and updateBreath rely on it.
    if ((uint32_t(gScreen.currentColor) >> 24) == 0) drawn = 0;
    if (inBackground) return 0;
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        drawn = 1;
        drawCharacter();
        if (gMotionDebugFlag && !gRenderer->getShadowMode() && hasModel() &&
            modelInstance.getMotionList()) {
            modelInstance.drawDebugText(this);
            drawAimPoints();
        }
    }
    restoreRenderTransform();
    return visible ? 1 : 0;
}

// Counterpart of render for characters in the background: each skips what the other draws. It
// leaves drawn unchanged.
void CCharacter::renderBackground(int) {
    CHECK_ACTOR(this);
    if (!inBackground) return;
    setRenderTransform();
    if (isBoxOnScreen()) drawCharacter();
    restoreRenderTransform();
}

// Draws the flames only if render has set drawn, and so must come after it.
int CCharacter::renderTransparent() {
    CHECK_ACTOR(this);
    if (fireCount > 0 && drawn && hasModel() && modelInstance.modelPtr) {
        const CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < fireCount; ++i) {
            const int32_t bone = fires[i].bone;
            if (!partPresent(fires[i].part) || bone < 0 || bone >= skeleton->boneCount) continue;
            // Flames on a root bone are not drawn, though they still add heat and spread.
            if (skeleton->boneList[bone].parent < 0) continue;
            flames[i].renderTransparent();
        }
    }
    return drawn;
}

// Needs the transform set by setRenderTransform. Once burnt, the normal model and its cloths are
// left out and the burn pass draws the body instead. The overlays are skipped in the shadow pass.
void CCharacter::drawCharacter() {
    const bool model = hasModel() && modelInstance.modelPtr;
    if (!burnt && model) {
        modelInstance.draw(-1, -1, 1, 0, sRoute);
        clothList.draw(&modelInstance);
    }
    if (!gRenderer->getShadowMode() && model) {
        if (!ethereal) drawBurnPass();
        if (shockTimer > 0.0f) drawShockPass();
    }
    if (model) drawStakes();
    if (gGame->debugDisplay) drawDebugProbes();
}

void CCharacter::drawBurnPass() {
    if (fireCount == 0) return;
    gRenderer->texture(namedTexture("CHAR2.RAW"));
    CDeformableModel* model = modelInstance.modelPtr;
    // Uses the detail level whose points are already prepared, if there is one, so the glow lies
    // on the same vertices as the model drawn before it.
    const int32_t lod = modelInstance.pointsLOD >= 0 ? modelInstance.pointsLOD
                                                     : model->chooseLOD(modelInstance.bounds);
    if (burnt) {
        modelInstance.draw(lod, BURNT_FLAGS, 0, 1, sRoute);
        return;
    }
    float heat[MAX_BONES];
    // The same test as in updateFire, so whichever runs first starts the one second countdown. The
    // glow is still drawn this time; the charred look follows at the next draw.
    if (computeBoneHeat(heat)) {
        burnt = 1;
        burnOutTimer = 1.0f;
    }
    // Fills the vertex pool that the loop below writes its opacities into, so it must come first.
    modelInstance.rotateVertices(lod);
    const int32_t count = model->vertexCount[lod];
    for (int32_t v = 0; v < count && v < GLOBAL_VERTEX_COUNT; ++v) {
        const CDeformableModel::SVert& vert = model->vertexList[lod][v];
        int64_t sum = 0;
        for (int k = 0; k < vert.boneCount; ++k) {
            // A vertex bound to a single bone counts fully, whatever weight is stored. With
            // weights 0.5 and 0.5 on heats 65535 and 0 the opacity is 32767.
            const float weight = vert.boneCount == 1 ? 1.0f : vert.weight[k];
            sum += int64_t(weight * heat[vert.boneIndex[k]]);
        }
        // Heat is a sum over fires and can exceed 65535, so it is added up in 64 bits and cut off
        // here.
        const int32_t intensity = sum > 65535 ? 65535 : int32_t(sum);
        // The glow pass blends by vertex alpha: the heat is each vertex's opacity.
        gVertexPool[v].fog = intensity;
    }
    modelInstance.renderPolygons(GLOW_FLAGS, 1, sRoute);
}

// Draws the model a second time, slightly enlarged, with a random bolt texture. The pose is
// changed for this and put back at the end, so no return may be added between savePose and
// restorePose.
void CCharacter::drawShockPass() {
    gRenderer->setAdditive(1);
    gRenderer->setShade(SHOCK_SHADE);
    // Limited to the local hero, so several shocked characters do not speed up the shared offset.
    // At 1/60 second it moves by about 139810, and being unsigned it wraps without trouble.
    if (this == gLocalHero) sShockOffset += uint32_t(gFrameSeconds * 8388608.0f);
    char textureName[16];
    std::snprintf(textureName, sizeof textureName, "BOLT%d.RAW", int(randomInt(1, 6)));
    gRenderer->texture(namedTexture(textureName));
    static SSavedPose saved; // one shock pass at a time, on the main thread
    modelInstance.savePose(saved);
    modelInstance.scaleBranch(SHOCK_SCALE, -1);
    modelInstance.computeBoneMatrices();
    CDeformableModel* model = modelInstance.modelPtr;
    // The points must be built again from the enlarged pose, in this order: deform, rotate,
    // texture coordinates. The vertex colours are set last, just before drawing.
    const int32_t lod = model->chooseLOD(modelInstance.bounds);
    modelInstance.deformVerticies(lod);
    modelInstance.rotateVertices(lod);
    modelInstance.computeCylindricalUVs(int32_t(sShockOffset), 0);
    const int32_t count = model->vertexCount[lod];
    for (int32_t v = 0; v < count && v < SHOCK_COLOURED_VERTICES; ++v) {
        gVertexPool[v].shade = 45874;
        gVertexPool[v].lightGreen = 45874;
        gVertexPool[v].lightBlue = 65535;
    }
    modelInstance.renderPolygons(SHOCK_FLAGS, 1, sRoute);
    modelInstance.restorePose(saved);
    // The prepared points belong to the enlarged pose, so they are marked as not valid for later
    // draws.
    modelInstance.pointsLOD = -1;
    gRenderer->setAdditive(0);
}

void CCharacter::drawStakes() {
    if (stakeCount == 0) return;
    CKeyFramedModelInstance* stake = stakeModel();
    if (!stake->model) return;
    for (int i = 0; i < stakeCount; ++i) {
        if (!partPresent(stakes[i].part)) continue;
        // Bone-relative transform times bone transform gives the stake in model space; the
        // character's own transform is already active on the renderer.
        const CXform frame =
            CXform::multiply(stakes[i].transform, modelInstance.boneTransforms[stakes[i].bone]);
        CVector angles;
        frame.getAngles(angles);
        const CVector at = frame.getTranslation();
        gRenderer->pushTransform(angles, &at);
        stake->draw(0.0f, -1);
        gRenderer->popTransform();
    }
}

namespace {

constexpr int32_t DEBUG_FLAGS = 615;
constexpr int DEBUG_SEGMENTS = 24;

// A point (local, world units) into pool slot, lit at the shade level in every colour.
void toPool(int slot, const CVector& local, int32_t shade = 65535) {
    int32_t fixed[3];
    // Converts to fixed point and transforms by the current matrix, so the character's render
    // transform must be set.
    local.toFixedPoint(fixed);
    transformByMatrix(slot, fixed);
    gVertexPool[slot].shade = gVertexPool[slot].lightGreen = gVertexPool[slot].lightBlue = shade;
}

// A textured face record of count pool slots (0..count-1) drawn with the debug flags.
void drawPoolFace(int count) {
    // Takes 3 or 4 corners, since the texture tables have four entries. The coordinates span 0 to
    // 31, scaled by 65536.
    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
    face[FACE_COUNT] = count;
    static const int32_t u[4] = {0, 0x10000 * 31, 0x10000 * 31, 0};
    static const int32_t v[4] = {0, 0, 0x10000 * 31, 0x10000 * 31};
    for (int k = 0; k < count; ++k) {
        face[FACE_CORNERS + FACE_TEX_STRIDE * k] = k;
        face[FACE_CORNERS + FACE_TEX_STRIDE * k + 1] = u[k];
        face[FACE_CORNERS + FACE_TEX_STRIDE * k + 2] = v[k];
    }
    if (count == 3)
        gRenderer->drawTriangleList(face, 1, DEBUG_FLAGS);
    else
        gRenderer->drawFaceList(face, 1, DEBUG_FLAGS);
}

} // namespace

void CCharacter::drawDebugProbes() {
    gRenderer->texture(namedTexture("headlite.raw"));
    for (const CVector(*table)[3] : {sweepProbes, floorProbes}) {
        for (int row = 0; row < CHARACTER_PROBE_ROWS; ++row) {
            // Later rows are darker: row 0 gets 32768, row 1 gets 26214.
            const int32_t shade = (5 - row) * 32768 / 5;
            for (int k = 0; k < 3; ++k) {
                CVector local;
                // The probes are kept in world space, but toPool expects local points.
                worldToLocal(local, table[row][k]);
                toPool(k, local, shade);
            }
            drawPoolFace(3);
        }
    }
    float bottom, top;
    cylinderExtent(bottom, top);
    const float radius = collisionRadius * sizeScale;
    const float floorDisc = floorRadius * sizeScale;
    constexpr float STEP = 2.0f * 3.1415926535f / float(DEBUG_SEGMENTS);
    // Draws the collision cylinder as 24 upright quads of 15 degrees each; the loop after it draws
    // the floor radius as a fan of triangles at height 0.
    for (int i = 0; i < DEBUG_SEGMENTS; ++i) {
        const float a = float(i) * STEP, b = float(i + 1) * STEP;
        toPool(0, CVector(radius * std::sin(a), bottom, radius * std::cos(a)));
        toPool(1, CVector(radius * std::sin(a), top, radius * std::cos(a)));
        toPool(2, CVector(radius * std::sin(b), top, radius * std::cos(b)));
        toPool(3, CVector(radius * std::sin(b), bottom, radius * std::cos(b)));
        drawPoolFace(4);
    }
    for (int i = 0; i < DEBUG_SEGMENTS; ++i) {
        const float a = float(i) * STEP, b = float(i + 1) * STEP;
        toPool(0, CVector(0.0f, 0.0f, 0.0f));
        toPool(1, CVector(floorDisc * std::sin(a), 0.0f, floorDisc * std::cos(a)));
        toPool(2, CVector(floorDisc * std::sin(b), 0.0f, floorDisc * std::cos(b)));
        drawPoolFace(3);
    }
}

// --- Breath, footsteps, voice ---------------------------------------------------------------

// STAND-IN: the breath bubbles of a head under water replace this; until then none rise.
void CCharacter::updateBreathBubbles(float) {}

void CCharacter::updateBreath(float dt) {
    // Alternates between 1.5 seconds with puffs and 1.5 seconds without, for characters that are
    // drawn and in air below freezing.
    CHECK_ACTOR(this);
    if (!drawn || gSet.currentFog.temperature >= BREATH_FREEZING) return;
    if (!hasModel() || !modelInstance.modelPtr || !modelInstance.getMotionList()) return;
    if (modelInstance.getCurrentMotion()->state != 0) return;
    const int32_t head = modelInstance.getSkeleton()->findBone("Bip01 head", 0);
    if (head < 0) return;
    CVector model, point;
    modelInstance.boneTransforms[head].transformPoint(model, CVector(0.0f, 0.2f, 0.5f));
    localToWorld(point, model);
    if (breathPhase == 0) {
        breathPuffTimer -= dt;
        // The loop makes up for long frames: with 0.1 left and a dt of 0.45 the timer falls to
        // -0.35, and two puffs bring it back to 0.05.
        while (breathPuffTimer < 0.0f) {
            breathPuffTimer += BREATH_PUFF_TIME;
            CVector direction;
            rotateToWorld(direction, CVector(0.0f, -0.5f, 1.0f));
            gFire.addSmoke(point, 0.5f, &direction, 32768);
        }
    }
    breathPhaseTimer -= dt;
    while (breathPhaseTimer < 0.0f) {
        breathPhaseTimer += BREATH_PHASE_TIME;
        // Under water the phase does not change, while its timer keeps running.
        if (!gSet.isUnderWater(point)) breathPhase = breathPhase ? 0 : 1;
    }
}

void CCharacter::playFootEvent(int code) {
    // Turns a motion event code into a footstep at the matching foot bone. Codes 31 and 37 are the
    // louder forms of 1 and 7; other codes, and a character off the ground, give no sound.
    CHECK_ACTOR(this);
    if (!onGround || !hasModel() || !modelInstance.modelPtr) return;
    const char* boneName;
    float volume;
    switch (code) {
    case 1: boneName = "Bip01 L Foot"; volume = 1.0f; break;
    case 7: boneName = "Bip01 R Foot"; volume = 1.0f; break;
    case 31: boneName = "Bip01 L Foot"; volume = 1.7f; break;
    case 37: boneName = "Bip01 R Foot"; volume = 1.7f; break;
    default: return;
    }
    const int32_t bone = modelInstance.getSkeleton()->findBone(boneName, 0);
    if (bone < 0) return;
    footstepAt(modelInstance.boneTransforms[bone].getTranslation(), volume);
}

void CCharacter::say(const char* sound) {
    CHECK_ACTOR(this);
    // A line asked for too soon is dropped, not queued.
    if (voiceTimer > 0.0f) return;
    voiceTimer = VOICE_SPACING;
    playSound(sound);
}

// --- The editor move ------------------------------------------------------------------------

void CCharacter::slew() {
    CHECK_ACTOR(this);
    CMorvexActor::slew();
    // Runs only while the floor is still unknown: carried items are picked up without delay and
    // the floor is searched for. Later moves skip this unless floorHeight is reset.
    if (floorHeight == CHARACTER_FLOOR_UNKNOWN) {
        for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand)
            if (carryHands[hand].item) computePickup(hand, 0.0f);
        floorHeight = findFloor(floorRadius, nullptr);
    }
    updateCarriedItems(0.0f);
    updateBoundingBox();
    // The current hit points become the maximum, so a character edited here starts with a full
    // health bar.
    maxHitPoints = hitPoints;
}
