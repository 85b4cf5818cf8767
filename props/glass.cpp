// glass.cpp - the glass query conditions read.
#include "props/glass.h"

// STAND-IN: the glass class replaces this.
bool glassIsBroken(CMorvexActor*) { return false; }
