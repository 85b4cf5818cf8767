// mobster.cpp - CMobster: his frame (burning, standing guard, walking and running after the victim,
// bursts, punches, voice lines, the car seat, the sniper position), the aim of the upper body, the
// loose gun search, being hurt and cut apart, his grips and his stored properties.
#include "monsters/mobster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemyeffects.h"
#include "monsters/ghoul.h"
#include "props/vehicle.h"
#include "props/waypoint.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/motionlist.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "weapons/firearms.h"

// The order must match the enum from bHead to bSpine2, because setup stores the index found for
// entry i in gMobsterBones[i].
const char* const MOBSTER_BONE_NAMES[MOBSTER_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine1",    "Bip01 Spine2"};
// The order must match the enum from pLArm to pHead; setup looks the names up one by one into
// parts.
const char* const MOBSTER_PART_NAMES[MOBSTER_PARTS] = {"larm01",   "l4arm01", "rarm01",   "r4arm01",
                                                       "rthigh01", "rshin01", "lthigh01", "lshin01",
                                                       "waist01",  "torso01", "head01"};

int32_t gMobsterBones[MOBSTER_BONES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Indexed by the kind of line, 1 to 3, so entry 0 goes unused. sayLine adds one before it builds
// the file name, so a fresh counter of 1 asks for number 2 first, and number 1 comes up after the
// count wraps.
int32_t gMobsterLineCounters[4] = {1, 1, 1, 1};

void resetMobsterClassState() {
    for (int32_t& bone : gMobsterBones) bone = -1;
    for (int32_t& counter : gMobsterLineCounters) counter = 1;
}

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_2 = 0.034906585f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.5235988f;
constexpr float DEGREES_45 = 0.7853982f;
constexpr int MAX_GUN_CANDIDATES = 10;

float horizontalDistance(const CVector& a, const CVector& b) {
    // Height is left out, so a victim on a floor straight above counts as distance 0.
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The angle of the point off straight ahead of the actor (radians, 0 ahead).
float angleOff(CMorvexActor& from, const CVector& world) {
    CVector local;
    from.worldToLocal(local, world);
    // The sign is dropped, so left and right count alike: a point at local x -1, z 1 gives 0.785,
    // the same as x 1, z 1.
    return std::fabs(std::atan2(local.x, local.z));
}

CXform gripOf(const CVector& offset, const CVector& angles) {
    CXform grip;
    grip.set(offset, angles);
    return grip;
}

} // namespace

// --- Construction and set-up ----------------------------------------------------------------------

CMorvexActor* createCMobster() { return new (__FILE__, __LINE__) CMobster(); }

// The word "none" in holdPosCond means that no condition is set, and process compares against
// exactly that text. huntByPath starts at 0 here, but setup raises it for a gangster with a post.
CMobster::CMobster() {
    modelInstance.setModelName("mobster1.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    victimHeight = 40.0f;
    huntByPath = 0;
    voiceLetter = char('b' + enemyRandomInt(0, 3));
    copyString(holdPosCond, sizeof holdPosCond, "none");
}

CMobster::~CMobster() = default;

SActorType* CMobster::getActorType() { return &gTypeCMobster; }

int CMobster::mobsterReserved() { return 0; }

void CMobster::randomize() {}

void CMobster::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    // The indices go into the array shared by all gangsters, so the one set up last decides them
    // for everybody. The models a gangster can wear therefore need the same numbering of these
    // bones.
    if (CSkeleton* skeleton = modelInstance.getSkeleton())
        for (int i = 0; i < MOBSTER_BONES; ++i)
            gMobsterBones[i] = skeleton->findBone(MOBSTER_BONE_NAMES[i], 0);
    CDeformableModel* model = modelInstance.getModelPtr();
    // Unlike the bones, the part indices belong to this one gangster. Without a model they become
    // -1, which whole() reports as missing.
    for (int i = 0; i < MOBSTER_PARTS; ++i)
        parts[i] = model ? model->findPart(MOBSTER_PART_NAMES[i], 0) : -1;
    // Hand 0 is the left and hand 1 the right. The bone carries the grip, while the part is the
    // forearm whose loss makes him drop the item.
    carryHands[0].bone = gMobsterBones[bLHand];
    carryHands[0].part = parts[pLForeArm];
    carryHands[1].bone = gMobsterBones[bRHand];
    carryHands[1].part = parts[pRForeArm];
    CEnemy::setup();
    aimWeight = 0.0f;
    fireCooldown = 0.0f;
    if (ourPost) huntByPath = 1;
    painVoice = lineVoice = screamVoice = 0;
    saidDeathCry = 0;
}

// The three pointers are compared by address and cleared before the base class takes its turn, so
// later frames see null instead of a deleted actor.
void CMobster::actorDeleted(CMorvexActor* actor) {
    if (gunToPickUp == actor) gunToPickUp = nullptr;
    if (ourPost == actor) ourPost = nullptr;
    if (vehicle == actor) vehicle = nullptr;
    CEnemy::actorDeleted(actor);
}

// A part the model does not have counts the same as one cut off. The index test comes first, so
// partPresent is not asked about -1.
bool CMobster::whole(int part) const { return parts[part] >= 0 && partPresent(parts[part]); }

CMobster* makeCarPassenger(CMorvexActor* car, int side) {
    CMobster* mobster = new (__FILE__, __LINE__) CMobster();
    mobster->modelInstance.setModelName(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? "mobster3.dfm"
                                                                            : "mobster4.dfm");
    mobster->vehicle = car;
    mobster->sideOfCar = side;
    CTommyGun* gun = new (__FILE__, __LINE__) CTommyGun();
    // The link is made from both sides: the hand knows the gun and the gun knows its carrier.
    // searchGun skips guns that have a carrier, so other gangsters will not go after this one.
    mobster->carryHands[1].item = gun;
    gun->setCarrier(mobster);
    gSit->addActor(mobster);
    gSit->addActor(gun);
    // Both start at the car's own origin; his first frames then move him to the seat through
    // placeInCar.
    mobster->setPosition(car->position(), car->orient);
    gun->setPosition(car->position(), car->orient);
    return mobster;
}

// --- Stored properties and the sheet --------------------------------------------------------------

void CMobster::archive() {
    // The order of the calls is the stored layout. Fields that exist in some versions only sit
    // behind a version test, so older data stays in step; a new field needs a higher version and
    // its own test.
    const int32_t version = gVersionCMobster;
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version < 4) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
    if (version == 2) ioClothList(&clothList, "clothList");
    if (version >= 5) {
        ioInt(&postMode, "postMode");
        ioActorPointer(&ourPost, "ourPost");
    }
    if (version >= 6) {
        ioActorPointer(&vehicle, "vehicle");
        ioInt(&sideOfCar, "sideOfCar");
    }
    if (version >= 7) {
        ioInt(&holdPosFlag, "holdPosFlag");
        ioString(holdPosCond, "holdPosCond");
    }
}

void CMobster::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addActor("Our post", &ourPost, 1, "CWayPoint", nullptr);
    list->addActor("Our car", &vehicle, 1, "CVehicle", nullptr);
    list->addBool("Left side of car", &sideOfCar);
    list->addBool("Hold pos (sniper)", &holdPosFlag);
    list->addCondition("Hold pos cond (sniper)", holdPosCond);
}

