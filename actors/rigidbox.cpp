// rigidbox.cpp - the rigid-box body's least form (its state lines).
#include "actors/rigidbox.h"

#include "foundation/standin.h"

// STAND-IN: the rigid-box body's state block replaces these.
void CBox::saveState(std::FILE*, const char*) { noteStandIn("CBox::saveState"); }
void CBox::loadState(std::FILE*, const char*) { noteStandIn("CBox::loadState"); }
