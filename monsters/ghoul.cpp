// ghoul.cpp - CGhoul: its frame (hunting, clawing, grabbing and biting, feeding on a dead hero,
// lying dead, twitching and getting up, healing at a dark way point, running berserk, the flinch),
// being hurt and cut apart, its points and its stored properties; and the severing that the imp
// and the smiley share.
#include "monsters/ghoul.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "game/herotable.h"
#include "props/waypoint.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "skeletal/motionlist.h"
#include "sound/sfx.h"
#include "ui/wildcard.h"
#include "weapons/gore.h"

// The entries must stay in the order of the part enum, because setup stores the index found for
// entry i in parts[i] and the code then reads it as parts[eHead] and so on.
const char* const GHOUL_PART_NAMES[GHOUL_PARTS] = {
    "r high arm01", "r lo arm01", "l high arm01", "l lo arm01",   "r thigh01", "r shin01",
    "l thigh01",    "l shin01",   "lo torso01",   "high torso01", "head01"};
// randomize draws an index from 0 to 4, so a sixth body needs both a longer array and a wider
// draw.
const char* const GHOUL_MODELS[5] = {"guul.dfm", "chubgul2.dfm", "guullmap.dfm", "longguul.dfm",
                                     "chubguul.dfm"};
const CVector GHOUL_LEFT_HAND_OFFSET(-0.6f, 0.0f, 0.0f);
const CVector GHOUL_RIGHT_HAND_OFFSET(0.6f, 0.0f, 0.0f);

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_5 = 0.08726646f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.5235988f;
// The time a flinch takes to fade from weight 1 to 0; applyFlinch takes dt divided by this off the
// weight in a frame.
constexpr float FLINCH_SECONDS = 0.7f;
constexpr float HEALED_HIT_POINTS = 100.0f;
constexpr int32_t LIGHT_DAMAGE_KIND = 108; // the light gun's beam

