// zombie.cpp - CZombie: its frame (the grave, the chase, grabbing and biting, clubs and throws,
// feeding, crowding, bleeding out), the object search, being hurt and cut apart, its points,
// grips, drawing and stored properties.
#include "monsters/zombie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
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
#include "monsters/ghoul.h"
#include "props/door.h"
#include "props/grave.h"
#include "scene/light.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/motionlist.h"
#include "sound/sfx.h"
#include "weapons/gore.h"

// Drives a zombie from its grave to its death. Each frame process() runs the timers, advances the
// motion, hands the events it passed to handleEvent(), then lets the current motion state choose
// between standing, chasing, attacking, feeding or waiting; the move, the pose and the bleeding
// stumps come last. Much is split over time: walkAfter() or searchObjects() only starts a motion,
// and the grab, bite, pick-up or throw happens when that motion reaches its event. Victim,
// pickupTarget, pickupShape and the timers carry the intent between the two, so each event tests
// again what it needs. setup() must have filled bones, parts and carryHands before the rest can
// work.
const char* const ZOMBIE_BONE_NAMES[ZOMBIE_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine2"};
// setup() stores the index found for each name at the same position in parts, so the order must
// match the p... indices. A negative entry means that the model has no such part, which is not the
// same as a part that was cut off.
const char* const ZOMBIE_PART_NAMES[ZOMBIE_PARTS] = {"larm01",  "l4arm01", "rarm01", "r4arm01",
                                                     "waist01", "torso01", "head01"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_15 = 0.2617994f;
constexpr float DEGREES_20 = 0.34906584f;
constexpr float DEGREES_45 = 0.7853982f;
const char* const ZOMBIE_MODELS[5] = {"zombie1.dfm", "zombie2.dfm", "zombie3.dfm", "tobrik.dfm",
                                      "skinned.dfm"};

CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

float horizontalDistance(const CVector& a, const CVector& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// An actor that is not a character counts as alive here, since it has no death state to ask for.
bool dyingOrDead(CMorvexActor* actor) {
    CCharacter* c = asCharacter(actor);
    return c && c->getDeathState() != 0;
}

bool modelStartsWithNew(const char* model) { return std::strncmp(model, "new", 3) == 0; }

CVector boxSize(CMorvexActor* actor) {
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    return CVector(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                   box.maximum.z - box.minimum.z);
}

// The distance that weighs height differences to the eighth power.
float searchDistance(const CVector& a, const CVector& b) {
    // Small steps hardly count and large ones rule an object out: a height difference of 0.5 adds
    // 0.004 under the root, while 2 adds 256 and alone makes the distance 16, beyond the longest
    // search reach of 15.
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const double dy2 = dy * dy, dy4 = dy2 * dy2;
    return float(std::sqrt(dx * dx + dy4 * dy4 + dz * dz));
}

} // namespace

int zombieObjectShape(const CVector& s) {
    const bool within = [&] {
        for (float v : {s.x, s.y, s.z})
            if (!(v > 0.7f && v < 2.0f)) return false;
        return true;
    }();
    if (within) return 0;
    // Long objects must have z as their longest side and be thinner than 1 in x and y. A box of
    // 0.4 x 0.4 x 3 gives 1, one of 0.4 x 0.4 x 1.5 gives 3; both ranges are open, so a length of
    // exactly 2 gives 0.
    if (s.x < 1.0f && s.y < 1.0f && s.z >= s.x && s.z >= s.y) {
        if (s.z > 2.0f && s.z < 6.0f) return 1;
        if (s.z > 1.0f && s.z < 2.0f) return 3;
    }
    return 0;
}

// --- Construction and set-up ----------------------------------------------------------------------

CMorvexActor* createCZombie() { return new (__FILE__, __LINE__) CZombie(); }

CZombie::CZombie() {
    modelInstance.setModelName("zombie1.dfm");
    floorRadius = 0.5f;
    collisionRadius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    huntByPath = 0;
    // searchObjects() multiplies this by 15, so each zombie looks for objects within its own
    // radius of 4.5 to 15.
    pickupReach = enemyRandomFloat(0.3f, 1.0f);
    // The random start makes zombies in the same place consider different body parts, as
    // searchObjects() uses the two low bits to choose which ones.
    interestCounter = enemyRandomInt(0, 255);
    copyString(riseFromGraveCondition, sizeof riseFromGraveCondition, "true");
    // Only a default taken from the loaded set: archive() handles a stored value from version 8
    // on, and the property sheet can change it.
    isMinerZombie = std::strcmp(gSet.geometryName, "mine.geo") == 0 ? 1 : 0;
}

CZombie::~CZombie() = default;

SActorType* CZombie::getActorType() { return &gTypeCZombie; }

void CZombie::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    for (int i = 0; i < ZOMBIE_BONES; ++i)
        bones[i] = modelInstance.getSkeleton() ? modelInstance.getSkeleton()->findBone(ZOMBIE_BONE_NAMES[i], 0) : -1;
    CDeformableModel* model = modelInstance.getModelPtr();
    for (int i = 0; i < ZOMBIE_PARTS; ++i) parts[i] = model ? model->findPart(ZOMBIE_PART_NAMES[i], 0) : -1;
    // A missing right forearm becomes the part that is never attached, so whole() answers false
    // and usableHand() refuses the right hand. With -1 left in place usableHand() would take the
    // hand as usable.
    if (parts[pRForeArm] < 0) parts[pRForeArm] = ZOMBIE_NO_PART;
    // Part 29 stands for "no part": it is never attached.
    modelInstance.partVisible[ZOMBIE_NO_PART] = 0;
    // On this model the left and right arm parts change places while the bones stay as they are.
    // This must come before carryHands is filled below, because the hands copy the part indices.
    if (std::strcmp(modelInstance.getModelName(), "newzomb1.dfm") == 0) {
        std::swap(parts[pLArm], parts[pRArm]);
        std::swap(parts[pLForeArm], parts[pRForeArm]);
    }
    carryHands[0].bone = bones[bLHand];
    carryHands[0].part = parts[pLForeArm];
    carryHands[1].bone = bones[bRHand];
    carryHands[1].part = parts[pRForeArm];
    CEnemy::setup();
    drawNormal = isMinerZombie ? 1 : 0;
    riseTimer = enemyRandomFloat(0.0f, 1.0f);
    // A bodyHeight that is already set is kept; only a negative one is derived, and only for a
    // model with a waist part. A box 6 high gives 5.25. crowdCheck() falls back to the box height
    // when it stays negative.
    if (parts[pWaist] >= 0 && bodyHeight < 0.0f && model)
        bodyHeight = (boundingBox.maximum.y - boundingBox.minimum.y) - 0.75f;
    bleedOutTimer = 0.0f;
    painVoice = alertVoice = 0;
    const char* m = modelInstance.getModelName();
    isFemale = std::strcmp(m, "newzchik.dfm") == 0 || std::strcmp(m, "zombho1.dfm") == 0 ||
               std::strcmp(m, "zombho2.dfm") == 0;
}

void CZombie::randomize() {
    if (std::strcmp(modelInstance.getModelName(), "vosk.dfm") == 0) return;
    modelInstance.setModelName(ZOMBIE_MODELS[enemyRandomInt(0, 4)]);
}

void CZombie::actorDeleted(CMorvexActor* actor) {
    if (pickupTarget == actor) pickupTarget = nullptr;
    if (graveActor == actor) graveActor = nullptr;
    if (doorToBang == actor) doorToBang = nullptr;
    CEnemy::actorDeleted(actor);
}

// False both for a part the model lacks and for one that was cut off. Code that must tell these
// apart, such as the headless tests in process() and takeDamage(), looks at parts itself.
bool CZombie::whole(int part) const { return parts[part] >= 0 && partPresent(parts[part]); }

// Answers an index into carryHands, 0 for the left and 1 for the right, or -1 when the model
// cannot hold that shape. Only the model and the shape count here; whether the arm is still there
// is left to usableHand().
int CZombie::handFor(int shape) const {
    const char* m = modelInstance.getModelName();
    if (std::strcmp(m, "vosk.dfm") == 0 && (shape == 1 || shape == 3)) return -1;
    if (modelStartsWithNew(m)) return 1;
    return shape == 2 ? 0 : 1;
}

// A negative part index passes: a model without a separate forearm part has none that could be
// missing, so its hand stays usable.
int CZombie::usableHand(int shape) const {
    const int hand = handFor(shape);
    if (hand < 0) return -1;
    const int32_t part = carryHands[hand].part;
    return part >= 0 && !partPresent(part) ? -1 : hand;
}

// Looks in the hand that would hold this shape, without measuring the item. Shapes 1 and 3 share a
// hand, so a shape 3 object is also found when asking for 1, and walkAfter() can swing it at close
// range as well as throw it from afar.
CMorvexActor* CZombie::itemInHand(int shape) {
    const int hand = handFor(shape);
    return hand < 0 ? nullptr : carryHands[hand].item;
}

// Both name and position must match: the motion list needs "CHASE_2" at the index eChase2. The
// answer also decides whether the zombie goes for a fallen hero and feeds, not just how it runs.
bool CZombie::hasFastChase() { return stateIndex("CHASE_2") == eChase2; }

// The choice is drawn anew on each call, so a zombie may change its gait whenever it returns to
// the chase. Models without the fast chase always get eWalk.
int32_t CZombie::chaseState() {
    if (!hasFastChase()) return eWalk;
    if (alwaysChaseFast) return eChase2;
    return enemyRandomInt(eChase1, eChase3);
}

// --- Stored properties and the sheet --------------------------------------------------------------

void CZombie::archive() {
    // Each key belongs to a range of versions, and keys with an upper bound are skipped outside
    // it. A version 5 record, for example, has guardDistance, the motion state, partStatus,
    // carriedActor, the rise condition and graveActor, but no clothList and neither of the two
    // flags.
    const int32_t version = gVersionCZombie;
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version >= 2 && version <= 10) ioFloat(&guardDistance, "guardDistance");
    if (version >= 2) ioMotionState(&modelInstance, "motion state");
    if (version >= 3) ioPartStatus(&modelInstance, "partStatus");
    // These versions knew a single carried actor; it goes into the right hand, the one handFor()
    // gives for clubs.
    if (version >= 3 && version <= 6) ioActorPointer(&carryHands[1].item, "carriedActor");
    if (version >= 4) ioString(riseFromGraveCondition, "riseFromGraveCondition");
    if (version >= 5) ioActorPointer(&graveActor, "graveActor");
    if (version >= 6 && version <= 8) ioClothList(&clothList, "clothList");
    if (version >= 8) ioInt(&isMinerZombie, "isMinerZombie");
    if (version >= 10) ioInt(&alwaysChaseFast, "alwaysChaseFast");
}

