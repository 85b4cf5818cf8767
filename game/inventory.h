// inventory.h - CInventory, the items a hero carries, as far as the mission file reaches it: the
// item count, the name lines of its actors and taking them out of the mission's list. Main
// thread only.
#pragma once

#include <cstdio>

// STAND-IN: the inventory (items, their blocks, the HUD) replaces this least form; until then
// every inventory is empty.
class CInventory {
public:
    int itemCount() const { return 0; }
    // One line per item: the indentation, the class name and the quoted actor name.
    void writeActorNames(std::FILE*) {}
    // Takes the items out of the mission's actor list.
    void detachFromMission() {}
    // Draws the inventory's HUD over the frame.
    void drawHud() {}
};
