// pickups.cpp - ammunition, the ammunition box, the battery and the gas mask: their defaults,
// stored properties, editor sheets, pick-up answers, drawing and the box's contents.
#include "weapons/pickups.h"

#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/inventory.h"
#include "weapons/itemmodel.h"

// Implements four kinds of item that a hero can pick up, all drawn and measured through the shared
// item model helpers. Ammunition carries a weapon class name, an amount and a type, and the first
// and last of these choose its model. The box holds the same three values or a ready-made item,
// and giveContents() turns them into an inventory entry and leaves the box empty. The names in
// this table are indexed by the ammunition type, so their order must match the type numbers.
const char* const AMMO_TYPE_NAMES[AMMO_TYPE_COUNT] = {
    "Generic", "Holy", "Wood", "Silver", "Gold", "Flaming", "Blanks", "Lithium", "Mercury"};

namespace {

constexpr int BOX_AMMO_TYPE_COUNT = 5; // the box offers types 0..4

bool isHero(CMorvexActor* taker) { return isActorKindOf(taker, gTypeCHero.hash) != 0; }

// The label of an ammunition type among the first `count`, or none.
void showAmmoType(int32_t type, int count, char* buffer) {
    // A type outside the range gives an empty label instead of reading past the table. The box
    // passes 5 as its count, so a box holding type 7 shows nothing although the table has a name
    // for it.
    copyString(buffer, PROPERTY_VALUE_SIZE, type >= 0 && type < count ? AMMO_TYPE_NAMES[type] : "");
}

// CAmmo's steps: 0, 1, 2, 3, 4, 5, 7, 8 and back to 0 (blanks are never chosen here).
int32_t nextAmmoType(int32_t type) {
    // Covers the last type, 8, and any stray value, so a bad stored number returns to 0 at the
    // first edit.
    if (type < 0 || type >= AMMO_TYPE_COUNT - 1) return 0;
    // Type 5 would step to 6 and goes to 7 instead; a value already at 6 also moves on to 7.
    return type + 1 == 6 ? 7 : type + 1;
}

// The box's steps: 0, 1, 2, 3, 4 and back to 0.
int32_t nextBoxAmmoType(int32_t type) {
    // Type 4 wraps to 0, and so does anything outside the box's own range, such as a stored 7.
    return type < 0 || type >= BOX_AMMO_TYPE_COUNT - 1 ? 0 : type + 1;
}

void showAmmoAmmoType(CMorvexActor* owner, CActorProperty*, char* buffer) {
    showAmmoType(static_cast<CAmmo*>(owner)->ammoType, AMMO_TYPE_COUNT, buffer);
}

int editAmmoAmmoType(CMorvexActor* owner, CActorProperty*) {
    CAmmo* ammo = static_cast<CAmmo*>(owner);
    ammo->ammoType = nextAmmoType(ammo->ammoType);
    return 1;
}

void showBoxAmmoType(CMorvexActor* owner, CActorProperty*, char* buffer) {
    showAmmoType(static_cast<CAmmoBox*>(owner)->ammoType, BOX_AMMO_TYPE_COUNT, buffer);
}

int editBoxAmmoType(CMorvexActor* owner, CActorProperty*) {
    CAmmoBox* box = static_cast<CAmmoBox*>(owner);
    box->ammoType = nextBoxAmmoType(box->ammoType);
    return 1;
}

// The model for a weapon class and ammunition type, or null to keep the current one.
const char* ammoModelFor(const char* className, int32_t type) {
    // The class names are compared exactly, including case. For CGun the types 0, 5 and 6, and
    // unknown ones, share the default model.
    if (std::strcmp(className, "CGun") == 0) {
        switch (type) {
        case 1:
            return "holybullet.kfm";
        case 2:
            return "woodbullet.kfm";
        case 3:
            return "silverbullet.kfm";
        case 4:
            return "goldbullet.kfm";
        case 7:
            return "lithiumbullet.kfm";
        case 8:
            return "mercurybullet.kfm";
        default:
            return "gatbullet.kfm";
        }
    }
    if (std::strcmp(className, "CShotgun") == 0) return "shell.kfm";
    // Only type 1 has its own model here; every other type shows the plain stake.
    if (std::strcmp(className, "CCrossbow") == 0) return type == 1 ? "holystake.kfm" : "stake.kfm";
    if (std::strcmp(className, "CDynamite") == 0) return "dynamitebundle.kfm";
    if (std::strcmp(className, "CTommyGun") == 0) return "tommybullet.kfm";
    if (std::strcmp(className, "CFlameThrower") == 0) return "fgunammo.kfm";
    if (std::strcmp(className, "CElephantGun") == 0) return "eleshell.kfm";
    // A class with no entry, or an empty name, leaves the caller's model as it was.
    return nullptr;
}

// The ammunition models every mission has: a CAmmo showing one lists no files.
constexpr const char* STOCK_AMMO_MODELS[] = {
    "gatbullet.kfm",  "holybullet.kfm",     "woodbullet.kfm",    "silverbullet.kfm",
    "goldbullet.kfm", "lithiumbullet.kfm",  "mercurybullet.kfm", "shell.kfm",
    "stake.kfm",      "dynamitebundle.kfm", "tommybullet.kfm",
};

// The line of the model and its textures, as the battery and the gas mask list them.
void listModelLine(std::FILE* list, CKeyFramedModelInstance& model) {
    // The model is loaded first because its texture references are read through getModelPtr()
    // below. The line written for the gas mask's default model is MODELS\gasmask.kfm.
    model.preCache();
    std::fprintf(list, "MODELS\\%s\n", model.modelName);
    model.getModelPtr()->writeTextureRefs(list, 0);
}

} // namespace

