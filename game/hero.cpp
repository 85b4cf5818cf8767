// hero.cpp - the hero base class: construction and the default weapon, the hero's answers to the
// character's questions (moving, hits, grabbing), its stored properties and the hero table's
// upkeep.
#include "game/hero.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/propertylist.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "skeletal/deformable.h"
#include "weapons/weapon.h"

namespace {

constexpr int HERO_KEY_NAMES = 32;         // "keyNameList[%d]" of versions 8 to 10
constexpr int HERO_KEY_NAME_SIZE = 256;    // room for one such name, read and ignored
constexpr int32_t HERO_DEFAULT_AMMO = 100; // rounds of the default gun
constexpr float HERO_MOVING_AXIS = 0.1f;   // an axis beyond this moves the hero

// The state's index in the hero's motion list, or -1 (also without a list).
int32_t heroState(const CHero& hero, const char* state) {
    const CMotionList* list = hero.modelInstance.getMotionList();
    return list ? list->findState(state, 0) : -1;
}

} // namespace

// gLocalHero is held as a plain actor pointer, so the type is tested through CHero's hash in
// actorCast; the static_cast only changes the pointer type and checks nothing itself.
CHero* getLocalHero() { return static_cast<CHero*>(actorCast(gLocalHero, gTypeCHero.hash)); }

CHero::CHero()
    : invulnerabilityTime(0.0f), controlType(2), controls(), aimMode(0), isWearingGasMask(0),
      doorToOpen(nullptr), objectToPickUp(nullptr), pushedObject(nullptr), leverToPull(nullptr),
      ladderToClimb(nullptr), holdTarget(nullptr), useTarget(nullptr),
      usePosition(0.0f, 0.0f, 0.0f), useOrientation(0.0f, 0.0f, 0.0f), AITask(HERO_TASK_KILL) {
    // Set before giveDefaultWeapon below, so the inventory already knows its owner when the gun is
    // added.
    inventory.owner = this;
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 1000000.0f;
    activityRadius = 1000000.0f;
    stepHeight = 1.6f;
    bodyHeight = 6.0f;
    canBurn = 0;
    healthBarMode = 1;
    giveDefaultWeapon();
}

// Clears every table slot that holds this hero, without stopping at the first match, and then the
// local hero pointer, so neither is left pointing at freed memory. Slots are emptied in place, so
// the other heroes keep their indices.
CHero::~CHero() {
    for (CMorvexActor*& entry : gHeros)
        if (entry == this) entry = nullptr;
    if (gLocalHero == this) gLocalHero = nullptr;
}

SActorType* CHero::getActorType() { return &gTypeCHero; }

// Resets the inventory before adding the gun, so a call on an equipped hero replaces what was
// carried instead of adding to it.
void CHero::giveDefaultWeapon() {
    inventory.reset();
    CMorvexActor* gun = createActor("CGun");
    if (!gun) GTFO("Out of memory!");
    copyString(gun->name, sizeof gun->name, "Your_weapon");
    inventory.addItem(gun, 1);
    inventory.selectNext(nullptr, 5, 1);
    // Written after the add and the selection, so the count of 100 stands whatever those steps did
    // to the gun.
    static_cast<CWeapon*>(actorCast(gun, gTypeCWeapon.hash))->ammoCount = HERO_DEFAULT_AMMO;
}

// Drops the links on the hero's side only: no motion state changes here, unlike in
// releaseFromGrabber, and grabbedType keeps its old value.
void CHero::clearHoldState() {
    doorToOpen = objectToPickUp = pushedObject = leverToPull = ladderToClimb = nullptr;
    holdTarget = useTarget = nullptr;
    grabbedBy = nullptr;
    // -1 has all bits set, so the mask covers every key bit.
    inventory.removeKeys(-1);
    setDrawnWeapon(0);
    for (SCarryHand& hand : carryHands) hand.item = nullptr;
}

void CHero::setTask(int task) {
    AITask = task;
    // Input left from the previous task must not carry over; a forward still set would keep
    // isMoving answering 1.
    controls = SPlayerControls();
}

void CHero::removeKeys(int32_t mask) { inventory.removeKeys(mask); }

// --- Overrides ----------------------------------------------------------------------------------

void CHero::setup() {
    CCharacter::setup();
    invulnerabilityTime = 0.0f;
    inventory.setupItems();
}

// Death is judged before the controls: a state above 1 counts as still, exactly 1 as moving,
// whatever is pressed. Otherwise a button, an axis beyond the threshold or being off the ground is
// enough.
int CHero::isMoving() {
    const int death = getDeathState();
    if (death > 1) return 0;
    if (death == 1) return 1;
    const SPlayerControls& c = controls;
    if (c.forward || c.back || c.fire || c.useItem || c.light || c.draw || c.jump) return 1;
    for (float axis : {c.strafe, c.turn, c.pitch})
        if (std::fabs(axis) > HERO_MOVING_AXIS) return 1;
    return onGround ? 0 : 1;
}

// Any non-zero time shields the hero, a negative one too, so code that counts it down must end on
// exactly 0. rayHitsCylinder has the same condition, and the two must stay alike.
int CHero::pointInCylinder(const CVector& localPoint, float extraRadius) {
    if (gGame->godModeFlag || invulnerabilityTime != 0.0f) return 0;
    return CMorvexActor::pointInCylinder(localPoint, extraRadius);
}

// When the hero is shielded, hitOut is left unwritten, so read it only after a non-zero result.
int CHero::rayHitsCylinder(const CVector& start, const CVector& end, CVector* hitOut) {
    if (gGame->godModeFlag || invulnerabilityTime != 0.0f) return 0;
    return CMorvexActor::rayHitsCylinder(start, end, hitOut);
}

