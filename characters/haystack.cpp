// haystack.cpp - CHaystack, the boxer: registration, set-up, his punches and their motion events.
#include "characters/haystack.h"

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "skeletal/deformable.h"
#include "sound/sound3d.h"

namespace {

constexpr float SOUND_RADIUS = 40.0f;
constexpr float PUNCH_SOUND_CHANCE = 0.4f;

} // namespace

CMorvexActor* createCHaystack() { return new (__FILE__, __LINE__) CHaystack(); }

CHaystack::CHaystack() : nextFist(0) {
    // An index of -1 stands for a bone not looked up yet; setup() fills the table.
    for (int32_t& bone : bones) bone = -1;
    modelInstance.setModelName("haystack.dfm");
}

CHaystack::~CHaystack() = default;

SActorType* CHaystack::getActorType() { return &gTypeCHaystack; }

void CHaystack::setup() {
    // The base set-up runs first, so the head bone and the lowered guard set below are the values
    // that remain.
    CHero::setup();
    findBones(SCRIPTED_BONE_NAMES, eScriptedBoneCount, bones);
    headBone = bones[eScriptedHead];
    weaponDrawn = 0;
}

bool CHaystack::movesWithoutRootMotion(int32_t state) const {
    return state == HAYSTACK_STATE_PUNCH_A || state == HAYSTACK_STATE_PUNCH_B;
}

bool CHaystack::keepsHeadStill(int32_t state) const { return state == HAYSTACK_STATE_NO_HEAD_TURN; }

void CHaystack::attack(int32_t& desired) {
    controls.fire = 0;
    // The choice reads nextFist but does not change it; landFist() does. The first punch is state
    // 15 because nextFist starts at 0. A punch cut off before its fist event leaves nextFist as it
    // was, so the same state is chosen again.
    desired = nextFist ? HAYSTACK_STATE_PUNCH_A : HAYSTACK_STATE_PUNCH_B;
}

void CHaystack::landFist(int32_t bone) {
    SDamageInfo damage;
    damage.amount = HAYSTACK_PUNCH_DAMAGE;
    damage.source = this;
    damage.sourceCarrier = this;
    hitAround(bone, HAYSTACK_FIST_RADIUS, damage);
    // The flip ignores what hitAround() found, so a miss changes the fist just as a hit does.
    nextFist = nextFist ? 0 : 1;
}

bool CHaystack::handleMotionEvent(int32_t event) {
    const auto near = [&] {
        return isNearListener(location.x, location.y, location.z, SOUND_RADIUS) != 0;
    };
    switch (event) {
    case 101:
        landFist(bones[eScriptedLHand]);
        return true;
    case 102:
        landFist(bones[eScriptedRHand]);
        return true;
    case 103:
    case 105:
    case 107:
        if (near()) playSound("box-swing?.wav");
        return true;
    case 104:
    case 106:
    case 108:
        // Distance is tested first, so no random number is drawn when he is out of earshot.
        if (near() && randomFloat(0.0f, 1.0f) < PUNCH_SOUND_CHANCE) playSound("box-punch?.wav");
        return true;
    default:
        return false;
    }
}