// Same order as the bone enum, by which bones[] is read. Parts and bones name opposite sides: the
// code pairs part eRHighArm with bone bLUpperArm and part eLLoArm with bone bRForeArm. Keep that
// crossing wherever a part test goes with a bone.
const char* const GHOUL_BONE_NAMES[GHOUL_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine2"};

// Truncates towards zero: 0.5 s becomes 32768 and 10 s becomes 655360. The result has to fit 32
// bits, so the seconds must stay below 32768.
int32_t toFixed(float seconds) { return int32_t(seconds * 65536.0f); }

// The cast down rests on actorCast having matched the type hash first. Callers test the result for
// null before using it as a character.
CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

// Counts the dying stage as well as the finished one; feed waits for the value 2 in particular
// before it starts eating.
bool dyingOrDead(CCharacter* character) { return character->getDeathState() != 0; }

float horizontalDistance(const CVector& a, const CVector& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The blood of a dig or a bite at the point: a random 8 to 12, times 0.25, particles.
void sprayDig(const CVector& at, int bloodType) {
    // The cast drops the fraction, so 8 to 12 times 0.25 gives 2 particles, and 3 just when the
    // draw reaches 12.
    gGore->bleed(at, nullptr, int(enemyRandomFloat(8.0f, 12.0f) * 0.25f), bloodType);
}

} // namespace

// --- The severing shared with the imp and the smiley ---------------------------------------------

CVector characterBoneWorld(CCharacter& character, int32_t bone) {
    // The position is the fallback answer; localToWorld overwrites it when there is a bone and a
    // bound model.
    CVector at = character.position();
    if (bone >= 0 && character.hasModel() && character.modelInstance.modelPtr)
        character.localToWorld(at, character.modelInstance.getBoneOrigin(bone));
    return at;
}

// Works on the caller's damage record: hitPart may be filled in, and amount and bleed are scaled
// in place. The caller must therefore subtract the amount after this call, as CGhoul::takeDamage
// does.
bool cutLimbs(CEnemy& body, const SLimbCut& cut, SDamageInfo& damage) {
    // The drawn entry may be -1 on a model that lacks the part; the hit then matches no limb and
    // is scaled like one that names no part.
    if (damage.severChance > 0.0f && damage.hitPart < 0) damage.hitPart = cut.limbs[enemyRandomInt(0, 5)];
    int limb = -1;
    for (int i = 0; i < 6; ++i)
        if (damage.hitPart >= 0 && damage.hitPart == cut.limbs[i]) limb = i;
    bool severed = false;
    if (limb >= 0) {
        // Later tests override earlier ones. The record's chance gives way to the fixed head and
        // torso chances, then the dismemberment setting raises it to 1, and blood switched off
        // brings it to 0 even so. A cut marked certain ignores both settings.
        float chance = damage.severChance;
        if (limb == LIMB_HEAD) chance = 0.05f;
        if (limb == LIMB_TORSO) chance = cut.torsoChance;
        if (!cut.certain) {
            if (gGame->gratuitousDismembermentFlag) chance = 1.0f;
            if (!gGame->bloodFlag) chance = 0.0f;
        } else {
            chance = 1.0f;
        }
        // A chance of 1 or more succeeds without drawing a random number, so it can't fail on the
        // draw.
        const bool success =
            chance >= 1.0f || (chance > 0.0f && enemyRandomFloat(0.0f, 1.0f) < chance);
        if (success && body.partPresent(damage.hitPart)) {
            // A zero direction is passed on as null, so a record without a direction is told apart
            // from a real one.
            const bool still = damage.direction.x == 0.0f && damage.direction.y == 0.0f &&
                               damage.direction.z == 0.0f;
            const CVector* along = still ? nullptr : &damage.direction;
            CBodyPart* part =
                createBodyPart(body.position(), body.orient, along, &body, 0, 0, body.bloodType);
            body.attachSeveredPart(part, damage.hitPart, cut.struckMode);
            // Entries 0 and 2 are the upper arms and the entry after each is its lower arm, which
            // goes onto the same body part. This is why the order of limbs[] matters.
            if (limb == 0 || limb == 2)
                body.attachSeveredPart(part, cut.limbs[limb + 1], cut.lowerArmMode);
            // The arms and head hang on the upper torso, so they come off too, as separate pieces.
            // Losing the torso thereby also loses the head, which the headKills test below picks
            // up.
            if (limb == LIMB_TORSO)
                for (int piece : {0, 1, 2, 3, LIMB_HEAD})
                    if (cut.limbs[piece] >= 0)
                        body.severPart(cut.limbs[piece], along, cut.piecesMode);
            body.say("limb?.wav");
            if (part) part->launch();
            if (cut.headKills && cut.limbs[LIMB_HEAD] >= 0 &&
                !body.partPresent(cut.limbs[LIMB_HEAD]))
                damage.amount = 9999.0f;
            damage.bleed *= 7.0f;
            severed = true;
        }
    }
    // The scaling below applies whether or not the part came off. A hit of 10 counts 25 on the
    // head, 10 on either torso part and 5 on an arm, a leg or no named part. The 9999 of a lost
    // head is scaled too, to 24997.5 for a head hit.
    const bool torso = damage.hitPart >= 0 && (damage.hitPart == cut.limbs[LIMB_TORSO] ||
                                               damage.hitPart == cut.lowerTorso);
    if (limb == LIMB_HEAD)
        damage.amount *= 2.5f;
    else if (!torso)
        damage.amount *= 0.5f;
    return severed;
}

// --- Construction and set-up ----------------------------------------------------------------------

CMorvexActor* createCGhoul() { return new (__FILE__, __LINE__) CGhoul(); }

CGhoul::CGhoul() {
    modelInstance.setModelName("guul.dfm");
    floorRadius = 0.75f;
    collisionRadius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    // The two timers and ariseTimer are counted down against gFrameTime, so they are set in fixed
    // point and not in float seconds.
    burpTimer = toFixed(enemyRandomFloat(20.0f, 35.0f));
    spasmTimer = toFixed(enemyRandomFloat(4.0f, 10.0f));
    ariseTimer = toFixed(10.0f);
    // Lives include the present one, as takeDamage takes one off at a death. With 3 the ghoul can
    // get up twice, with 1 not at all.
    livesLeft = enemyRandomInt(1, 3);
}

CGhoul::~CGhoul() = default;

SActorType* CGhoul::getActorType() { return &gTypeCGhoul; }

// The model name must be settled before this runs, since bones and parts are looked up in
// whichever body is bound. preCache comes before the lookups because they go through the skeleton
// and model pointers. Lives, twitch count and ariseTimer are left alone here, so stored values
// survive set-up.
void CGhoul::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    for (int i = 0; i < GHOUL_BONES; ++i)
        bones[i] = modelInstance.getSkeleton()->findBone(GHOUL_BONE_NAMES[i], 1);
    for (int i = 0; i < GHOUL_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(GHOUL_PART_NAMES[i], 1);
    CEnemy::setup();
    lightStun = 0.0f;
    darkWayPoint = nullptr;
    darkTimer = 0.0f;
    berserk = 0;
    stuckTimer = 0.0f;
    alertSound = madSound = dieSound = 0;
}

void CGhoul::randomize() { modelInstance.setModelName(GHOUL_MODELS[enemyRandomInt(0, 4)]); }

void CGhoul::actorDeleted(CMorvexActor* actor) {
    // The way point is a plain pointer that process follows each frame while it is set, so it has
    // to be dropped before the actor goes away.
    if (darkWayPoint == actor) darkWayPoint = nullptr;
    CEnemy::actorDeleted(actor);
}

// A part the model never had (-1) counts as not whole, just like one cut off.
bool CGhoul::whole(int part) const { return parts[part] >= 0 && partPresent(parts[part]); }

int CGhoul::lowerArmsLeft() const { return int(whole(eRLoArm)) + int(whole(eLLoArm)); }

// --- Stored properties and the sheet --------------------------------------------------------------

void CGhoul::archive() {
    // At the written version 7 neither the speed nor the guardDistance branch runs; both are there
    // to read older records. The calls must keep their order and version limits, or older stored
    // ghouls no longer match.
    const int32_t version = gVersionCGhoul;
    CEnemy::archive();
    if (version < 4) ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version >= 2 && version <= 6) ioFloat(&guardDistance, "guardDistance");
    if (version >= 3) ioInt(&livesLeft, "livesLeft");
    if (version >= 5) ioMotionState(&modelInstance, "motion state");
    if (version >= 6) {
        ioPartStatus(&modelInstance, "partStatus");
        ioInt(&spasmCount, "spasmCount");
        ioInt(&livesLeft, "livesLeft");
        ioInt(&ariseTimer, "ariseTimer");
    }
}