void CZombie::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    if (currentState() == eGrave) {
        list->addCondition("RiseFromGraveCondition", riseFromGraveCondition);
        list->addActor("Grave actor", &graveActor, 1, "CGrave", nullptr);
    }
    list->addBool("IsMinerZombie", &isMinerZombie);
    if (hasFastChase()) list->addBool("Always fast", &alwaysChaseFast);
}

void CZombie::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Drawing and points ---------------------------------------------------------------------------

int CZombie::render() {
    // A buried zombie is hidden in play; in the editor it is drawn with its bounding box so that
    // it can be found and selected.
    if (currentState() == eGrave) {
        if (!gSit->editing) return 0;
        drawBoundingBox(0);
    }
    return CEnemy::render();
}

int CZombie::renderTransparent() {
    if (isMinerZombie && drawn && bones[bHead] >= 0 && modelInstance.modelPtr) {
        const CXform& head = modelInstance.boneTransforms[bones[bHead]];
        CVector local, at;
        head.transformPoint(local, CVector(0.0f, 0.5f, 0.5f));
        localToWorld(at, local);
        CVector axisLocal(head.m[0][2], head.m[1][2], head.m[2][2]), axis;
        rotateToWorld(axis, axisLocal);
        // Pitch and yaw come from the head's z axis in world space: (0, 0, 1) gives 0 and 0, (1,
        // 0, 0) gives a yaw of PI / 2. The clamp is needed because rounding may push y just past
        // 1, where asin has no result.
        const CVector angles(-std::asin(std::clamp(axis.y, -1.0f, 1.0f)),
                             std::atan2(axis.x, axis.z), 0.0f);
        CMorvexLight::drawLightGlow(at, angles, 56.0f, 6.0f);
    }
    return CEnemy::renderTransparent();
}

