// batcreature.cpp - CBatCreature: standing, walking or swooping at the victim, the strike, the
// alert call once per set-up, being hurt and cut apart, and its stored properties.
#include "monsters/batcreature.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "foundation/frametime.h"
#include "skeletal/deformable.h"

// Runs a winged creature that stands until it has a victim, then closes in on foot or in a swoop
// and strikes with its hand. Set-up resolves bone and part names to indices, which aiming,
// striking and damage then use; this table must keep the order of the header's enum, because parts
// is indexed by it. A frame goes through beginFrame, then a scripted walk or the state switch,
// then endFrame. Walking, striking and being hurt are delegated to functions shared with CBatman.
const char* const BATCREATURE_PART_NAMES[BATCREATURE_PARTS] = {
    "head01",  "torso01", "ass01",   "tail01", "lthigh01", "lshin01", "rthigh01",
    "rshin01", "larm01",  "l4arm01", "rarm01", "r4arm01",  "lwing",   "rwing"};

namespace {

constexpr float PI = 3.14159265f;

} // namespace

CMorvexActor* createCBatCreature() { return new (__FILE__, __LINE__) CBatCreature(); }

CBatCreature::CBatCreature() {
    modelInstance.setModelName("batcreat.dfm");
    floorRadius = 0.6f;
    collisionRadius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CBatCreature::~CBatCreature() = default;

SActorType* CBatCreature::getActorType() { return &gTypeCBatCreature; }

void CBatCreature::setup() {
    CEnemy::setup();
    // Comes before the part lookup, which dereferences getModelPtr().
    modelInstance.preCache();
    findWingedBones(*this, bones);
    for (int i = 0; i < BATCREATURE_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(BATCREATURE_PART_NAMES[i], 1);
    // Clearing the handles and the flag lets a repeated set-up give the alert call again.
    voice = SBatVoice();
    alerted = 0;
}

void CBatCreature::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCBatCreature);
}

void CBatCreature::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CBatCreature::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

int CBatCreature::getAimPoints(CVector* points) {
    // Until setup has run, the head index is -1 and the base class supplies the points.
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    return aimAtBone(points, bones[eBoneHead]);
}

// --- The frame ------------------------------------------------------------------------------------

int32_t CBatCreature::closeIn(bool byChance) {
    const CVector to = victim->position();
    // Nine times in ten a chance call ends here with walking. With byChance false no random number
    // is drawn. The victim must not be null, as it is read above.
    if (byChance && enemyRandomFloat(0.0f, 1.0f) >= 0.1f) return eWalk;
    const bool level = std::fabs(to.y - location.y) < BATCREATURE_SWOOP_HEIGHT;
    return level && facesWithin30(*this, to) ? eSwoop : eWalk;
}

void CBatCreature::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    // A false result ends the frame at once, without endFrame.
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (currentState()) {
        case eStand: {
            chooseVictim(dt);
            if (!victim) {
                if (patrol(dt)) setState(eWalk);
                break;
            }
            const CVector to = victim->position();
            const float d = distanceBetween(to, position());
            if (d < BAT_STRIKE_REACH && facesWithin30(*this, to)) {
                setState(eStrike);
                voice.attackCry(*this);
            }
            if (d >= guardDistance) break;
            // strikeOrStand asks for a timer of 0 or less, so the first strike after closing in
            // need not wait.
            attackTimer = 0.0f;
            setState(d >= BATCREATURE_SWOOP_DISTANCE ? closeIn(true) : eWalk);
            // The flag is set only when the call is really started, so another cry merely puts it
            // off to a later pass.
            if (!alerted && !voice.anyPlaying()) {
                voice.alertSound = uint32_t(playSound("batman-alert.wav"));
                alerted = 1;
            }
            break;
        }
        case eWalk: {
            chooseVictim(dt);
            if (!victim) {
                setState(patrol(dt) ? eWalk : eStand);
                break;
            }
            const float d = walkAtVictim(*this);
            // A walk that gave up leaves state and timer as they are.
            if (d < 0.0f) break;
            // Beyond 10 no strike can follow in this frame, as the reach is 3.5; the swoop needs
            // no lucky draw here, only a level and faced victim.
            if (d > BATCREATURE_SWOOP_DISTANCE) {
                attackTimer = 0.0f;
                if (closeIn(false) == eSwoop) {
                    setState(eSwoop);
                    voice.attackCry(*this);
                }
            }
            strikeOrStand(*this, voice, d, eStrike, eStand);
            break;
        }
        case eStrike:
            strikeWithRightHand(*this, bones[eBoneRightHand]);
            break;
        case eDead:
            leaveBloodPool();
            break;
        // Swooping, flinching and dying end up here: the switch neither steers the body nor picks
        // a next state for them.
        default:
            break;
        }
    }
    endFrame(dt);
}

// --- Damage ---------------------------------------------------------------------------------------

void CBatCreature::takeDamage(SDamageInfo& damage) {
    SBatHurt how;
    // hurtBat finds the head through LIMB_HEAD, so the array follows that layout and not the order
    // of parts.
    const int32_t limbs[6] = {parts[eLArm],  parts[eL4Arm], parts[eRArm],
                              parts[eR4Arm], parts[eHead],  parts[eTorso]};
    how.cut = batLimbs(limbs, parts[eAss]);
    // The amount is put back after the severing; torsoPart keeps its default of -1, so there is no
    // heart shot.
    how.scaled = false;
    hurtBat(*this, voice, how, damage);
}
