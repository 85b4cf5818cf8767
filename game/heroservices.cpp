// heroservices.cpp - the hero and inventory queries conditions read.
#include "game/heroservices.h"

// STAND-IN: the hero class and CInventory replace these five.
CMorvexActor* heroHeldLight(CMorvexActor*) { return nullptr; }
int32_t heroGasMaskState(CMorvexActor*) { return 0; }
CMorvexActor* inventoryFindByName(CMorvexActor*, const char*) { return nullptr; }
bool inventoryHasItemOfType(CMorvexActor*, const char*) { return false; }
bool inventoryUseKey(CMorvexActor*, int32_t, int32_t) { return false; }
