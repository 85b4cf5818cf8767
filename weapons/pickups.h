// pickups.h - the four small actors the hero picks up into its inventory: CAmmo, a pack of rounds
// for one weapon class; CAmmoBox, a box whose lid opens and that hands over a stored item or a
// fresh CAmmo made from its settings; CBattery, which feeds the flashlight and the light gun; and
// CGasMask. Each shows one keyframed model at frame 0 (the box at its open frame) and answers the
// pick-up query of the actor framework (2 to a hero; the box 1 while it holds rounds; 0 to any
// other taker).
//
// The inventory makes CAmmo and CGasMask itself (createActor, or the constructors on memory it
// provides). Ammunition types are the damage types: 0 "Generic", 1 "Holy", 2 "Wood", 3 "Silver",
// 4 "Gold", 5 "Flaming", 6 "Blanks", 7 "Lithium", 8 "Mercury"; a stored type without a label
// loads as stored and shows no label. Class and sound names are copied bounded. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "scene/models/keyframedinstance.h"

constexpr int PICKUP_CLASS_NAME_SIZE = 64;
constexpr int PICKUP_SOUND_SIZE = 32;
constexpr int AMMO_TYPE_COUNT = 9;
// The labels of the ammunition types 0..8.
extern const char* const AMMO_TYPE_NAMES[AMMO_TYPE_COUNT];

class CAmmo : public CMorvexActor {
public:
    // "bullet.kfm" (not bound), "CGun", 20 rounds, type 0.
    CAmmo();

    // Binds the model, then the actor base's set-up.
    void setup() override;
    // The model at frame 0 when its box is visible; the visibility.
    int render() override;
    // The model's frame-0 box.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override; // 0
    // 2 to a hero, else 0.
    int getPickupType(CMorvexActor* taker) override;
    SActorType* getActorType() override;
    // The base's, "Model file (.kfm)", "Weapon", "Amount of ammo", "Ammo type" (each edit steps
    // 0, 1, 2, 3, 4, 5, 7, 8 and back to 0, never onto 6).
    void buildPropertyList(CActorPropertyList* list) override;
    // The model's files, unless it is one of the eleven stock ammunition models.
    void addFilesToExtractList(std::FILE* list) override;
    // The base's, "modelName", "weaponClassName", "ammoCount", "ammoType".
    void archive() override;

    // Stores the class name (bounded) and binds the model chosen by the exact class name and
    // ammoType; a class outside the table keeps the model.
    void setWeaponClass(const char* className);
    void setAmmoCount(int32_t count) { ammoCount = count; }

    CKeyFramedModelInstance model;
    char weaponClassName[PICKUP_CLASS_NAME_SIZE];
    int32_t ammoCount = 20;
    int32_t ammoType = 0;
};

class CAmmoBox : public CMorvexActor {
public:
    // "ammobag.kfm" (not bound), "CGun", 20 rounds, type 0, closed, no item, no collision, no
    // open sound.
    CAmmoBox();

    // Binds the model, the actor base's set-up, and the open sound may play again.
    void setup() override;
    // The model at frame (frame count - 1) x openFraction when its frame-0 box is visible.
    int render() override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 1 with hasCollision, else 0.
    int getCollisionType(SCollisionInfo& shape) override;
    // 1 to a hero while ammoCount is not 0, else 0.
    int getPickupType(CMorvexActor* taker) override;
    SActorType* getActorType() override;
    // The item is forgotten when it is the actor deleted.
    void actorDeleted(CMorvexActor* actor) override;
    // The base's, "Model file (.kfm)"; while no item is set "Weapon", "Amount of ammo", "Ammo
    // type" (types 0..4, each edit steps 0, 1, 2, 3, 4, 0); "Inventory item", "Has collision",
    // "Open sound".
    void buildPropertyList(CActorPropertyList* list) override;
    void addFilesToExtractList(std::FILE* list) override;
    // The base's, "modelName", "weaponClassName", "ammoCount", "ammoType", the open fraction
    // without a key name; "item" from version 2, "hasCollision" from 3, "openSound" from 4.
    void archive() override;

    // Stores the fraction, writes "Open pct : %f\n" to the console log and, the first time after
    // set-up, plays the open sound (when there is one) at the box.
    void setOpenPercent(float fraction);
    // The item into the inventory (CInventory::addItem(item, 1)) and forgotten; otherwise, with
    // rounds, a new CAmmo "Some_ammo" of the box's class, count and type. The box is empty
    // afterwards (ammoCount 0): it gives once. Fatal "Out of memory" when the CAmmo cannot be
    // made.
    void giveContents(CInventory* inventory);

    CKeyFramedModelInstance model;
    char weaponClassName[PICKUP_CLASS_NAME_SIZE];
    int32_t ammoCount = 20;
    int32_t ammoType = 0;
    float openFraction = 0.0f; // 0 closed .. 1 open
    CMorvexActor* item = nullptr;
    int32_t hasCollision = 0;
    char openSound[PICKUP_SOUND_SIZE];
    int32_t openSoundPlayed = 0;
};

class CBattery : public CMorvexActor {
public:
    // "question.kfm" (not bound), no carrier, 30 s to recharge and to discharge.
    CBattery();

    // Binds the model, the actor base's set-up, and forgets the carrier.
    void setup() override;
    int render() override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override; // 0
    // 2 to a hero, else 0.
    int getPickupType(CMorvexActor* taker) override;
    void setCarrier(CMorvexActor* newCarrier) override { carrier = newCarrier; }
    // Only forgets the carrier.
    void dropAt(const CVector* point) override;
    CMorvexActor* getCarrier() override { return carrier; }
    SActorType* getActorType() override;
    // The carrier is forgotten when it is the actor deleted.
    void actorDeleted(CMorvexActor* actor) override;
    // The base's, "Model file (.kfm)", "Discharge time (sec)", "Charge time (sec)".
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's list, "MODELS\<model>" and the model's textures.
    void addFilesToExtractList(std::FILE* list) override;
    // The base's, "modelName", "rechargeTime", "dischargeTime".
    void archive() override;

    CKeyFramedModelInstance model;
    CMorvexActor* carrier = nullptr;
    float rechargeTime = 30.0f;  // seconds
    float dischargeTime = 30.0f; // seconds
};

class CGasMask : public CMorvexActor {
public:
    // "gasmask.kfm" (not bound).
    CGasMask();

    void setup() override;
    int render() override;
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    int getCollisionType(SCollisionInfo& shape) override; // 1
    // 2 to a hero, else 0.
    int getPickupType(CMorvexActor* taker) override;
    SActorType* getActorType() override;
    // The base's, "Model file (.kfm)".
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's list, "MODELS\<model>" and the model's textures.
    void addFilesToExtractList(std::FILE* list) override;
    // The base's, "modelName".
    void archive() override;

    CKeyFramedModelInstance model;
    int32_t onFlag = 0; // switched by the inventory's select: the hero is asked to wear it
};

// The classes' factories: a new object, or null when out of memory.
CMorvexActor* createCAmmo();
CMorvexActor* createCAmmoBox();
CMorvexActor* createCBattery();
CMorvexActor* createCGasMask();
