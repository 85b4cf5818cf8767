// director.cpp - the virtual director's box groups.
#include "sets/set.h"

// STAND-IN: the virtual director (groups of overlapping director boxes) replaces this; until
// then every box stays ungrouped.
void CMorvexSet::groupDirectorBoxes() {}
