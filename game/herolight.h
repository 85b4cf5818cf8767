// herolight.h - the hero light: the one global renderer light (256 x 256) that the hero view
// places at the local hero's head, that the editors' frames register as their first dynamic
// light, and whose view the sound listener takes while the game's light view is on.
#pragma once

#include "scene/light.h"

// Built at static initialisation; off until the hero places it.
extern CMorvexLight gHeroLight;