void CMobster::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Points and grips -----------------------------------------------------------------------------

int CMobster::getAimPoints(CVector* points) {
    if (!modelInstance.modelPtr || gMobsterBones[bHead] < 0) return CEnemy::getAimPoints(points);
    int count = 0;
    // Writes one to three points, so the caller's array needs room for three. The head is given
    // without asking whether it is still on; the two spine points depend on waist and torso.
    points[count++] = modelInstance.getBoneOrigin(gMobsterBones[bHead]);
    if (whole(pWaist)) points[count++] = modelInstance.getBoneOrigin(gMobsterBones[bSpine]);
    if (whole(pTorso)) points[count++] = modelInstance.getBoneOrigin(gMobsterBones[bSpine2]);
    return count;
}

CXform CMobster::getCarryObjToBodyXForm(int hand) {
    // The range test stands first so that carryHands is not indexed with a bad hand. An unknown
    // bone, for instance before setup, also falls back to the base class.
    if (hand < 0 || hand >= CHARACTER_CARRY_HANDS || carryHands[hand].bone < 0)
        return CEnemy::getCarryObjToBodyXForm(hand);
    CXform grip;
    // The elephant gun has a grip of its own in the right hand; everything else held there shares
    // the second one, and the left hand has the third.
    if (hand == 1 && actorCast(carryHands[1].item, gTypeCElephantGun.hash))
        grip = gripOf(CVector(0.378f, -0.1f, 0.309f), CVector(-0.252f, 1.588f, 1.494f));
    else if (hand == 1)
        grip = gripOf(CVector(0.2281f, -0.1379f, -0.1122f), CVector(-0.279f, 1.5848f, 1.5501f));
    else
        grip = gripOf(CVector(-0.248f, -0.14f, -0.175f), CVector(-0.456f, -1.468f, -1.709f));
    // The grip is given relative to the hand bone, so combining it with the bone's current
    // transform makes the item follow the animated hand.
    return CXform::multiply(grip, modelInstance.boneTransforms[carryHands[hand].bone]);
}

