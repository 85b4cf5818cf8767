// finddirectorgroup_least.cpp - the least director group lookup the scene set-up calls.
#include "sets/set.h"

// STAND-IN: the virtual director replaces this; until then no point lies in a director group.
int32_t CMorvexSet::findDirectorGroup(const CVector&) { return -1; }
