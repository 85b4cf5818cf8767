// inventory.h - CInventory, everything a hero carries: weapons, ammunition, keys, health items,
// gas masks, film reels, traps, batteries and box actors; how picked-up ammunition and weapons
// merge, the current weapon and item, the flashlight battery, keys on locks, the block of the
// actor text format, and the timers and texts of the inventory HUD (drawn by
// game/inventoryhud.cpp). Also the item text table (itemlist.txt) and the item queries.
//
// Ownership: an item added leaves the mission's actor list and belongs to the inventory, which
// destroys it when it is removed with the destroy flag or when the inventory is cleared; items
// read from a mission file stay in the mission's list (itemsNotOwned) until detachFromMission
// takes them over. The ammo store is the inventory's own. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CAmmo;
class CHero;
class CKeyFramedModelInstance;
class CMorvexActor;
class CWeapon;

constexpr int INVENTORY_MAX_ITEMS = 100;
constexpr int32_t INVENTORY_FILE_VERSION = 2;
constexpr int INVENTORY_HINT_SIZE = 256;
constexpr float INVENTORY_HUD_SECONDS = 5.0f;    // a panel shown by a selection
constexpr float INVENTORY_FOUND_SECONDS = 10.0f; // the found message
constexpr float INVENTORY_HINT_SECONDS_PER_PIXEL = 0.025f;
constexpr int32_t TOMMY_GUN_MAX_AMMO = 200;
constexpr int ITEM_TEXT_MAX = 100;  // records of the item text table
constexpr int ITEM_TEXT_SIZE = 256; // bytes per field (255 characters)

// Weapon groups of isWeaponOfType and selectNext.
constexpr int WEAPON_GROUP_PISTOL = 0;
constexpr int WEAPON_GROUP_ASSAULT = 1;
constexpr int WEAPON_GROUP_FLAME = 2;
constexpr int WEAPON_GROUP_MELEE = 3;
constexpr int WEAPON_GROUP_GRENADE = 4;
constexpr int WEAPON_GROUP_ANY = 5;

// What the inventory reads of the item classes that are not built yet: each class's module
// fills its entries; tests fill them for their test classes. An empty entry reads as the class
// without the property.
struct SInventoryItemHooks {
    // STAND-IN: CKeyActor::keyMask replaces this; without it a key opens no lock.
    int32_t (*keyMask)(CMorvexActor* key);
    // STAND-IN: CKeyActor::keyMask replaces this too; without it the skeleton key cheat's key
    // gets no mask (and so opens no lock).
    void (*setKeyMask)(CMorvexActor* key, int32_t mask);
    // STAND-IN: CHealthItem's useCount, hpRestored and apply replace these; without apply no
    // health item is used. apply heals hero by one charge and returns the charges left.
    int32_t (*healthUseCount)(CMorvexActor* item);
    float (*healthRestored)(CMorvexActor* item);
    int (*applyHealth)(CMorvexActor* item, CMorvexActor* hero);
    // STAND-IN: the model instances of the key, health item and trap classes replace this;
    // without it such an item has no model (and so no name in the item text table).
    CKeyFramedModelInstance* (*itemModel)(CMorvexActor* item);
};
extern SInventoryItemHooks gInventoryItemHooks;
// Whether the flashlight or the infrared view is on (the game's flashlightFlag and infraredFlag):
// the battery drains and the HUD shows its gauge.
bool inventoryLightOn();