void CGhoul::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addIntRange("Lives left", &livesLeft, 0, 999999, nullptr);
}

void CGhoul::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CGhoul::renderBackground(int rebuilding) {
    if (spasmCount != 0 || livesLeft > 0) return;
    CEnemy::renderBackground(rebuilding);
}

// --- Points ---------------------------------------------------------------------------------------

CVector& CGhoul::getTargetPoint(CVector& out) {
    if (bones[bHead] < 0 || !modelInstance.modelPtr) return CEnemy::getTargetPoint(out);
    modelInstance.boneTransforms[bones[bHead]].transformPoint(out, CVector(0.0f, 0.7f, 0.3f));
    return out;
}

int CGhoul::getAttackPoint(CVector& worldPoint) {
    // A state weight above 0 is enough, so the point is also given while the grab motion is still
    // blending in or out.
    if (!modelInstance.getMotionList() || modelInstance.getStateWeight(eGrab) <= 0.0f) return 0;
    const CVector points[4] = {boneWorld(bones[bLHand]), boneWorld(bones[bLForeArm]),
                               boneWorld(bones[bRHand]), boneWorld(bones[bRForeArm])};
    worldPoint = CVector(0.0f, 0.0f, 0.0f);
    for (const CVector& p : points) {
        worldPoint.x += 0.25f * p.x;
        worldPoint.y += 0.25f * p.y;
        worldPoint.z += 0.25f * p.z;
    }
    return 1;
}

// Writes up to five points, so the caller's array needs room for that many. The spine comes first;
// a part that is not whole is left out and the later points move up.
int CGhoul::getAimPoints(CVector* points) {
    if (!modelInstance.modelPtr || bones[bSpine] < 0) return CEnemy::getAimPoints(points);
    const CVector spine = modelInstance.getBoneOrigin(bones[bSpine]);
    int count = 0;
    points[count++] = spine;
    // Starting at the list index gives neighbouring ghouls different orders. Index 6 starts at 2:
    // head, upper torso, then the two arms. A negative index starts at 0.
    const int start = setListIndex >= 0 ? setListIndex % 4 : 0;
    for (int i = 0; i < 4; ++i) {
        switch ((start + i) % 4) {
        case 0:
        case 1: {
            const bool right = (start + i) % 4 == 0;
            if (!whole(right ? eRHighArm : eLHighArm)) break;
            const CVector u = modelInstance.getBoneOrigin(bones[right ? bLUpperArm : bRUpperArm]);
            // Across, the point lies halfway between the upper arm and the spine; in height it is
            // 70 percent of the way up from spine to upper arm, and in depth it keeps the arm's
            // value.
            points[count++] = CVector(0.5f * (u.x + spine.x), 0.7f * u.y + 0.3f * spine.y, u.z);
            break;
        }
        case 2:
            if (whole(eHead)) points[count++] = modelInstance.getBoneOrigin(bones[bHead]);
            break;
        default:
            if (whole(eHighTorso)) points[count++] = modelInstance.getBoneOrigin(bones[bSpine2]);
            break;
        }
    }
    return count;
}

// The offset goes from the hand bone's frame to the model's frame and then to the world. Without a
// bone or model the ghoul's own position is returned, so a claw is then tested from there.
CVector CGhoul::handPoint(bool right) {
    const int32_t bone = bones[right ? bRHand : bLHand];
    CVector at = position();
    if (bone < 0 || !modelInstance.modelPtr) return at;
    CVector local;
    modelInstance.boneTransforms[bone].transformPoint(local, right ? GHOUL_RIGHT_HAND_OFFSET
                                                                   : GHOUL_LEFT_HAND_OFFSET);
    localToWorld(at, local);
    return at;
}

// --- The frame ------------------------------------------------------------------------------------

