// hero.h - CHero, the abstract base of the characters players control: the player's control
// record, the flow-field pathmap toward the hero that monsters and followers walk, the embedded
// inventory, the objects of the hero's current interaction (door, lever, pick-up, pushable box,
// ladder, beam reflector, use target), the invulnerability time, the control type and the
// scripted task; and the action search the derived classes ask when the action button is
// pressed or an item is used (game/heroaction.cpp).
//
// Ownership: the hero owns its inventory (and through it the items) and its pathmap. The
// interaction members are pointers into the mission's actor list. The destructor takes the hero
// out of the hero table (game/herotable.h). Fatal: a failed creation of the default gun ("Out of
// memory!"). Main thread only.
#pragma once

#include <cstdint>

#include "game/controls.h"
#include "game/inventory.h"
#include "sets/pathmap.h"
#include "skeletal/character.h"

constexpr int HERO_TASK_STAND = 0;
constexpr int HERO_TASK_FOLLOW = 1;
constexpr int HERO_TASK_KILL = 2;
constexpr int HERO_TASK_GUARD = 3;
constexpr int HERO_TASK_SUSPEND = 4;

class CHero;
// The local hero (gLocalHero) as a hero, or null.
CHero* getLocalHero();

class CHero : public CCharacter {
public:
    // CCharacter's construction, the pathmap (registered), the inventory owned by this hero,
    // the defaults, the hero's sizes (always active, never set alight by flames), then the
    // default weapon.
    CHero();

    // --- Overrides ------------------------------------------------------------------------------
    // The model is loaded, then CCharacter::setup, invulnerability 0, the items set up.
    void setup() override;
    // 0 dead, 1 dying; else 1 when a control other than run is set, an axis exceeds 0.1 in
    // magnitude, or the hero is off the ground.
    int isMoving() override;
    // No hit while the game's god mode is on or the invulnerability time is not 0; else the
    // actor base's cylinder tests.
    int pointInCylinder(const CVector& localPoint, float extraRadius) override;
    int rayHitsCylinder(const CVector& start, const CVector& end, CVector* hitOut) override;
    // The hero's own pathmap.
    CPathMap* getPath() override;
    SActorType* getActorType() override;
    // CCharacter's sheet, then "State" (the motion controller's state).
    void buildPropertyList(CActorPropertyList* list) override;
    // "MODELS\<model>" and the model's own files.
    void addFilesToExtractList(std::FILE* list) override;
    // Empties the hero's entry of the hero table (if any); then the inventory, the pathmap and
    // the character.
    ~CHero() override;
    // Versions 1 to 12 read, 12 written (see hero.cpp).
    void archive() override;
    // Invulnerability 0, then CCharacter::kill.
    void kill(int kind, const CVector* direction, float force) override;
    int isFriendly() override;
    int canBeGrabbedBy(CMorvexActor* grabber) override;
    // Type not 0: 1; type 0: 1 when the motion list has "GETGRABBED".
    int canBeGrabbedNow(CMorvexActor* grabber, int grabType) override;
    // Type 0 needs "GETGRABBED" (else 0) and requests it, or "GETGRABBED_FRONT" /
    // "GETGRABBED_BACK" by the grabber's side when the list has the front state; then records
    // the grabber and type; 1.
    int setGrabbed(CMorvexActor* grabber, int grabType) override;
    // "STAND" when alive, bound and "GETGRABBED" weighs above 0; then CCharacter's release.
    void releaseFromGrabber() override;

    // --- Added operations -----------------------------------------------------------------------
    // Resets the inventory and gives it a "CGun" named "Your_weapon" with 100 rounds, selected.
    virtual void giveDefaultWeapon();
    // The drawn-weapon flag each derived class keeps: non-zero drawn, 0 holstered.
    virtual void setDrawnWeapon(int drawn) = 0;
    virtual int getDrawnWeapon() = 0;
    // Forgets every interaction, the grabber, the keys, the drawn weapon and the hands' items
    // (not dropped); the mission run calls it after play.
    virtual void clearHoldState();

    // --- Operations -----------------------------------------------------------------------------
    // Stores the scripted task (HERO_TASK_*) and clears the control record.
    void setTask(int task);
    // The inventory removes the keys whose mask shares a bit with mask.
    void removeKeys(int32_t mask);

    // The action search (game/heroaction.cpp); distances in the hero's local frame.
    // The action button on the nearest usable actor in front: 1 when one was used.
    int useActorInFront();
    // Raises a nearby character's talkToMeEvent: 1 when talked.
    int talkToNearby();
    // Finds a door in front: its move type (0 none); 1 when a door's rule list fired.
    int useDoorInFront();
    // Tries the inventory's keys on doorToOpen: 1 when it opened.
    int useKeyOnDoor();
    // Takes the lever to pull: 1 when one was taken.
    int useLeverInFront();
    // Lets go of the lever: 1 when one was held.
    int releaseLever();
    // Takes hold of a pushable box: 1 when one is held.
    int grabOperable();
    void releaseOperable();
    // Takes hold of a beam reflector: 1 when one is held.
    int findHoldTarget();
    void releaseHoldTarget();
    // Where the inventory's current item can be put: 1 when a destination was found.
    int findUseTarget();
    // Uses the selected item when allowed: the inventory's answer, or 0.
    int useSelectedItem();
    // Takes objectToPickUp into the hand (blend 0.1 s).
    void pickUpPending(int hand);
    // Puts the hand's item into the inventory (announced); the hand forgets it (not when the
    // inventory is full).
    void pocketHandItem(int hand);
    // The nearest target of the enemy list for aiming, or null; distanceOut its distance (with
    // the height doubled), 9999.9 without one.
    CMorvexActor* findAimTarget(float& distanceOut);

    // --- Fields, in this order, after the character's ---------------------------------------
    float invulnerabilityTime;
    int32_t controlType; // 0 the local player's hero, 1 a remote player's, 2 driven by its task
    SPlayerControls controls;
    CPathMap pathMap;
    int32_t aimMode; // 0 automatic aim, 2 manual aim
    CInventory inventory;
    int32_t isWearingGasMask; // 2 while worn
    CMorvexActor* doorToOpen;
    CMorvexActor* objectToPickUp;
    CMorvexActor* pushedObject;
    CMorvexActor* leverToPull;
    CMorvexActor* ladderToClimb;
    CMorvexActor* holdTarget;
    CMorvexActor* useTarget;
    CVector usePosition;
    CVector useOrientation;
    int32_t AITask; // HERO_TASK_*
};