CPathMap* CHero::getPath() { return &pathMap; }

void CHero::buildPropertyList(CActorPropertyList* list) {
    CCharacter::buildPropertyList(list);
    list->addState("State", &modelInstance);
}

void CHero::addFilesToExtractList(std::FILE* list) { writeModelDependencies(&modelInstance, list); }

void CHero::kill(int kind, const CVector* direction, float force) {
    // Cleared before the base handles the death, since time left over would keep the body out of
    // both cylinder tests.
    invulnerabilityTime = 0.0f;
    CCharacter::kill(kind, direction, force);
}

int CHero::isFriendly() { return 1; }

int CHero::canBeGrabbedBy(CMorvexActor*) { return 1; }

int CHero::canBeGrabbedNow(CMorvexActor*, int grabType) {
    // Only grab type 0 plays a motion on the hero, so only that type depends on the model having
    // the state.
    if (grabType != 0) return 1;
    return heroState(*this, "GETGRABBED") >= 0 ? 1 : 0;
}

// A refusal returns 0 before anything is changed; grabbedBy and grabbedType are set only once the
// grab is accepted.
int CHero::setGrabbed(CMorvexActor* grabber, int grabType) {
    if (grabType == 0) {
        if (heroState(*this, "GETGRABBED") < 0) return 0;
        const char* state = "GETGRABBED";
        if (heroState(*this, "GETGRABBED_FRONT") >= 0) {
            CVector local;
            worldToLocal(local, grabber->position());
            // Chosen by the grabber's place in the hero's own space: local z of 2 gives the front
            // motion, -2 or exactly 0 the back one.
            state = local.z > 0.0f ? "GETGRABBED_FRONT" : "GETGRABBED_BACK";
        }
        modelInstance.setDesiredState(heroState(*this, state), 1);
    }
    grabbedBy = grabber;
    grabbedType = grabType;
    return 1;
}

void CHero::releaseFromGrabber() {
    const int32_t grabbed = heroState(*this, "GETGRABBED");
    // The hero is sent back to standing only while alive and while the grabbed motion still has
    // weight. The index test comes before getStateWeight, so -1 is never passed to it.
    if (getDeathState() == 0 && modelInstance.modelPtr && grabbed >= 0 &&
        modelInstance.getStateWeight(grabbed) > 0.0f) {
        const int32_t stand = heroState(*this, "STAND");
        if (stand >= 0) modelInstance.setDesiredState(stand, 0);
    }
    CCharacter::releaseFromGrabber();
}

// --- Stored properties -----------------------------------------------------------------------
//
// By the "CHero" version of the file (12 written):
//   1 to 3      the actor base's keys; from 2 "motion state"; at 3 "partStatus", "grabbedBy",
//               "hitPoints"
//   4 and later CCharacter's keys, "motion state", "partStatus"
//   4 to 7      "grabbedBy" (read: grabbedType 0)
//   5 and later "controlType"
//   7 and later "objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb", "pushedObject"
//   10 only     "keys" (read and ignored)
//   8 to 10     32 strings "keyNameList[%d]" (read and ignored)
//   9 and later "AITask"
//   12 and later "isWearingGasMask"
//   6 and later the inventory block

void CHero::archive() {
    // One routine both reads and writes, so the order of the calls is the file layout. A new value
    // needs a new version number and its own test; moving a call would break files already stored.
    const int32_t version = gVersionCHero;
    const bool reading = gActorIo.mode == ACTOR_IO_READ;
    if (version < 4) {
        CMorvexActor::archive();
        if (version >= 2) ioMotionState(&modelInstance, "motion state");
        if (version == 3) {
            ioPartStatus(&modelInstance, "partStatus");
            ioActorPointer(&grabbedBy, "grabbedBy");
            ioFloat(&hitPoints, "hitPoints");
        }
    } else {
        CCharacter::archive();
        ioMotionState(&modelInstance, "motion state");
        ioPartStatus(&modelInstance, "partStatus");
    }
    if (version >= 4 && version <= 7) {
        ioActorPointer(&grabbedBy, "grabbedBy");
        // These versions store who grabbed the hero but not how, so reading falls back to type 0.
        if (reading) grabbedType = 0;
    }
    if (version >= 5) ioInt(&controlType, "controlType");
    if (version >= 7) {
        ioActorPointer(&objectToPickUp, "objectToPickUp");
        ioActorPointer(&doorToOpen, "doorToOpen");
        ioActorPointer(&leverToPull, "leverToPull");
        ioActorPointer(&ladderToClimb, "ladderToClimb");
        ioActorPointer(&pushedObject, "pushedObject");
    }
    // A version 10 file goes through here as follows: the keys, 32 names, AITask, no gas mask,
    // then the inventory. The unused values must still be read, to bring the file to the next one.
    if (version == 10) {
        int32_t keys = 0;
        ioInt(&keys, "keys");
    }
    if (version >= 8 && version <= 10) {
        for (int i = 0; i < HERO_KEY_NAMES; ++i) {
            char label[32];
            std::snprintf(label, sizeof label, "keyNameList[%d]", i);
            char keyName[HERO_KEY_NAME_SIZE] = {};
            ioString(keyName, label);
        }
    }
    if (version >= 9) ioInt(&AITask, "AITask");
    if (version >= 12) ioInt(&isWearingGasMask, "isWearingGasMask");
    // Below version 6 nothing is loaded, so the hero keeps the inventory it already has, such as
    // the constructor's default gun.
    if (version >= 6) {
        if (reading)
            inventory.load(gActorIo.file);
        else
            inventory.save(gActorIo.file);
    }
}