void CGhoul::handleEvent(int32_t event) {
    CCharacter* prey = asCharacter(victim);
    // These codes come from beginFrame, and process handles them before its switch on the state.
    // The prey may have died, been freed or been seized by another since the motion began, so each
    // case checks it again.
    switch (event) {
    case 5: {
        bool grabbed = false;
        if (prey && !dyingOrDead(prey) && !prey->getGrabbedBy() && prey->canBeGrabbedNow(this, 0)) {
            CVector ahead;
            // The catch point is 2.5 ahead of the ghoul, the same distance at which process holds
            // the approach. The prey must be within 1 of it horizontally and within 4 in height,
            // and setGrabbed can still refuse; failing that, the ghoul walks on.
            localToWorld(ahead, CVector(0.0f, 0.0f, 2.5f));
            const CVector at = prey->position();
            if (horizontalDistance(ahead, at) <= 1.0f && std::fabs(ahead.y - at.y) <= 4.0f)
                grabbed = prey->setGrabbed(this, 0) != 0;
        }
        if (!grabbed) setState(eWalk);
        break;
    }
    case 10: {
        // A bite needs the hold to be this ghoul's own. If it was broken or another has the prey,
        // the grab ends without damage.
        if (!prey || prey->getGrabbedBy() != this) {
            setState(eWalk);
            break;
        }
        if (dyingOrDead(prey)) {
            prey->releaseFromGrabber();
            setState(eWalk);
            break;
        }
        SDamageInfo bite = meleeDamage(15.0f, 25.0f);
        CBoundingBox3D box;
        prey->getBoundingBox(box);
        // The bite lands at the middle of the prey's box, 70 percent of the way up. It is set in
        // the prey's own frame, and the world point for the blood is worked out before the damage
        // is dealt.
        bite.hitPoint = CVector(0.5f * (box.minimum.x + box.maximum.x),
                                box.minimum.y + 0.7f * (box.maximum.y - box.minimum.y),
                                0.5f * (box.minimum.z + box.maximum.z));
        CVector at;
        prey->localToWorld(at, bite.hitPoint);
        prey->takeDamage(bite);
        // The amount is read after takeDamage, which gets the record by reference and may have
        // scaled it. An amount of 20 gives 12.5, cut to 12 particles.
        gGore->bleed(at, nullptr, int(double(bite.amount) * 2.5 * 0.25), prey->bloodType);
        // A bite that kills must let go at once, or the dead prey would stay held while the ghoul
        // walks away.
        if (prey->hitPoints <= 0.0f) {
            prey->releaseFromGrabber();
            setState(eWalk);
        }
        playSound("ghoul-eat-?.wav");
        break;
    }
    case 11:
    case 12:
    case 13:
    case 16: {
        CCharacter* hero = asCharacter(gLocalHero);
        const int blood = hero ? hero->bloodType : 0;
        const int32_t bone = event == 11   ? bones[bLHand]
                             : event == 12 ? bones[bRHand]
                                           : bones[bHead];
        sprayDig(boneWorld(bone), blood);
        if (event == 11 || event == 12)
            playSound("ghoul-dig-?.wav @1.3");
        else if (event == 13 || enemyRandomFloat(0.0f, 1.0f) < 0.5f)
            playSound("ghoul-eat-?.wav @1.3");
        else
            playSound("ghoul-dig-?.wav @1.3");
        break;
    }
    default:
        break;
    }
}

// The caller has already made sure there is a hero and that he is dying or dead; nothing here
// tests the pointer again.
void CGhoul::feed() {
    CCharacter* hero = asCharacter(gLocalHero);
    // The way of eating is chosen once: 0 with no lower arm, eEat2 with one, either motion at even
    // chances with both. Nothing in the ghoul's methods sets it back to -1, so an arm lost later
    // doesn't change the choice.
    if (feedState < 0) {
        const int arms = lowerArmsLeft();
        feedState = arms == 0   ? 0
                    : arms == 1 ? eEat2
                                : (enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eEat1 : eEat2);
        if (feedState != 0) gGame->heroBeingEatenFlag = 1;
    }
    if (feedState == 0) {
        setState(eStand);
        return;
    }
    // The spot is measured along the hero's own z axis from his root bone, not from his position,
    // so it follows the body as it falls: 5.5 out for eEat2 and 2 for eEat1.
    const float d = feedState == eEat2 ? 5.5f : 2.0f;
    CVector offset;
    hero->rotateToWorld(offset, CVector(0.0f, 0.0f, d));
    const CVector root = characterBoneWorld(*hero, 0);
    const CVector target(root.x + offset.x, root.y + offset.y, root.z + offset.z);
    const int result = walkToPoint(target, nullptr, CVector(0.0f, 0.0f, 0.0f), 0.5f, DEGREES_5);
    // A ghoul that arrives while the hero is still falling waits at the spot until his death state
    // is 2.
    if (result > 0 && hero->getDeathState() == 2) {
        setState(feedState);
        if (feedState == eEat1)
            playSoundDelayed("ghoul-scream-!-?.wav", enemyRandomFloat(0.5f, 1.2f));
    }
}

