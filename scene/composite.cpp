// composite.cpp - the lighting composite.
#include "scene/composite.h"

// STAND-IN: the lighting composite builds the gamma table here.
void buildGammaTable(int32_t) {}

// STAND-IN: the lighting composite builds the light-multiply table here.
void buildLightMultiplyTable() {}