// --- Car, bursts and lines ------------------------------------------------------------------------

void CMobster::placeInCar(bool out) {
    if (!vehicle) return;
    const bool left = sideOfCar != 0;
    // Measured sideways from the car's middle, with the left side negative: the left seat is at
    // -2.2 and the place beside it at -4.2.
    const float x = out ? 4.2f : 2.2f;
    CVector at;
    vehicle->localToWorld(at, CVector(left ? -x : x, -2.35f, -1.6f));
    CVector angles = orient;
    // He faces outward, a quarter turn from the car's heading, to the side he sits on.
    angles.y = vehicle->orient.y + (left ? -PI / 2.0f : PI / 2.0f);
    setPosition(at, angles);
    if (out) {
        // The car is forgotten last, because the place and angle above are worked out from it.
        // From then on process treats him as a man on foot.
        vehicle = nullptr;
        setState(eRun);
    }
}

// fireCooldown serves twice. Here it must have run out, and is then set to the length of the
// burst, 0.5 to 1 second; when the burst is over, fireGuns sets it again as the pause before the
// next one.
void CMobster::startBurst() {
    if (fireCooldown > 0.0f) return;
    fireCooldown = enemyRandomFloat(0.5f, 1.0f);
    setState(carryHands[0].item ? eFireTwo : eFire);
}

void CMobster::sayLine(int kind) {
    if (lineTimer > 0.0f || kind < 1 || kind > 3) return;
    float length = 0.0f;
    char sound[64] = {};
    // The files are numbered without a stored count, so the end is found by asking for the next
    // one. With four files and the counter at 4, the first try asks for 5, finds no length and
    // sets the counter to 0, and the second try plays number 1.
    for (int attempt = 0; attempt < 3 && length <= 0.0f; ++attempt) {
        int32_t& counter = gMobsterLineCounters[kind];
        ++counter;
        // With foul language switched off, number 6 of the first kind is passed over and 7 is
        // tried instead.
        if (!gGame->foulLanguageFlag && kind == 1 && counter == 6) ++counter;
        // For voice c, kind 2 and counter 3 this gives "mobster-cheese-c-b-3.wav".
        std::snprintf(sound, sizeof sound, "mobster-cheese-%c-%c-%d.wav", voiceLetter,
                      char('a' + kind - 1), int(counter));
        length = gSound.getSfxLength(sound);
        if (length <= 0.0f) counter = 0;
    }
    if (length <= 0.0f) return;
    // The timer covers the line and five seconds of silence, so a 2 second line blocks the next
    // for 7. It is set before the checks below, so it runs even if the line is then held back;
    // walkOrRun reads it to learn whether a line was found.
    lineTimer = length + 5.0f;
    if (soundPlaying(screamVoice)) return;
    int speakers = 0;
    // Counts the other gangsters whose line is still sounding. With three of them speaking he may
    // still join in; with four he stays quiet.
    for (int32_t i = 0; i < gSet.enemies.count; ++i) {
        CMorvexActor* other = actorCast(gSet.enemies.actors[i], gTypeCMobster.hash);
        if (other && other != this && soundPlaying(static_cast<CMobster*>(other)->lineVoice))
            ++speakers;
    }
    if (speakers > MOBSTER_MAX_SPEAKERS) return;
    lineVoice = uint32_t(playSound(sound));
}