void CGhoul::chooseAttack(float r) {
    CCharacter* prey = asCharacter(victim);
    const float wR = whole(eLLoArm) ? (1.0f - std::fabs(r - 3.4f) / 3.4f) * 0.3f : 0.0f;
    const float wL = whole(eRLoArm) ? (1.0f - std::fabs(r - 2.5f) / 2.5f) * 0.4f : 0.0f;
    const float wG =
        prey && prey->canBeGrabbedNow(this, 0) ? (1.0f - std::fabs(r - 2.5f) / 2.5f) * 0.3f : 0.0f;
    const float total = wR + wL + wG;
    if (total <= 0.0f) return;
    const float x = enemyRandomFloat(0.0f, total);
    setState(x < wR ? eClawRight : x < wR + wL ? eClawLeft : eGrab);
    attackTimer = 0.7f;
}

void CGhoul::walkOrRun(int32_t state, float dt) {
    if (berserk && state == eWalk) setState(eRun);
    // The stun is counted down here and in the standing state. This branch moves the ghoul to
    // standing, where the rest of the time runs out.
    if (lightStun > 0.0f) {
        lightStun -= dt;
        setState(eStand);
        return;
    }
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    CCharacter* hero = asCharacter(gLocalHero);
    // A dead hero comes before victims, healing and attacks; while he lies there the ghoul does
    // nothing else in this state.
    if (hero && dyingOrDead(hero)) {
        feed();
        return;
    }
    chooseVictim(dt);
    CCharacter* prey = asCharacter(victim);
    if (!prey) {
        if (!patrol(dt)) setState(eStand);
        return;
    }
    const float r = horizontalDistance(position(), prey->position());
    // Below 25 hit points, a ghoul that still has a lower arm looks for a place to heal. If one is
    // found, the branch below already heads for it in the same frame.
    if (hitPoints < 25.0f && lowerArmsLeft() > 0 && !darkWayPoint) findDarkWayPoint(dt);
    if (darkWayPoint) {
        const int result = walkToPoint(darkWayPoint->position(), darkWayPoint->getPath(),
                                       CVector(0.0f, 0.0f, 0.0f), 3.0f, 0.0f);
        // On arrival darkTimer becomes the time to stay, 10 to 30 s. When the point can't be
        // reached it is the wait before the next search, 30 s.
        if (result > 0) {
            setState(eStand);
            darkTimer = enemyRandomFloat(10.0f, 30.0f);
        } else if (result < 0) {
            darkTimer = 30.0f;
            darkWayPoint = nullptr;
        } else if (currentState() == eWalk) {
            setState(eRun);
        }
        return;
    }
    const int result =
        walkToPoint(prey->position(), prey->getPath(), CVector(0.0f, 0.0f, 2.5f), 1.0f, DEGREES_10);
    if (result < 0) {
        setState(eStand);
        return;
    }
    // An attack needs the ghoul in position, a lower arm, the pause over, the prey in nobody's
    // grip and no flinch still showing, as the flinch bends the same upper body.
    if (result > 0 && lowerArmsLeft() > 0 && attackTimer <= 0.0f && !prey->getGrabbedBy() &&
        flinchWeight <= 0.0f)
        chooseAttack(r);
}

void CGhoul::claw(int32_t state, float& approach) {
    CCharacter* prey = asCharacter(victim);
    if (!prey || prey->getGrabbedBy()) {
        setState(eWalk);
        return;
    }
    // Redrawn on each frame of the claw, so the pause that counts is the last value set before the
    // motion ends.
    attackTimer = enemyRandomFloat(0.2f, 0.5f);
    const bool right = state == eClawRight;
    const float frame = modelInstance.getFramePosition();
    // Past frame 2 the claw neither follows the victim nor hits. Up to then approach is set so
    // that process keeps the ghoul at reach, and from frame 1 on the hand is tested against the
    // victim.
    if (!whole(right ? eLLoArm : eRLoArm) || frame > 2.0f) return;
    approach = right ? 3.4f : 2.5f;
    if (frame < 1.0f) return;
    SDamageInfo damage = meleeDamage(7.0f, 15.0f);
    if (berserk) damage.amount *= 2.0f;
    if (hitVictimAt(handPoint(right), right ? 0.2f : 0.4f, damage)) playSound("gh-hits?.wav");
}

// Runs on each frame of lying. Twitching goes on freely while lives are left and is rationed once
// they are gone; getting up is considered only with a life left.
void CGhoul::lieDead() {
    if (livesLeft <= 0) leaveBloodPool();
    berserk = 0;
    if (spasmCount > 0 || livesLeft > 0) {
        spasmTimer -= gFrameTime;
        if (spasmTimer <= 0) {
            // The count falls before the twitch is decided, so from the default of 2 the first
            // expiry twitches and the second brings the count to 0 and stops it. renderBackground
            // waits for that 0.
            if (livesLeft <= 0) --spasmCount;
            if (spasmCount > 0 || livesLeft > 0) {
                setState(eTwitch);
                spasmTimer = toFixed(enemyRandomFloat(1.0f, 12.0f));
            }
        }
    }
    if (livesLeft <= 0) return;
    bool tryNow = false;
    // The sign of ariseTimer tells two phases apart. Positive, it counts down the 10 s minimum set
    // at death. Then it becomes a random negative value and counts up to 0: a draw of 12 s means
    // up to 22 s on the ground in all. During the second phase a near victim makes the ghoul try
    // at once.
    if (ariseTimer > 0) {
        ariseTimer -= gFrameTime;
        if (ariseTimer <= 0) {
            ariseTimer = -toFixed(enemyRandomFloat(0.0f, 30.0f));
            tryNow = ariseTimer == 0;
        }
    } else {
        if (victim) {
            const float d = distanceBetween(victim->position(), position());
            if (fastDistance(d * d) < 8.0f) tryNow = true;
        }
        ariseTimer += gFrameTime;
        if (ariseTimer >= 0) tryNow = true;
    }
    if (tryNow) tryToArise();
}

