// herolight.cpp - the hero light's one instance.
#include "sets/herolight.h"

// STAND-IN: the set's frame and rendering define the hero light.
CMorvexLight gHeroLight(256, 256);