// --- The aim --------------------------------------------------------------------------------------

void CMobster::aimTommyGun(float dt) {
    CMorvexActor* gun = carryHands[1].item;
    // In the sniper position the sight test is skipped, so he keeps aiming at his victim through
    // cover.
    const bool sees = victim && (holdPosFlag || canSeeActor(victim));
    if (!gun || !victim || !sees) {
        // Losing the gun, the victim or the sight of him drops the weight to 0 at once, while a
        // victim who merely leaves the angle limit lowers it gradually below.
        aimWeight = 0.0f;
        return;
    }
    if (!actorCast(gun, gTypeCTommyGun.hash)) GTFO("CMobster::aimTommyGun - I'm not carrying one!");
    // 45 degrees to either side on foot, 90 in a car, where he sits sideways and cannot turn his
    // body toward the victim.
    const float limit = vehicle ? 2.0f * DEGREES_45 : DEGREES_45;
    CVector target = victim->position();
    // Raises the aim from the victim's position to his body, by 4 for a hero and by 3 for anyone
    // else.
    target.y += actorCast(victim, gTypeCHero.hash) ? 4.0f : 3.0f;
    const CVector hand = boneWorld(gMobsterBones[bRHand]);
    const CVector d(target.x - hand.x, target.y - hand.y, target.z - hand.z);
    // The difference of two headings can pass half a turn, so it is wrapped below. With a heading
    // of 3.0 and a target at -3.0 it is -6.0, which becomes 0.283, the short way round.
    float yaw = std::atan2(d.x, d.z) - orient.y;
    while (yaw > PI) yaw -= 2.0f * PI;
    while (yaw < -PI) yaw += 2.0f * PI;
    const float flat = std::hypot(d.x, d.z);
    float pitch = -std::atan2(d.y, flat);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The test uses the yaw before it is clamped, otherwise it would always pass. The weight moves
    // by one per second, and as bursts wait for 0.5, he needs about half a second of steady aim
    // before he fires.
    if (std::fabs(yaw) <= limit && distance > 2.0f)
        aimWeight = std::min(1.0f, aimWeight + dt);
    else
        aimWeight = std::max(0.0f, aimWeight - dt);
    yaw = std::clamp(yaw, -limit, limit);
    pitch = std::clamp(pitch, -limit, limit);
    const int32_t spine1 = gMobsterBones[bSpine1];
    CMotionList* list = modelInstance.getMotionList();
    if (spine1 < 0 || !list || !modelInstance.modelPtr || aimWeight <= 0.0f) return;
    // Must choose the same state as startBurst, so that the pose blended in fits the burst that
    // follows: the two-gun one if hand 0 holds something.
    const int32_t fireState = carryHands[0].item ? eFireTwo : eFire;
    // The first motion listed for the firing state is blended in from Spine1 by aimWeight, so he
    // raises the gun while his legs go on walking or standing.
    for (int32_t m = 0; m < list->motionCount; ++m)
        if (list->motions[m].state == fireState) {
            modelInstance.blendPose(m, 6.0f, aimWeight, spine1, defaultBoneWeight);
            break;
        }
    CQuat turnX, turnY;
    // The turn is scaled by the weight too: a yaw of 0.6 at weight 0.5 turns the spine by 0.3, so
    // the body swings round smoothly instead of jumping.
    turnX.setRotationX(pitch * aimWeight);
    turnY.setRotationY(yaw * aimWeight);
    modelInstance.boneRotations[spine1] =
        CQuat::multiply(CQuat::multiply(modelInstance.boneRotations[spine1], turnX), turnY);
}