// --- CAmmo -------------------------------------------------------------------------------------

CMorvexActor* createCAmmo() { return new (__FILE__, __LINE__) CAmmo(); }

CAmmo::CAmmo() {
    model.setModelName("bullet.kfm");
    copyString(weaponClassName, sizeof weaponClassName, "CGun");
}

void CAmmo::setup() {
    model.preCache();
    CMorvexActor::setup();
}

int CAmmo::render() { return drawItemModel(*this, model, 0.0f) ? 1 : 0; }

CBoundingBox3D& CAmmo::getBoundingBox(CBoundingBox3D& box) { return itemModelBox(model, box); }

int CAmmo::getCollisionType(SCollisionInfo&) { return 0; }

// Ammunition answers only a hero; any other taker gets 0.
int CAmmo::getPickupType(CMorvexActor* taker) { return isHero(taker) ? 2 : 0; }

SActorType* CAmmo::getActorType() { return &gTypeCAmmo; }

void CAmmo::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addString("Weapon", weaponClassName, PICKUP_CLASS_NAME_SIZE, nullptr);
    list->addInt("Amount of ammo", &ammoCount, nullptr);
    list->addCustom("Ammo type", showAmmoAmmoType, editAmmoAmmoType);
}

void CAmmo::addFilesToExtractList(std::FILE* list) {
    // One match ends the method with nothing written. Models that ammoModelFor() can choose but
    // the stock list lacks, such as holystake.kfm, fgunammo.kfm and eleshell.kfm, are still
    // listed.
    for (const char* stock : STOCK_AMMO_MODELS)
        if (equalFolded(model.modelName, stock)) return;
    model.writeRefs(list);
}

void CAmmo::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
    ioString(weaponClassName, "weaponClassName");
    ioInt(&ammoCount, "ammoCount");
    ioInt(&ammoType, "ammoType");
}

// Uses ammoType as it stands at the call, so set the type first or call this again after changing
// it.
void CAmmo::setWeaponClass(const char* className) {
    // A null name is stored as an empty one, which matches no weapon class and so keeps the
    // current model.
    const char* given = className ? className : "";
    copyString(weaponClassName, sizeof weaponClassName, given);
    // The model follows the name as stored, so a cut name chooses what it shows.
    if (const char* chosen = ammoModelFor(weaponClassName, ammoType)) {
        model.setModelName(chosen);
        model.preCache();
    }
}

