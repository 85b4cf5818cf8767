// drawdirectordebug_least.cpp - the least director debug view the frame calls.
#include "sets/set.h"

// STAND-IN: the virtual director replaces this; until then the debug view draws nothing.
void CMorvexSet::drawDirectorDebug() {}
