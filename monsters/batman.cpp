// batman.cpp - CBatman: hanging, falling and landing, walking or flying at the victim, the strike,
// the mist; the voice, hurt, death and severing it shares with the bat creature; its points and
// stored properties.
#include "monsters/batman.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "monsters/mist.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"

// Runs a winged monster that hangs, drops, chases on foot or in flight, strikes and turns to mist,
// and holds the attack and damage functions the bat creature calls too. In a frame, beginFrame
// comes first, the state switch picks the next motion, and finishFrame and settleMist close it.
// mistState is kept apart from the motion state and is read by drawing and collision as well, so
// the two must be changed together. A hit goes from takeDamage through hurtBat to
// CEnemy::takeDamage. The names below follow the header's enum, which indexes parts.
const char* const BATMAN_PART_NAMES[BATMAN_PARTS] = {
    "head01", "torso01",  "larm01",  "l4arm01",  "rarm01",  "r4arm01", "ass01",
    "tail01", "lthigh01", "lshin01", "rthigh01", "rshin01", "lfoot01", "rfoot01"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float WALK_ANGLE = 0.1745329f; // 10 degrees
constexpr int32_t DAMAGE_TYPE_LITHIUM = 7;
constexpr int32_t DAMAGE_KIND_BEAM = 108;

// The cast is unchecked, so this may be passed only with CBatman's type hash, as process does.
int32_t mistOfBatman(CMorvexActor* monster) { return static_cast<CBatman*>(monster)->mistState; }

} // namespace

// --- What the bat creature shares --------------------------------------------------------------

bool SBatVoice::anyPlaying() const {
    return soundPlaying(alertSound) || soundPlaying(painSound) || soundPlaying(attackSound);
}

void SBatVoice::attackCry(CMorvexActor& body) {
    // The alert call is not tested, so an attack cry can sound over it.
    if (soundPlaying(painSound) || soundPlaying(attackSound)) return;
    attackSound = uint32_t(body.playSound("batman-attack?.wav"));
}

float walkAtVictim(CEnemy& body) {
    const CVector to = body.victim->position();
    if (body.walkToPoint(to, body.victim->getPath(), CVector(0.0f, 0.0f, BAT_STRIKE_REACH), 0.5f,
                         WALK_ANGLE) < 0)
        return -1.0f;
    // Height is left out: a victim 3 along x, 4 along z and 10 above is at distance 5. A caller
    // can therefore find a victim in reach that stands well above or below.
    return std::hypot(to.x - body.location.x, to.z - body.location.z);
}

bool facesWithin30(const CMorvexActor& body, const CVector& point) {
    // Headings are measured from +z toward +x, hence x as the first argument. The wrap matters at
    // the half turn: a body at 175 degrees and a point at -175 differ by -350, which wraps to 10
    // and counts as faced.
    const float toward = std::atan2(point.x - body.location.x, point.z - body.location.z);
    return std::fabs(wrapAngle(toward - body.orient.y)) < BAT_FACING_ANGLE;
}

void strikeOrStand(CEnemy& body, SBatVoice& voice, float distance, int32_t strikeState,
                   int32_t standState) {
    if (distance <= BAT_STRIKE_REACH && body.attackTimer <= 0.0f &&
        facesWithin30(body, body.victim->position())) {
        body.setState(strikeState);
        body.attackTimer = 1.0f;
        voice.attackCry(body);
    }
    // Tested even after a strike was started, so a guardDistance below the reach wins: at distance
    // 3 with a guardDistance of 2 the body ends up standing.
    if (distance > body.guardDistance) body.setState(standState);
}

void strikeWithRightHand(CEnemy& body, int32_t handBone) {
    SDamageInfo damage = body.meleeDamage(7.0f, 15.0f);
    // The hit is placed at the hand's current position, so the striking state calls this frame
    // after frame to follow the swing.
    body.hitVictimAt(body.boneWorld(handBone), 0.4f, damage);
}

SLimbCut batLimbs(const int32_t* limbs, int32_t lowerTorso) {
    SLimbCut cut;
    // Exactly six entries are read, so a shorter array would be overrun.
    for (int i = 0; i < 6; ++i) cut.limbs[i] = limbs[i];
    cut.lowerTorso = lowerTorso;
    return cut;
}

