// inventory.h - CInventory, the items a hero carries, as far as the mission file and the script
// reach it: the items in order with a current one, adding, finding by actor name, removing,
// emptying and stepping to the next weapon; the name lines of its actors and taking them out of
// the mission's list. The inventory holds pointers; the items are actors of the mission. Main
// thread only.
#pragma once

#include <cstdio>
#include <vector>

class CMorvexActor;

// STAND-IN: the inventory (item groups, charges, keys, its blocks, the HUD) replaces this least
// form, which keeps only the items and the current one.
class CInventory {
public:
    int itemCount() const { return static_cast<int>(mItems.size()); }
    // Appends the item; the first item becomes current. flag: the item group's flag (unused).
    void addItem(CMorvexActor* item, int flag);
    // The first item whose actor name equals name (case ignored), or null.
    CMorvexActor* findByName(const char* name) const;
    // Takes the item out (the current one moves to the next); destroy set: destroyActor.
    void removeItem(CMorvexActor* item, int destroy);
    // Empties it (the items are not destroyed).
    void reset();
    // The current item, or null.
    CMorvexActor* getCurrentItem() const;
    // Makes the next weapon (an item of class CWeapon) after the current one current, wrapping;
    // only and group are the item group selection (5: any weapon), step +1 or -1.
    void selectNext(CMorvexActor* only, int group, int step);
    // One line per item: the indentation, the class name and the quoted actor name.
    void writeActorNames(std::FILE*) {}
    // Takes the items out of the mission's actor list.
    void detachFromMission() {}
    // Draws the inventory's HUD over the frame.
    void drawHud() {}

private:
    std::vector<CMorvexActor*> mItems;
    int mCurrent = -1;
};
