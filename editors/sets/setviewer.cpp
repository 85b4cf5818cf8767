// setviewer.cpp - the set viewer.
#include "editors/sets/seteditormenu.h"

#include "sets/set.h"

void viewSet(CMorvexSet*) {}