int CZombie::getAimPoints(CVector* points) {
    if (!modelInstance.modelPtr || bones[bSpine] < 0) return CEnemy::getAimPoints(points);
    const CVector spine = modelInstance.getBoneOrigin(bones[bSpine]);
    int count = 0;
    points[count++] = spine;
    // The spine is always the first point; the other four start at a place that depends on the
    // zombie's index in the set, so neighbours offer them in different orders. Index 6 starts at
    // 2: head, torso, left arm, right arm. Parts that are gone are skipped, so the caller's array
    // needs room for five points and may get one.
    const int start = setListIndex >= 0 ? setListIndex % 4 : 0;
    for (int i = 0; i < 4; ++i) {
        switch ((start + i) % 4) {
        case 0:
        case 1: {
            const bool left = (start + i) % 4 == 0;
            if (!whole(left ? pLArm : pRArm)) break;
            const CVector u = modelInstance.getBoneOrigin(bones[left ? bLUpperArm : bRUpperArm]);
            points[count++] = CVector(0.5f * (u.x + spine.x), 0.7f * u.y + 0.3f * spine.y,
                                      0.5f * (u.z + spine.z));
            break;
        }
        case 2:
            if (whole(pHead)) points[count++] = modelInstance.getBoneOrigin(bones[bHead]);
            break;
        default:
            if (whole(pTorso)) points[count++] = modelInstance.getBoneOrigin(bones[bSpine2]);
            break;
        }
    }
    return count;
}

int CZombie::getAttackPoint(CVector& worldPoint) {
    if (!modelInstance.getMotionList() || modelInstance.getStateWeight(eGrab) <= 0.0f) return 0;
    const CVector a = boneWorld(bones[bLForeArm]), b = boneWorld(bones[bRForeArm]);
    worldPoint = CVector(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
    return 1;
}

int CZombie::isUntargetable() { return currentState() == eGrave ? 1 : 0; }

int CZombie::canBeGrabbedBy(CMorvexActor* grabber) {
    return actorCast(grabber, gTypeCTentacle.hash) ? 1 : 0;
}

int CZombie::canBeGrabbedNow(CMorvexActor*, int grabType) { return grabType == 1 ? 1 : 0; }

// Only grab type 1 is accepted; the zombie's own grip on its prey uses type 0. Held prey is let go
// first, since process() leaves early while the zombie is held and would no longer look after it.
int CZombie::setGrabbed(CMorvexActor* grabber, int grabType) {
    if (grabType != 1) return 0;
    CCharacter* prey = asCharacter(victim);
    if (prey && prey->getGrabbedBy() == this) releaseVictim();
    grabbedBy = grabber;
    grabbedType = grabType;
    return 1;
}

CXform CZombie::getCarryObjToBodyXForm(int hand) {
    CMorvexActor* item = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].item : nullptr;
    const int shape = item ? zombieObjectShape(boxSize(item)) : 0;
    if (!item || (shape != 1 && shape != 3) || carryHands[hand].bone < 0)
        return CEnemy::getCarryObjToBodyXForm(hand);
    CBoundingBox3D box;
    item->getBoundingBox(box);
    const CVector held(0.5f * (box.minimum.x + box.maximum.x),
                       0.5f * (box.minimum.y + box.maximum.y), box.minimum.z + 0.4f);
    const CVector angles = modelStartsWithNew(modelInstance.getModelName())
                               ? CVector(-1.1538f, 0.9503f, -0.986f)
                               : CVector(0.155f, 0.904f, 0.0f);
    CXform grip;
    grip.set(CVector(0.0f, 0.0f, 0.0f), angles);
    CVector turned;
    grip.transformPoint(turned, held);
    const float along = hand == 0 ? -0.4f : 0.4f;
    // Moves the grip so that the held point, 0.4 from the object's low z end, lands at (along, 0,
    // 0) in the hand bone's frame: the rotated point is taken away again and only the shift along
    // x remains. The sign of along mirrors the grip for the left hand.
    grip.setTranslation(CVector(along - turned.x, -turned.y, -turned.z));
    return CXform::multiply(grip, modelInstance.boneTransforms[carryHands[hand].bone]);
}