void hurtBat(CEnemy& body, SBatVoice& voice, const SBatHurt& how, SDamageInfo& damage) {
    // painSound is left running here, because sayOnce below uses it to avoid starting a second
    // hurt cry.
    stopSound(voice.attackSound);
    stopSound(voice.alertSound);
    if (damage.effect == DAMAGE_TYPE_LITHIUM) {
        body.doubleHitWithSparks(damage);
    }
    if (damage.damageKind == DAMAGE_KIND_BEAM && body.modelInstance.modelPtr)
        body.igniteAt(body.modelInstance.getBoneOrigin(0), 0, 10.0f, 0);
    // Taken after the Lithium doubling, so an unscaled hit keeps it: 10 becomes 20, and 20 is what
    // is put back after cutLimbs.
    const float before = damage.amount;
    cutLimbs(body, how.cut, damage);
    if (!how.scaled) {
        // The severing's kill stays; its scaling by part does not apply.
        const int32_t head = how.cut.limbs[LIMB_HEAD];
        // A head index of -1 means no head is tracked and must not count as a lost one. A head
        // that is gone, from this hit or an earlier one, makes the hit deadly.
        damage.amount = head >= 0 && !body.partPresent(head) ? CHARACTER_KILL_AMOUNT : before;
    }
    // The first test keeps a hitPart of -1 from matching a torsoPart of -1. The factor applies to
    // the amount as cutLimbs left it, so 15 at this point becomes 300.
    if (how.torsoPart >= 0 && damage.damageKind == DAMAGE_KIND_STAKE &&
        damage.hitPart == how.torsoPart) {
        damage.amount *= 20.0f;
        consolePrintf(gConsole, "Shot thru the heart\n");
        if (enemyRandomFloat(0.0f, 1.0f) < 0.5f) {
            CVector along;
            // The push is given in the body's own axes and turned into world axes, so its
            // direction follows the heading.
            body.rotateToWorld(along, CVector(0.0f, 20.0f, 20.0f));
            body.burst(&along, -1.0f, 1);
        }
    }
    body.hitPoints -= damage.amount;
    if (body.hitPoints <= 0.0f) {
        body.hitPoints = 0.0f;
        const int32_t state = body.currentState();
        // Further hits on a dying or dead body still pass through here, but must not restart the
        // dying motion or its cry.
        if (state != how.dyingState && state != how.deadState) {
            body.setState(how.dyingState);
            stopSound(voice.painSound);
            voice.painSound = uint32_t(body.playSound("batman-die.wav"));
        }
    } else {
        // Picks state 4, 5 or 6 with the default firstFlinch, just below dying at 7. A hit that is
        // survived replaces whatever motion was running, even a strike or the hang.
        body.setState(how.firstFlinch + enemyRandomInt(0, 2));
        body.sayOnce(voice.painSound, "batman-hurt?.wav");
    }
    // The qualified name bypasses virtual dispatch; a plain call would enter the monster's own
    // takeDamage and come back here without end.
    body.CEnemy::takeDamage(damage);
}

// --- Construction and set-up ----------------------------------------------------------------------

CMorvexActor* createCBatman() { return new (__FILE__, __LINE__) CBatman(); }

CBatman::CBatman() : fallEvent{} {
    modelInstance.setModelName("batman.dfm");
    floorRadius = 0.6f;
    collisionRadius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    copyString(fallEvent, sizeof fallEvent, "none");
}

CBatman::~CBatman() = default;

SActorType* CBatman::getActorType() { return &gTypeCBatman; }

void CBatman::setup() {
    CEnemy::setup();
    modelInstance.preCache();
    findWingedBones(*this, bones);
    for (int i = 0; i < BATMAN_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(BATMAN_PART_NAMES[i], 1);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CBatman::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCBatman);
    // Values that an older version lacks are not read and keep what they had, which after
    // construction is "none" and no mist. New values belong at the end, behind a higher version
    // test.
    if (gVersionCBatman >= 2) ioString(fallEvent, "fallEvent");
    if (gVersionCBatman < 3) return;
    ioInt(&mistState, "mistState");
    ioFloat(&vanishTimer, "vanishTimer");
    ioVector(&newPos, "newPos");
}

void CBatman::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addCondition("Fall event", fallEvent);
}

void CBatman::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Points, collision and drawing ----------------------------------------------------------------