// --- The loose gun search -------------------------------------------------------------------------

bool CMobster::searchGun(float dt) {
    if (provoked || !whole(pRForeArm) || carryHands[1].item) return false;
    // The sign of gunPickupTimer tells two uses apart. Above 0 it is a pause before the next
    // search and counts down; below 0 it is the time left to reach the chosen gun and counts up.
    if (gunPickupTimer > 0.0f) {
        gunPickupTimer = std::max(0.0f, gunPickupTimer - dt);
        return false;
    }
    if (gunToPickUp) {
        // Someone else took the gun first. The timer goes to 0, not to the long pause, so he may
        // choose another gun on the next call.
        if (gunToPickUp->getCarrier()) {
            gunToPickUp = nullptr;
            gunPickupTimer = 0.0f;
            setState(eWalk);
            return false;
        }
        const float away = horizontalDistance(gunToPickUp->position(), position());
        // Time runs faster near the gun: at 12 units or more the factor is 1, at 3 units it is 4.
        // This cuts short a gangster who stands close but cannot get at it.
        gunPickupTimer += dt * std::max(1.0f, 5.0f - away / 3.0f);
        if (gunPickupTimer < 0.0f && gunToPickUp->getPickupType(this) != 0) {
            CBoundingBox3D box;
            gunToPickUp->getBoundingBox(box);
            CVector at;
            // The goal is the middle of the gun's box, 0.4 above its underside, turned into world
            // space so that it fits however the gun lies.
            gunToPickUp->localToWorld(at, CVector(0.5f * (box.minimum.x + box.maximum.x),
                                                  box.minimum.y + 0.4f,
                                                  0.5f * (box.minimum.z + box.maximum.z)));
            const int result = walkToPoint(at, nullptr, CVector(1.5f, 0.0f, 0.0f), 0.3f, DEGREES_2);
            // 0 means still on the way and a positive result means arrived. A negative one falls
            // through to giving up.
            if (result == 0) return true;
            if (result > 0) {
                // The gun is not in his hand yet; the pick-up motion's event 100 takes it in
                // handleEvent.
                setState(ePickupGun);
                return true;
            }
        }
        // Out of time, no way there or not to be picked up: he leaves the gun and waits 20 seconds
        // before he looks again.
        gunToPickUp = nullptr;
        gunPickupTimer = 20.0f;
        setState(eWalk);
        return false;
    }
    CMorvexActor* found[MAX_GUN_CANDIDATES];
    int count = 0;
    for (int32_t i = 0; i < gSet.actors.count && count < MAX_GUN_CANDIDATES; ++i) {
        CMorvexActor* gun = actorCast(gSet.actors.actors[i], gTypeCTommyGun.hash);
        if (!gun || gun->getCarrier()) continue;
        const CVector a = gun->position(), b = position();
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        // The height difference enters as its eighth power under the root, so a gun on another
        // level drops out. A difference of 1 adds just 1 under the root, but 2 adds 256, which
        // alone makes the distance 16 and so beyond the limit of 15.
        const double dy2 = dy * dy, dy4 = dy2 * dy2;
        const double d = std::sqrt(dx * dx + dy4 * dy4 + dz * dz);
        if (d >= 5.0 && d <= 15.0) found[count++] = gun;
    }
    if (count == 0) return false;
    gunToPickUp = found[enemyRandomInt(0, count - 1)];
    // Gives him up to 40 seconds to reach the gun, less once he is near it.
    gunPickupTimer = -40.0f;
    setState(eWalk);
    return true;
}

// --- The frame ------------------------------------------------------------------------------------

CMorvexActor* CMobster::tommyGunIn(int hand) {
    return actorCast(carryHands[hand].item, gTypeCTommyGun.hash);
}