// --- The frame ------------------------------------------------------------------------------------

void CZombie::alert() {
    // One alert cry at a time: while the last one still plays, a new victim is met in silence.
    if (alertVoice && isSfxPlaying(SfxHandle(alertVoice))) return;
    alertVoice = uint32_t(playSound(isFemale ? "f-zombie-alert?.wav" : "zom-a0?.wav"));
}

// Runs after chooseVictim() and fills in only when that found nobody. With the fallen hero as
// victim, walkAfter() brings the zombie to the body and starts one of the feeding motions.
void CZombie::takeVictimIfHeroDown() {
    if (victim || !hasFastChase()) return;
    if (gLocalHero && dyingOrDead(gLocalHero)) victim = gLocalHero;
}

void CZombie::handleEvent(int32_t event) {
    CCharacter* prey = asCharacter(victim);
    switch (event) {
    case 2:
        if (pickupTarget) {
            const int hand = handFor(pickupShape);
            if (hand >= 0) {
                pickupObjectNow(hand, pickupTarget, 0.2f);
                consolePrintf(gConsole, "%s picked up %s using hand %d\n", name, pickupTarget->name,
                              hand);
            }
        }
        // The target is forgotten whether or not it was picked up, but pickupShape stays:
        // walkAfter() needs it to choose between heaving and throwing.
        pickupTarget = nullptr;
        break;
    case 5: {
        bool grabbed = false;
        if (prey) {
            CVector ahead;
            localToWorld(ahead, CVector(0.0f, 0.0f, 1.3f));
            // The grab catches prey within 1.0 of a point 1.3 ahead, measured on the ground plane.
            // Prey 2.0 straight ahead is 0.7 away and caught; at 2.5 it is 1.2 away and escapes.
            if (horizontalDistance(ahead, prey->position()) <= 1.0f) {
                const CVector from(position().x, position().y + 4.0f, position().z);
                const CVector to(prey->position().x, position().y + 4.0f, prey->position().z);
                // The line starts and ends inside the two bodies, so both must be ignored or they
                // would block it themselves. resetRayQuery() has to follow before the next query.
                gSet.ignore(this);
                gSet.ignore(prey);
                const bool clear = !gSet.isLineBlocked(from, to);
                gSet.resetRayQuery();
                if (clear) grabbed = prey->setGrabbed(this, 0) != 0;
            }
        }
        if (!grabbed) setState(chaseState());
        break;
    }
    case 10: {
        if (!prey) {
            setState(chaseState());
            break;
        }
        bool holding = prey->getGrabbedBy() == this;
        // A model without a waist part bites without a grip: it is enough that its head is within
        // 1.5 of the prey, whoever holds it.
        if (parts[pWaist] < 0)
            holding = horizontalDistance(boneWorld(bones[bHead]), prey->position()) <= 1.5f;
        if (!holding) {
            setState(chaseState());
            break;
        }
        SDamageInfo bite = meleeDamage(15.0f, 25.0f);
        prey->takeDamage(bite);
        // The amount is read after takeDamage(), which gets the damage by reference and may have
        // changed it. The factors make 0.625 of it, cut to a whole number: 20 left gives 12.
        if (bite.amount > 0.0f)
            gGore->bleed(boneWorld(bones[bHead]), nullptr, int(bite.amount * 2.5f * 0.25f),
                         prey->bloodType);
        if (prey->getDeathState() != 0) {
            prey->releaseFromGrabber();
            setState(chaseState());
        }
        playSound("ghoul-eat-?.wav");
        break;
    }
    case 11:
    case 12: {
        const int shape = event == 11 ? 2 : 3;
        const int hand = handFor(shape);
        // The hand is negative only on "vosk.dfm" with shape 3, so only event 12 can stop here. A
        // motion of that model must not carry this event.
        if (hand < 0) GTFO("WTF!");
        CMorvexActor* item = carryHands[hand].item;
        CVector velocity(0.0f, 6.0f, 17.0f);
        if (event == 12) {
            CVector dir(0.0f, 0.0f, 1.0f);
            if (victim && item) {
                CBoundingBox3D a, b;
                item->getBoundingBox(a);
                victim->getBoundingBox(b);
                CVector ca, cb;
                item->localToWorld(ca, CVector(0.5f * (a.minimum.x + a.maximum.x),
                                               0.5f * (a.minimum.y + a.maximum.y),
                                               0.5f * (a.minimum.z + a.maximum.z)));
                victim->localToWorld(cb, CVector(0.5f * (b.minimum.x + b.maximum.x),
                                                 0.5f * (b.minimum.y + b.maximum.y),
                                                 0.5f * (b.minimum.z + b.maximum.z)));
                CVector world(cb.x - ca.x, cb.y - ca.y, cb.z - ca.z);
                CVector local;
                // worldToLocal() converts points, not directions, so the offset from item to
                // victim is added to the zombie's own origin first. The normalised result gives a
                // speed of 27 toward the victim's middle, plus 5 upward for an arc; with no victim
                // or no distance the throw goes straight ahead.
                CVector origin = position();
                CVector tip(origin.x + world.x, origin.y + world.y, origin.z + world.z);
                worldToLocal(local, tip);
                const float len = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
                if (len > 0.0f) dir = CVector(local.x / len, local.y / len, local.z / len);
            }
            velocity = CVector(dir.x * 27.0f, dir.y * 27.0f + 5.0f, dir.z * 27.0f);
        }
        consolePrintf(gConsole, event == 11 ? "%s lugging %s\n" : "%s tossing %s\n", name,
                      item ? item->name : "");
        dropCarriedItem(hand, &velocity);
        playSound("zom-h0?.wav");
        break;
    }
    case 13:
        if (CMorvexActor* door = actorCast(doorToBang, gTypeCDoor.hash)) {
            static_cast<CDoor*>(door)->rattle(0.3f);
            door->playSound("zombie-bang-door?.wav");
        }
        doorToBang = nullptr;
        break;
    case 101:
        playSound("fall-?.wav");
        break;
    case 666:
        gGore->bleed(boneWorld(bones[bHead]), nullptr, 3, bloodType);
        playSound(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? "ghoul-eat-?.wav" : "ghoul-dig-?.wav");
        break;
    default:
        break;
    }
}