void CGhoul::tryToArise() {
    float bottom = stepHeight * sizeScale;
    float top = bodyHeight * sizeScale;
    // The cylinder must have some height. If the body height lies below the step height, the box's
    // top is used, and failing that half a unit above the bottom.
    if (top < bottom) top = boundingBox.maximum.y;
    if (top < bottom) top = bottom + 0.5f;
    bool clear = true;
    // Its own body must not block the sweep. resetRayQuery is called on both outcomes, so this
    // setting doesn't carry over to later queries.
    gSet.ignore(this);
    for (int k = 0; k < 4 && clear; ++k) {
        // The four angles are 0, 90, 180 and 270 degrees, giving steps of 0.05 along +z, +x, -z
        // and -x. A fraction below 1 means something stopped the sweep, and the loop ends.
        const float a = float(k) * PI / 2.0f;
        const float fraction = gSet.sweepCylinderXZ(
            location.x, location.z, 0.05f * std::sin(a), 0.05f * std::cos(a),
            collisionRadius * sizeScale, location.y + bottom, location.y + top);
        if (fraction < 1.0f) clear = false;
    }
    gSet.resetRayQuery();
    if (clear) {
        setState(eArise);
        // livesLeft already lacks the life just lost. With 1 left the ghoul gets 10 to 20 points,
        // with 2 left 10 to 30.
        hitPoints = enemyRandomFloat(10.0f, 10.0f * float(livesLeft + 1));
    } else {
        // Three units run out almost at once, so lieDead soon draws a new wait of up to 30 s.
        // Forgetting the victim keeps one standing on the spot from causing a new try every frame.
        ariseTimer = 3;
        victim = nullptr;
    }
}

void CGhoul::findDarkWayPoint(float dt) {
    if (berserk) return;
    darkTimer -= dt;
    if (darkTimer > 0.0f) return;
    // Added to the remainder instead of assigned, so the overshoot of the last frame counts
    // towards the next wait.
    darkTimer += enemyRandomFloat(1.0f, 2.0f);
    CMorvexActor* found = nullptr;
    for (int32_t i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* point = actorCast(gSet.actors.actors[i], gTypeCWayPoint.hash);
        if (!point || !matchWildcard("darkPoint*", point->name, 0)) continue;
        bool taken = false;
        // A point serves one ghoul at a time, which is judged by the darkWayPoint of the other
        // ghouls in the enemy list and not by a mark on the point.
        for (int32_t j = 0; j < gSet.enemies.count && !taken; ++j) {
            CMorvexActor* other = actorCast(gSet.enemies.actors[j], gTypeCGhoul.hash);
            taken = other && other != this && static_cast<CGhoul*>(other)->darkWayPoint == point;
        }
        if (taken) continue;
        CPathMap* map = point->getPath();
        if (!map) map = getPathMapFor(point->position(), 0);
        if (!map) GTFO("CGhoul::findDarkWayPoint - Can't get temp path map");
        CVector heading;
        // Asks the point's map for a way from where the ghoul stands; the answer 1 counts as
        // reachable. The loop goes on, so a later match replaces an earlier one.
        if (map->getDirectionTo(position(), heading, setListIndex) == 1) found = point;
    }
    darkWayPoint = found;
}

void CGhoul::bleedStumps() {
    if (poolMe) return;
    if (whole(eHighTorso)) {
        spawnGoreAtBone(parts[eRHighArm], bones[bLUpperArm], 0.2f);
        // A lower arm's wound is looked at only while the upper arm is there, since cutting the
        // upper arm takes the lower with it. Without the upper torso a single wound at the spine
        // replaces those of the arms and head.
        if (whole(eRHighArm)) spawnGoreAtBone(parts[eRLoArm], bones[bLForeArm], 0.2f);
        spawnGoreAtBone(parts[eLHighArm], bones[bRUpperArm], 0.2f);
        if (whole(eLHighArm)) spawnGoreAtBone(parts[eLLoArm], bones[bRForeArm], 0.2f);
        spawnGoreAt(parts[eHead], bones[bHead], 0.7f);
    } else {
        spawnGoreAt(parts[eHighTorso], bones[bSpine2], 0.5f);
    }
    bleed();
}

