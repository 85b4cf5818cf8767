// herolight.h - the hero light: the one global renderer light that the hero view places at the
// local hero's head and that weapon flashes use; the sound listener takes its view while the
// game's light view is on.
#pragma once

#include "scene/light.h"

// STAND-IN: the set's frame and rendering define the hero light; until then it is a renderer
// light at its defaults.
extern CMorvexLight gHeroLight;