void CMobster::handleEvent(int32_t event) {
    // gunToPickUp may have become null since the motion began, if the gun was deleted meanwhile,
    // so it is tested again here.
    if (event != 100 || !gunToPickUp) return;
    pickupObjectNow(1, gunToPickUp, 0.2f);
    gunToPickUp = nullptr;
}

// Called on each frame spent in the punch state. The fists are tested separately with their own
// damage, and an arm without its forearm does not hit.
void CMobster::punch() {
    if (whole(pLForeArm)) {
        SDamageInfo left = meleeDamage(7.0f, 15.0f);
        hitVictimAt(boneWorld(gMobsterBones[bLHand]), 0.4f, left);
    }
    if (whole(pRForeArm)) {
        SDamageInfo right = meleeDamage(7.0f, 15.0f);
        hitVictimAt(boneWorld(gMobsterBones[bRHand]), 0.4f, right);
    }
}

void CMobster::stand(float dt) {
    // A sniper takes the local hero as victim without a search and returns before any code that
    // would make him walk.
    if (holdPosFlag) {
        victim = gLocalHero;
        if (aimWeight > 0.5f) startBurst();
        return;
    }
    chooseVictim(dt);
    if (!victim) {
        if (patrol(dt)) setState(eWalk);
        return;
    }
    if (ourPost) {
        // postMode is set while he runs to the post. Standing with it set means that run has
        // ended, so it is cleared and he may act this frame; on a later frame he runs back if he
        // is more than 2 units away.
        if (postMode) {
            postMode = 0;
        } else if (horizontalDistance(ourPost->position(), position()) > 2.0f) {
            postMode = 1;
            setState(eRun);
            return;
        }
    }
    if (vehicle) {
        // Waits until the aim is up, then on each such frame gets out with a chance of one in
        // four, or else tries a burst from the seat.
        if (aimWeight > 0.5f) {
            if (enemyRandomFloat(0.0f, 1.0f) < 0.25f)
                placeInCar(true);
            else
                startBurst();
        }
        return;
    }
    const float d = horizontalDistance(victim->position(), position());
    if (d < 4.0f && angleOff(*this, victim->position()) <= DEGREES_30 && attackTimer <= 0.0f) {
        setState(ePunch);
        attackTimer = 2.0f;
    } else if (d < guardDistance) {
        setState(d >= 20.0f ? eRun : eWalk);
    }
    // The flag is set whether or not the line was spoken, so the 70 percent chance is drawn once
    // and not on each standing frame.
    if (!saidSightingLine) {
        if (enemyRandomFloat(0.0f, 1.0f) < 0.7f) sayLine(1);
        saidSightingLine = 1;
    }
}

void CMobster::walkOrRun(float dt) {
    chooseVictim(dt);
    if (!victim) {
        setState(patrol(dt) ? eWalk : eStand);
        return;
    }
    // The way to the post comes before the gun search and the attack. If no way is found the post
    // is forgotten for good, since he would otherwise set out again and again.
    if (postMode && ourPost) {
        const int result = walkToPoint(ourPost->position(), ourPost->getPath(),
                                       CVector(0.0f, 0.0f, 3.0f), 0.5f, DEGREES_10);
        if (result < 0) {
            ourPost = nullptr;
            setState(eStand);
        } else if (result > 0) {
            setState(eStand);
        }
        return;
    }
    // While the search holds the frame he neither follows nor attacks the victim.
    if (searchGun(dt)) return;
    walkToPoint(victim->position(), victim->getPath(), CVector(0.0f, 0.0f, 3.0f), 0.5f, DEGREES_10);
    const bool armed = carryHands[1].item != nullptr;
    const float reach = armed ? 30.0f : 4.0f;
    const float d = horizontalDistance(victim->position(), position());
    if (d <= reach && attackTimer <= 0.0f) {
        const bool ahead = angleOff(*this, victim->position()) <= DEGREES_30;
        if (!armed) {
            if (ahead) setState(ePunch);
        } else if (d >= 4.0f) {
            if (aimWeight > 0.5f && fireCooldown <= 0.0f) {
                // Clearing the timer lets sayLine through and makes it a signal: if it is above 0
                // afterwards, a line was found, and he speaks first. process starts the burst once
                // the timer has run out; without a line he fires at once.
                lineTimer = 0.0f;
                if (enemyRandomFloat(0.0f, 1.0f) < 0.3f) sayLine(2);
                if (lineTimer > 0.0f)
                    setState(carryHands[0].item ? eSpeakTwo : eSpeakAiming);
                else
                    startBurst();
            }
        } else if (ahead) {
            setState(ePunch);
            attackTimer = 2.0f;
        }
        attackTimer = 1.0f;
    }
    if (d > guardDistance) setState(eStand);
}