// True means that the search has used this frame, by walking to the object or starting the
// pick-up, and walkAfter() must not chase as well. pickupTimer has two meanings: above zero it is
// the pause before the next search, below zero the time left to reach the chosen target.
bool CZombie::searchObjects(float dt) {
    if (parts[pWaist] < 0) return false;
    interestTimer -= dt;
    if (interestTimer <= 0.0f) {
        ++interestCounter;
        interestTimer = enemyRandomFloat(5.0f, 10.0f);
    }
    if (carryHands[0].item || carryHands[1].item) return false;
    if (pickupTimer > 0.0f) {
        pickupTimer = std::max(0.0f, pickupTimer - dt);
        return false;
    }
    if (!pickupTarget) {
        CMorvexActor* found[ZOMBIE_MAX_CANDIDATES];
        int32_t shapes[ZOMBIE_MAX_CANDIDATES];
        int count = 0;
        const float reach = pickupReach * 15.0f;
        for (int32_t i = 0; i < gSet.actors.count && count < ZOMBIE_MAX_CANDIDATES; ++i) {
            CMorvexActor* a = gSet.actors.actors[i];
            if (!a || a == this || a->getCarrier() || a->getPickupType(this) != 3) continue;
            const int shape = zombieObjectShape(boxSize(a));
            if (shape == 0 || usableHand(shape) < 0) continue;
            // Only a quarter of the body parts are candidates at a time, and the quarter moves on
            // as interestCounter grows. With the counter at 6 these are the set's entries 2, 6, 10
            // and so on; other objects are not limited this way.
            if (actorCast(a, gTypeCBodyPart.hash) && (i & 3) != (interestCounter & 3)) continue;
            const float d = searchDistance(a->position(), position());
            if (d < 5.0f || d > reach) continue;
            found[count] = a;
            shapes[count++] = shape;
        }
        if (count == 0) return false;
        const int pick = enemyRandomInt(0, count - 1);
        pickupTarget = found[pick];
        pickupShape = shapes[pick];
        pickupTimer = -40.0f;
        ++interestCounter;
        consolePrintf(gConsole, "%s is going to try to pick up %s\n", name, pickupTarget->name);
        return true;
    }
    if (pickupTarget->getCarrier()) {
        consolePrintf(gConsole, "%s can't pick up %s, sombody else beat me to it!\n", name,
                      pickupTarget->name);
        pickupTarget = nullptr;
        pickupTimer = 0.0f;
        setState(chaseState());
        return false;
    }
    const float away = horizontalDistance(pickupTarget->position(), position());
    // The time runs faster near the object, so a zombie that circles it gives up soon: at 12 or
    // more away one second counts as one, at 6 as three, right beside it as five. The 40 allowed
    // thus last between 40 and 8 seconds.
    pickupTimer += dt * std::max(1.0f, 5.0f - away / 3.0f);
    const int hand = usableHand(pickupShape);
    int result = -1;
    // When the time is up, the hand is lost or the object can no longer be picked up, result stays
    // -1 and the code falls through to giving up, as it does when the walk fails. The next search
    // then waits 20 seconds.
    if (pickupTimer < 0.0f && hand >= 0 && pickupTarget->getPickupType(this) == 3) {
        CVector target = pickupTarget->position();
        // For a long object the goal is its low z end, not its origin, to match the end that
        // getCarryObjToBodyXForm() puts into the hand.
        if (pickupShape == 1 || pickupShape == 3) {
            CBoundingBox3D box;
            pickupTarget->getBoundingBox(box);
            pickupTarget->localToWorld(target, CVector(0.5f * (box.minimum.x + box.maximum.x),
                                                       box.minimum.y + 0.4f, box.minimum.z));
        }
        // The sideways offset brings the object to the side of the chosen hand, 1.5 to the left or
        // right, instead of in front of the body. Zero means still on the way, above zero arrived.
        result = walkToPoint(target, nullptr, CVector(hand == 0 ? -1.5f : 1.5f, 0.0f, 0.0f), 0.0f,
                             0.0f);
        if (result == 0) return true;
        if (result > 0) {
            consolePrintf(gConsole, "%s beginning to pickup %s\n", name, pickupTarget->name);
            if (pickupShape == 1 || pickupShape == 3)
                setState(ePickup);
            else if (pickupShape == 2)
                setState(ePickupLoad);
            else
                GTFO("Invalid zombie object shape!");
            return true;
        }
    }
    consolePrintf(gConsole, "%s can't pick up %s, giving up\n", name, pickupTarget->name);
    pickupTarget = nullptr;
    pickupTimer = 20.0f;
    setState(chaseState());
    return false;
}

