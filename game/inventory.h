// inventory.h - CInventory, the items a hero carries, as far as the hero, the mission file and
// the script reach it: the items in order with a current one, adding, finding by actor name,
// removing, emptying and stepping to the next weapon; keys; the inventory block of the actor
// text format; the name lines of its items and handing them over from the mission's list.
//
// Ownership: an item added leaves the mission's actor list and belongs to the inventory, which
// destroys it when it is emptied (reset) or destroyed; items read from a mission file stay in the
// mission's list (not owned) until detachFromMission takes them over. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CHero;
class CMorvexActor;

constexpr int INVENTORY_MAX_ITEMS = 100;
constexpr int32_t INVENTORY_FILE_VERSION = 2;

// STAND-IN: the inventory (item groups, ammunition, charges, keys, the HUD) replaces this least
// form, which keeps the items, the current one and the battery value.
class CInventory {
public:
    CInventory() = default;
    // Destroys the items it owns.
    ~CInventory();
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    int itemCount() const { return mCount; }
    // The item at index (0 to itemCount() - 1), or null outside.
    CMorvexActor* itemAt(int index) const {
        return index >= 0 && index < mCount ? mItems[index] : nullptr;
    }
    // Takes the item out of the mission's actor list and appends it; the first item becomes
    // current. announce: show the pick-up (unused until the HUD exists). 0 when 100 items are
    // held already (nothing changes), else 1.
    int addItem(CMorvexActor* item, int announce);
    // The first item whose actor name equals name (case ignored), or null.
    CMorvexActor* findByName(const char* name) const;
    // Takes the item out (the current one moves to the next); destroy set: destroyActor.
    void removeItem(CMorvexActor* item, int destroy);
    // Empties it, destroying the items it owns.
    void reset();
    // The current item, or null.
    CMorvexActor* getCurrentItem() const;
    // Makes the next weapon (an item of class CWeapon) after the current one current, wrapping;
    // only and group are the item group selection (5: any weapon), step +1 or -1.
    void selectNext(CMorvexActor* only, int group, int step);
    // 1 when a key of the inventory opens the lock's mask (mask 0: always).
    // STAND-IN: the inventory's keys (and their messages and sound) replace this; until then it
    // holds no key.
    int useKey(int32_t lockMask, int announce);
    // Uses or selects the item; the inventory's answer.
    // STAND-IN: the inventory's item use replaces this; until then nothing is used (0).
    int select(CMorvexActor* item);
    // STAND-IN: the inventory's key removal replaces this; until then there are no keys.
    void removeKeys(int32_t) {}
    // STAND-IN: the inventory's item set-up replaces this; until then the items are not set up.
    void setupItems() {}
    // One line per item: the indentation, the class name and the quoted actor name.
    void writeActorNames(std::FILE* file);
    // Takes the items read from a mission out of its actor list; they belong to the inventory.
    void detachFromMission();
    // The inventory block of the actor text format, at the writer's indentation: "{ //
    // Inventory", version 2, the item count, the current weapon's index, the battery, the items'
    // names and their actor blocks, "} // End inventory". load reads versions 0 to 2; while the
    // mission reads its inventories the items are its next inventory actors, otherwise new
    // actors of their classes. A malformed block (a count outside 0..100, a current weapon
    // beyond the items, an item name that is no valid actor name) is the property error of
    // "inventory"; a current weapon that is no weapon is fatal "CInventory::load - Can't find
    // your weapon".
    void save(std::FILE* file);
    void load(std::FILE* file);
    // Draws the inventory's HUD over the frame.
    // STAND-IN: the inventory HUD replaces this; until then nothing is drawn.
    void drawHud() {}

    CHero* owner = nullptr;
    float batteryStrength = 100.0f; // percent
    int32_t fileVersion = 0;        // of the last block read

private:
    CMorvexActor* mItems[INVENTORY_MAX_ITEMS] = {};
    int mCount = 0;
    int mCurrent = -1;
    bool mItemsNotOwned = false; // read from a mission, still in its actor list
};