// --- CAmmoBox ----------------------------------------------------------------------------------

CMorvexActor* createCAmmoBox() { return new (__FILE__, __LINE__) CAmmoBox(); }

CAmmoBox::CAmmoBox() {
    model.setModelName("ammobag.kfm");
    copyString(weaponClassName, sizeof weaponClassName, "CGun");
    openSound[0] = '\0';
}

void CAmmoBox::setup() {
    model.preCache();
    CMorvexActor::setup();
    // Arms the open sound again, so it can play once after each setup.
    openSoundPlayed = 0;
}

int CAmmoBox::render() {
    // The frame count below comes from the loaded model, so the model has to be there before it is
    // asked.
    if (!model.model) model.preCache();
    // The last frame's index is one less than the count: with 11 frames, an openFraction of 0.5
    // draws frame 5 and 1.0 draws frame 10.
    const float frames = float(model.getModelPtr()->frameCount - 1);
    return drawItemModel(*this, model, frames * openFraction) ? 1 : 0;
}

CBoundingBox3D& CAmmoBox::getBoundingBox(CBoundingBox3D& box) { return itemModelBox(model, box); }

int CAmmoBox::getCollisionType(SCollisionInfo&) { return hasCollision ? 1 : 0; }

// The answer turns to 0 once giveContents() has set ammoCount to 0, so an emptied box is no longer
// offered to the hero.
int CAmmoBox::getPickupType(CMorvexActor* taker) { return isHero(taker) && ammoCount != 0 ? 1 : 0; }

SActorType* CAmmoBox::getActorType() { return &gTypeCAmmoBox; }

void CAmmoBox::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // The box keeps a bare pointer to an actor that can be deleted elsewhere; clearing it here
    // stops giveContents() from handing out a dead one.
    if (actor && actor == item) item = nullptr;
}

void CAmmoBox::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    // While an item is set, giveContents() passes over the ammunition, so its three rows are left
    // out of the sheet.
    if (!item) {
        list->addString("Weapon", weaponClassName, PICKUP_CLASS_NAME_SIZE, nullptr);
        list->addInt("Amount of ammo", &ammoCount, nullptr);
        list->addCustom("Ammo type", showBoxAmmoType, editBoxAmmoType);
    }
    list->addActor("Inventory item", &item, 1, "CMorvexActor", nullptr);
    list->addBool("Has collision", &hasCollision);
    list->addSound("Open sound", openSound);
}

void CAmmoBox::addFilesToExtractList(std::FILE* list) { model.writeRefs(list); }

void CAmmoBox::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCAmmoBox;
    ioModelInstanceName(&model, "modelName");
    ioString(weaponClassName, "weaponClassName");
    ioInt(&ammoCount, "ammoCount");
    ioInt(&ammoType, "ammoType");
    // This field is stored in every version and without a name, so its place between the type and
    // the item matters. The later fields follow by version: a version 2 archive has the item but
    // neither the collision flag nor the sound.
    ioFloat(&openFraction, nullptr);
    if (version >= 2) ioActorPointer(&item, "item");
    if (version >= 3) ioInt(&hasCollision, "hasCollision");
    if (version >= 4) ioString(openSound, "openSound");
}

// Despite the name, render() multiplies the value straight by the last frame index, so 1.0 rather
// than 100 means fully open. It is stored without clamping.
void CAmmoBox::setOpenPercent(float fraction) {
    openFraction = fraction;
    consolePrintf(gConsole, "Open pct : %f\n", double(fraction));
    if (openSoundPlayed) return;
    // Set even when no sound is named, so a sound given later stays silent until the next setup().
    openSoundPlayed = 1;
    if (openSound[0] != '\0') playSound(openSound);
}