void CZombie::walkAfter(float dt) {
    CMorvexActor* before = victim;
    chooseVictim(dt);
    takeVictimIfHeroDown();
    if (!victim) {
        if (!patrol(dt)) setState(eStand);
        return;
    }
    if (victim != before) {
        alert();
        setState(chaseState());
        return;
    }
    // The displacement of the motion is dropped, as searchObjects() and chase() do the walking
    // from here on.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (searchObjects(dt)) return;
    CMorvexActor* club = itemInHand(1);
    // With a club the zombie stops further off: one 4 long gives 1 + 2 = 3. Without one, 1.3 is
    // the distance at which the grab of event 5 is centred.
    const float standOff = club ? 1.0f + 0.5f * boxSize(club).z : 1.3f;
    const int result = chase(CVector(0.0f, 0.0f, standOff), 1.1f, DEGREES_20, eStand);
    if (result < 0) return;
    CCharacter* prey = asCharacter(victim);
    if (result == 0) {
        CVector local;
        worldToLocal(local, victim->position());
        const float d = std::hypot(local.x, local.z);
        // A throw needs the victim in front, within 15 degrees to either side and, below, nearer
        // than 20. The test of z comes first so that a victim behind is ruled out at once.
        const bool ahead = local.z > 0.0f && std::fabs(std::atan2(local.x, local.z)) <= DEGREES_15;
        if (d < 20.0f && ahead && itemInHand(pickupShape)) {
            if (pickupShape == 2) {
                consolePrintf(gConsole, "%s lugging\n", name);
                setState(eHeave);
            } else if (pickupShape == 3) {
                consolePrintf(gConsole, "%s tossing\n", name);
                setState(eThrow);
            }
        }
        return;
    }
    // One forearm is enough to attack. Prey that somebody already holds is left alone, and
    // attackTimer keeps attacks apart: 0.8 after starting one, 1.2 after being hurt.
    const bool armed = whole(pLForeArm) || whole(pRForeArm);
    if (armed && attackTimer <= 0.0f && !(prey && prey->getGrabbedBy())) {
        if (club)
            setState(eSwing);
        else if (hasFastChase() && dyingOrDead(victim))
            setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eFeed1 : eFeed2);
        else
            setState(eGrab);
        attackTimer = 0.8f;
    }
}

// While the condition holds, looks about once a second for somebody it could grab, within
// guardDistance on the ground plane and 10 in height. setup() starts riseTimer at a random
// fraction of a second, so a graveyard does not search in one frame.
void CZombie::riseCheck(float dt) {
    if (!gEventList.testCondition(riseFromGraveCondition)) return;
    riseTimer -= dt;
    if (riseTimer >= 0.0f) return;
    riseTimer += 1.0f;
    for (int32_t i = 0; i < gSet.characters.count; ++i) {
        CCharacter* c = asCharacter(gSet.characters.actors[i]);
        if (!c || c == this || !c->canBeGrabbedBy(this)) continue;
        if (std::fabs(c->position().y - position().y) > 10.0f) continue;
        if (horizontalDistance(c->position(), position()) > guardDistance) continue;
        consolePrintf(gConsole, "%s rising from the grave\n", name);
        setState(eRise);
        if (CMorvexActor* grave = actorCast(graveActor, gTypeCGrave.hash))
            static_cast<CGrave*>(grave)->start();
        graveActor = nullptr;
        // Until now guardDistance was the radius that wakes the zombie; once it is up, the narrow
        // value is replaced by 100.
        guardDistance = 100.0f;
        return;
    }
}

// Brings a crowded zombie back to eStand once it has a victim further than 8 away and room to
// move. If it is still hemmed in, it drops the victim and tries again after 3 seconds; in the
// other cases crowdTimer stays at 0 and the next frame checks again.
void CZombie::crowdCheck(float dt) {
    crowdTimer -= dt;
    if (crowdTimer > 0.0f) return;
    crowdTimer = 0.0f;
    chooseVictim(dt);
    if (!victim) return;
    const float d = distanceBetween(victim->position(), position());
    if (fastDistance(d * d) > 8.0f) return;
    float bottom = stepHeight, top = bodyHeight;
    if (top < bottom) top = boundingBox.maximum.y - boundingBox.minimum.y;
    // Keeps the swept cylinder at least 0.5 high, even when the body is hardly taller than the
    // step height.
    top = std::max(top, bottom + 0.5f);
    gSet.ignore(this);
    for (int k = 0; k < 4; ++k) {
        // Tries a tiny move of 0.05 along +z, +x, -z and -x. A fraction below 1 means that
        // something stopped it, and one blocked direction is enough to stay crowded.
        const float a = float(k) * PI / 2.0f;
        const float fraction =
            gSet.sweepCylinderXZ(location.x, location.z, 0.05f * std::sin(a), 0.05f * std::cos(a),
                                 collisionRadius, location.y + bottom, location.y + top);
        if (fraction < 1.0f) {
            gSet.resetRayQuery();
            crowdTimer = 3.0f;
            victim = nullptr;
            return;
        }
    }
    gSet.resetRayQuery();
    setState(eStand);
}

