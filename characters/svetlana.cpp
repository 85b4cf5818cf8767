// svetlana.cpp - CSvetlana, the blade fighter: registration, set-up, healing, her slashes and their
// motion events, the glowing blades, the cape and hair, and her damage reactions.
#include "characters/svetlana.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/deformable.h"

namespace {

constexpr float CLOTH_FIRST_STEP = 0.05f; // seconds
const char* const BLADE_BONE_NAMES[] = {"Bipblade01", "BipR14"};
const char* const BLADE_PART_NAMES[] = {"lblade01", "rblade02"};

bool isOneOf(int32_t state, std::initializer_list<int32_t> states) {
    for (int32_t s : states)
        if (s == state) return true;
    return false;
}

} // namespace

CMorvexActor* createCSvetlana() { return new (__FILE__, __LINE__) CSvetlana(); }

CSvetlana::CSvetlana() : nextBlade(0), bladeParts{-1, -1}, painSound(0) {
    for (int32_t& bone : bones) bone = -1;
}

CSvetlana::~CSvetlana() = default;

SActorType* CSvetlana::getActorType() { return &gTypeCSvetlana; }

void CSvetlana::setup() {
    modelInstance.setModelName(gGame->nudityFlag ? "svetlana.dfm" : "svetlanax.dfm");
    CHero::setup();
    findBones(SCRIPTED_BONE_NAMES, eScriptedBoneCount, bones);
    findBones(BLADE_BONE_NAMES, 2, bones + eSvetBlade);
    headBone = bones[eScriptedHead];
    weaponDrawn = 0;
    CDeformableModelInstance* skin = modelInstance.modelPtr ? &modelInstance : nullptr;
    for (CCloth* cloth : {&cape, &hair}) {
        cloth->load(cloth == &cape ? "svetcape.cth" : "svethair.cth");
        cloth->reset(position(), orient, skin);
        cloth->collide(position(), orient, CLOTH_FIRST_STEP, floorHeight, skin);
    }
    if (CDeformableModel* model = modelInstance.modelPtr)
        for (int i = 0; i < 2; ++i) bladeParts[i] = model->findPart(BLADE_PART_NAMES[i], 1);
}

int CSvetlana::setGrabbed(CMorvexActor*, int) { return 0; }

// --- The step's additions -------------------------------------------------------------------------

void CSvetlana::stepBegins(float dt) {
    if (hitPoints < SVETLANA_HEAL_UP_TO)
        hitPoints = std::fmin(hitPoints + dt, SVETLANA_HEAL_UP_TO);
}

void CSvetlana::beforeTurnLimit(float dt) { updateBreathBubbles(dt); }

bool CSvetlana::dropsRootMotionInScriptWalk(int32_t state) const {
    return state != SVETLANA_STATE_RISING && state != SVETLANA_STATE_RISING + 1;
}

bool CSvetlana::staysPut(int32_t state) const {
    return isOneOf(state, {23, 24, 25, 37, 38, 39, 40});
}

void CSvetlana::afterMovement(float dt) {
    if (currentState() == SVETLANA_STATE_RISING) location.y += SVETLANA_RISE_SPEED * dt;
}

void CSvetlana::afterAnimation(float dt) {
    CDeformableModelInstance* skin = modelInstance.modelPtr ? &modelInstance : nullptr;
    cape.collide(position(), orient, dt, floorHeight, skin);
    hair.collide(position(), orient, dt, floorHeight, skin);
}

// --- Slashes ----------------------------------------------------------------------------------------

void CSvetlana::attack(int32_t& desired) {
    controls.fire = 0;
    desired = nextBlade ? SVETLANA_STATE_SLASH_A : SVETLANA_STATE_SLASH_B;
}

void CSvetlana::slash(int32_t bone) {
    if (bone >= 0 && modelInstance.modelPtr) {
        const int32_t parent = modelInstance.getSkeleton()->boneList[bone].parent;
        if (parent < 0) GTFO("Can't find svetlana's parent bone");
        SDamageInfo damage;
        damage.amount = SVETLANA_SLASH_DAMAGE;
        damage.effect = SVETLANA_SLASH_TYPE;
        damage.severChance = SVETLANA_SLASH_SEVER;
        damage.damageKind = DAMAGE_KIND_MELEE;
        damage.source = this;
        damage.sourceCarrier = this;
        const int hits = hitAlong(boneWorld(parent), boneWorld(bone), damage);
        playSound(hits > 0 ? "svetlana-attack?.wav" : "svetlana-miss?.wav");
    }
    nextBlade = nextBlade ? 0 : 1;
}

bool CSvetlana::handleMotionEvent(int32_t event) {
    if (event == 100) {
        slash(bones[eSvetBlade]);
        return true;
    }
    if (event == 101) {
        slash(bones[eSvetR14]);
        return true;
    }
    return false;
}

// --- Drawing --------------------------------------------------------------------------------------

int CSvetlana::render() {
    gSet.ignoreNormals = 1;
    int32_t saved[INSTANCE_PARTS];
    for (int i = 0; i < INSTANCE_PARTS; ++i) saved[i] = modelInstance.partVisible[i];
    const int shown = CCharacter::render();
    if (!gRenderer->getShadowMode() && CBoundingBox3D::lastNearDepth() < SVETLANA_GLOW_DEPTH) {
        for (int i = 0; i < INSTANCE_PARTS; ++i)
            if (i != bladeParts[0] && i != bladeParts[1]) modelInstance.partVisible[i] = 0;
        const int32_t mode = gGame->enviroMapMode;
        gGame->enviroMapMode = SVETLANA_GLOW_RENDER_MODE;
        gRenderer->setAdditive(1);
        gRenderer->setShade(SVETLANA_GLOW_SHADE);
        if (shown) CCharacter::render();
        gRenderer->setAdditive(0);
        gGame->enviroMapMode = mode;
        for (int i = 0; i < INSTANCE_PARTS; ++i) modelInstance.partVisible[i] = saved[i];
    }
    if (drawn) {
        setRenderTransform();
        cape.drawJoined(nullptr);
        hair.drawJoined(nullptr);
        restoreRenderTransform();
    }
    gSet.ignoreNormals = 0;
    return shown;
}

// --- Damage -----------------------------------------------------------------------------------------

void CSvetlana::hurtReaction() {
    CScriptedHero::hurtReaction();
    cryUnlessCrying(painSound, "svet-hurt?.wav");
}

void CSvetlana::dieReaction() {
    CScriptedHero::dieReaction();
    cryInstead(painSound, "svet-die.wav");
}