int CBatman::getAimPoints(CVector* points) {
    // One test of the head bone stands for them all, since setup fills the whole array at once.
    // The caller's array needs room for three points.
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    int count = 0;
    points[count++] = modelInstance.getBoneOrigin(bones[eBoneHead]);
    if (partPresent(parts[eAss])) points[count++] = modelInstance.getBoneOrigin(bones[eBoneSpine]);
    if (partPresent(parts[eTorso]))
        points[count++] = modelInstance.getBoneOrigin(bones[eBoneSpine2]);
    return count;
}

int CBatman::getCollisionType(SCollisionInfo& shape) {
    // Tests mistState and not the motion state, so the body stays untouchable for as long as the
    // mist itself lasts.
    if (mistState != 0) return 0;
    return CEnemy::getCollisionType(shape);
}

int CBatman::render() { return renderMist(*this, mistState, vanishTimer, true); }

// --- The frame ------------------------------------------------------------------------------------

void CBatman::chooseMove() { setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eWalk : eFly); }

void CBatman::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    // Kept for the finishFrame call at the end: in the frame where the hang turns into a fall, the
    // body still counts as hanging there.
    const int32_t state = currentState();
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (state) {
        case eStand:
            chooseVictim(dt);
            if (!victim) {
                if (patrol(dt)) setState(eWalk);
                break;
            }
            // The draw is repeated in each standing frame that has a victim. The mist is only for
            // a hero, and does not start while anyInMist reports another bat man in it.
            if (enemyRandomFloat(0.0f, 1.0f) < 0.25f && actorCast(victim, gTypeCHero.hash) &&
                !anyInMist(gTypeCBatman.hash, mistOfBatman)) {
                setState(eMist);
                mistState = 1;
                // Copied once, so the place stays fixed while the victim moves on.
                newPos = victim->position();
                vanishTimer = 0.0f;
                playSound("batman-disappear.wav");
                break;
            }
            if (distanceBetween(victim->position(), position()) < BAT_STRIKE_REACH &&
                facesWithin30(*this, victim->position()))
                setState(eStrike);
            chooseMove();
            break;
        case eWalk:
        // Both motions share the same walk, which leaves the state alone, so a flying body keeps
        // flying until it strikes, stands or loses its victim; a patrol then puts it on foot.
        case eFly: {
            chooseVictim(dt);
            if (!victim) {
                setState(patrol(dt) ? eWalk : eStand);
                break;
            }
            const float d = walkAtVictim(*this);
            if (d >= 0.0f) strikeOrStand(*this, voice, d, eStrike, eStand);
            break;
        }
        case eStrike:
            strikeWithRightHand(*this, bones[eBoneRightHand]);
            break;
        case eDead:
            leaveBloodPool();
            break;
        case eHang:
            chooseVictim(dt);
            // The event alone is enough to drop it, even with no victim chosen.
            if (victim || gEventList.testCondition(fallEvent)) {
                setState(eFall);
                if (!voice.anyPlaying()) voice.alertSound = uint32_t(playSound("batman-alert.wav"));
            }
            break;
        case eFall:
            // Landing starts a little above the ground: with the floor at 5, once the height is
            // below 6.
            if (location.y < floorHeight + 1.0f) setState(eLand);
            break;
        case eMist:
            // Present leads back to standing, where the next move is decided afresh; back goes
            // straight into the chase. Other results keep the mist state for another frame.
            switch (stepMist(*this, mistState, vanishTimer, newPos, "batman-disappear.wav", dt)) {
            case eMistPresent:
                setState(eStand);
                break;
            case eMistBack:
                chooseMove();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    finishFrame(*this, dt, state != eHang);
    // Called whatever the state, since a hit can replace the mist motion with a flinch or death
    // while mistState is still set.
    settleMist(*this, mistState, eMist);
}

// --- Damage ---------------------------------------------------------------------------------------

void CBatman::takeDamage(SDamageInfo& damage) {
    SBatHurt how;
    const int32_t limbs[6] = {parts[eLArm],  parts[eL4Arm], parts[eRArm],
                              parts[eR4Arm], parts[eHead],  parts[eTorso]};
    how.cut = batLimbs(limbs, parts[eAss]);
    // Naming the torso turns on the heart shot; the scaling by part stays on by default.
    how.torsoPart = parts[eTorso];
    hurtBat(*this, voice, how, damage);
}