void CZombie::bleedStumps() {
    if (poolMe) return;
    if (whole(pTorso)) {
        spawnGoreAtBone(parts[pLArm], bones[bLUpperArm], 0.2f);
        // The forearm is considered only while the upper arm is there; otherwise an arm cut at the
        // top would bleed in two places. Without the torso the arms and the head are left out
        // altogether.
        if (whole(pLArm)) spawnGoreAtBone(parts[pLForeArm], bones[bLForeArm], 0.2f);
        spawnGoreAtBone(parts[pRArm], bones[bRUpperArm], 0.2f);
        if (whole(pRArm)) spawnGoreAtBone(parts[pRForeArm], bones[bRForeArm], 0.2f);
        spawnGoreAt(parts[pHead], bones[bHead], 0.7f);
        if (parts[pWaist] < 0) spawnGoreAt(parts[pTorso], bones[bSpine2], 0.2f);
    } else {
        spawnGoreAt(parts[pTorso], bones[bSpine2], 0.5f);
    }
    bleed();
}

void CZombie::process() {
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) return;
    // A held zombie does nothing of its own: the holder moves it, and no motion, event or state is
    // handled. If the holder is no character or moveToward() refuses, the grip ends and the zombie
    // acts again from the next frame.
    if (grabbedBy) {
        CCharacter* holder = asCharacter(grabbedBy);
        if (!holder || !holder->moveToward(this, modelInstance.modelPtr ? modelInstance.getBoneOrigin(0)
                                                                : CVector(0.0f, 0.0f, 0.0f)))
            grabbedBy = nullptr;
        return;
    }
    if (hitSoundTimer > 0.0f) hitSoundTimer -= dt;
    SMotionEvents events;
    advanceMotion(dt, PI / 2.0f, 1.0f, events);
    // Events come before the state is read below, so a state set by one, such as the chase after a
    // failed grab, already decides this frame.
    for (int32_t i = 0; i < events.count; ++i) handleEvent(events.codes[i]);

    const bool armless = !whole(pLForeArm) && !whole(pRForeArm);
    const bool headless = parts[pHead] >= 0 && !partPresent(parts[pHead]);
    // Six seconds in all without forearms or without a head end in a blow of 9999.9 against
    // itself, which takes the normal way through takeDamage(). The timer is set to -1 first so
    // that this happens only once.
    if ((armless || headless) && bleedOutTimer >= 0.0f) {
        bleedOutTimer += dt;
        if (bleedOutTimer >= 6.0f) {
            SDamageInfo self = meleeDamage(9999.9f, 9999.9f);
            bleedOutTimer = -1.0f;
            takeDamage(self);
        }
    }

    // A negative reach means no attack steering this frame. The swing and grab states set it to
    // the distance to keep from the victim, and the shared block after the switch does the
    // walking.
    float reach = -1.0f, turnFactor = 0.3f;
    const int32_t state = currentState();
    if (followPath(dt)) {
        if ((followStatus == 1 || followStatus == 2) && state != eWalk) setState(chaseState());
        else if (followStatus == 3) consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
        if (followStatus != 1 && followStatus != 2) setState(eStand);
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    } else {
        CCharacter* prey = asCharacter(victim);
        switch (state) {
        case eStand:
            // Scaling by dt makes the chance independent of the frame rate: 0.125 per second, or
            // once in about 8 seconds of standing.
            if (stateIndex("pickass") >= 0 && enemyRandomFloat(0.0f, 1.0f) < dt * 0.125f) {
                setState(eScratch);
                break;
            }
            if (patrol(dt)) setState(chaseState());
            chooseVictim(dt);
            takeVictimIfHeroDown();
            if (victim) {
                setState(chaseState());
                alert();
            }
            break;
        case eWalk:
        case eChase1:
        case eChase2:
        case eChase3:
            walkAfter(dt);
            break;
        case eSwing: {
            CMorvexActor* club = itemInHand(1);
            if (prey && !dyingOrDead(prey) && club && !prey->getGrabbedBy()) {
                reach = 1.0f + 0.5f * boxSize(club).z;
            } else {
                if (prey) consolePrintf(gConsole, "%s gave up swing\n", name);
                setState(chaseState());
            }
            break;
        }
        case eGrab:
            if (!prey || dyingOrDead(prey)) {
                setState(chaseState());
            } else if (prey->getGrabbedBy() && prey->getGrabbedBy() != this) {
                setState(chaseState());
            } else if (!prey->getGrabbedBy()) {
                // Steers only until the grip holds. Once this zombie has the prey, reach stays
                // negative and it keeps its place while event 10 bites.
                reach = 1.3f;
                turnFactor = 3.0f;
            }
            break;
        case eDead:
            leaveBloodPool();
            break;
        case eGrave:
            riseCheck(dt);
            break;
        case eWait:
            chooseVictim(dt);
            if (victim && horizontalDistance(victim->position(), position()) <= 3.0f &&
                std::fabs(victim->position().y - position().y) <= 2.0f)
                setState(eStand);
            break;
        case eFeed1:
        case eFeed2:
            // Feeding goes on while the local hero is down or absent. Only with a living hero does
            // it look for a victim, and it stands up only if it finds one.
            if (gLocalHero && !dyingOrDead(gLocalHero)) {
                chooseVictim(dt);
                if (victim) setState(eStand);
            }
            break;
        case eCrowded:
            crowdCheck(dt);
            break;
        default:
            break;
        }
    }
    if (reach >= 0.0f && victim) {
        // Despite its name, turnFactor scales the walking speed; the turn rate does not use it. A
        // grab therefore lunges at ten times the speed of a swing, 3.0 against 0.3.
        walkSpeed = dt * turnFactor * speed;
        maxTurnRate = dt * speed * PI / 2.0f;
        // Any answer but 1 ends the attack. The step is cleared as well, so that endMove() does
        // not carry out a move meant for it.
        if (walkToPoint(victim->position(), victim->getPath(), CVector(0.0f, 0.0f, reach), 3.0f,
                        DEGREES_45) != 1) {
            consolePrintf(gConsole, "%s giving up attack\n", name);
            setState(chaseState());
            step = CVector(0.0f, 0.0f, 0.0f);
        }
    }
    // Read again because the switch and the steering may have changed the state. In the grave the
    // zombie only turns; while rising it follows the motion's own displacement, height included,
    // and does not go through endMove().
    const int32_t now = currentState();
    if (now == eGrave) {
        if (attackTimer > 0.0f) attackTimer -= dt;
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        step = CVector(0.0f, 0.0f, 0.0f);
        applyTurn();
    } else if (now == eRise) {
        if (attackTimer > 0.0f) attackTimer -= dt;
        CVector delta;
        rotateToWorld(delta, modelInstance.movement);
        location.x += delta.x;
        location.y += delta.y;
        location.z += delta.z;
        settlePose();
        animate(dt);
    } else {
        endMove(dt);
        settlePose();
        animate(dt);
    }
    bleedStumps();
    // The club hurts only between frames 1 and 2 of the swing, and only if the steering above did
    // not give the attack up.
    if (now == eSwing && reach >= 0.0f) {
        const float frame = modelInstance.getFramePosition();
        CMorvexActor* club = itemInHand(1);
        if (club && frame >= 1.0f && frame <= 2.0f) club->dealDamage(2);
    }
}