void CMobster::fireGuns(float dt) {
    chooseVictim(dt);
    if (victim) {
        // Right hand first, then left, so a gangster with two guns can fire both in the same
        // frame.
        for (int hand : {1, 0}) {
            CMorvexActor* found = tommyGunIn(hand);
            if (!found) continue;
            CWeapon* gun = static_cast<CWeapon*>(found);
            gSet.resetRayQuery();
            if (!gun->isReady()) continue;
            // The count is raised just for the shot and then put back, so the gun keeps its own
            // ammunition for whoever gets it later.
            const int32_t kept = gun->ammoCount;
            gun->ammoCount = 100; // a gangster never runs dry
            gun->fire();
            gun->ammoCount = kept;
        }
    }
    // The burst lasts while the aim holds and the time set by startBurst is left. After that the
    // same timer becomes the pause: 4 to 5 seconds for a sniper, 2 to 4 for the others.
    if (aimWeight >= 0.5f && fireCooldown > 0.0f) return;
    fireCooldown = holdPosFlag ? enemyRandomFloat(4.0f, 5.0f) : enemyRandomFloat(2.0f, 4.0f);
    setState(eStand);
    if (enemyRandomFloat(0.0f, 1.0f) < 0.3f) sayLine(3);
}

void CMobster::process() {
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) {
        // Even on a frame that ends early a passenger must move with the car, and his gun with
        // him, or both would be left behind.
        if (vehicle) {
            placeInCar(false);
            updateCarriedItems(dt);
        }
        return;
    }
    // A living gangster who has lost his head is killed through takeDamage, so the usual fall,
    // dropped gun and death cry follow.
    if (parts[pHead] >= 0 && !partPresent(parts[pHead]) && hitPoints > 0.0f) {
        SDamageInfo self = meleeDamage(999.9f, 999.9f);
        takeDamage(self);
    }
    if (burnt) burnOutTimer = 0.0f;
    // On fire he lets go of both items and his taunt is cut off. The scream starts again whenever
    // neither it nor a cry of pain is sounding, for as long as he lives.
    if (fireCount > 0) {
        dropCarriedItem(0, nullptr);
        dropCarriedItem(1, nullptr);
        stopSound(lineVoice);
        if (hitPoints > 0.0f && !soundPlaying(screamVoice) && !soundPlaying(painVoice))
            screamVoice = uint32_t(playSound("mob-scream?.wav"));
    }
    fireCooldown = std::max(0.0f, fireCooldown - dt);
    lineTimer = std::max(0.0f, lineTimer - dt);
    if (!whole(pLForeArm) && carryHands[0].item) dropCarriedItem(0, nullptr);
    if (!whole(pRForeArm) && carryHands[1].item) dropCarriedItem(1, nullptr);
    // The condition is a one-way switch: once it has come true the flag stays set, and the
    // condition is not tested again.
    if (!holdPosFlag && std::strcmp(holdPosCond, "none") != 0 &&
        gEventList.testCondition(holdPosCond))
        holdPosFlag = 1;
    SMotionEvents events;
    advanceMotion(dt, PI, 1.0f, events);
    // Events are handled before the states are looked at, so a gun picked up by this frame's
    // motion is already in his hand below.
    for (int32_t i = 0; i < events.count; ++i) handleEvent(events.codes[i]);

    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (currentState()) {
        case eStand:
            stand(dt);
            break;
        case eWalk:
        case eRun:
            // A sniper who ends up in a walking state stays where he is.
            if (!holdPosFlag) walkOrRun(dt);
            break;
        case eFire:
        case eFireTwo:
            fireGuns(dt);
            break;
        case eDead:
            leaveBloodPool();
            break;
        case ePunch:
            punch();
            break;
        case eSpeakAiming:
        case eSpeakTwo:
            if (lineTimer <= 0.0f) startBurst();
            break;
        default:
            break;
        }
    }
    // vehicle is read again here because stand may just have let him out, in which case he moves
    // on foot this same frame. In the car endMove is left out, so attackTimer is counted down
    // here.
    if (vehicle) {
        if (attackTimer > 0.0f) attackTimer -= dt;
        placeInCar(false);
    } else {
        endMove(dt);
    }
    for (int hand : {1, 0})
        if (CMorvexActor* gun = tommyGunIn(hand)) gun->process();
    // The aim turns the spine of the settled pose and has to come before animate. The dead are
    // left out, so a body does not follow the victim.
    settlePose();
    if (hitPoints > 0.0f) aimTommyGun(dt);
    animate(dt);
}