void CAmmoBox::giveContents(CInventory* inventory) {
    CHECK_ACTOR(this);
    // An item takes precedence: the ammunition is then not given as well, and the reset at the end
    // discards it.
    if (item) {
        inventory->addItem(item, 1);
        // The box lets go of the item, so a second call cannot add the same actor again.
        item = nullptr;
    } else if (ammoCount != 0) {
        CAmmo* ammo = new (__FILE__, __LINE__) CAmmo();
        if (!ammo) GTFO("Out of memory");
        ammo->setWeaponClass(weaponClassName);
        ammo->ammoCount = ammoCount;
        ammo->ammoType = ammoType;
        ammo->setup();
        // Repeated because the first call chose a model before the box's type was copied. Now the
        // type counts: CGun with type 3 gets silverbullet.kfm.
        ammo->setWeaponClass(weaponClassName);
        copyString(ammo->name, sizeof ammo->name, "Some_ammo");
        // A full inventory refuses it: then it belongs to no one and goes.
        if (!inventory->addItem(ammo, 1)) destroyActor(ammo);
    }
    // Done in both cases, so calling this again on an emptied box gives nothing.
    ammoCount = 0;
}

// --- CBattery ----------------------------------------------------------------------------------

CMorvexActor* createCBattery() { return new (__FILE__, __LINE__) CBattery(); }

CBattery::CBattery() { model.setModelName("question.kfm"); }

void CBattery::setup() {
    model.preCache();
    CMorvexActor::setup();
    // A battery that has just been set up belongs to no one, whatever carrier it had before.
    carrier = nullptr;
}

int CBattery::render() { return drawItemModel(*this, model, 0.0f) ? 1 : 0; }

CBoundingBox3D& CBattery::getBoundingBox(CBoundingBox3D& box) { return itemModelBox(model, box); }

int CBattery::getCollisionType(SCollisionInfo&) { return 0; }

int CBattery::getPickupType(CMorvexActor* taker) { return isHero(taker) ? 2 : 0; }

// The given point is not used; dropping only ends the tie to the carrier.
void CBattery::dropAt(const CVector*) { carrier = nullptr; }

SActorType* CBattery::getActorType() { return &gTypeCBattery; }

void CBattery::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // The carrier is not owned, so the pointer is cleared when that actor goes and cannot be left
    // dangling.
    if (actor && actor == carrier) carrier = nullptr;
}

void CBattery::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addFloat("Discharge time (sec)", &dischargeTime, nullptr);
    list->addFloat("Charge time (sec)", &rechargeTime, nullptr);
}

void CBattery::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    listModelLine(list, model);
}

void CBattery::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
    // The recharge time is stored before the discharge time, the reverse of the editor sheet; the
    // two orders are independent, but this one fixes the stored layout.
    ioFloat(&rechargeTime, "rechargeTime");
    ioFloat(&dischargeTime, "dischargeTime");
}

// --- CGasMask ----------------------------------------------------------------------------------

CMorvexActor* createCGasMask() { return new (__FILE__, __LINE__) CGasMask(); }

CGasMask::CGasMask() { model.setModelName("gasmask.kfm"); }

void CGasMask::setup() {
    model.preCache();
    CMorvexActor::setup();
}

int CGasMask::render() { return drawItemModel(*this, model, 0.0f) ? 1 : 0; }

CBoundingBox3D& CGasMask::getBoundingBox(CBoundingBox3D& box) { return itemModelBox(model, box); }

// Answers 1 for every query, where loose ammunition and batteries answer 0.
int CGasMask::getCollisionType(SCollisionInfo&) { return 1; }

int CGasMask::getPickupType(CMorvexActor* taker) { return isHero(taker) ? 2 : 0; }

SActorType* CGasMask::getActorType() { return &gTypeCGasMask; }

void CGasMask::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
}

void CGasMask::addFilesToExtractList(std::FILE* list) {
    // The base lists its files first and the model's line follows, as for the battery; CAmmo and
    // the box write only their model's references.
    CMorvexActor::addFilesToExtractList(list);
    listModelLine(list, model);
}

void CGasMask::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
}