void CGhoul::applyFlinch(float dt) {
    if (flinchWeight <= 0.0f || flinchMotion < 0 || !modelInstance.modelPtr) return;
    // At weight 1 the motion is at its start and covers the branch fully. The cube holds it strong
    // for long: at weight 0.5 the blend is still 1 - 0.125 = 0.875, and it drops quickly near the
    // end.
    const float frame = modelInstance.getFrameForTime(flinchMotion, 1.0f - flinchWeight);
    const float keep = 1.0f - flinchWeight;
    modelInstance.blendPose(flinchMotion, frame, 1.0f - keep * keep * keep, bones[bSpine],
                            defaultBoneWeight);
    flinchWeight = std::max(0.0f, flinchWeight - dt / FLINCH_SECONDS);
}

// The order matters: beginFrame gives the motion events, the state code decides on movement, and
// endMove carries it out. The flinch goes on top of the settled pose and before animate. When
// beginFrame answers false the rest of the frame is skipped.
void CGhoul::process() {
    const float dt = gFrameSeconds;
    const bool running = currentState() == eRun;
    SMotionEvents events;
    if (!beginFrame(dt, running ? 4.0f * PI : PI / 2.0f, 1.0f, events)) return;
    // Walking is scaled by the walk state's weight so the step grows as the motion blends in. With
    // speed 1 and dt 0.05 a run covers 0.4, a full walk 0.15 and a half-blended one 0.075.
    walkSpeed =
        running ? 8.0f * dt * speed : modelInstance.getStateWeight(eWalk) * 3.0f * dt * speed;
    for (int32_t i = 0; i < events.count; ++i) handleEvent(events.codes[i]);

    // Negative means no attack is closing in. The claw and grab states set the distance to keep
    // from the victim, and the block after the switch acts on it.
    float approach = -1.0f;
    // While a script leads the ghoul, the whole state switch is skipped, so it neither hunts nor
    // heals.
    if (scriptWalk(dt, eStand, eWalk)) {
        if (followStatus == 2) setState(eRun);
    } else {
        const int32_t state = currentState();
        switch (state) {
        case eStand:
            if (lightStun > 0.0f) {
                lightStun -= dt;
            } else if (darkWayPoint) {
                if (distanceBetween(darkWayPoint->position(), position()) < 4.0f) {
                    darkTimer -= dt;
                    // One hit point a second, so a stay of 10 to 30 s restores at most 10 to 30.
                    // The time runs only within 4 of the point; when it is up the point is
                    // released and other ghouls can take it.
                    hitPoints = std::min(HEALED_HIT_POINTS, hitPoints + dt);
                    if (darkTimer < 0.0f) {
                        darkTimer = 0.0f;
                        darkWayPoint = nullptr;
                    }
                }
            } else if (patrol(dt)) {
                setState(eWalk);
            } else {
                chooseVictim(dt);
                if (victim) {
                    setState(eWalk);
                    const bool alertOn = alertSound && isSfxPlaying(SfxHandle(alertSound));
                    const bool madOn = madSound && isSfxPlaying(SfxHandle(madSound));
                    if (!(alertOn && madOn)) alertSound = uint32_t(playSound("ghoul-alert-?.wav"));
                }
            }
            break;
        case eWalk:
        case eRun:
            walkOrRun(state, dt);
            break;
        case eClawRight:
        case eClawLeft:
            claw(state, approach);
            break;
        case eLying:
            lieDead();
            break;
        case eGrab: {
            CCharacter* prey = asCharacter(victim);
            // Prey held by someone else ends the grab. Prey held by nobody is still being closed
            // in on, and prey in this ghoul's own grip needs no approach, so the motion's bite
            // events carry on.
            if (!prey || (prey->getGrabbedBy() && prey->getGrabbedBy() != this))
                setState(eWalk);
            else if (!prey->getGrabbedBy())
                approach = 2.5f;
            break;
        }
        case eEat1:
        case eEat2:
            burpTimer -= gFrameTime;
            if (burpTimer <= 0) {
                playSound("burp[1,2].wav");
                burpTimer = toFixed(enemyRandomFloat(15.0f, 30.0f));
            }
            // A new victim interrupts the meal; the ghoul stands first and hunts from there.
            chooseVictim(dt);
            if (victim) setState(eStand);
            break;
        default:
            break;
        }
    }
    if (approach >= 0.0f && flinchWeight <= 0.0f && victim) {
        CCharacter* prey = asCharacter(victim);
        const CVector root = prey ? characterBoneWorld(*prey, 0) : victim->position();
        // If the victim can't be kept at reach the attack is broken off, and the turn already
        // worked out is cancelled so the ghoul doesn't swing round as it starts to walk.
        if (walkToPoint(root, victim->getPath(), CVector(0.0f, 0.0f, approach), 3.0f, DEGREES_30) <=
            0) {
            setState(eWalk);
            turn = 0.0f;
        }
    }

    const bool moving = std::fabs(turn) > 0.01f || std::hypot(step.x, step.z) > 0.01f;
    endMove(dt);
    settlePose();
    applyFlinch(dt);
    animate(dt);

    if (!moving) {
        if (walkSound) killSfx(SfxHandle(walkSound));
        walkSound = 0;
    } else if (!walkSound || !isSfxPlaying(SfxHandle(walkSound))) {
        char sound[64];
        std::snprintf(sound, sizeof sound, "ghoul-walk-?.wav *%f", double(speed));
        walkSound = uint32_t(playSoundTracked(sound));
    }
    bleedStumps();
    if (darkWayPoint && currentState() == eRun) {
        // Slower than 0.5 a second counts as stuck, for instance under 0.025 in a frame of 0.05 s.
        // A second of that without a break gives up the way point and holds off the next search
        // for 30 s; a faster frame restarts the second.
        if (horizontalDistance(position(), lastPosition) < 0.5f * dt) {
            stuckTimer -= dt;
            if (stuckTimer < 0.0f) {
                darkTimer = 30.0f;
                darkWayPoint = nullptr;
                berserk = 0;
            }
        } else {
            stuckTimer = 1.0f;
        }
    }
    lastPosition = position();
}