// --- Being hurt -----------------------------------------------------------------------------------

void CZombie::takeDamage(SDamageInfo& damage) {
    SLimbCut cut;
    const int order[6] = {pLArm, pLForeArm, pRArm, pRForeArm, pHead, pTorso};
    for (int i = 0; i < 6; ++i) cut.limbs[i] = parts[order[i]];
    cut.lowerTorso = parts[pWaist];
    if (cutLimbs(*this, cut, damage) && parts[pWaist] < 0) {
        // A severing hit on a body without a waist is worth 999 before the part's multiplier.
        const float scale = damage.hitPart == parts[pHead]    ? 2.5f
                            : damage.hitPart == parts[pTorso] ? 1.0f
                                                              : 0.5f;
        // This replaces the weapon's own amount: 2497.5 for the head, 999 for the torso, 499.5 for
        // any other part. The base class gets the new amount too.
        damage.amount = 999.0f * scale;
    }
    // Any hit loosens the grip, even one that does little harm, so hurting a zombie frees its
    // prey.
    releaseVictim();
    const bool headless = parts[pHead] >= 0 && !partPresent(parts[pHead]);
    hitPoints -= damage.amount;
    // Read after the cutting above, so the hit that takes the head off kills at once, however many
    // hit points were left.
    if (headless) hitPoints = 0.0f;
    attackTimer = 1.2f;
    const int32_t state = currentState();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // A body in eDie2 or eDead is not sent through death again, so further hits bring no new
        // cry, flies or dropped items.
        if (state != eDie2 && state != eDead) {
            dropCarriedItem(0, nullptr);
            dropCarriedItem(1, nullptr);
            pickupTarget = nullptr;
            const bool armed = whole(pLArm) || whole(pRArm);
            // The headless search needs a lost head, at least one whole arm and a model with the
            // "lookForHead" motion; otherwise the plain death plays.
            setState(headless && armed && stateIndex("lookForHead") >= 0 ? eLookForHead : eDie, 1);
            if (painVoice) killSfx(SfxHandle(painVoice));
            painVoice = uint32_t(playSound(isFemale ? "f-zombie-die?.wav" : "zom-d0?.wav"));
            getFlies(50.0f, 25.0f);
        }
    } else {
        setState(eHurt, 1);
        // At most one cry of pain in 2 seconds under rapid fire, while the flinch restarts with
        // each hit. process() runs this timer down.
        if (hitSoundTimer <= 0.0f) {
            hitSoundTimer = 2.0f;
            sayOnce(painVoice, isFemale ? "f-zombie-hit?.wav" : "zom-s0?.wav");
        }
    }
    CEnemy::takeDamage(damage);
}