class CInventory {
public:
    // Every field zero or null but batteryStrength (100) and an empty hint.
    CInventory() = default;
    // clear.
    ~CInventory();
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    // clear, then a new ammo store ("CAmmo", set up) when there is none; lastAmmoCount 0.
    void reset();
    // Removes every item (destroyed unless itemsNotOwned), no current weapon or item, the ammo
    // store destroyed.
    void clear();
    // Takes an item (see inventory.cpp for the merge rules of ammunition and weapons); 0 when
    // 100 items are held already (nothing changes), else 1. announce: the found message and
    // the usage hint for the local hero outside a cinematic.
    int addItem(CMorvexActor* item, int announce);
    // Takes the item out (later ones move down); it stops being current; destroy set:
    // destroyActor. An item not held changes nothing.
    void removeItem(CMorvexActor* item, int destroy);
    // The first item whose actor name equals name (case ignored), or null.
    CMorvexActor* findByName(const char* name) const;
    // 1 when an item is of the class expression (a class name: that class or one derived).
    int hasItemOfType(const char* classExpression) const;
    // The next weapon of the group (WEAPON_GROUP_*) from the current one by step (+1/-1),
    // wrapping; only given: that weapon alone. Shows the weapon panel with the ammunition name.
    void selectNext(CMorvexActor* only, int group, int step);
    // The next item that is neither weapon nor ammunition; shows the item panel.
    void selectNextItem(int step);
    // The next weapon of the current weapon's class (its other ammunition types).
    void selectNextAmmo(int step);
    // Local hero: the detailed form on or off, the showing panel shown again.
    void toggleDetails();
    // Uses or selects the item: 1 when a health item was used up or not needed, else 0.
    // Fatal "CInventory::select - Catch 22" for an ammunition or health item that fails its cast.
    int select(CMorvexActor* item);
    // The current health item, else the first one, is used (console lines say which).
    void autoUseHealth();
    // 1 when a key of the inventory opens the lock's mask (mask 0: always); announce: "You used
    // a key." and "key-unlock.wav", or "You need the right key".
    int useKey(int32_t lockMask, int announce);
    // Removes and destroys every key whose mask shares a bit with mask.
    void removeKeys(int32_t mask);
    // One step of the owner (gFrameSeconds): the weapon panel on an ammunition change, the
    // battery, the carried light guns (each not in hand runs its own process, so it recharges),
    // the HUD timers.
    void process();
    // 1 / (1/x + the sum of 1/rechargeTime of the batteries).
    float batteryLife(float seconds) const;
    CWeapon* getCurrentWeapon() const { return currentWeapon; }
    // The gas mask last switched by select while it is switched on (the owner is asked to
    // wear it), else null.
    CMorvexActor* getWornGasMask() const;
    // Local hero only: the weapon panel for 5 s (item panel off); withAmmoName: with the
    // ammunition name for 5 s.
    void showWeaponHud(int withAmmoName);
    void showItemHud();
    void showHealthGauge();
    // The inventory block of the actor text format, at the writer's indentation: "{ //
    // Inventory", version 2, the item count, the current weapon's index, the battery, the items'
    // names and their actor blocks, "} // End inventory". load reads versions 0 to 2; while the
    // mission reads its inventories the items are its next inventory actors, otherwise new
    // actors of their classes. A malformed block (a count outside 0..100, a current weapon at or
    // beyond the count, a name too long, a block that ends early) is the property error of
    // "inventory"; a current weapon that is no weapon is fatal "CInventory::load - Can't find
    // your weapon".
    void save(std::FILE* file);
    void load(std::FILE* file);
    // One line per item: the indentation, the class name and the quoted actor name.
    void writeActorNames(std::FILE* file);
    // Takes the items read from a mission out of its actor list; they belong to the inventory.
    void detachFromMission();
    // Each item checked and set up; fatal "CInventory::setupItems - we should own the items at
    // this point!" while itemsNotOwned.
    void setupItems();
    // The HUD (game/inventoryhud.cpp): the 3D part inside the set's render pass, the 2D part
    // after the scene. Both draw nothing for a hero but the local one, nor during a cinematic.
    void drawHud();
    void drawHudOverlay();
    // The display name of the current weapon's ammunition: the ammo store's model, chosen by
    // the weapon's class and ammunition type, bound now.
    const char* ammoStoreName();

    // The item at index (0 to itemCount - 1), or null outside.
    CMorvexActor* itemAt(int index) const {
        return index >= 0 && index < itemCount ? items[index] : nullptr;
    }

    // Fields, in this order.
    float batteryStrength = 100.0f; // percent, 0..100
    CHero* owner = nullptr;
    int32_t itemCount = 0;
    CMorvexActor* items[INVENTORY_MAX_ITEMS] = {};
    int32_t fileVersion = 0; // of the last block read
    CWeapon* currentWeapon = nullptr;
    CMorvexActor* currentItem = nullptr;
    float weaponHudTime = 0.0f; // seconds
    float itemHudTime = 0.0f;
    float healthHudTime = 0.0f;
    float hintTime = 0.0f;
    float ammoNameTime = 0.0f;
    char hintText[INVENTORY_HINT_SIZE] = {};
    int32_t showDetails = 0;
    int32_t itemsNotOwned = 0;
    CMorvexActor* wornGasMask = nullptr;
    CAmmo* ammoStore = nullptr;
    int32_t lastAmmoCount = 0;

private:
    int indexOf(const CMorvexActor* item) const;
    bool isLocalOwner() const;
    // Makes the weapon current (the old one gets a step of 0.1 s first) and updates the store.
    void makeCurrent(CWeapon* weapon);
    void updateAmmoStore();
    void announce(CMorvexActor* item);
    int addAmmo(CAmmo* ammo);
    int addWeapon(CWeapon* weapon);
    void append(CMorvexActor* item);
};

// The item's model instance (classes tested in the order CWeapon, CAmmo, CKeyActor, CBoxActor,
// CHealthItem, CGasMask, CFilmReel, CTrap, CBattery); fatal "getModel - Can't classify : %s".
CKeyFramedModelInstance* getModel(CMorvexActor* item);
// The display name and description of the item's model in the item text table; "Add to dict:
// %s" with the model file name when it has no record. Each keeps its own buffer, valid until
// its next call.
const char* getItemName(CMorvexActor* item);
const char* getItemDescription(CMorvexActor* item);
// 1 when the weapon is of the group (WEAPON_GROUP_*; WEAPON_GROUP_ANY: every weapon).
int isWeaponOfType(CMorvexActor* weapon, int group);

// The item text table: reads path through the file layer: lines of three double-quoted fields
// (model file name, display name, description) separated by ", ", at most 255 characters each,
// LF or CRLF; at most ITEM_TEXT_MAX lines are kept; reading stops at the first line that does
// not give three fields. A missing file leaves the table empty. Returns the records kept.
int loadItemTexts(const char* path);
// The same over a text in memory (what loadItemTexts reads).
int parseItemTexts(const char* text, size_t size);