// --- Being hurt -----------------------------------------------------------------------------------

void CMobster::takeDamage(SDamageInfo& damage) {
    stopSound(lineVoice);
    stopSound(screamVoice);
    SLimbCut cut;
    const int order[6] = {pLArm, pLForeArm, pRArm, pRForeArm, pHead, pTorso};
    for (int i = 0; i < 6; ++i) cut.limbs[i] = parts[order[i]];
    cut.lowerTorso = parts[pWaist];
    cut.torsoChance = 0.06f;
    // A hit that can sever but names no part gets one of the six parts above at random.
    if (damage.severChance > 0.0f && damage.hitPart < 0) damage.hitPart = cut.limbs[enemyRandomInt(0, 5)];
    // A torso hit is passed on to the left arm or the right arm about a third of the time each,
    // and stays on the torso otherwise.
    if (damage.hitPart >= 0 && damage.hitPart == parts[pTorso]) {
        const float r = enemyRandomFloat(0.0f, 1.0f);
        if (r < 0.333f)
            damage.hitPart = parts[pLArm];
        else if (r < 0.666f)
            damage.hitPart = parts[pRArm];
    }
    // Kept before cutLimbs, which gets the damage by reference, so the choice of what to drop
    // rests on the part that was struck.
    const int32_t struck = damage.hitPart;
    if (cutLimbs(*this, cut, damage)) {
        // Losing the torso or part of the right arm costs him both items, losing part of the left
        // arm just the one in hand 0.
        if (struck == parts[pTorso] || struck == parts[pRArm] || struck == parts[pRForeArm]) {
            dropCarriedItem(0, nullptr);
            dropCarriedItem(1, nullptr);
        } else if (struck == parts[pLArm] || struck == parts[pLForeArm]) {
            dropCarriedItem(0, nullptr);
        }
    }
    // Without both forearms he can neither shoot nor punch, so the blow is raised to a deadly
    // amount.
    if (!whole(pLForeArm) && !whole(pRForeArm)) damage.amount = 9999.9f;
    hitPoints -= damage.amount;
    const int32_t state = currentState();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // Further hits on a dying or dead gangster must not start the fall again.
        if (state != eDie && state != eDead) {
            setState(eDie, 1);
            dropCarriedItem(1, nullptr);
            if (!saidDeathCry) {
                stopSound(painVoice);
                painVoice = uint32_t(playSound("mobster-die-?.wav"));
                saidDeathCry = 1;
            }
        }
    } else {
        const bool tommy = actorCast(damage.source, gTypeCTommyGun.hash) != nullptr;
        // Tommy gun bullets make him flinch about half the time, so a burst does not hold him in
        // the hurt state; other damage does it at each hit he survives.
        if (!tommy || enemyRandomFloat(0.0f, 1.0f) < 0.5f) setState(eHurt, 1);
        sayOnce(painVoice, "mobster-hit-?.wav");
    }
    CEnemy::takeDamage(damage);
}