// --- Being hurt -----------------------------------------------------------------------------------

void CGhoul::takeDamage(SDamageInfo& damage) {
    if (alertSound) killSfx(SfxHandle(alertSound));
    alertSound = 0;
    // This is tested before the hit changes the state, as standing with a way point is what marks
    // a ghoul as healing. Berserk makes it run, doubles its claws and stops new searches until
    // lieDead clears it.
    if (darkWayPoint && currentState() == eStand) {
        darkTimer = 30.0f;
        darkWayPoint = nullptr;
        berserk = 1;
        stuckTimer = 1.0f;
        lastPosition = position();
        consolePrintf(gConsole, "go berzerk\n");
    }
    if (damage.damageKind == LIGHT_DAMAGE_KIND) lightStun = 4.0f;
    // The limbs go in the order cutLimbs expects, upper arms at 0 and 2 with their lower arms
    // next, which differs from the part enum's order. The mode fields keep their defaults.
    SLimbCut cut;
    const int order[6] = {eRHighArm, eRLoArm, eLHighArm, eLLoArm, eHead, eHighTorso};
    for (int i = 0; i < 6; ++i) cut.limbs[i] = parts[order[i]];
    cut.lowerTorso = parts[eLoTorso];
    cutLimbs(*this, cut, damage);
    releaseVictim();
    // Tested after the cut so a head lost to this very hit counts. A model without a head part is
    // not headless; otherwise it would die at the first touch.
    const bool headless = parts[eHead] >= 0 && !partPresent(parts[eHead]);
    hitPoints -= damage.amount;
    if (headless) hitPoints = 0.0f;
    const int32_t state = currentState();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        if (isMorphCopy) {
            shatter();
        } else if (state != eDead && state != eLying) {
            // Losing the head takes all remaining lives, so the ghoul stays down. Otherwise one
            // life goes: from 2 it drops to 1 and the ghoul can rise again, from 1 to 0 it can't.
            livesLeft = headless ? 0 : livesLeft - 1;
            int32_t fall = enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eFall1 : eFall2;
            // Stakes override the random fall: eFall1 in general, eFallStaked when one of them
            // sits in the upper torso.
            if (stakeCount > 0) {
                fall = eFall1;
                for (int i = 0; i < stakeCount; ++i)
                    if (parts[eHighTorso] >= 0 && stakes[i].part == parts[eHighTorso])
                        fall = eFallStaked;
            }
            setState(fall, 1);
            sayOnce(dieSound, "ghoul-die-!-?.wav @1.6");
            ariseTimer = toFixed(10.0f);
            spasmTimer = toFixed(enemyRandomFloat(4.0f, 10.0f));
            getFlies(50.0f, 25.0f);
        }
    } else {
        // Standing, clawing and grabbing are always broken off by a full hit motion. In other
        // states this happens one time in four; otherwise a flinch is laid over the motion, so a
        // walking ghoul keeps coming.
        if (state == eStand || state == eClawRight || state == eGrab || state == eClawLeft ||
            enemyRandomFloat(0.0f, 1.0f) < 0.25f) {
            setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eHit1 : eHit2, 1);
        } else {
            char motion[32];
            std::snprintf(motion, sizeof motion, "guul flinch%d",
                          enemyRandomFloat(0.0f, 1.0f) < 0.5f ? 1 : 2);
            CMotionList* list = modelInstance.getMotionList();
            const int32_t found = list ? list->findMotion(motion, 0) : -1;
            // A motion list without the flinch leaves the old flinch values untouched, and the hit
            // then shows no reaction in the pose.
            if (found >= 0) {
                flinchMotion = found;
                flinchWeight = 1.0f;
            }
        }
        sayOnce(madSound, "ghoul-mad-!-?.wav");
    }
    CEnemy::takeDamage(damage);
}
