// getlightat_least.cpp - the least light level at a point that actors ask for.
#include "sets/set.h"

// STAND-IN: the set's vertex lighting replaces this; until then no light reaches any point.
int32_t CMorvexSet::getLightAt(const int32_t*, const int32_t*) { return 0; }
